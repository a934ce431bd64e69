/*
 * Turns a RepairPlan into one review row per glyph and writes a person's texts back into it.
 * review_glyphs folds the findings that share a font object and code into one row and can add the
 * guessed codes. place_of and glyph_crop then locate and frame a row's glyph on its page.
 * apply_glyph_edits checks every edit, with refusal_of among the checks, before changing anything.
 * It then writes each text into the font's FontRepair sets and into the matching findings. Rows
 * hold indices into RepairPlan::fonts and RepairPlan::findings.
 */
#include "glyph_review.h"

#include "error.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace orvessa {

std::vector<ReviewGlyph> review_glyphs(const RepairPlan &plan, const ReviewOptions &options)
{
    // The key uses the font's object number, not its index, so rows come out ordered by object and
    // then by code. Findings of plan fonts that share one object fold into the row of the first
    // font seen.
    std::map<std::pair<int, unsigned>, ReviewGlyph> by_key;
    std::map<std::pair<int, unsigned>, std::set<int>> pages;
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &p = plan.findings[i];
        // A negative font means the glyph was found in no font, so no text can be written for it.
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
        // Uses rank prints over space over nothing, so a row takes the strongest use among its
        // findings.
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
    for (const GuessedCode &c : plan.guessed) {
        // A guessed code whose key already holds a findings row takes that row over, replacing its
        // font, page count and use.
        if (!options.guessed)
            break;
        const FontRepair &fr = plan.fonts[static_cast<std::size_t>(c.font)];
        ReviewGlyph &g = by_key[{fr.object, c.code}];
        g.font = c.font;
        g.code = c.code;
        g.pages = c.pages;
        g.use = GlyphUse::prints;
        g.guessed = true;
        // beyond.at throws if a typed code has no entry in beyond.
        if (fr.typed.contains(c.code)) {
            g.text = fr.beyond.at(c.code);
            g.source = RepairSource::user;
        }
    }
    std::vector<ReviewGlyph> out;
    out.reserve(by_key.size());
    for (auto &[key, g] : by_key) {
        if (!g.guessed)
            g.pages = static_cast<int>(pages[key].size());
        out.push_back(std::move(g));
    }
    return out;
}

const GuessedCode &guessed_code(const RepairPlan &plan, const ReviewGlyph &glyph)
{
    const auto it = std::find_if(plan.guessed.begin(), plan.guessed.end(), [&](const GuessedCode &c) {
        return c.font == glyph.font && c.code == glyph.code;
    });
    if (it == plan.guessed.end())
        throw Error("el glifo no es un código de lectura adivinada");
    return *it;
}

GlyphPlace place_of(const RepairPlan &plan, const ReviewGlyph &glyph)
{
    if (glyph.guessed) {
        const GuessedCode &c = guessed_code(plan, glyph);
        return {c.page, c.box, c.ink};
    }
    if (glyph.occurrences.empty())
        throw Error("el glifo no tiene símbolos en el plan");
    const auto height = [](const Box &b) { return b.y1 - b.y0; };
    const PlannedFinding *best = nullptr;
    // The tallest ink box wins, and a tie keeps the earlier one; for example, heights 9 and 12
    // pick the 12. When no finding has ink, the first occurrence is used, without ink.
    for (std::size_t i : glyph.occurrences) {
        const PlannedFinding &p = plan.findings.at(i);
        if (p.ink && (!best || height(p.finding.bbox) > height(best->finding.bbox)))
            best = &p;
    }
    const PlannedFinding &p = best ? *best : plan.findings.at(glyph.occurrences.front());
    return {p.finding.page, p.finding.bbox, p.ink};
}

GlyphCrop glyph_crop(const RepairPlan &plan, const ReviewGlyph &glyph)
{
    return glyph_crop(place_of(plan, glyph));
}

GlyphCrop glyph_crop(const GlyphPlace &at)
{
    constexpr double kAbove = 0.12;  // of the line's height, above and below
    constexpr double kBeside = 0.02;
    // For example, a 20 pt line gives 2.4 above and below and 0.4 beside. A 2 pt line hits the
    // floors and gives 0.5 and 0.15.
    const Box &b = at.ink.value_or(at.box);
    const double line = std::max(at.box.y1 - at.box.y0, 1.0);
    const double pad = std::max(kAbove * line, 0.5);
    const double side = std::max(kBeside * line, 0.15);
    return {{at.page, b.x0 - side, b.y0 - pad, b.x1 + side, b.y1 + pad}, line};
}

namespace {

// The controls the scan leaves: tab and the line breaks, DEL and C1.
bool control(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

TextRefusal refusal_of(std::u32string_view text)
{
    // Because of this order, a text that is both flagged and too long reports flagged. Length
    // counts code points.
    for (char32_t c : text)
        if (is_garbage_char(c))
            return TextRefusal::flagged;
    if (std::any_of(text.begin(), text.end(), control))
        return TextRefusal::control;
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
    // If two fonts share one object, emplace keeps the first index.
    for (std::size_t i = 0; i < plan.fonts.size(); ++i)
        font_index.emplace(plan.fonts[i].object, static_cast<int>(i));
    std::map<std::pair<int, unsigned>, std::vector<std::size_t>> findings_of;
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &p = plan.findings[i];
        // This map is keyed by font index, unlike the object key that review_glyphs uses.
        if (p.font >= 0)
            findings_of[{p.font, p.code}].push_back(i);
    }
    std::map<std::pair<int, unsigned>, const GuessedCode *> guessed;
    for (const GuessedCode &c : plan.guessed)
        guessed.emplace(std::pair{c.font, c.code}, &c);

    // Check every edit before touching the plan, so that a refused one
    // leaves it as it was.
    struct Checked {
        int font;
        const GlyphEdit *edit;
        const GuessedCode *guessed;  // for a guessed code
        bool verified = false;       // for a code whose text lies (FontRepair::verified)
    };
    std::vector<Checked> checked;
    for (const GlyphEdit &e : edits) {
        const auto font = font_index.find(e.font_object);
        const auto guess = font == font_index.end() ? guessed.end() : guessed.find({font->second, e.code});
        // A lying code counts as such only when it has no findings; a lying code with findings is
        // edited as an ordinary glyph.
        const bool verified = font != font_index.end() && !findings_of.count({font->second, e.code}) &&
                              plan.fonts[static_cast<std::size_t>(font->second)].verified.contains(e.code);
        if (font == font_index.end() ||
            (!findings_of.count({font->second, e.code}) && guess == guessed.end() && !verified))
            throw Error("el documento no tiene hallazgos en el glifo de " + glyph_label(e));
        switch (refusal_of(e.text)) {
        case TextRefusal::flagged:
            throw Error("el texto para el glifo de " + glyph_label(e) + " tiene un carácter corrupto");
        case TextRefusal::control:
            throw Error("el texto para el glifo de " + glyph_label(e) +
                        " tiene un tabulador, un salto de línea u otro control: no se imprime");
        case TextRefusal::too_long:
            throw Error("el texto para el glifo de " + glyph_label(e) + " tiene más de " +
                        std::to_string(kMaxGlyphText) + " caracteres");
        case TextRefusal::none:
            break;
        }
        // For example, "fi" throws for a guessed or lying code, while a glyph with findings takes
        // it.
        if ((guess != guessed.end() || verified) && e.text.size() > 1)
            throw Error("el texto para el glifo de " + glyph_label(e) +
                        ", que no tiene hallazgos, debe ser un solo carácter");
        checked.push_back({font->second, &e, guess == guessed.end() ? nullptr : guess->second, verified});
    }

    std::set<int> touched;
    // No edit is refused from here on. Edits apply in order, so a later edit of the same glyph
    // overwrites an earlier one.
    for (const Checked &c : checked) {
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(c.font)];
        const GlyphEdit &e = *c.edit;
        touched.insert(c.font);
        // A guessed code that also lies takes a person's text as any guessed
        // code does, below.
        if (c.verified && !c.guessed) {
            // An empty text takes the verification's word back: the code
            // reads as the text layer had it.
            fr.typed.erase(e.code);
            // misread.at requires every verified code to hold the text layer's reading in misread.
            fr.beyond[e.code] = e.text.empty() ? fr.misread.at(e.code) : e.text;
            if (!e.text.empty())
                fr.typed.insert(e.code);
            continue;
        }
        if (c.guessed) {
            fr.beyond.erase(e.code);
            fr.misread.erase(e.code);
            fr.typed.erase(e.code);
            fr.verified.erase(e.code);  // a person's text over a verification's
            if (e.text.empty())
                continue;
            fr.beyond[e.code] = e.text;
            fr.typed.insert(e.code);
            // Here misread keeps MuPDF's reading only when the typed character differs. For
            // example, read 'l' and typed "I" give misread "l". Typing "l" leaves misread empty,
            // since it was erased above.
            if (e.text.front() != c.guessed->read)
                fr.misread[e.code] = std::u32string(1, c.guessed->read);
            continue;
        }
        // Each code that same_glyph lists for this code gets the text in the mapping.
        const auto same = fr.same_glyph.find(e.code);
        const std::vector<unsigned> codes =
            same == fr.same_glyph.end() ? std::vector<unsigned>{e.code} : same->second;
        for (unsigned code : codes) {
            if (e.text.empty()) {
                fr.mapping.erase(code);
                fr.sources.erase(code);
            } else {
                fr.mapping[code] = e.text;
                fr.sources[code] = RepairSource::user;
            }
        }
        for (std::size_t i : findings_of.at({c.font, e.code})) {
            PlannedFinding &p = plan.findings[i];
            p.text = e.text;
            p.source = e.text.empty() ? RepairSource::none : RepairSource::user;
            // The text is now the person's, so the recognition counts no longer apply.
            p.votes = 0;
            p.agreeing = 0;
            p.isolated = false;
        }
    }
    // A font left with nothing to write is no change: what it would name
    // beyond the findings goes with it.
    for (int index : touched) {
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(index)];
        if (!fr.writes()) {
            fr.sources.clear();
            fr.beyond.clear();
            fr.misread.clear();
        }
    }
}

} // namespace orvessa
