#include "glyph_schedule.h"

#include "letter_shapes.h"
#include "ocr.h"
#include "scripts.h"

#include <algorithm>
#include <string_view>
#include <map>
#include <tuple>

namespace orvessa::glyphs {

namespace {

// Lines drawn in one round: enough to keep every core busy, few enough that
// a glyph does not get many more readings than it asks for.
constexpr int kLinesPerRound = 12;
// A font draws all its Han glyphs equally wide, its Latin letters and
// digits narrower: an ideograph read as a Latin capital is a misreading.
// The font's full width is the median of the glyphs it reads as Han (some
// fonts' is 0.78 em, and their @ 0.8), a glyph within this share of it is
// full width; with no such glyphs, kDefaultFullWidthEm is.
constexpr double kFullWidthShare = 0.95;
constexpr double kDefaultFullWidthEm = 0.8;
// U+FF01 to U+FF5E: the full-width forms of U+0021 to U+007E. Only signs
// that Latin faces draw narrow are taken for them: some Chinese faces draw
// "@" as wide as Han.
constexpr char32_t kFullWidthOffset = 0xFEE0;
constexpr char32_t kWidenedPunctuation[] = U",:;!?()";
constexpr int kMinFullWidthGlyphs = 3;
constexpr int kArabicForms = 4;  // isolated, initial, medial, final

int readable_chars(const GlyphLine &l)
{
    int n = 0;
    for (const LineChar &c : l.chars)
        n += c.glyph < 0 && !c.flagged && c.c != ' ';
    return n;
}

// Readings are asked for until the text has kEnoughVotes of them, and
// while it has none up to kMaxVotes.
int target_votes(int votes)
{
    return votes >= kEnoughVotes ? kMaxVotes : kEnoughVotes;
}

bool wide(char32_t c)
{
    const Script s = script_of(c);
    return s == Script::han || s == Script::kana || (s == Script::hangul && c >= 0xAC00) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// What a Latin model reads for a letter of another alphabet standing
// alone, as in a formula (œ for ω, ¢ for ζ, à for λ, ø for σ): a letter
// beyond ASCII's, or a cent sign. Read only alone, it needs kEnoughVotes.
// Other letters read beside a glyph in its word, that make it a word's
// letter: "λ/d" read "à/d" has one.
constexpr long kLettersOfAWord = 2;

bool lone_look_alike(const std::u32string &text)
{
    return text.size() == 1 && (text[0] == U'¢' || (text[0] >= 0x80 && script_of(text[0]) == Script::latin));
}

// Letters drawn alike in Latin and Cyrillic or Greek (a а, o о ο): in a font
// read for both, the other letters of the word say which it is.
constexpr std::u32string_view kTwins = U"aceijopsxyABCEHIJKMOPSTXY"
                                       U"асеіјорѕхуАВСЕНІЈКМОРЅТХУ"
                                       U"οΑΒΕΖΗΙΚΜΝΟΡΤΥΧ";

bool twin(char32_t c)
{
    return kTwins.find(c) != std::u32string_view::npos;
}

bool same_word(const GlyphRead &o, const GlyphRead &r)
{
    return o.word == r.word && &o != &r && !o.text.empty();
}

bool letter(char32_t c)
{
    return is_script_letter(c);
}

// Whether a reading of a line may vote, where the model reads two
// alphabets: a letter whose word holds a letter of the other that is no
// twin may not ("Шinux"), nor a twin whose word has no letter of its own
// alphabet that is no twin ("сор" says nothing of its с, о, р).
bool may_vote(const GlyphRead &r, const std::vector<GlyphRead> &line, bool two_alphabets)
{
    if (!two_alphabets || r.text.size() != 1 || !letter(r.text[0]))
        return true;
    const char32_t c = r.text[0];
    const Script script = script_of(c);
    bool own = false;
    for (const GlyphRead &o : line)
        if (same_word(o, r))
            for (const char32_t d : o.text) {
                if (!letter(d) || twin(d))
                    continue;
                if (script_of(d) != script)
                    return false;
                own = true;
            }
    return own || !twin(c);
}

} // namespace

Schedule::Schedule(const std::vector<UnknownGlyph> &glyphs, int page_count, ScheduleModels models)
    : models_(std::move(models)), glyphs_(glyphs.size()), by_page_(static_cast<std::size_t>(page_count)),
      glyphs_on_page_(static_cast<std::size_t>(page_count)), page_indexed_(static_cast<std::size_t>(page_count))
{
    int fonts = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        glyphs_[g].font = glyphs[g].font;
        glyphs_[g].context_only = glyphs[g].context_only;
        glyphs_[g].width_em = glyphs[g].width_em;
        glyphs_[g].ink_em = glyphs[g].ink_em;
        fonts = std::max(fonts, glyphs[g].font + 1);
    }
    fonts_.resize(static_cast<std::size_t>(fonts));
    for (const std::string &h : models_.hints)
        if (const auto it = std::find(models_.candidates.begin(), models_.candidates.end(), h);
            hinted_ < 0 && it != models_.candidates.end())
            hinted_ = static_cast<int>(it - models_.candidates.begin());
    for (Font &f : fonts_) {
        f.model = models_.candidates.empty() ? kNoModel : models_.forced ? 0 : kUndecided;
        for (const std::string &m : models_.candidates)
            f.samples.push_back(ModelReads{m, {}, {}, 0, {}, 0, 0});
    }
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        for (const GlyphOccurrence &o : glyphs[g].occurrences) {
            if (o.page < 1 || o.page > page_count)
                continue;
            const auto p = static_cast<std::size_t>(o.page - 1);
            by_page_[p].push_back(PageOccurrence{o.box, static_cast<int>(g)});
            ++glyphs_[g].occurrences;
            if (std::find(glyphs_on_page_[p].begin(), glyphs_on_page_[p].end(), static_cast<int>(g)) ==
                glyphs_on_page_[p].end()) {
                glyphs_on_page_[p].push_back(static_cast<int>(g));
                ++glyphs_[g].pages_left;
                ++glyphs_[g].pages_open;
            }
        }
    plan_round();
}

double Schedule::min_mean(const Glyph &g) const
{
    const int model = model_of(g);
    return model >= 0 && reads_wide_script(models_.candidates[static_cast<std::size_t>(model)])
               ? kMinMeanConfidenceHan
               : kMinMeanConfidence;
}

std::optional<Verdict> Schedule::decided(const Glyph &g) const
{
    return g.context.decide(kMinVotes, kMinAgreement, min_mean(g));
}

bool Schedule::settled(const Glyph &g) const
{
    return g.context.votes() >= kEnoughVotes && decided(g);
}

bool Schedule::wants_context(const Glyph &g) const
{
    // A glyph read only to anchor others asks for no line of its own.
    if (g.context_only || model_of(g) == kNoModel)
        return false;
    // Lines that fail their check count against the cap too: a font whose
    // readable chars lie costs a few lines a glyph, not every line.
    if (settled(g) || g.context.votes() + g.failed >= kMaxVotes)
        return false;
    // A deferred word may wait for ever on another glyph: it counts for
    // little.
    return g.context.votes() + g.pending + std::min(g.provisional, kMinVotes) < target_votes(g.context.votes());
}

// Alone only when no line can ever read it in context.
bool Schedule::wants_alone(const Glyph &g) const
{
    if (g.context_only || model_of(g) == kNoModel)
        return false;
    if (g.context.votes() > 0 || g.pending > 0 || g.unread > 0 || g.pages_left > 0)
        return false;
    const int votes = g.alone.votes();
    if (votes >= kEnoughVotes && g.alone.decide(kMinVotes, kMinAgreement, min_mean(g)))
        return false;
    return votes + g.pending_alone < target_votes(votes);
}

bool Schedule::needs_pages(const Glyph &g) const
{
    return g.pages_open > 0 && g.unread == 0 && wants_context(g);
}

int Schedule::score(const Line &l, int model) const
{
    int s = 0;
    for (const auto &[g, n] : l.counts) {
        const Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        if (model_of(glyph) == model)
            s += l.context ? wants_context(glyph) : wants_alone(glyph);
    }
    return s;
}

Job Schedule::line_job(int line, int model, bool claim)
{
    Line &l = lines_[static_cast<std::size_t>(line)];
    Job job;
    job.kind = Job::Kind::line;
    job.line = line;
    job.what = l.line;
    job.model = models_.candidates[static_cast<std::size_t>(model)];
    for (const auto &[g, n] : l.counts) {
        Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        if (claim && model_of(glyph) == model) {
            (l.context ? glyph.unread : glyph.unread_alone) -= n;
            (l.context ? glyph.pending : glyph.pending_alone) += n;
        }
        if (const auto v = decided(glyph))
            job.anchors.emplace(g, v->text);
    }
    if (claim)
        l.taken[static_cast<std::size_t>(model)] = true;
    return job;
}

std::optional<Job> Schedule::pick()
{
    int best = -1, best_model = -1, best_score = 0, best_checks = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_[i];
        for (std::size_t m = 0; m < l.taken.size(); ++m) {
            if (l.taken[m])
                continue;
            const int s = score(l, static_cast<int>(m));
            const int checks = readable_chars(l.line);
            if (s > best_score || (s == best_score && s > 0 && checks > best_checks)) {
                best = static_cast<int>(i);
                best_model = static_cast<int>(m);
                best_score = s;
                best_checks = checks;
            }
        }
    }
    if (best < 0)
        return std::nullopt;
    return line_job(best, best_model, true);
}

void Schedule::plan_round()
{
    round_.clear();
    if (!plan_index() && !plan_samples()) {
        for (int i = 0; i < kLinesPerRound; ++i) {
            std::optional<Job> job = pick();
            if (!job)
                break;
            Slot s;
            s.job = std::move(*job);
            s.purpose = Purpose::vote;
            round_.push_back(std::move(s));
        }
        // What the lines left unread is read with what is known, and what
        // was read once is read again.
        if (round_.empty()) {
            resolve_deferred(true);
            if (!plan_confirmations() && !plan_latin())
                plan_second();
        }
    }
    for (std::size_t i = 0; i < round_.size(); ++i)
        round_[i].job.slot = static_cast<int>(i);
    unhanded_ = round_.size();
}

bool Schedule::plan_confirmations()
{
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        Glyph &g = glyphs_[i];
        if (g.context_only || g.voted_at < 0 || model_of(g) < 0 ||
            g.confirmations >= static_cast<int>(kConfirmEmPixels.size()))
            continue;
        // Read once, or read alike every time and still unsure, with no
        // line left to read it.
        const bool once = g.confirmations == 0 && g.context.votes() == 1;
        const bool unsure = g.context.votes() < kEnoughVotes && g.context.counts().size() == 1 && !decided(g) &&
                            g.unread == 0 && g.pending == 0 && g.provisional == 0 && g.pages_left == 0;
        if (!once && !unsure)
            continue;
        Slot s;
        s.job = line_job(g.voted_at, model_of(g), false);
        s.job.em_pixels = kConfirmEmPixels[static_cast<std::size_t>(g.confirmations++)];
        s.purpose = Purpose::confirm;
        s.glyph = static_cast<int>(i);
        round_.push_back(std::move(s));
    }
    return !round_.empty();
}

bool Schedule::plan_latin()
{
    const auto latin = std::find(models_.candidates.begin(), models_.candidates.end(), "Latin");
    if (models_.forced || latin == models_.candidates.end())
        return false;
    const int l = static_cast<int>(latin - models_.candidates.begin());
    std::vector<int> lines;
    for (Glyph &g : glyphs_) {
        const int model = model_of(g);
        if (g.context_only || g.latin_asked || g.voted_at < 0 || model < 0 || model == l || decided(g) ||
            !script_fits_model(U'a', models_.candidates[static_cast<std::size_t>(model)]))
            continue;
        if (!std::all_of(g.context.counts().begin(), g.context.counts().end(), [](const auto &c) {
                return std::all_of(c.first.begin(), c.first.end(), [](char32_t ch) {
                    return (ch >= '0' && ch <= '9') || (script_of(ch) == Script::latin && is_script_letter(ch));
                });
            }))
            continue;
        g.latin_asked = true;
        if (std::find(lines.begin(), lines.end(), g.voted_at) == lines.end())
            lines.push_back(g.voted_at);
    }
    for (const int line : lines) {
        Slot s;
        s.job = line_job(line, l, false);
        s.purpose = Purpose::latin;
        round_.push_back(std::move(s));
    }
    return !round_.empty();
}

void Schedule::latin_votes(const Job &job, const LineReading &reading)
{
    const std::vector<GlyphRead> reads = every_read(reading, job.anchors);
    for (const GlyphRead &r : reads) {
        Glyph &g = glyphs_[static_cast<std::size_t>(r.glyph)];
        if (!g.latin_asked || g.voted_at != job.line || decided(g))
            continue;
        const bool same = std::any_of(g.context.counts().begin(), g.context.counts().end(),
                                      [&](const auto &c) { return same_text(r.text, c.first); });
        if (same && r.word_confidence >= kSureSecondReading) {
            g.context.add(r.text, r.confidence);
            g.latin_agreed = true;
        }
        else if (!same)
            g.context.add(U"\uFFFD", 100);
    }
}

bool Schedule::plan_index()
{
    std::vector<bool> needy(glyphs_.size());
    bool any = false;
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
        any |= needy[g] = needs_pages(glyphs_[g]);
    // The fewest pages that give every glyph in need a line.
    while (any) {
        int best = -1, best_score = 0;
        for (std::size_t p = 0; p < by_page_.size(); ++p) {
            if (page_indexed_[p])
                continue;
            int s = 0;
            for (const int g : glyphs_on_page_[p])
                s += needy[static_cast<std::size_t>(g)];
            if (s > best_score) {
                best = static_cast<int>(p);
                best_score = s;
            }
        }
        if (best < 0)
            break;
        page_indexed_[static_cast<std::size_t>(best)] = true;
        for (const int g : glyphs_on_page_[static_cast<std::size_t>(best)]) {
            needy[static_cast<std::size_t>(g)] = false;
            --glyphs_[static_cast<std::size_t>(g)].pages_open;
        }
        Slot s;
        s.job.kind = Job::Kind::index;
        s.job.page = best;
        s.purpose = Purpose::index;
        round_.push_back(std::move(s));
    }
    return !round_.empty();
}

bool Schedule::plan_samples()
{
    for (std::size_t f = 0; f < fonts_.size(); ++f) {
        if (fonts_[f].model != kUndecided)
            continue;
        // The lines that show the most of the font's glyphs to read.
        struct Ranked {
            int distinct, context, checks, line;
        };
        std::vector<Ranked> ranked;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line &l = lines_[i];
            int distinct = 0;
            for (const auto &[g, n] : l.counts) {
                const Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
                distinct += glyph.font == static_cast<int>(f) && !glyph.context_only;
            }
            if (distinct > 0)
                ranked.push_back({distinct, l.context, readable_chars(l.line), static_cast<int>(i)});
        }
        if (ranked.empty()) {
            fonts_[f].model = kNoModel;
            continue;
        }
        std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
            return std::tie(b.context, b.distinct, b.checks, a.line) < std::tie(a.context, a.distinct, a.checks, b.line);
        });
        ranked.resize(std::min<std::size_t>(ranked.size(), kScriptLines));
        // The hinted model first, alone; the others only when it does not
        // settle the font.
        Font &font = fonts_[f];
        const bool hinted_first = font.stage == 0 && hinted_ >= 0;
        font.stage = hinted_first ? 1 : 2;
        for (std::size_t m = 0; m < models_.candidates.size(); ++m) {
            const bool tried = !font.samples[m].reads.empty();
            if (hinted_first ? static_cast<int>(m) != hinted_ : tried || !worth_trying(font, m))
                continue;
            for (const Ranked &r : ranked) {
                Slot s;
                s.job = line_job(r.line, static_cast<int>(m), false);
                s.job.detect_script = hinted_first;
                s.purpose = Purpose::sample;
                s.font = static_cast<int>(f);
                round_.push_back(std::move(s));
            }
        }
    }
    return !round_.empty();
}

void Schedule::close_round()
{
    std::vector<int> sampled;
    for (Slot &s : round_) {
        switch (s.purpose) {
        case Purpose::index:
            add_lines(s.job.page, std::move(*s.lines));
            break;
        case Purpose::sample: {
            const std::size_t m = static_cast<std::size_t>(
                std::find(models_.candidates.begin(), models_.candidates.end(), s.job.model) -
                models_.candidates.begin());
            // The words that would wait for their neighbours are read as
            // they stand: a sample asks how sure the model is, not what
            // each glyph is.
            std::vector<GlyphRead> reads = s.reading->reads;
            for (const Word &w : s.reading->deferred) {
                const std::vector<GlyphRead> forced = resolve(w, s.job.anchors, true);
                reads.insert(reads.end(), forced.begin(), forced.end());
            }
            ModelReads &sample = fonts_[static_cast<std::size_t>(s.font)].samples[m];
            sample.lines += s.reading->text;
            sample.line_confidence += s.reading->word_confidence;
            ++sample.line_count;
            for (const GlyphRead &r : reads)
                if (glyphs_[static_cast<std::size_t>(r.glyph)].font == s.font)
                    sample.reads.push_back(r);
            for (const WordCheck &w : s.reading->words)
                if (std::any_of(w.glyphs.begin(), w.glyphs.end(),
                                [&](int g) { return glyphs_[static_cast<std::size_t>(g)].font == s.font; })) {
                    sample.known += w.known;
                    sample.agreeing += w.agreeing;
                }
            for (const std::string &d : ocr::models_of_detected(s.reading->detected_script))
                if (auto &detected = fonts_[static_cast<std::size_t>(s.font)].detected;
                    std::find(detected.begin(), detected.end(), d) == detected.end())
                    detected.push_back(d);
            if (std::find(sampled.begin(), sampled.end(), s.font) == sampled.end())
                sampled.push_back(s.font);
            break;
        }
        case Purpose::vote:
            report(s.job, *s.reading);
            break;
        case Purpose::confirm:
            confirm(s.glyph, s.job, *s.reading);
            break;
        case Purpose::latin:
            latin_votes(s.job, *s.reading);
            break;
        case Purpose::second:
            report_second(s.job, *s.reading);
            break;
        }
    }
    for (const int f : sampled)
        decide_font(f);
    resolve_deferred(false);
    plan_round();
}

void Schedule::confirm(int glyph, const Job &job, const LineReading &reading)
{
    Glyph &g = glyphs_[static_cast<std::size_t>(glyph)];
    // Its word, whether the line placed it or would have waited on its
    // neighbours.
    const std::vector<GlyphRead> reads = every_read(reading, job.anchors);
    const auto own = std::find_if(reads.begin(), reads.end(), [&](const GlyphRead &r) { return r.glyph == glyph; });
    if (!reading.trusted || own == reads.end() || own->text.empty()) {
        g.context.add(U"\uFFFD", 100);  // read as nothing: against its one reading
        return;
    }
    // A capital after a small letter in one word is how the sequence model
    // reads a letter it does not know into one it does ("lieRen").
    const auto before = own == reads.begin() ? reads.end() : own - 1;
    const bool capital_inside = is_capital(own->text.front()) && before != reads.end() &&
                                before->word == own->word && !before->text.empty() && is_small(before->text.back());
    g.context.add(capital_inside ? U"\uFFFD" : own->text, capital_inside ? 100.0f : own->confidence);
    if (!capital_inside && job.model.find('+') != std::string::npos) {
        std::vector<WordVote> word;
        for (const GlyphRead &r : reads)
            if (r.word == own->word && !r.text.empty())
                word.push_back(WordVote{r.glyph, r.text, r.confidence, &r == &*own});
        two_alphabet_words_.push_back(std::move(word));
    }
}

int Schedule::with_latin(int model, const std::vector<ModelReads> &samples) const
{
    const Script script = script_of_model(models_.candidates[static_cast<std::size_t>(model)]);
    if (models_.forced || (script != Script::cyrillic && script != Script::greek))
        return model;
    // Glyphs that the Latin model reads as Latin letters in words it is
    // sure of, and the font's own model only in words it is unsure of: a
    // model of the wrong script reads no word so surely (52 at most on the
    // truth set), and the right one reads its own words at 85 or more.
    const auto latin = std::find(models_.candidates.begin(), models_.candidates.end(), "Latin");
    const std::size_t l = static_cast<std::size_t>(latin - models_.candidates.begin());
    const std::size_t own = static_cast<std::size_t>(model);
    if (latin == models_.candidates.end() || l >= samples.size() || own >= samples.size())
        return model;
    std::map<int, double> own_best;
    for (const GlyphRead &r : samples[own].reads)
        own_best[r.glyph] = std::max(own_best[r.glyph], static_cast<double>(r.word_confidence));
    std::vector<int> latin_glyphs;
    for (const GlyphRead &r : samples[l].reads)
        if (r.word_confidence >= kSureLatinWord && r.text.size() == 1 && script_of(r.text[0]) == Script::latin &&
            own_best[r.glyph] < kUnsureWord &&
            std::find(latin_glyphs.begin(), latin_glyphs.end(), r.glyph) == latin_glyphs.end())
            latin_glyphs.push_back(r.glyph);
    if (static_cast<long>(latin_glyphs.size()) < kMinLatinGlyphs)
        return model;
    const auto it = std::find(models_.candidates.begin(), models_.candidates.end(),
                              models_.candidates[static_cast<std::size_t>(model)] + "+Latin");
    return it == models_.candidates.end() ? model : static_cast<int>(it - models_.candidates.begin());
}

bool Schedule::worth_trying(const Font &font, std::size_t model) const
{
    const std::string &name = models_.candidates[model];
    const auto named = [&](const std::vector<std::string> &v) { return std::find(v.begin(), v.end(), name) != v.end(); };
    return !named(models_.on_detection) || named(font.detected) || named(models_.hints);
}

void Schedule::decide_font(int font)
{
    Font &f = fonts_[static_cast<std::size_t>(font)];
    if (f.stage == 1) {
        if (settles_alone(f.samples[static_cast<std::size_t>(hinted_)])) {
            f.model = with_latin(hinted_, f.samples);
            f.samples.clear();
        }
        return;
    }
    const std::optional<std::string> model = choose_model(f.samples, models_.hints);
    f.model = model ? with_latin(static_cast<int>(std::find(models_.candidates.begin(), models_.candidates.end(),
                                                            *model) -
                                                  models_.candidates.begin()),
                                 f.samples)
                    : kNoModel;
    f.samples.clear();
}

Anchors Schedule::anchors() const
{
    Anchors out;
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
        if (const auto v = decided(glyphs_[g]))
            out.emplace(static_cast<int>(g), v->text);
    return out;
}

void Schedule::resolve_deferred(bool forced)
{
    for (bool more = true; more;) {
        more = false;
        const Anchors known = anchors();
        for (std::optional<Deferred> &d : deferred_) {
            if (!d || (!forced && unknown_glyphs(d->word, known) > 1))
                continue;
            for (const WordChar &c : d->word.chars)
                if (c.glyph >= 0)
                    --glyphs_[static_cast<std::size_t>(c.glyph)].provisional;
            for (const GlyphRead &r : resolve(d->word, known, forced)) {
                Glyph &g = glyphs_[static_cast<std::size_t>(r.glyph)];
                g.context.add(r.text, r.confidence);
                if (!r.text.empty())
                    g.voted_at = d->line;
            }
            d.reset();
            more = !forced;
        }
    }
}

Job Schedule::next(int worker, int open_page, const std::vector<std::string> &loaded)
{
    std::unique_lock lock(m_);
    // What it holds now; a job handed out adds its model until then.
    held_[worker] = loaded;
    for (;;) {
        if (failure_)
            return {};
        if (unhanded_ > 0) {
            // Any job of the round will do: one with a model the caller has
            // saves loading another, one on its page drawing another. A
            // sample for a model another thread holds is left to it: every
            // model read on every thread would hold them all at once.
            auto has = [&](const std::vector<std::string> &models, const std::string &m) {
                return std::find(models.begin(), models.end(), m) != models.end();
            };
            auto held_elsewhere = [&](const std::string &m) {
                return std::any_of(held_.begin(), held_.end(),
                                   [&](const auto &h) { return h.first != worker && has(h.second, m); });
            };
            auto page_of = [](const Job &j) { return j.kind == Job::Kind::index ? j.page : j.what.page; };
            auto fit = [&](const Slot &s) {
                const bool model = s.job.kind != Job::Kind::line || has(loaded, s.job.model);
                return 2 * model + (page_of(s.job) == open_page);
            };
            auto it = round_.end();
            for (auto s = round_.begin(); s != round_.end(); ++s)
                if (!s->handed && !(s->purpose == Purpose::sample && !has(loaded, s->job.model) && held_elsewhere(s->job.model)) &&
                    (it == round_.end() || fit(*s) > fit(*it)))
                    it = s;
            if (it != round_.end()) {
                if (it->job.kind == Job::Kind::line && !has(held_[worker], it->job.model))
                    held_[worker].push_back(it->job.model);  // it will have it
                it->handed = true;
                --unhanded_;
                ++outstanding_;
                return it->job;
            }
        }
        if (outstanding_ == 0 && unhanded_ == 0)
            return {};
        changed_.wait(lock);
    }
}

void Schedule::done_index(const Job &job, std::vector<GlyphLine> lines)
{
    const std::lock_guard lock(m_);
    round_[static_cast<std::size_t>(job.slot)].lines = std::move(lines);
    if (--outstanding_ == 0 && unhanded_ == 0 && !failure_)
        close_round();
    changed_.notify_all();
}

void Schedule::done_line(const Job &job, LineReading reading)
{
    const std::lock_guard lock(m_);
    round_[static_cast<std::size_t>(job.slot)].reading = std::move(reading);
    if (--outstanding_ == 0 && unhanded_ == 0 && !failure_)
        close_round();
    changed_.notify_all();
}

void Schedule::add_lines(int page, std::vector<GlyphLine> lines)
{
    for (const int g : glyphs_on_page_[static_cast<std::size_t>(page)])
        --glyphs_[static_cast<std::size_t>(g)].pages_left;
    for (GlyphLine &gl : lines) {
        Line l;
        l.context = gl.in_context();
        l.taken.assign(models_.candidates.size(), false);
        for (const LineChar &c : gl.chars) {
            if (c.glyph < 0)
                continue;
            const auto it = std::find_if(l.counts.begin(), l.counts.end(), [&](const auto &e) { return e.first == c.glyph; });
            if (it == l.counts.end())
                l.counts.emplace_back(c.glyph, 1);
            else
                ++it->second;
        }
        for (const auto &[g, n] : l.counts)
            (l.context ? glyphs_[static_cast<std::size_t>(g)].unread : glyphs_[static_cast<std::size_t>(g)].unread_alone) += n;
        l.line = std::move(gl);
        lines_.push_back(std::move(l));
    }
}

void Schedule::report(const Job &job, const LineReading &reading)
{
    const Line &l = lines_[static_cast<std::size_t>(job.line)];
    const int model = static_cast<int>(std::find(models_.candidates.begin(), models_.candidates.end(), job.model) -
                                       models_.candidates.begin());
    // A line read with one font's model says nothing of another font's
    // glyphs in it.
    auto ours = [&](int g) { return model_of(glyphs_[static_cast<std::size_t>(g)]) == model; };
    for (const auto &[g, n] : l.counts) {
        if (!ours(g))
            continue;
        Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        (l.context ? glyph.pending : glyph.pending_alone) -= n;
        if (!reading.trusted && !reading.isolated)
            glyph.failed += n;
    }
    if (!reading.trusted)
        return;
    // A glyph that a trusted line read nothing of (ink that Tesseract left
    // unread, a speck) has used that line all the same.
    for (const auto &[g, n] : l.counts)
        if (ours(g) && std::none_of(reading.reads.begin(), reading.reads.end(), [&, g = g](const GlyphRead &r) {
                return r.glyph == g && !r.text.empty();
            }) && std::none_of(reading.deferred.begin(), reading.deferred.end(), [&, g = g](const Word &w) {
                return std::any_of(w.chars.begin(), w.chars.end(), [&](const WordChar &c) { return c.glyph == g; });
            }))
            glyphs_[static_cast<std::size_t>(g)].failed += n;
    const bool two_alphabets = model >= 0 && job.model.find('+') != std::string::npos;
    for (const auto &[g, bar] : reading.bars)
        if (ours(g)) {
            ++glyphs_[static_cast<std::size_t>(g)].drawn;
            glyphs_[static_cast<std::size_t>(g)].barred += bar;
        }
    std::map<int, std::size_t> word_votes;  // by word of the line, into two_alphabet_words_
    for (const GlyphRead &r : reading.reads) {
        if (!ours(r.glyph) || !may_vote(r, reading.reads, two_alphabets))
            continue;
        Glyph &glyph = glyphs_[static_cast<std::size_t>(r.glyph)];
        (reading.isolated ? glyph.alone : glyph.context).add(r.text, r.confidence);
        if (two_alphabets && !reading.isolated && !r.text.empty()) {
            const auto [w, added] = word_votes.emplace(r.word, two_alphabet_words_.size());
            if (added)
                two_alphabet_words_.emplace_back();
            two_alphabet_words_[w->second].push_back(WordVote{r.glyph, r.text, r.confidence});
        }
        auto letters_beside = std::count_if(reading.reads.begin(), reading.reads.end(), [&](const GlyphRead &o) {
            return same_word(o, r) && std::any_of(o.text.begin(), o.text.end(), letter);
        });
        // and the readable letters of its word
        for (const WordCheck &w : reading.words)
            if (std::find(w.glyphs.begin(), w.glyphs.end(), r.glyph) != w.glyphs.end())
                letters_beside += std::count_if(w.known.begin(), w.known.end(), letter);
        glyph.in_word = glyph.in_word || letters_beside >= kLettersOfAWord;
        if (!reading.isolated && !r.text.empty())
            glyph.voted_at = job.line;
    }
    for (const Word &w : reading.deferred) {
        if (std::any_of(w.chars.begin(), w.chars.end(), [&](const WordChar &c) { return c.glyph >= 0 && !ours(c.glyph); }))
            continue;
        for (const WordChar &c : w.chars)
            if (c.glyph >= 0)
                ++glyphs_[static_cast<std::size_t>(c.glyph)].provisional;
        deferred_.emplace_back(Deferred{w, job.line});
    }
}

std::vector<std::string> Schedule::models_in_use() const
{
    const std::lock_guard lock(m_);
    std::vector<bool> used(models_.candidates.size());
    for (const Font &f : fonts_) {
        if (f.model == kUndecided)
            return models_.candidates;
        if (f.model >= 0)
            used[static_cast<std::size_t>(f.model)] = true;
    }
    for (const int m : second_models_)
        used[static_cast<std::size_t>(m)] = true;
    std::vector<std::string> out;
    for (std::size_t m = 0; m < used.size(); ++m)
        if (used[m])
            out.push_back(models_.candidates[m]);
    return out;
}

bool Schedule::models_chosen() const
{
    const std::lock_guard lock(m_);
    return std::none_of(fonts_.begin(), fonts_.end(), [](const Font &f) { return f.model == kUndecided; });
}

void Schedule::fail(std::exception_ptr e)
{
    const std::lock_guard lock(m_);
    if (!failure_)
        failure_ = std::move(e);
    changed_.notify_all();
}

std::exception_ptr Schedule::failure() const
{
    const std::lock_guard lock(m_);
    return failure_;
}

double Schedule::progress() const
{
    const std::lock_guard lock(m_);
    double sum = 0;
    int counted = 0;
    for (const Glyph &g : glyphs_) {
        if (g.context_only)
            continue;
        ++counted;
        const bool more = (wants_context(g) && (g.unread > 0 || g.pages_left > 0)) || (wants_alone(g) && g.unread_alone > 0);
        if (settled(g) || (!more && g.pending == 0 && g.pending_alone == 0))
            sum += 1;
        else
            sum += 0.95 * std::min(g.context.votes() + g.alone.votes(), kMinVotes) / kMinVotes;
    }
    if (counted == 0)
        return 1;
    reported_ = std::max(reported_, sum / counted);
    return reported_;
}

bool Schedule::fits(int glyph, const std::u32string &text, const std::map<int, double> &full_width) const
{
    const Glyph &g = glyphs_[static_cast<std::size_t>(glyph)];
    const int model = model_of(g);
    if (model < 0 || text.empty())
        return false;
    const std::string &name = models_.candidates[static_cast<std::size_t>(model)];
    if (!std::all_of(text.begin(), text.end(), [&](char32_t c) { return script_fits_model(c, name); }))
        return false;
    if (!shape_fits_text(g.ink_em, g.width_em, text))
        return false;
    if (!reads_wide_script(name) || g.width_em <= 0)
        return true;
    const auto full = full_width.find(g.font);
    const double threshold = kFullWidthShare * (full == full_width.end() ? kDefaultFullWidthEm : full->second);
    if (std::all_of(text.begin(), text.end(), wide))
        return g.width_em >= threshold;
    const bool latin = std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || script_of(c) == Script::latin;
    });
    // Unless the Latin model read it so too: NanumGothic's m is 0.91 em wide.
    return !latin || full == full_width.end() || g.width_em < threshold || g.latin_agreed;
}

void Schedule::widen_punctuation(const Glyph &g, std::u32string &text, const std::map<int, double> &full_width) const
{
    const int model = model_of(g);
    const auto full = full_width.find(g.font);
    if (model < 0 || full == full_width.end() || text.size() != 1 ||
        !reads_wide_script(models_.candidates[static_cast<std::size_t>(model)]))
        return;
    const char32_t c = text[0];
    if (std::u32string_view(kWidenedPunctuation).find(c) != std::u32string_view::npos &&
        g.width_em >= kFullWidthShare * full->second)
        text[0] = c + kFullWidthOffset;
}

GlyphShape Schedule::shape_of(const Glyph &g)
{
    return GlyphShape{g.ink_em.value_or(Box{}), g.width_em, g.drawn > 0 && g.barred == g.drawn};
}

std::vector<Tally> Schedule::credited_context() const
{
    std::vector<Tally> out;
    out.reserve(glyphs_.size());
    for (const Glyph &g : glyphs_)
        out.push_back(g.context);
    // What each font's glyphs read as surely.
    std::map<std::pair<int, std::u32string>, int> sure;
    for (std::size_t i = 0; i < glyphs_.size(); ++i)
        if (const auto v = decided(glyphs_[i]); v && settled(glyphs_[i]) && v->agreeing == v->votes)
            sure.emplace(std::pair{glyphs_[i].font, v->text}, static_cast<int>(i));
    for (const std::vector<WordVote> &word : two_alphabet_words_) {
        const bool misread = std::any_of(word.begin(), word.end(), [&](const WordVote &v) {
            const auto it = sure.find({glyphs_[static_cast<std::size_t>(v.glyph)].font, v.text});
            return it != sure.end() && it->second != v.glyph;
        });
        if (misread)
            for (const WordVote &v : word)
                if (v.counted)
                    out[static_cast<std::size_t>(v.glyph)].remove(v.text, v.confidence);
    }
    return out;
}

std::vector<std::optional<Recognition>> Schedule::results() const
{
    const std::lock_guard lock(m_);
    return compose_results();
}

std::vector<std::optional<Recognition>> Schedule::compose_results() const
{
    std::vector<std::optional<Recognition>> out(glyphs_.size());
    const std::vector<Tally> credited = credited_context();
    std::map<int, std::vector<double>> han_widths;
    for (const Glyph &g : glyphs_)
        if (const auto v = decided(g);
            v && g.width_em > 0 && std::all_of(v->text.begin(), v->text.end(), wide))
            han_widths[g.font].push_back(g.width_em);
    std::map<int, double> full_width;
    for (auto &[font, widths] : han_widths)
        if (widths.size() >= kMinFullWidthGlyphs) {
            std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
            full_width[font] = widths[widths.size() / 2];
        }
    std::map<int, MathAxis> axes;
    for (std::size_t i = 0; i < glyphs_.size(); ++i)
        if (const Glyph &g = glyphs_[i]; g.ink_em && g.width_em > 0)
            if (const auto v = credited[i].decide(kMinVotes, kMinAgreement, min_mean(g)); v && v->text == U"=")
                axes[g.font] = MathAxis{(g.ink_em->y0 + g.ink_em->y1) / 2, g.width_em, g.ink_em->x1 - g.ink_em->x0};
    const auto axis_of = [&](const Glyph &g) {
        const auto it = axes.find(g.font);
        return it == axes.end() ? std::nullopt : std::optional<MathAxis>(it->second);
    };
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        const Glyph &g = glyphs_[i];
        if (const auto v = credited[i].decide(kMinVotes, kMinAgreement, min_mean(g)))
            out[i] = Recognition{g.ink_em ? sign_by_place(shape_of(g), v->text, axis_of(g)) : v->text, v->votes,
                                 v->agreeing, false};
        else if (g.context.votes() == 0)
            if (const auto a = g.alone.decide(kMinIsolatedVotes, kMinAgreement, min_mean(g)))
                out[i] = Recognition{a->text, a->votes, a->agreeing, true};
        if (out[i] && !fits(static_cast<int>(i), out[i]->text, full_width)) {
            out[i].reset();
        }
        // Read seldom in a font of two alphabets with a vote against it or
        // alone, or, by the Latin model, only outside words as a letter that
        // a symbol of a formula is read as: in doubt. The words that read a
        // glyph as another glyph's letter (the A of "Anna" in Russian text
        // read as Cyrillic А beside п, the L of "Linux" as Ш beside и) are
        // no longer among its votes.
        else if (out[i] && out[i]->votes < kEnoughVotes) {
            const std::string &model = models_.candidates[static_cast<std::size_t>(model_of(g))];
            const bool doubtful = out[i]->isolated || out[i]->agreeing < out[i]->votes;
            if ((model.find('+') != std::string::npos && doubtful) ||
                (model == "Latin" && !g.in_word && lone_look_alike(out[i]->text))) {
                out[i].reset();
            }
        }
        else if (out[i])
            widen_punctuation(g, out[i]->text, full_width);
    }
    // A font draws a character with one glyph, nearly always: when more of
    // its glyphs read as one text, at most one is likely that character's
    // (a model of the wrong script reads many shapes as the same letter),
    // and each keeps it only on kEnoughVotes unanimous votes. An Arabic
    // letter has a glyph for each of its four places in a word.
    std::map<std::pair<int, std::u32string>, int> sharing;
    std::vector<std::optional<Recognition>> gave_way(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i])
            ++sharing[{glyphs_[i].font, out[i]->text}];
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i])
            continue;
        const int forms = script_of(out[i]->text.front()) == Script::arabic ? kArabicForms : 1;
        if (sharing[{glyphs_[i].font, out[i]->text}] > forms &&
            (out[i]->votes < kEnoughVotes || out[i]->agreeing < out[i]->votes)) {
            gave_way[i] = std::move(out[i]);
            out[i].reset();
        }
    }
    // What a second model reads of the glyphs left; a glyph that gave way
    // to another reading its text (the A beside the Δ read as A) keeps it
    // once that one reads otherwise.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (const auto v = out[i] ? std::nullopt : second_text(glyphs_[i], axis_of(glyphs_[i]))) {
            out[i] = Recognition{v->text, v->votes, v->agreeing, false};
            gave_way[i].reset();
        }
    std::map<std::pair<int, std::u32string>, int> read_now, waiting;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i])
            ++read_now[{glyphs_[i].font, out[i]->text}];
        if (gave_way[i])
            ++waiting[{glyphs_[i].font, gave_way[i]->text}];
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        if (gave_way[i]) {
            const std::pair key{glyphs_[i].font, gave_way[i]->text};
            const int forms = script_of(key.second.front()) == Script::arabic ? kArabicForms : 1;
            if (read_now[key] == 0 && waiting[key] <= forms)
                out[i] = gave_way[i];
        }
    return out;
}

} // namespace orvessa::glyphs
