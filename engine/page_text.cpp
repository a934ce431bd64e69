/*
 * Finds the characters of one page that is_garbage_char flags and records each one with its
 * 1-based page number, code point and box rounded to tenths.
 */
#include "page_text.h"

#include "format.h"

namespace orvessa {

Box rounded_box(const fz_rect &r)
{
    return Box{round_tenth(r.x0), round_tenth(r.y0), round_tenth(r.x1), round_tenth(r.y1)};
}

void append_page_findings(fz_context *ctx, pdf_document *doc, int index, Findings &out)
{
    const mu::Page page = mu::load_page(ctx, doc, index);
    const mu::StextPage text = mu::extract_text(ctx, page.get());
    mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &c) {
        fz_rect r;
        // Characters without a finite box are left out.
        if (is_garbage_char(static_cast<char32_t>(cp)) && mu::char_box(c, r))
            out.push_back(Finding{index + 1, cp, rounded_box(r)});
    });
}

} // namespace orvessa
