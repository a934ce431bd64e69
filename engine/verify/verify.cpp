#include "verify.h"

#include "font_sample.h"
#include "letter_class.h"
#include "page_runner.h"
#include "recognise.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace orvessa {

namespace {

// Work per font, not per page: its pages are read at a few places spread
// over the document, more only while too few of its characters were seen.
constexpr int kPagesPerFont = 3;
constexpr int kMorePagesPerFont = 6;
constexpr int kEnoughCharacters = 300;
// Shapes are read in two rounds. The first reads a few uses of each font's
// most used codes, at most kFirstRoundCodes of the document's, the fonts
// with most characters first: enough to tell a lying font, and all an
// honest one costs. The second reads, in a font shown to lie, more uses of
// every code, for what each prints; in an honest font, more uses of the
// codes whose reading differs, which one round cannot settle.
constexpr std::size_t kFirstOccurrences = 2;
constexpr std::size_t kFirstCodesPerFont = 24;
constexpr std::size_t kFirstRoundCodes = 480;
constexpr std::size_t kOccurrencesPerCode = 5;
constexpr std::size_t kCodesPerFont = 80;
// A font lies when at least kMinLyingCodes of its codes, and kMinLyingShare
// of those whose evidence compares, read as other letters than they print.
// A font whose map lies only for some of its letters (its capitals and
// digits, say) lies all the same when kManyLyingCodes of them do.
constexpr int kMinLyingCodes = 3;
constexpr double kMinLyingShare = 0.5;
constexpr int kManyLyingCodes = 8;
// The program's names and cmap settle a font as honest when they agree with
// at least this many of its codes and disagree with none.
constexpr int kMinSettlingCodes = 4;
// One code lies inside an honest font when its readings, every one of them
// in context, agree on another letter at least this often.
constexpr int kMinSureVotes = 4;
// A disagreement of the program's names with a few codes only is taken when
// the shapes read as the names say, at least this often.
constexpr int kMinConfirmingVotes = 2;
constexpr std::size_t kSamplePairs = 3;
constexpr std::size_t kMinSampleWord = 3;

struct CodeStats {
    unsigned code = 0;
    bool ink = true;
    std::optional<Box> ink_em;
    bool shares_pen = false;  // some use of it is drawn at the pen of a letter of no advance
    std::u32string text;
    bool consistent = true;
    std::u32string exact;
    int uses = 0;
    std::vector<GlyphOccurrence> sample;
    std::optional<Recognition> read;
};

struct FontStats {
    int num = 0;
    std::map<unsigned, CodeStats> codes;  // by cid
    int characters = 0;
    std::set<int> pages_read;  // 1-based
    std::vector<std::vector<unsigned>> words;  // cids, a few per font
    std::vector<int> pages;    // 1-based, from the resources
};

char32_t single_class(const std::u32string &t)
{
    return t.size() == 1 ? letter_class(t[0]) : 0;
}

// A text that a code's evidence can be set against: one character that is
// no space and no finding (the repair reads those already).
bool judged_text(const CodeStats &c)
{
    return c.consistent && c.text.size() == 1 && c.text[0] != U' ' && !is_garbage_char(c.text[0]);
}

// A code whose shape is read: a finding's too, whose reading anchors its
// neighbours'.
bool readable_code(const CodeStats &c)
{
    return c.ink && c.consistent && !c.text.empty() && c.text != U" ";
}

bool any_garbage(const std::u32string &t)
{
    return std::any_of(t.begin(), t.end(), [](char32_t ch) { return is_garbage_char(ch); });
}

// Up to n of pages, spread over them, none of those in skip.
std::vector<int> spread(const std::vector<int> &pages, int n, const std::set<int> &skip)
{
    std::vector<int> left;
    for (int p : pages)
        if (!skip.contains(p))
            left.push_back(p);
    std::vector<int> out;
    if (left.empty() || n <= 0)
        return out;
    const std::size_t count = std::min(left.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(left[count == 1 ? 0 : i * (left.size() - 1) / (count - 1)]);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct Judged {
    bool lying = false;
    bool font_lies = false;       // not one code alone
    std::set<unsigned> suspects;  // cids, in an honest font: read as other letters, not yet surely
    std::map<unsigned, std::pair<std::u32string, PrintedSource>> lies;  // by cid: printed, its source
    std::set<unsigned> unknown;  // cids, in a lying font: not known for sure
};

// A reading of a code's shape that can stand for what it prints.
bool usable_read(const CodeStats &c)
{
    return c.read && c.read->text.size() == 1 && !c.read->isolated && !any_garbage(c.read->text);
}

// Only the shapes call a font lying: a program's names and cmap can be as
// wrong as its ToUnicode (a subset whose cmap takes "zero" to the glyph M,
// under a right ToUnicode), so they only give the spelling of what the
// shapes read, and the text of codes not read where they agree with the
// shapes throughout.
Judged judge(const FontStats &f)
{
    Judged j;
    int compared = 0, differ = 0, program_agrees = 0, program_contradicts = 0;
    for (const auto &[cid, c] : f.codes) {
        if (!judged_text(c) || !usable_read(c))
            continue;
        const char32_t r = letter_class(c.read->text[0]);
        if (!r)
            continue;
        ++compared;
        differ += r != letter_class(c.text[0]);
        if (const char32_t e = single_class(c.exact))
            ++(e == r ? program_agrees : program_contradicts);
    }
    const bool font_lies = differ >= kMinLyingCodes && (differ >= kMinLyingShare * compared || differ >= kManyLyingCodes);
    const bool trust_program = program_agrees >= kMinLyingCodes && program_contradicts == 0;
    for (const auto &[cid, c] : f.codes) {
        if (!judged_text(c))
            continue;
        const char32_t t = letter_class(c.text[0]);
        const char32_t e = single_class(c.exact);
        const bool read = usable_read(c);
        const char32_t r = read ? letter_class(c.read->text[0]) : 0;
        if (font_lies) {
            // In a font shown to lie, only what some source confirms stays;
            // a glyph without ink prints a blank, a space, but for one that
            // carries a letter's advance: inside a word it prints nothing,
            // which no ToUnicode entry reads as in every reader.
            if (!c.ink && c.shares_pen) {
                j.unknown.insert(cid);
            } else if (!c.ink) {
                j.lies[cid] = {U" ", PrintedSource::blank};
            } else if (read) {
                const bool spelt = trust_program && e == r;
                const std::u32string &printed = spelt ? c.exact : c.read->text;
                if (printed != c.text)
                    j.lies[cid] = {printed, spelt ? PrintedSource::font_program : PrintedSource::recognised};
            } else if (e && trust_program) {
                if (c.exact != c.text)
                    j.lies[cid] = {c.exact, PrintedSource::font_program};
            } else {
                j.unknown.insert(cid);
            }
            continue;
        }
        // In an honest font, one code lies when its shape reads as another
        // letter surely, or as the program names it.
        if (!t || !r || r == t)
            continue;
        if (alphabetic_class(c.text[0]) && alphabetic_class(c.read->text[0]))
            j.suspects.insert(cid);
        if (e && e == r && c.read->agreeing >= kMinConfirmingVotes)
            j.lies[cid] = {c.exact, PrintedSource::font_program};
        else if (!e && alphabetic_class(c.text[0]) && alphabetic_class(c.read->text[0]) &&
                 c.read->agreeing >= kMinSureVotes && c.read->agreeing == c.read->votes)
            j.lies[cid] = {c.read->text, PrintedSource::recognised};
    }
    j.lying = !j.lies.empty();
    j.font_lies = font_lies && j.lying;
    if (!j.lying)
        j.unknown.clear();  // nothing it prints is known to differ
    return j;
}

// Whether the program's names settle the font without its shapes: only
// against a ToUnicode, which says the text apart from how a glyph is
// chosen. Without one the reader finds the glyph by the very name or cmap
// entry that gives its text, and a font whose glyphs are not those names'
// (an old Cyrillic font named as Latin-1) agrees with itself.
bool settled_by_program(const FontStats &f, const FontFacts &facts)
{
    if (!facts.has_to_unicode)
        return false;
    int compared = 0;
    for (const auto &[cid, c] : f.codes) {
        if (!judged_text(c))
            continue;
        const char32_t t = letter_class(c.text[0]), e = single_class(c.exact);
        if (!e)
            continue;
        if (e != t)
            return false;
        ++compared;
    }
    return compared >= kMinSettlingCodes;
}

// A Type 1 or CFF program finds each glyph by the name its encoding gives
// the code, and without a ToUnicode the text is that name read by the Adobe
// Glyph List: the glyph and its text agree but in a font made for another
// script under Latin names, whose text then reads as Latin-1's accented
// letters ("Îò÷¸ò"), not as ASCII.
constexpr double kMinAsciiShare = 0.9;

bool found_by_name(const FontStats &f, const FontFacts &facts)
{
    if (facts.has_to_unicode || !facts.program || !facts.program->has_real_names ||
        facts.program->kind == FontProgram::Kind::truetype || facts.program->kind == FontProgram::Kind::other)
        return false;
    int letters = 0, ascii = 0;
    for (const auto &[cid, c] : f.codes)
        if (judged_text(c) && letter_class(c.text[0])) {
            letters += c.uses;
            ascii += c.text[0] < 0x80 ? c.uses : 0;
        }
    return ascii >= kMinAsciiShare * letters;
}

MisreadFont report(const FontStats &f, const Judged &j, const std::string &name)
{
    MisreadFont m;
    m.font = f.num;
    m.font_name = name;
    m.pages = f.pages;
    const double scale = f.pages_read.empty() ? 1.0
                                              : static_cast<double>(std::max(f.pages.size(), f.pages_read.size())) /
                                                    static_cast<double>(f.pages_read.size());
    int lying_uses = 0;
    for (const auto &[cid, c] : f.codes) {
        const auto lie = j.lies.find(cid);
        if (lie == j.lies.end() && !j.unknown.contains(cid))
            continue;
        MisreadCode mc;
        mc.code = c.code;
        mc.cid = cid;
        mc.text = c.text;
        if (lie != j.lies.end()) {
            mc.printed = lie->second.first;
            mc.source = lie->second.second;
        }
        mc.occurrences = c.uses;
        lying_uses += c.uses;
        m.codes.push_back(std::move(mc));
    }
    std::sort(m.codes.begin(), m.codes.end(), [](const MisreadCode &a, const MisreadCode &b) { return a.code < b.code; });
    m.characters = static_cast<int>(lying_uses * scale + 0.5);
    std::set<std::u32string> seen;
    std::vector<MisreadPair> with_findings;
    for (const auto &word : f.words) {
        MisreadPair p;
        bool lies = false;
        for (unsigned cid : word) {
            const CodeStats &c = f.codes.at(cid);
            p.text += c.text;
            const auto lie = j.lies.find(cid);
            if (lie != j.lies.end()) {
                p.printed += lie->second.first;
                lies = true;
            } else if (j.unknown.contains(cid)) {
                p.printed += U'\uFFFD';
            } else {
                p.printed += c.text;
            }
        }
        if (!lies || !seen.insert(p.text).second)
            continue;
        if (any_garbage(p.text))
            with_findings.push_back(std::move(p));
        else if (m.sample.size() < kSamplePairs)
            m.sample.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < with_findings.size() && m.sample.size() < kSamplePairs; ++i)
        m.sample.push_back(std::move(with_findings[i]));
    return m;
}

} // namespace

int Verification::misread_characters() const
{
    int n = 0;
    for (const MisreadFont &f : fonts)
        n += f.characters;
    return n;
}

Verification verify_text(const std::string &path, const VerifyOptions &options)
{
    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const std::string lang = mu::call(ctx, mu::document_lang, doc.get());
    auto progress = [&](VerifyProgress::Stage s, double f) {
        if (options.progress)
            options.progress({s, f});
    };
    progress(VerifyProgress::Stage::reading_fonts, 0);

    const std::vector<std::vector<int>> resources = fonts_by_page(ctx, doc.get(), path, options.limits);
    std::map<int, FontStats> fonts;
    for (std::size_t i = 0; i < resources.size(); ++i)
        for (int num : resources[i]) {
            FontStats &f = fonts[num];
            f.num = num;
            f.pages.push_back(static_cast<int>(i) + 1);
        }
    std::vector<int> wanted;
    for (const auto &[num, f] : fonts)
        wanted.push_back(num);

    FactsCache facts;
    std::set<int> read_pages;
    std::u32string readable;
    std::map<int, std::vector<PenPosition>> pens;  // by page, 1-based: every glyph sampled
    auto read_round = [&](const std::vector<int> &pages, double from, double to) {
        std::vector<PageSample> samples(pages.size());
        for_each_page_parallel(ctx, doc.get(), path, options.limits, static_cast<int>(pages.size()),
                               [&](fz_context *c, pdf_document *d, int i) {
                                   samples[static_cast<std::size_t>(i)] = sample_page(
                                       c, d, facts, pages[static_cast<std::size_t>(i)] - 1, wanted);
                               },
                               [&](int i) { return pages[static_cast<std::size_t>(i)] - 1; });
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int page = pages[i];
            read_pages.insert(page);
            PageSample &s = samples[i];
            if (readable.size() < 4000)
                readable += s.readable;
            std::vector<unsigned> *word = nullptr;
            for (const SampledGlyph &g : s.glyphs) {
                FontStats &f = fonts[g.font];
                f.pages_read.insert(page);
                ++f.characters;
                auto [it, fresh] = f.codes.try_emplace(g.cid);
                CodeStats &c = it->second;
                if (fresh) {
                    c.code = g.code;
                    c.ink = g.ink;
                    c.ink_em = g.ink_em;
                    c.text = g.text;
                    c.exact = g.exact;
                } else if (c.text != g.text) {
                    c.consistent = false;  // an /ActualText or a changed font: no one text to judge
                }
                ++c.uses;
                c.shares_pen = c.shares_pen || g.shares_pen;
                if (c.sample.size() < kOccurrencesPerCode)
                    c.sample.push_back({page, g.box});
                pens[page].push_back(g.pen);
                if (g.word_start)
                    word = f.words.size() < 40 ? &f.words.emplace_back() : nullptr;
                if (word && g.text != U" ")
                    word->push_back(g.cid);
                else
                    word = nullptr;
            }
        }
        progress(VerifyProgress::Stage::reading_fonts, to);
        (void)from;
    };
    std::set<int> spread_pages;
    for (const auto &[num, f] : fonts)
        for (int p : spread(f.pages, kPagesPerFont, {}))
            spread_pages.insert(p);
    read_round({spread_pages.begin(), spread_pages.end()}, 0, 0.5);
    std::set<int> more;
    for (const auto &[num, f] : fonts)
        if (f.characters < kEnoughCharacters)
            for (int p : spread(f.pages, kMorePagesPerFont, read_pages))
                more.insert(p);
    if (!more.empty())
        read_round({more.begin(), more.end()}, 0.5, 1);
    for (auto &[num, f] : fonts)
        for (auto &w : f.words)
            if (w.size() < kMinSampleWord)
                w.clear();

    Verification out;
    std::vector<std::pair<int, int>> to_read;  // fonts by characters, most first
    for (auto &[num, f] : fonts) {
        if (f.codes.empty())
            continue;
        const FontFacts &ff = facts.at(num);
        // A font that is not embedded is drawn from the reader's own, glyph
        // by name: it prints what its names say.
        const bool drawn_by_name = !ff.embedded && ff.kind != FontFacts::Kind::type3 && !ff.has_to_unicode;
        if (drawn_by_name || found_by_name(f, ff) || settled_by_program(f, ff))
            ++out.fonts_judged;
        else if (options.recognise)
            to_read.push_back({-f.characters, num});
    }
    std::sort(to_read.begin(), to_read.end());

    RecognitionOptions r;
    r.languages = options.languages;
    r.hints = choose_languages(lang, readable);
    r.limits = options.limits;
    const auto cut = r.limits.now() + options.recognition_time;
    if (!r.limits.deadline || *r.limits.deadline > cut)
        r.limits.deadline = cut;
    r.threads = options.threads;
    // Their text neither checks nor anchors a line's reading: it is what is
    // being judged.
    for (auto &[page, list] : pens)
        r.guessed[page] = list;
    // Reads each (font, cid) of keys from up to n of its uses; false when
    // recognition ran out of time.
    auto read_shapes = [&](const std::vector<std::pair<int, unsigned>> &keys, std::size_t n, double from, double to) {
        if (keys.empty())
            return true;
        std::vector<UnknownGlyph> unknown;
        for (const auto &[num, cid] : keys) {
            const CodeStats &c = fonts[num].codes[cid];
            UnknownGlyph u;
            u.font = num;
            u.ink_em = c.ink_em;
            u.occurrences.assign(c.sample.begin(), c.sample.begin() + static_cast<std::ptrdiff_t>(std::min(n, c.sample.size())));
            unknown.push_back(std::move(u));
        }
        if (options.progress)
            r.progress = [&](double f) { progress(VerifyProgress::Stage::recognising, from + (to - from) * f); };
        std::vector<std::optional<Recognition>> results;
        try {
            results = recognise_glyphs(path, unknown, r);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            if (!r.limits.deadline || r.limits.now() < *r.limits.deadline)
                throw;
            return false;
        }
        for (std::size_t i = 0; i < keys.size(); ++i)
            fonts[keys[i].first].codes[keys[i].second].read = results[i];
        return true;
    };
    auto most_used = [&](const FontStats &f, std::size_t n) {
        std::vector<std::pair<int, unsigned>> by_use;
        for (const auto &[cid, c] : f.codes)
            if (readable_code(c))
                by_use.push_back({-c.uses, cid});
        std::sort(by_use.begin(), by_use.end());
        by_use.resize(std::min(by_use.size(), n));
        std::vector<unsigned> out;
        for (const auto &[uses, cid] : by_use)
            out.push_back(cid);
        return out;
    };

    std::vector<std::pair<int, unsigned>> first;
    std::vector<int> read_fonts;
    for (const auto &[characters, num] : to_read) {
        const std::vector<unsigned> cids = most_used(fonts[num], kFirstCodesPerFont);
        if (first.size() + cids.size() > kFirstRoundCodes)
            break;
        read_fonts.push_back(num);
        for (unsigned cid : cids)
            first.push_back({num, cid});
    }
    bool finished = read_shapes(first, kFirstOccurrences, 0, 0.6);
    std::vector<std::pair<int, unsigned>> second;
    if (finished)
        for (int num : read_fonts) {
            const Judged j = judge(fonts[num]);
            // Many codes read otherwise: the font may lie in part, which
            // only all of its codes tell.
            if (j.font_lies || j.suspects.size() >= static_cast<std::size_t>(kMinLyingCodes)) {
                for (unsigned cid : most_used(fonts[num], kCodesPerFont))
                    second.push_back({num, cid});
            } else {
                for (unsigned cid : j.suspects)
                    second.push_back({num, cid});
            }
        }
    finished = finished && read_shapes(second, kOccurrencesPerCode, 0.6, 1);
    out.recognition_stopped = !finished;
    if (!finished)
        return out;
    for (int num : read_fonts) {
        ++out.fonts_judged;
        const Judged j = judge(fonts[num]);
        if (j.lying)
            out.fonts.push_back(report(fonts[num], j, facts.at(num).base_name));
    }
    std::sort(out.fonts.begin(), out.fonts.end(), [](const MisreadFont &a, const MisreadFont &b) { return a.font < b.font; });
    return out;
}

} // namespace orvessa
