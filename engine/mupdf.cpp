#include "mupdf.h"

#include <string>

namespace orvessa::mu {

void throw_caught(fz_context *ctx)
{
    throw Error(fz_caught_message(ctx));
}

Context::Context() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT))
{
    if (!ctx_)
        throw Error("cannot create MuPDF context");
    fz_set_warning_callback(ctx_, nullptr, nullptr);
    fz_set_error_callback(ctx_, nullptr, nullptr);
}

Context::~Context()
{
    fz_drop_context(ctx_);
}

Document open_pdf(fz_context *ctx, const char *path)
{
    Document doc(ctx, call(ctx, pdf_open_document, path));
    // MuPDF opens a file that needs a user password without complaint and
    // then shows no text at all; an empty user password is tried here.
    if (call(ctx, pdf_needs_password, doc.get()))
        throw Error(kPasswordMessage);
    return doc;
}

Page load_page(fz_context *ctx, pdf_document *doc, int index)
{
    return Page(ctx, call(ctx, pdf_load_page, doc, index));
}

static fz_stext_page *stext_from_pdf_page(fz_context *ctx, pdf_page *page,
                                          const fz_stext_options *opts)
{
    return fz_new_stext_page_from_page(ctx, &page->super, opts);
}

StextPage extract_text(fz_context *ctx, pdf_page *page)
{
    fz_stext_options opts{};
    opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    const fz_stext_options *o = &opts;
    return StextPage(ctx, call(ctx, stext_from_pdf_page, page, o));
}

} // namespace orvessa::mu
