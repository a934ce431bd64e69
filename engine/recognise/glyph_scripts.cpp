/*
 * Scores the sample readings of a font by each model and picks the font's model from them.
 * letters_of counts the letters in a text by script. scored turns reading counts and confidence
 * sums into a ModelScore. rank and clearly_best then pick a winner among the scores. choose_model
 * tries the evidence in a fixed order: the readable letters beside the glyphs, then the hinted
 * model on a font of signs, then the glyph scores, or the line scores where the best glyph reader
 * found only signs.
 */
#include "glyph_scripts.h"

#include "scripts.h"

#include <algorithm>
#include <array>

namespace orvessa::glyphs {

namespace {

struct Letters {
    Script script = Script::common;  // of most of them
    int count = 0;
    int fitting = 0;  // of a script the model reads
};

// Chars of Script::common are skipped. On a tie for the most letters, max_element keeps the script
// that comes first in the enum. With an empty model, fitting stays 0; the callers pass one only
// where they look at the script alone.
Letters letters_of(const std::u32string &text, const std::string &model)
{
    std::array<int, kScriptCount> counts{};
    Letters out;
    for (const char32_t c : text) {
        const Script s = script_of(c);
        if (s == Script::common)
            continue;
        ++counts[static_cast<std::size_t>(s)];
        ++out.count;
        out.fitting += !model.empty() && script_fits_model(c, model);
    }
    if (out.count > 0)
        out.script = static_cast<Script>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return out;
}

// own_script needs more than half the letters to fit: 3 fitting of 5 gives 6 > 5, but 2 of 5
// fails. A model that read no letters counts as its own script, so readers of signs alone are not
// ruled out.
ModelScore scored(const std::string &model, int reads, double confidence_sum, const Letters &l)
{
    ModelScore s;
    s.model = model;
    s.reads = reads;
    s.confidence = reads > 0 ? confidence_sum / reads : 0;
    s.letters = l.count > 0;
    s.own_script = 2 * l.fitting > l.count || l.count == 0;
    s.script = static_cast<int>(l.script);
    return s;
}

bool reads_known(const ModelReads &m)
{
    // Of 10 known chars, at least 8 must be read as themselves; with no known chars the answer is
    // always false.
    return !m.known.empty() && m.agreeing >= kMinKnownAgreement * static_cast<double>(m.known.size());
}

std::size_t hint_rank(const std::vector<std::string> &hints, const std::string &model)
{
    // A model the hints do not name ranks at hints.size(), behind every hinted one.
    return static_cast<std::size_t>(std::find(hints.begin(), hints.end(), model) - hints.begin());
}

// Best first; a tie goes to the model the document hints at.
void rank(std::vector<ModelScore> &scores, const std::vector<std::string> &hints)
{
    // The sort is stable, so models tied on confidence and hint rank keep the order of the
    // samples.
    std::stable_sort(scores.begin(), scores.end(), [&](const ModelScore &a, const ModelScore &b) {
        if (a.confidence != b.confidence)
            return a.confidence > b.confidence;
        return hint_rank(hints, a.model) < hint_rank(hints, b.model);
    });
}

std::vector<ModelScore>::const_iterator best_own(const std::vector<ModelScore> &ranked)
{
    return std::find_if(ranked.begin(), ranked.end(), [](const ModelScore &s) { return s.own_script; });
}

// The model that reads clearly best, in its own script, of these scores.
std::optional<std::string> clearly_best(std::vector<ModelScore> scores, const std::vector<std::string> &hints,
                                        int min_reads)
{
    rank(scores, hints);
    auto best = best_own(scores);
    // The best model must read letters; a winner that read only signs says nothing about a script.
    if (best == scores.end() || best->confidence < kMinScriptConfidence || !best->letters)
        return std::nullopt;
    // What it read is best read by that script's own model, when that
    // reads it nearly as well.
    const int script = best->script;
    const double top = best->confidence;
    // For example, a Han model reads Latin at 90 and the Latin model reads it at 86: the gap of 4
    // is within kNativePreference, so the Latin model wins.
    for (auto s = scores.begin(); s != scores.end(); ++s)
        if (s->own_script && s->script == script && static_cast<int>(script_of_model(s->model)) == script &&
            best->confidence - s->confidence <= kNativePreference)
            best = s;
    // This uses top, the confidence before the switch. Another script at 76 against 90 is only 14
    // behind, under the margin of 15, so no model is chosen.
    for (auto s = scores.begin(); s != scores.end(); ++s)
        if (s->own_script && s->letters && s->script != script &&
            top - s->confidence < kMinScriptMargin)
            return std::nullopt;
    // Too few readings still pass when the hints name the winner.
    if (best->reads < min_reads && hint_rank(hints, best->model) >= hints.size())
        return std::nullopt;
    return best->model;
}

} // namespace

ModelScore score_glyphs(const ModelReads &sample)
{
    int reads = 0, signs = 0;
    double sum = 0;
    std::u32string texts;
    for (const GlyphRead &r : sample.reads) {
        if (r.text.empty())
            continue;
        ++reads;
        sum += r.word_confidence;
        texts += r.text;
        // Counts readings that hold no letter at all, such as digits or quotes, for the share of
        // signs.
        signs += std::none_of(r.text.begin(), r.text.end(), [](char32_t c) { return script_of(c) != Script::common; });
    }
    ModelScore s = scored(sample.model, reads, sum, letters_of(texts, sample.model));
    s.signs = reads > 0 ? static_cast<double>(signs) / reads : 0;
    return s;
}

ModelScore score_lines(const ModelReads &sample)
{
    return scored(sample.model, sample.line_count, sample.line_confidence,
                  letters_of(sample.lines, sample.model));
}

bool settles_alone(const ModelReads &hinted)
{
    // With an empty model, only the letters' script matters here, not how well they fit.
    const Letters known = letters_of(hinted.known, {});
    if (known.count >= kMinKnownLetters)
        return known.script == script_of_model(hinted.model) && reads_known(hinted);
    // When the known letters are too few, glyph readings decide if they show letters, and the
    // lines decide otherwise.
    const ModelScore glyphs = score_glyphs(hinted);
    if (glyphs.letters)
        return glyphs.own_script && glyphs.reads >= kMinScriptReads && glyphs.confidence >= kSureScriptConfidence;
    const ModelScore lines = score_lines(hinted);
    return lines.letters && lines.own_script && lines.confidence >= kSureScriptConfidence;
}

std::optional<std::string> choose_model(const std::vector<ModelReads> &samples, const std::vector<std::string> &hints)
{
    // The text layer's letters beside the glyphs, as the model that read
    // most of them found them.
    const auto widest = std::max_element(samples.begin(), samples.end(), [](const ModelReads &a, const ModelReads &b) {
        return a.known.size() < b.known.size();
    });
    // With no samples there is nothing to choose from.
    if (widest == samples.end())
        return std::nullopt;
    const Letters known = letters_of(widest->known, {});
    if (known.count >= kMinKnownLetters) {
        // The first sample whose model matches the known script decides alone, even if it reads
        // them badly; when no model matches, none is chosen.
        for (const ModelReads &m : samples)
            if (script_of_model(m.model) == known.script)
                return reads_known(m) ? std::optional<std::string>(m.model) : std::nullopt;
        return std::nullopt;
    }
    std::vector<ModelScore> glyphs, lines;
    for (const ModelReads &m : samples) {
        glyphs.push_back(score_glyphs(m));
        lines.push_back(score_lines(m));
    }
    // A font of signs reads in the document's own script.
    for (const std::string &h : hints)
        if (const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const ModelScore &s) { return s.model == h; });
            it != glyphs.end()) {
            // Only the first hint that has a sample is checked; the break skips the rest whether
            // or not that font is a font of signs.
            if (it->signs >= kMinSignShare && it->reads > 0)
                return it->confidence >= kMinSignsConfidence ? std::optional<std::string>(h) : std::nullopt;
            break;
        }
    // Signs read alike in every script: where the model that reads the
    // glyphs best reads only signs, the lines around them tell the script.
    rank(glyphs, hints);
    // own_script holds when a model read no letters, so the best here may be a reader of signs
    // alone; then the lines are scored, and a single reading is enough.
    if (const auto best = best_own(glyphs); best != glyphs.end() && !best->letters)
        return clearly_best(lines, hints, 1);
    return clearly_best(glyphs, hints, kMinScriptReads);
}

} // namespace orvessa::glyphs
