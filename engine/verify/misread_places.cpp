/*
 * Locates the glyphs of the codes a verification found lying, so a person can look at them. Both
 * functions open the PDF and sample pages through sample_page, limited to the lying fonts, then
 * keep the glyphs whose font object and character code match. misread_places reports every match
 * on one page. first_places walks each font's pages in order and keeps the first glyph of each
 * code.
 */
#include "misread_places.h"

#include "font_sample.h"
#include "mupdf.h"

#include <algorithm>
#include <set>
#include <utility>

namespace orvessa {

std::vector<MisreadPlace> misread_places(const std::string &path, int page, const Verification &v,
                                         const Limits &limits)
{
    std::vector<int> wanted;
    std::set<std::pair<int, unsigned>> lying;
    for (const MisreadFont &f : v.fonts) {
        wanted.push_back(f.font);
        for (const MisreadCode &c : f.codes)
            lying.emplace(f.font, c.code);
    }
    std::vector<MisreadPlace> out;
    // With no lying code there is nothing to find, and the document is never opened.
    if (lying.empty())
        return out;
    // sample_page expects its wanted object numbers sorted.
    std::sort(wanted.begin(), wanted.end());
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    FactsCache facts;
    for (const SampledGlyph &g : sample_page(ctx, doc.get(), facts, page - 1, wanted).glyphs)
        if (lying.contains({g.font, g.code}))
            out.push_back({g.font, g.code, page, g.box});
    return out;
}

FirstPlaces first_places(const std::string &path, const Verification &v, int pages_per_font, const Limits &limits)
{
    FirstPlaces out;
    if (v.fonts.empty())
        return out;
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    FactsCache facts;
    for (const MisreadFont &f : v.fonts) {
        std::set<unsigned> wanted;
        for (const MisreadCode &c : f.codes)
            wanted.insert(c.code);
        for (std::size_t i = 0; i < f.pages.size() && i < static_cast<std::size_t>(pages_per_font) && !wanted.empty();
             ++i)
            for (const SampledGlyph &g : sample_page(ctx, doc.get(), facts, f.pages[i] - 1, {f.font}).glyphs)
                if (g.font == f.font && wanted.erase(g.code))
                    out.emplace(std::pair{f.font, g.code}, MisreadPlace{g.font, g.code, f.pages[i], g.box});
    }
    return out;
}

} // namespace orvessa
