/*
 * Reads PDF files through MuPDF's generic document API. Each call that opens a file makes a fresh
 * context, silences its warnings and errors, and registers the document handlers. open_counted,
 * page_text and draw_page each wrap one MuPDF step in fz_try and turn a thrown error into a null
 * result, with the message in error; their callers stop at the first null and return nothing.
 * each_page_text feeds every page's structured text to a callback, which chars_with_mupdf and
 * lines_with_mupdf flatten, while read_with_mupdf keeps only the characters collect flags. agrees
 * and pages_drawn_otherwise compare such results.
 */
#include "reader.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>

namespace orvessa::reader {

namespace {

// Plain walking of one page's characters; nothing here calls into MuPDF.
void collect(const fz_stext_page *text, int page, Findings &out)
{
    for (const fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next)
            for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                // Negative code points are skipped before the cast to char32_t, and only
                // characters that is_garbage_char accepts become findings.
                if (c->c < 0 || !is_garbage_char(static_cast<char32_t>(c->c)))
                    continue;
                const fz_rect r = fz_rect_from_quad(c->quad);
                // A character whose box has an infinite or NaN edge is left out, so every finding
                // pushed here has a finite box.
                if (std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1))
                    out.push_back({page, c->c, {r.x0, r.y0, r.x1, r.y1}});
            }
    }
}

fz_stext_page *page_text(fz_context *ctx, fz_document *doc, int index, std::string &error,
                         int flags = FZ_STEXT_PRESERVE_WHITESPACE)
{
    fz_stext_options opts{};
    opts.flags = flags;
    // These are volatile because fz_try unwinds with a long jump: a local that is assigned inside
    // the try and read after it must not live only in a register.
    fz_page *volatile page = nullptr;
    fz_stext_page *volatile text = nullptr;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, index);
        text = fz_new_stext_page_from_page(ctx, page, &opts);
    }
    // The page is dropped on success and failure alike, and the returned text is used after it is
    // gone; on failure text stays null, which the callers take as the error.
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) error = fz_caught_message(ctx);
    return text;
}

} // namespace

namespace {

fz_pixmap *draw_page(fz_context *ctx, fz_document *doc, int index, float zoom, std::string &error)
{
    fz_pixmap *volatile pix = nullptr;
    fz_try(ctx)
        pix = fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(zoom, zoom), fz_device_gray(ctx), 0);
    fz_catch(ctx)
        error = fz_caught_message(ctx);
    return pix;
}

fz_document *open_counted(fz_context *ctx, const char *path, int &pages, std::string &error)
{
    fz_document *volatile doc = nullptr;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path);
        pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        error = fz_caught_message(ctx);
        // When counting fails, the opened document is released here, so the caller gets either a
        // counted document or null.
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

} // namespace


// Every page's structured text handed to take(page, text) in turn, in a
// context of its own; false when the file or a page cannot be read.
template <typename Take>
bool each_page_text(const std::string &path, std::string &error, int &pages, Take &&take,
                    int flags = FZ_STEXT_PRESERVE_WHITESPACE)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    // pages is set only once the file opens, which is why the callbacks size their output inside
    // take.
    fz_document *doc = open_counted(ctx, path.c_str(), pages, error);
    bool ok = doc != nullptr;
    // The loop stops at the first page that fails, leaving that page's message in error; take has
    // then seen only the earlier pages, and the function returns false.
    for (int i = 0; ok && i < pages; ++i) {
        fz_stext_page *text = page_text(ctx, doc, i, error, flags);
        ok = text != nullptr;
        if (text)
            take(static_cast<std::size_t>(i), *text);
        fz_drop_stext_page(ctx, text);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return ok;
}

std::optional<std::vector<std::vector<Char>>> chars_with_mupdf(const std::string &path, std::string &error,
                                                               Extraction how)
{
    const int flags = how == Extraction::scan ? FZ_STEXT_PRESERVE_WHITESPACE : FZ_STEXT_CLIP | FZ_STEXT_ACCURATE_BBOXES;
    std::vector<std::vector<Char>> out;
    int pages = 0;
    const bool ok = each_page_text(path, error, pages, [&](std::size_t i, const fz_stext_page &text) {
        // The vector is sized here rather than before the call because pages is known only once
        // the document opens; resizing again on later pages changes nothing.
        out.resize(static_cast<std::size_t>(pages));
        for (const fz_stext_block *b = text.first_block; b; b = b->next)
            if (b->type == FZ_STEXT_BLOCK_TEXT)
                for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next)
                    for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                        const fz_rect r = fz_rect_from_quad(c->quad);
                        out[i].push_back({c->c, r.x0, r.y0, r.x1, r.y1, c->origin.x, c->origin.y});
                    }
    }, flags);
    // After any failure nothing is returned, so a partly filled out is never seen.
    if (!ok)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(pages));
    return out;
}

std::optional<std::vector<std::u32string>> lines_with_mupdf(const std::string &path, std::string &error)
{
    std::vector<std::u32string> out;
    int pages = 0;
    const bool ok = each_page_text(path, error, pages, [&](std::size_t i, const fz_stext_page &text) {
        out.resize(static_cast<std::size_t>(pages));
        for (const fz_stext_block *b = text.first_block; b; b = b->next)
            if (b->type == FZ_STEXT_BLOCK_TEXT)
                for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                    // Code points outside 0..0x10FFFF are dropped, but the line still gets its
                    // '\n', so a line with none of its characters kept reads as an empty line.
                    for (const fz_stext_char *c = l->first_char; c; c = c->next)
                        if (c->c >= 0 && c->c <= 0x10FFFF)
                            out[i].push_back(static_cast<char32_t>(c->c));
                    out[i].push_back(U'\n');
                }
    });
    if (!ok)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(pages));
    return out;
}

std::optional<Reading> read_with_mupdf(const std::string &path, std::string &error)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    fz_document *volatile doc = nullptr;
    Reading reading;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path.c_str());
        // Unlike each_page_text, this refuses a document that wants a password: the throw goes
        // through the same catch, and error then reads "needs a password".
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "needs a password");
        reading.pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        error = fz_caught_message(ctx);
        fz_drop_document(ctx, doc);
        // The early return skips the release at the end, so both the document and the context are
        // dropped here first.
        fz_drop_context(ctx);
        return std::nullopt;
    }

    bool ok = true;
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

bool agrees(const Findings &rounded, const Findings &exact, int &controls)
{
    // Half a tenth either way, and a little for the float's own error.
    const auto near = [](double r, double x) { return std::abs(r - x) <= 0.05 + 1e-5; };
    const auto same_place = [&](const Finding &a, const Finding &b) {
        return a.page == b.page && near(a.bbox.x0, b.bbox.x0) && near(a.bbox.y0, b.bbox.y0) &&
               near(a.bbox.x1, b.bbox.x1) && near(a.bbox.y1, b.bbox.y1);
    };
    // Walks both lists once and in step, with j as the next unmatched exact finding. For example,
    // rounded [U+0001 at A] against exact [another code point at A] counts one control and
    // consumes the exact entry, so the result is true with controls at 1. Any exact finding left
    // over makes the result false.
    controls = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < rounded.size(); ++i) {
        const Finding &f = rounded[i];
        if (j < exact.size() && same_place(f, exact[j]) && f.codepoint == exact[j].codepoint) {
            ++j;
            continue;
        }
        // A rounded finding that matches nothing is allowed only below U+0020; any printable
        // mismatch fails at once.
        if (f.codepoint >= 0x20)
            return false;
        ++controls;
        if (j < exact.size() && same_place(f, exact[j]))
            ++j;  // MuPDF showed the glyph as another corrupt character
    }
    return j == exact.size();
}

std::optional<std::vector<Raster>> draw_pages(const std::string &path, float zoom, std::string &error)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    int pages = 0;
    fz_document *doc = open_counted(ctx, path.c_str(), pages, error);
    std::optional<std::vector<Raster>> out;
    if (doc)
        out.emplace(static_cast<std::size_t>(pages));
    for (int i = 0; out && i < pages; ++i) {
        fz_pixmap *pix = draw_page(ctx, doc, i, zoom, error);
        if (!pix) {
            out.reset();
            break;
        }
        Raster &r = (*out)[static_cast<std::size_t>(i)];
        r.width = pix->w;
        r.height = pix->h;
        r.gray.resize(static_cast<std::size_t>(r.width) * r.height);
        // Rows are copied one at a time because stride can exceed width; only the first width
        // bytes of each row are pixels.
        for (int y = 0; y < r.height; ++y)
            std::copy(pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride,
                      pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride + r.width,
                      r.gray.begin() + static_cast<std::ptrdiff_t>(y) * r.width);
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return out;
}

std::optional<std::vector<int>> pages_drawn_otherwise(const std::string &a, const std::string &b, float zoom,
                                                      std::string &error)
{
    // Both files are drawn before either result is checked; if both fail, error holds b's message,
    // which overwrites a's.
    const auto ra = draw_pages(a, zoom, error);
    const auto rb = draw_pages(b, zoom, error);
    if (!ra || !rb)
        return std::nullopt;
    std::vector<int> out;
    for (std::size_t i = 0; i < std::max(ra->size(), rb->size()); ++i)
        if (i >= ra->size() || i >= rb->size() || (*ra)[i].width != (*rb)[i].width || (*ra)[i].gray != (*rb)[i].gray)
            out.push_back(static_cast<int>(i) + 1);
    return out;
}

std::optional<std::u32string> page_letters(const std::string &path, int page, std::string &error)
{
    // Read with the scan's options; only U+0020 is dropped below, so other whitespace characters
    // stay in the result.
    const auto chars = chars_with_mupdf(path, error);
    if (!chars)
        return std::nullopt;
    if (page < 1 || page > static_cast<int>(chars->size())) {
        error = "no page " + std::to_string(page);
        return std::nullopt;
    }
    std::u32string s;
    for (const Char &c : (*chars)[static_cast<std::size_t>(page) - 1])
        if (c.cp != ' ')
            s.push_back(static_cast<char32_t>(c.cp));
    return s;
}

} // namespace orvessa::reader
