/*
 * Decides, font by font, whether single-character Han readings carry the writing the glyphs show,
 * and removes or replaces those that don't. writings samples each font's most-voted readings,
 * renders their first occurrences at one shared zoom, and tallies vote_form per font.
 * settle_han_writing drops the doubtful readings of unsure fonts and asks read_other to reread
 * fonts that lean to the other writing. It keeps the new readings only where a second round of
 * writings confirms them. readings is indexed in step with glyphs throughout.
 */
#include "han_writing.h"

#include "han_forms.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvessa::glyphs {

namespace {

bool has_other_form(const std::optional<Recognition> &r)
{
    // Only readings of exactly one character are weighed, since forms are looked up per character.
    return r && r->text.size() == 1 && !other_writing_forms(r->text[0]).empty();
}

// What each font's glyphs say of its readings' writing, for the fonts
// that have readings with a form in the other writing.
std::map<int, Writing> writings(const std::string &pdf_path, const std::vector<UnknownGlyph> &glyphs,
                                const Readings &readings, const Limits &limits)
{
    std::map<int, std::vector<std::size_t>> by_font;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (has_other_form(readings[i]) && !glyphs[i].occurrences.empty())
            by_font[glyphs[i].font].push_back(i);
    if (by_font.empty())
        return {};

    std::vector<std::size_t> sampled;
    std::vector<double> heights;
    for (auto &[font, list] : by_font) {
        // Most-voted first. The sort is stable, so readings with equal votes keep glyph order, and
        // only the first kMaxFormSamples of each font are rendered.
        std::stable_sort(list.begin(), list.end(),
                         [&](std::size_t a, std::size_t b) { return readings[a]->votes > readings[b]->votes; });
        for (std::size_t k = 0; k < std::min(list.size(), kMaxFormSamples); ++k) {
            sampled.push_back(list[k]);
            const Box &b = glyphs[list[k]].occurrences.front().box;
            heights.push_back(b.y1 - b.y0);
        }
    }
    // Takes the upper median of the first occurrences' box heights. The zoom brings that median to
    // kFormBoxPixels: a height of 12 gives zoom 8, clamped to 0.5..16.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double median = heights[heights.size() / 2];
    const double zoom = std::clamp(kFormBoxPixels / std::max(median, 1e-3), 0.5, 16.0);

    std::vector<PageArea> areas;
    for (const std::size_t i : sampled) {
        const GlyphOccurrence &o = glyphs[i].occurrences.front();
        areas.push_back({o.page, o.box.x0, o.box.y0, o.box.x1, o.box.y1});
    }
    // images[k] is taken as the drawing of sampled[k], so areas must keep sampled's order.
    const std::vector<PageImage> images = render_areas(pdf_path, areas, zoom, limits);

    const mu::Context ctx(limits);
    const ReferenceFace face(ctx);
    std::map<int, std::pair<int, int>> votes;  // font: for the reading, for the other writing
    for (std::size_t k = 0; k < sampled.size(); ++k) {
        const std::size_t i = sampled[k];
        const FormVote v = vote_form(shape_of(ink_of(images[k])), readings[i]->text[0], face);
        auto &[as_read, other] = votes[glyphs[i].font];
        as_read += v == FormVote::reading;
        other += v == FormVote::other;
    }
    std::map<int, Writing> out;
    for (const auto &[font, list] : by_font) {
        // A font whose samples never voted gets 0 and 0 here, which writing_of calls unsure.
        const auto [as_read, other] = votes[font];
        out[font] = writing_of(as_read, other);
    }
    return out;
}

void drop_other_forms(const std::vector<UnknownGlyph> &glyphs, Readings &readings, const std::set<int> &fonts)
{
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (fonts.count(glyphs[i].font) && has_other_form(readings[i]))
            readings[i].reset();
}

} // namespace

void settle_han_writing(const std::string &pdf_path, const std::vector<UnknownGlyph> &glyphs, Readings &readings,
                        const Limits &limits, const ReadOtherWriting &read_other)
{
    std::set<int> other, unsure;
    for (const auto &[font, w] : writings(pdf_path, glyphs, readings, limits)) {
        if (w == Writing::other)
            other.insert(font);
        else if (w == Writing::unsure)
            unsure.insert(font);
    }
    drop_other_forms(glyphs, readings, unsure);
    if (other.empty())
        return;

    // Every glyph is passed, so the reread keeps its context, but only fonts in other are to be
    // read. The rest are marked context_only.
    std::vector<UnknownGlyph> asked = glyphs;
    for (UnknownGlyph &g : asked)
        if (!other.count(g.font))
            g.context_only = true;
    const std::optional<Readings> again = read_other(asked);
    if (!again) {
        // Without a reread, a font that leans to the other writing keeps none of the readings that
        // the other writing spells differently.
        drop_other_forms(glyphs, readings, other);
        return;
    }
    Readings taken = readings;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (other.count(glyphs[i].font))
            taken[i] = (*again)[i];
    // The new readings stand only where the glyphs now show them.
    std::set<int> still;
    // The second check runs on the new readings, so as_read now means the glyphs match the other
    // model's text. Any other verdict drops those readings again.
    for (const auto &[font, w] : writings(pdf_path, glyphs, taken, limits))
        if (other.count(font) && w != Writing::as_read)
            still.insert(font);
    drop_other_forms(glyphs, taken, still);
    readings = std::move(taken);
}

} // namespace orvessa::glyphs
