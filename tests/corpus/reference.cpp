/*
 * Opens a file with MuPDF alone, counts its pages and extracts each page's structured text,
 * keeping every character that is_garbage_char flags with its box and 1-based page number. Loading
 * and extraction run inside MuPDF's fz_try blocks, and the context, document and pages are dropped
 * on every way out. agrees then matches such findings, in order, against another list.
 */
#include "reference.h"

#include <mupdf/fitz.h>

#include <cmath>

namespace orvessa::corpus {

namespace {

// Plain walking of one page's characters; nothing here calls into MuPDF.
void collect(const fz_stext_page *text, int page, Findings &out)
{
    for (const fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next)
            for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                // Negative values are skipped before the cast to char32_t.
                if (c->c < 0 || !is_garbage_char(static_cast<char32_t>(c->c)))
                    continue;
                const fz_rect r = fz_rect_from_quad(c->quad);
                // A character whose box has an infinite or NaN edge is left out of the findings.
                if (std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1))
                    out.push_back({page, c->c, {r.x0, r.y0, r.x1, r.y1}});
            }
    }
}

fz_stext_page *page_text(fz_context *ctx, fz_document *doc, int index, std::string &error)
{
    fz_stext_options opts{};
    opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    // Volatile because fz_try is built on setjmp and these are assigned inside it and read after;
    // the page is dropped whether or not extraction succeeds, and null comes back with error set
    // on failure.
    fz_page *volatile page = nullptr;
    fz_stext_page *volatile text = nullptr;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, index);
        text = fz_new_stext_page_from_page(ctx, page, &opts);
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) error = fz_caught_message(ctx);
    return text;
}

} // namespace

std::optional<Reading> read_with_mupdf(const std::string &path, std::string &error)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // Null callbacks silence MuPDF's messages; a thrown error's text is still read with
    // fz_caught_message.
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    fz_document *volatile doc = nullptr;
    Reading reading;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path.c_str());
        // An encrypted file counts as unreadable rather than being read as empty.
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "needs a password");
        reading.pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        error = fz_caught_message(ctx);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return std::nullopt;
    }

    bool ok = true;
    // Stops at the first page that fails, and then the whole reading is nothing, with error
    // holding that page's message.
    for (int i = 0; i < reading.pages && ok; ++i) {
        fz_stext_page *text = page_text(ctx, doc, i, error);
        ok = text != nullptr;
        if (text)
            collect(text, i + 1, reading.flagged);
        fz_drop_stext_page(ctx, text);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (!ok)
        return std::nullopt;
    return reading;
}

bool agrees(const Findings &rounded, const Findings &exact)
{
    // Different counts fail at once; otherwise entries are compared by position, so the same
    // findings in another order disagree.
    if (rounded.size() != exact.size())
        return false;
    // Half a tenth either way, and a little for the float's own error.
    const auto near = [](double r, double x) { return std::abs(r - x) <= 0.05 + 1e-5; };
    for (std::size_t i = 0; i < rounded.size(); ++i) {
        const Box &p = rounded[i].bbox, &q = exact[i].bbox;
        if (rounded[i].page != exact[i].page || rounded[i].codepoint != exact[i].codepoint ||
            !near(p.x0, q.x0) || !near(p.y0, q.y0) || !near(p.x1, q.x1) || !near(p.y1, q.y1))
            return false;
    }
    return true;
}

} // namespace orvessa::corpus
