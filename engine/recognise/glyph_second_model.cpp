#include "glyph_schedule.h"

#include "letter_shapes.h"
#include "scripts.h"

#include <algorithm>
#include <string_view>

namespace orvessa::glyphs {

namespace {

// Lines of its own that the second model reads of each glyph, each at both
// sizes: a symbol of a formula is mostly drawn once or twice.
constexpr int kSecondLines = 2;

// The Greek letters drawn like Latin ones, capitals and small: read by the
// Greek model for a glyph that the Latin model could not place, they say
// nothing.
constexpr std::u32string_view kLatinLike = U"ΑΒΕΖΗΙΚΜΝΟΡΤΥΧοικνρυχ";

// Whether the Latin model read the glyph only as letters, or as the signs
// it reads Greek letters and the minus as (¢ for ζ, a dash): a glyph it read
// as a digit or another sign is none of those.
bool looks_greek(const Tally &latin)
{
    return std::all_of(latin.counts().begin(), latin.counts().end(), [](const auto &c) {
        return std::all_of(c.first.begin(), c.first.end(), [](char32_t l) {
            return is_script_letter(l) || l == U'¢' || l == '-' || l == 0x2013 || l == 0x2014;
        });
    });
}

} // namespace

bool Schedule::plan_second()
{
    if (second_planned_ || models_.forced)
        return false;
    second_planned_ = true;
    const auto find = [&](std::string_view m) {
        const auto it = std::find(models_.candidates.begin(), models_.candidates.end(), m);
        return it == models_.candidates.end() ? -1 : static_cast<int>(it - models_.candidates.begin());
    };
    const int latin = find("Latin"), greek = find("Greek");
    if (latin < 0)
        return false;
    const std::vector<std::optional<Recognition>> now = compose_results();
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        Glyph &g = glyphs_[i];
        const int model = model_of(g);
        if (g.context_only || model < 0 || g.context.votes() == 0)
            continue;
        if (now[i])
            continue;
        if (model == latin && greek >= 0 && !g.in_word && looks_greek(g.context))
            g.second_model = greek;
        else if (models_.candidates[static_cast<std::size_t>(model)].find('+') != std::string::npos)
            g.second_model = latin;
    }
    std::vector<int> lines_of(glyphs_.size());
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const Line &line = lines_[l];
        if (!line.context)
            continue;
        std::vector<int> models;
        for (const auto &c : line.counts)
            if (const Glyph &g = glyphs_[static_cast<std::size_t>(c.first)];
                g.second_model >= 0 && lines_of[static_cast<std::size_t>(c.first)] < kSecondLines &&
                std::find(models.begin(), models.end(), g.second_model) == models.end())
                models.push_back(g.second_model);
        if (models.empty())
            continue;
        for (const auto &c : line.counts)
            ++lines_of[static_cast<std::size_t>(c.first)];
        for (const int m : models) {
            if (std::find(second_models_.begin(), second_models_.end(), m) == second_models_.end())
                second_models_.push_back(m);
            for (const double em : {kLineEmPixels, kConfirmEmPixels.front()}) {
                Slot s;
                s.job = line_job(static_cast<int>(l), m, false);
                s.job.em_pixels = em;
                s.purpose = Purpose::second;
                round_.push_back(std::move(s));
            }
        }
    }
    return !round_.empty();
}

void Schedule::report_second(const Job &job, const LineReading &reading)
{
    const std::vector<GlyphRead> reads = every_read(reading, job.anchors);
    const int model = static_cast<int>(std::find(models_.candidates.begin(), models_.candidates.end(), job.model) -
                                       models_.candidates.begin());
    // The Latin model reads Latin words of a font of two alphabets: a word
    // counts when it is sure of it and reads none of its glyphs otherwise
    // than they surely read, nor as another glyph's text.
    std::map<std::pair<int, std::u32string>, int> sure_glyph;
    std::map<int, std::u32string> sure_text;
    if (job.model == "Latin")
        for (std::size_t i = 0; i < glyphs_.size(); ++i)
            if (const auto v = decided(glyphs_[i]); v && settled(glyphs_[i]) && v->agreeing == v->votes) {
                sure_glyph.emplace(std::pair{glyphs_[i].font, v->text}, static_cast<int>(i));
                sure_text.emplace(static_cast<int>(i), v->text);
            }
    const auto credible = [&](const GlyphRead &r) {
        if (job.model != "Latin")
            return true;
        return std::all_of(reads.begin(), reads.end(), [&](const GlyphRead &o) {
            if (o.word != r.word || o.text.empty())
                return true;
            const auto own = sure_text.find(o.glyph);
            const auto other = sure_glyph.find({glyphs_[static_cast<std::size_t>(o.glyph)].font, o.text});
            return o.word_confidence >= kSureLatinWord && (own == sure_text.end() || own->second == o.text) &&
                   (other == sure_glyph.end() || other->second == o.glyph) &&
                   std::none_of(o.text.begin(), o.text.end(), [](char32_t c) {
                       return is_script_letter(c) && script_of(c) != Script::latin;
                   });
        });
    };
    for (const GlyphRead &r : reads)
        if (Glyph &g = glyphs_[static_cast<std::size_t>(r.glyph)]; g.second_model == model) {
            if (r.text.empty() || !credible(r))
                g.second.add(U"\uFFFD", 100);
            else
                g.second.add(r.text, r.confidence);
        }
}

std::optional<Verdict> Schedule::second_text(const Glyph &g, const std::optional<MathAxis> &axis) const
{
    if (g.second_model < 0)
        return std::nullopt;
    auto v = g.second.decide(kMinVotes, kMinAgreement, kMinMeanConfidence);
    if (!v || v->agreeing < v->votes || v->text.size() != 1)
        return std::nullopt;
    if (g.ink_em) {
        if (std::u32string sign = sign_by_place(shape_of(g), v->text, axis); sign != v->text) {
            v->text = std::move(sign);
            return v;
        }
    }
    if (models_.candidates[static_cast<std::size_t>(g.second_model)] == "Latin") {
        const char32_t c = v->text[0];
        const bool latin = script_of(c) == Script::latin || script_of(c) == Script::common;
        if (!latin || !shape_fits_text(g.ink_em, g.width_em, v->text))
            return std::nullopt;
        return v;
    }
    // Only the letters of formulas: one read with marks that the glyph's
    // ink does not show ("ὢ" for ω) is no reading of it.
    const char32_t c = v->text[0];
    const bool plain = (c >= 0x391 && c <= 0x3A9) || (c >= 0x3B1 && c <= 0x3C9);
    if (!plain || kLatinLike.find(c) != std::u32string_view::npos)
        return std::nullopt;
    if (!shape_fits_text(g.ink_em, g.width_em, v->text))
        return std::nullopt;
    return v;
}

} // namespace orvessa::glyphs
