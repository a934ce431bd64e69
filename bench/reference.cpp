/*
 * Runs the two MuPDF-only baselines that the engine's own jobs are timed against: a text
 * extraction of every page, and a clean that marks flagged characters with redaction annotations,
 * applies them and saves a copy. Both go through with_plain_context, which gives each job a fresh
 * context and turns a MuPDF error into a std::runtime_error. Both use text_options, so the
 * extraction settings are the same for each.
 */
#include "reference.h"

#include "scan.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdexcept>

namespace orvessa::bench {

namespace {

// Runs fn(ctx) in a plain context of its own. A failure ends the benchmark;
// what MuPDF held then is not freed.
template <typename Fn>
void with_plain_context(Fn &&fn)
{
    // Null allocator and locks give MuPDF's default allocator and no locking, which is enough for
    // the single thread these references run on.
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw std::runtime_error("reference: no context");
    fz_try(ctx) fn(ctx);
    fz_catch(ctx)
    {
        // The message belongs to ctx, so it is copied into a std::string before the context is
        // dropped.
        const std::string msg = fz_caught_message(ctx);
        fz_drop_context(ctx);
        throw std::runtime_error("reference: " + msg);
    }
    fz_drop_context(ctx);
}

fz_stext_options text_options()
{
    fz_stext_options o{};
    o.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    return o;
}

int mark_page(fz_context *ctx, pdf_page *page, const fz_stext_page *text)
{
    int marks = 0;
    for (const fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next)
            for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                // Negative codes are skipped before the cast to char32_t, so only non-negative
                // values reach is_garbage_char.
                if (c->c < 0 || !is_garbage_char(static_cast<char32_t>(c->c)))
                    continue;
                // One annotation per flagged character; its rectangle is the bounding box of the
                // character's quad. Dropping our reference leaves the annotation on the page for
                // pdf_redact_page.
                pdf_annot *annot = pdf_create_annot(ctx, page, PDF_ANNOT_REDACT);
                pdf_set_annot_rect(ctx, annot, fz_rect_from_quad(c->quad));
                pdf_drop_annot(ctx, annot);
                ++marks;
            }
    }
    return marks;
}

} // namespace

int reference_scan(const std::string &path)
{
    const fz_stext_options opts = text_options();
    int pages = 0;
    with_plain_context([&](fz_context *ctx) {
        pdf_document *doc = pdf_open_document(ctx, path.c_str());
        pages = pdf_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            fz_page *page = fz_load_page(ctx, &doc->super, i);
            // The structured text is built and dropped at once: the cost measured is the
            // extraction alone, with nothing kept.
            fz_drop_stext_page(ctx, fz_new_stext_page_from_page(ctx, page, &opts));
            fz_drop_page(ctx, page);
        }
        pdf_drop_document(ctx, doc);
    });
    return pages;
}

int reference_clean(const std::string &in, const std::string &out)
{
    const fz_stext_options opts = text_options();
    int marks = 0;
    with_plain_context([&](fz_context *ctx) {
        pdf_document *doc = pdf_open_document(ctx, in.c_str());
        const int pages = pdf_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            pdf_page *page = pdf_load_page(ctx, doc, i);
            fz_stext_page *text = fz_new_stext_page_from_page(ctx, &page->super, &opts);
            const int on_page = mark_page(ctx, page, text);
            fz_drop_stext_page(ctx, text);
            // Pages with no marks are not redacted, so they are saved as they were loaded.
            if (on_page > 0) {
                pdf_redact_options r{};
                r.image_method = PDF_REDACT_IMAGE_NONE;
                pdf_redact_page(ctx, doc, page, &r);
            }
            marks += on_page;
            fz_drop_page(ctx, &page->super);
        }
        pdf_write_options w = pdf_default_write_options;
        w.do_garbage = 4;
        w.do_compress = 1;
        pdf_save_document(ctx, doc, out.c_str(), &w);
        pdf_drop_document(ctx, doc);
    });
    return marks;
}

} // namespace orvessa::bench
