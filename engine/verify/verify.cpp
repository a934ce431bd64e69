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
// Of each code, this many uses are read by shape, and of each font its most
// used codes only.
constexpr std::size_t kOccurrencesPerCode = 5;
constexpr std::size_t kCodesPerFont = 80;
// A font lies when at least kMinLyingCodes of its codes, and kMinLyingShare
// of those whose evidence compares, read as other letters than they print.
constexpr int kMinLyingCodes = 3;
constexpr double kMinLyingShare = 0.5;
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

std::string document_lang(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *lang = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Lang");
    return pdf_is_string(ctx, lang) ? pdf_to_text_string(ctx, lang) : "";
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
    std::map<unsigned, std::pair<std::u32string, PrintedSource>> lies;  // by cid: printed, its source
    std::set<unsigned> unknown;  // cids, in a lying font: not known for sure
};

Judged judge(const FontStats &f, bool shapes_read)
{
    Judged j;
    int compared_exact = 0, differ_exact = 0, compared_read = 0, differ_read = 0;
    for (const auto &[cid, c] : f.codes) {
        if (!c.consistent)
            continue;
        const char32_t t = single_class(c.text);
        if (!t)
            continue;
        if (const char32_t e = single_class(c.exact)) {
            ++compared_exact;
            differ_exact += e != t;
        }
        if (c.read && !c.read->isolated)
            if (const char32_t r = single_class(c.read->text)) {
                ++compared_read;
                differ_read += r != t;
            }
    }
    const auto enough = [](int differ, int compared) {
        return differ >= kMinLyingCodes && differ >= kMinLyingShare * compared;
    };
    j.lying = enough(differ_exact, compared_exact) || (shapes_read && enough(differ_read, compared_read));
    for (const auto &[cid, c] : f.codes) {
        if (!c.consistent || c.text == U" ")
            continue;
        const char32_t t = single_class(c.text);
        const char32_t e = single_class(c.exact);
        const bool read_single = c.read && c.read->text.size() == 1;
        const char32_t r = read_single ? letter_class(c.read->text[0]) : 0;
        if (j.lying) {
            if (e && t && e != t)
                j.lies[cid] = {c.exact, PrintedSource::font_program};
            else if (e && e == t)
                continue;
            else if (read_single && !c.read->isolated && c.read->text != c.text && !(r && t && r == t))
                j.lies[cid] = {c.read->text, PrintedSource::recognised};
            else if (!(read_single && ((r && r == t) || c.read->text == c.text)))
                j.unknown.insert(cid);
            continue;
        }
        if (!t || !r || r == t || c.read->isolated)
            continue;
        if (e && e != t && e == r && c.read->agreeing >= kMinConfirmingVotes)
            j.lies[cid] = {c.exact, PrintedSource::font_program};
        else if (alphabetic_class(c.text[0]) && alphabetic_class(c.read->text[0]) &&
                 c.read->agreeing >= kMinSureVotes && c.read->agreeing == c.read->votes && (!e || e == r))
            j.lies[cid] = {c.read->text, PrintedSource::recognised};
    }
    if (!j.lies.empty())
        j.lying = true;
    else if (j.lying)
        j.lying = false, j.unknown.clear();  // nothing it prints is known to differ
    return j;
}

// Whether the program's names settle the font without its shapes.
bool settled_by_program(const FontStats &f)
{
    int compared = 0;
    for (const auto &[cid, c] : f.codes) {
        const char32_t t = single_class(c.text), e = single_class(c.exact);
        if (!c.consistent || !t || !e)
            continue;
        if (e != t)
            return false;
        ++compared;
    }
    return compared >= kMinSettlingCodes;
}

bool lies_by_program(const FontStats &f)
{
    FontStats without = f;
    for (auto &[cid, c] : without.codes)
        c.read.reset();
    return judge(without, false).lying;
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
    for (const auto &word : f.words) {
        if (m.sample.size() >= kSamplePairs)
            break;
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
                lies = true;
            } else {
                p.printed += c.text;
            }
        }
        if (lies && seen.insert(p.text).second)
            m.sample.push_back(std::move(p));
    }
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
    const std::string lang = mu::call(ctx, document_lang, doc.get());
    auto progress = [&](VerifyProgress::Stage s, double f) {
        if (options.progress)
            options.progress({s, f});
    };
    progress(VerifyProgress::Stage::reading_fonts, 0);

    const std::vector<std::vector<int>> resources = fonts_by_page(ctx, doc.get());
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
                               });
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
                    c.text = g.text;
                    c.exact = g.exact;
                } else if (c.text != g.text) {
                    c.consistent = false;  // an /ActualText or a changed font: no one text to judge
                }
                ++c.uses;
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
    std::set<int> first;
    for (const auto &[num, f] : fonts)
        for (int p : spread(f.pages, kPagesPerFont, {}))
            first.insert(p);
    read_round({first.begin(), first.end()}, 0, 0.5);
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
    std::vector<UnknownGlyph> unknown;
    std::vector<std::pair<int, unsigned>> unknown_keys;
    for (auto &[num, f] : fonts) {
        if (f.codes.empty())
            continue;
        ++out.fonts_judged;
        if (!options.recognise || settled_by_program(f))
            continue;
        std::vector<std::pair<int, unsigned>> by_use;
        for (const auto &[cid, c] : f.codes)
            if (c.consistent && c.text != U" ")
                by_use.push_back({-c.uses, cid});
        std::sort(by_use.begin(), by_use.end());
        if (by_use.size() > kCodesPerFont)
            by_use.resize(kCodesPerFont);
        for (const auto &[uses, cid] : by_use) {
            UnknownGlyph u;
            u.font = num;
            u.occurrences = f.codes[cid].sample;
            unknown.push_back(std::move(u));
            unknown_keys.push_back({num, cid});
        }
    }
    // The fonts whose program already shows them lying need their shapes
    // only for the codes it does not name: they are read all the same.
    if (!unknown.empty()) {
        RecognitionOptions r;
        r.languages = options.languages;
        r.hints = choose_languages(lang, readable);
        r.limits = options.limits;
        r.threads = options.threads;
        // Their text neither checks nor anchors a line's reading: it is what
        // is being judged.
        for (auto &[page, list] : pens)
            r.guessed[page] = list;
        if (options.progress)
            r.progress = [&](double f) { progress(VerifyProgress::Stage::recognising, f); };
        std::vector<std::optional<Recognition>> results;
        try {
            results = recognise_glyphs(path, unknown, r);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            if (!r.limits.deadline || r.limits.now() < *r.limits.deadline)
                throw;
            out.recognition_stopped = true;
        }
        results.resize(unknown.size());
        for (std::size_t i = 0; i < unknown.size(); ++i)
            fonts[unknown_keys[i].first].codes[unknown_keys[i].second].read = results[i];
    }
    std::set<int> recognised;
    for (const auto &[num, cid] : unknown_keys)
        recognised.insert(num);
    for (const auto &[num, f] : fonts) {
        if (f.codes.empty())
            continue;
        const bool shapes = recognised.contains(num) && !out.recognition_stopped;
        const Judged j = shapes ? judge(f, true) : (lies_by_program(f) ? judge(f, false) : Judged{});
        if (j.lying)
            out.fonts.push_back(report(f, j, facts.at(num).base_name));
    }
    return out;
}

} // namespace orvessa
