/*
 * Links each flagged character of MuPDF's structured text to the character code the page drew it
 * with. A custom device runs over the page contents and records codes keyed by font and by pen
 * position rounded to hundredths. The structured-text characters are then looked up by the same
 * key. survey_glyphs groups the matches by font name and code into glyphs with their occurrences.
 * repaired_text rebuilds each page's text, putting recognised strings at those occurrences' boxes.
 */
#include "glyph_survey.h"

#include "mupdf.h"
#include "page_text.h"

#include <cmath>
#include <map>
#include <tuple>

namespace orvessa::bench {

namespace {

using Key = std::tuple<const fz_font *, long, long>;

// Positions are rounded to 0.01, so x = 72.004 and x = 71.996 both give 7200. This lets the
// device's origins and the structured text's origins agree despite small float differences.
Key key_of(const fz_font *font, fz_point p)
{
    return {font, std::lround(p.x * 100), std::lround(p.y * 100)};
}

// Sees every glyph shown on the page with its font, code and pen position
// in page space, as the structured text device places its chars.
struct CodeDevice {
    // super must stay the first member, because fz_new_derived_device allocates a CodeDevice and
    // collect casts the fz_device pointer back to it.
    fz_device super;
    std::map<Key, int> *codes;
};

void collect(fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    auto &codes = *reinterpret_cast<CodeDevice *>(dev)->codes;
    try {
        for (const fz_text_span *span = text->head; span; span = span->next)
            for (int i = 0; i < span->len; ++i) {
                // Each glyph's matrix is the span's matrix with its translation replaced by the
                // glyph's position, then mapped by ctm. The resulting e and f are the pen
                // position.
                fz_matrix tm = span->trm;
                tm.e = span->items[i].x;
                tm.f = span->items[i].y;
                const fz_matrix trm = fz_concat(tm, ctm);
                // emplace keeps the first code recorded at a key, so a later glyph drawn with the
                // same font at the same position does not replace it.
                codes.emplace(key_of(span->font, fz_point{trm.e, trm.f}), span->items[i].cid);
            }
    } catch (...) {
        // Out of memory in a bench helper: those glyphs go unsurveyed.
    }
}

void fill_text(fz_context *, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *, const float *, float,
               fz_color_params)
{
    collect(dev, text, ctm);
}

void stroke_text(fz_context *, fz_device *dev, const fz_text *text, const fz_stroke_state *, fz_matrix ctm,
                 fz_colorspace *, const float *, float, fz_color_params)
{
    collect(dev, text, ctm);
}

void clip_text(fz_context *, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect)
{
    collect(dev, text, ctm);
}

void clip_stroke_text(fz_context *, fz_device *dev, const fz_text *text, const fz_stroke_state *, fz_matrix ctm, fz_rect)
{
    collect(dev, text, ctm);
}

// Text passed to ignore_text is recorded as well, so it gets codes just like drawn text.
void ignore_text(fz_context *, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    collect(dev, text, ctm);
}

fz_device *new_code_device(fz_context *ctx, std::map<Key, int> *codes)
{
    auto *dev = fz_new_derived_device(ctx, CodeDevice);
    dev->super.fill_text = fill_text;
    dev->super.stroke_text = stroke_text;
    dev->super.clip_text = clip_text;
    dev->super.clip_stroke_text = clip_stroke_text;
    dev->super.ignore_text = ignore_text;
    dev->codes = codes;
    return &dev->super;
}

// Calls fn(page, char, code, font name) for each flagged char of the document.
template <typename Fn>
void each_flagged(const std::string &path, Fn &&fn)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    for (int p = 0; p < pages; ++p) {
        const mu::Page page = mu::load_page(ctx, doc.get(), p);
        const mu::StextPage text = mu::extract_text(ctx, page.get());
        std::map<Key, int> codes;
        // A fresh code map for each page. The device is closed before the characters are matched
        // against it.
        const auto dev = mu::own<mu::Device>(ctx, new_code_device, &codes);
        mu::call(ctx, fz_run_page_contents, &page.get()->super, dev.get(), fz_identity, static_cast<fz_cookie *>(nullptr));
        mu::call(ctx, fz_close_device, dev.get());
        mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &c) {
            fz_rect r;
            // Only characters that is_garbage_char flags and that have a box reach fn. A flagged
            // character with no recorded code is passed with -1, and one without a font gets an
            // empty name.
            if (!is_garbage_char(static_cast<char32_t>(cp)) || !mu::char_box(c, r))
                return;
            const auto it = codes.find(key_of(c.font, c.origin));
            fn(p, c, it == codes.end() ? -1 : it->second, c.font ? std::string(fz_font_name(ctx, c.font)) : std::string());
        });
    }
}

} // namespace

std::vector<UnknownGlyph> survey_glyphs(const std::string &path, std::vector<SurveyedGlyph> &labels)
{
    std::map<std::pair<std::string, int>, std::size_t> index;
    std::vector<UnknownGlyph> out;
    labels.clear();
    each_flagged(path, [&](int page, const fz_stext_char &c, int code, const std::string &font) {
        if (code < 0)
            return;
        fz_rect r;
        // The box is known to exist, since each_flagged only passes characters whose char_box
        // succeeded.
        mu::char_box(c, r);
        // out.size() is the value for a new key. A new font and code pair takes the next slot in
        // out, with a label at the same index. A repeat only adds an occurrence, with pages
        // numbered from 1.
        const auto [it, fresh] = index.try_emplace({font, code}, out.size());
        if (fresh) {
            out.push_back(UnknownGlyph{static_cast<int>(labels.size()), {}});
            labels.push_back(SurveyedGlyph{font, code});
        }
        out[it->second].occurrences.push_back(GlyphOccurrence{page + 1, rounded_box(r)});
    });
    // Glyphs of one font share its number.
    std::map<std::string, int> fonts;
    // Font numbers follow the order of first appearance in out, because fonts.size() is read
    // before inserting. Glyphs of fonts A, B, A get 0, 1, 0.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].font = fonts.try_emplace(labels[i].font, static_cast<int>(fonts.size())).first->second;
    return out;
}

std::vector<std::u32string> repaired_text(const std::string &path, const std::vector<UnknownGlyph> &glyphs,
                                          const std::vector<std::optional<Recognition>> &recognised)
{
    // Maps page and rounded box to the glyph's recognition. recognised is indexed by glyph, so it
    // needs an entry for each glyph. Where two occurrences share a box, the later glyph wins.
    std::map<std::tuple<int, double, double, double, double>, const std::optional<Recognition> *> at;
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        for (const GlyphOccurrence &o : glyphs[g].occurrences)
            at[{o.page, o.box.x0, o.box.y0, o.box.x1, o.box.y1}] = &recognised[g];
    std::vector<std::u32string> pages;
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int count = mu::call(ctx, pdf_count_pages, doc.get());
    for (int p = 0; p < count; ++p) {
        const mu::Page page = mu::load_page(ctx, doc.get(), p);
        const mu::StextPage text = mu::extract_text(ctx, page.get());
        std::u32string s;
        for (const fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                    fz_rect r;
                    // A character without a box is looked up with a default Box.
                    const Box box = mu::char_box(*c, r) ? rounded_box(r) : Box{};
                    const auto it = at.find({p + 1, box.x0, box.y0, box.x1, box.y1});
                    if (it != at.end())
                        s += *it->second ? (*it->second)->text : U"\uFFFD";
                    else
                        s += static_cast<char32_t>(c->c);
                }
                s += U'\n';
            }
        }
        pages.push_back(std::move(s));
    }
    return pages;
}

} // namespace orvessa::bench
