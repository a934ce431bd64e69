#include "glyph_review.h"

#include "error.h"

#include <map>
#include <set>
#include <utility>

namespace orvessa {

std::vector<ReviewGlyph> review_glyphs(const RepairPlan &plan)
{
    std::map<std::pair<int, unsigned>, ReviewGlyph> by_key;
    std::map<std::pair<int, unsigned>, std::set<int>> pages;
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &p = plan.findings[i];
        if (p.font < 0)
            continue;
        const std::pair<int, unsigned> key{plan.fonts[static_cast<std::size_t>(p.font)].object, p.code};
        auto [it, fresh] = by_key.try_emplace(key);
        ReviewGlyph &g = it->second;
        if (fresh) {
            g.font = p.font;
            g.code = p.code;
        }
        ++g.findings;
        pages[key].insert(p.finding.page);
        if (p.use == GlyphUse::prints || (g.use == GlyphUse::nothing && p.use == GlyphUse::space))
            g.use = p.use;
        // Every finding of a glyph has the same text; an invisible one has
        // none, so take it from whichever has it.
        if (g.text.empty() && !p.text.empty()) {
            g.text = p.text;
            g.source = p.source;
            g.votes = p.votes;
            g.agreeing = p.agreeing;
        }
        g.occurrences.push_back(i);
    }
    std::vector<ReviewGlyph> out;
    out.reserve(by_key.size());
    for (auto &[key, g] : by_key) {
        g.pages = static_cast<int>(pages[key].size());
        out.push_back(std::move(g));
    }
    return out;
}

TextRefusal refusal_of(std::u32string_view text)
{
    for (char32_t c : text)
        if (is_garbage_char(c))
            return TextRefusal::flagged;
    return text.size() > kMaxGlyphText ? TextRefusal::too_long : TextRefusal::none;
}

namespace {

std::string glyph_label(const GlyphEdit &e)
{
    return "fuente " + std::to_string(e.font_object) + ", código " + std::to_string(e.code);
}

} // namespace

void apply_glyph_edits(RepairPlan &plan, const std::vector<GlyphEdit> &edits)
{
    std::map<int, int> font_index;
    for (std::size_t i = 0; i < plan.fonts.size(); ++i)
        font_index.emplace(plan.fonts[i].object, static_cast<int>(i));
    std::map<std::pair<int, unsigned>, std::vector<std::size_t>> findings_of;
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &p = plan.findings[i];
        if (p.font >= 0)
            findings_of[{p.font, p.code}].push_back(i);
    }

    // Check every edit before touching the plan, so that a refused one
    // leaves it as it was.
    std::vector<std::pair<int, const GlyphEdit *>> checked;
    for (const GlyphEdit &e : edits) {
        const auto font = font_index.find(e.font_object);
        if (font == font_index.end() || !findings_of.count({font->second, e.code}))
            throw Error("el documento no tiene hallazgos en el glifo de " + glyph_label(e));
        switch (refusal_of(e.text)) {
        case TextRefusal::flagged:
            throw Error("el texto para el glifo de " + glyph_label(e) + " tiene un carácter corrupto");
        case TextRefusal::too_long:
            throw Error("el texto para el glifo de " + glyph_label(e) + " tiene más de " +
                        std::to_string(kMaxGlyphText) + " caracteres");
        case TextRefusal::none:
            break;
        }
        checked.emplace_back(font->second, &e);
    }

    for (const auto &[index, e] : checked) {
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(index)];
        const auto same = fr.same_glyph.find(e->code);
        const std::vector<unsigned> codes =
            same == fr.same_glyph.end() ? std::vector<unsigned>{e->code} : same->second;
        for (unsigned code : codes) {
            if (e->text.empty()) {
                fr.mapping.erase(code);
                fr.sources.erase(code);
            } else {
                fr.mapping[code] = e->text;
                fr.sources[code] = RepairSource::user;
            }
        }
        for (std::size_t i : findings_of.at({index, e->code})) {
            PlannedFinding &p = plan.findings[i];
            p.text = e->text;
            p.source = e->text.empty() ? RepairSource::none : RepairSource::user;
            p.votes = 0;
            p.agreeing = 0;
            p.isolated = false;
        }
        // A font left with nothing to write is no change: what it would
        // name beyond the findings goes with it.
        if (fr.mapping.empty()) {
            fr.sources.clear();
            fr.beyond.clear();
            fr.misread.clear();
        }
    }
}

} // namespace orvessa
