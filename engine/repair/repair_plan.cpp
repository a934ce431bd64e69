#include "repair.h"

#include "beyond_findings.h"
#include "exact_text.h"
#include "font_facts.h"
#include "page_runner.h"
#include "plan_glyphs.h"
#include "recognise.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <unordered_map>

namespace orvessa {

namespace {

// The readable text that tells a document's scripts, from its first pages.
constexpr std::size_t kSampleChars = 4000;

struct GlyphKey {
    int font;
    unsigned cid;
    auto operator<=>(const GlyphKey &) const = default;
};

// A recognised text the repair takes: one character, or the letters of a
// ligature. Several symbols read over one glyph are an icon or a mark that
// the shapes of letters do not fit (">]" for an arrow).
bool ligature_or_single(const std::u32string &t)
{
    if (t.size() == 1)
        return true;
    static const std::u32string kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"ft", U"st", U"ct", U"Th"};
    return std::find(std::begin(kLigatures), std::end(kLigatures), t) != std::end(kLigatures);
}

bool clean_text(const std::u32string &t)
{
    return !t.empty() &&
           std::none_of(t.begin(), t.end(), [](char32_t c) { return is_garbage_char(c); });
}

struct Decision {
    GlyphUse use = GlyphUse::prints;
    std::u32string text;
    RepairSource source = RepairSource::none;
};

// The exact sources, in order, for a glyph that prints.
Decision exact_decision(const FontFacts &facts, const PlanGlyph &g, int codepoint)
{
    const unsigned code = g.codes.empty() ? g.cid : g.codes.front();
    ExactText t = exact_text(facts, code, g.gid, codepoint);
    Decision d;
    d.text = std::move(t.text);
    d.source = t.source;
    return d;
}

// A blank glyph with an advance that stands between the glyphs of a line,
// as wide as a word gap, is a space; any other blank prints nothing.
constexpr double kMinSpaceEm = 0.1;
constexpr double kMaxSpaceEm = 0.75;

GlyphUse use_of(const FontFacts &facts, const std::vector<const PlanGlyph *> &occurrences)
{
    const PlanGlyph &g = *occurrences.front();
    const bool visible = std::any_of(occurrences.begin(), occurrences.end(), [](const PlanGlyph *o) { return o->visible; });
    if (!visible)
        return GlyphUse::nothing;
    // A .notdef that prints is a box, no letter. One that prints nothing
    // is judged as any blank: a display font's word gap can be glyph 0.
    if (g.ink)
        return is_notdef(facts, g.codes.empty() ? g.cid : g.codes.front(), g.gid) ? GlyphUse::nothing
                                                                                 : GlyphUse::prints;
    int between = 0;
    double widest = 0;
    for (const PlanGlyph *o : occurrences) {
        between += o->between;
        widest = std::max(widest, o->width_em);
    }
    // One use inside a line shows what the glyph is for; its uses at the
    // ends of lines are the same glyph.
    const bool gap_wide = widest >= kMinSpaceEm && widest <= kMaxSpaceEm;
    return gap_wide && between > 0 ? GlyphUse::space : GlyphUse::nothing;
}

// The glyphs whose readable text MuPDF guessed neither check nor anchor a
// line's reading; those of the fonts to recognise are read beside the
// others, to anchor their neighbours once they read clearly.
void add_guessed(const std::vector<int> &pages, const std::vector<PageGlyphs> &read,
                 const std::map<int, int> &font_index, const std::map<GlyphKey, std::vector<std::size_t>> &uses,
                 std::vector<UnknownGlyph> &unknown, std::map<int, std::vector<PenPosition>> &pens)
{
    std::set<int> recognised_fonts;
    for (const UnknownGlyph &u : unknown)
        recognised_fonts.insert(u.font);
    std::map<GlyphKey, std::size_t> context;
    for (std::size_t i = 0; i < pages.size(); ++i)
        for (const GuessedGlyph &g : read[i].guessed) {
            pens[pages[i]].push_back(g.pen);
            const auto font = font_index.find(g.font);
            const GlyphKey key{g.font, g.cid};
            if (font == font_index.end() || !recognised_fonts.count(font->second) || uses.count(key))
                continue;
            const auto [it, fresh] = context.try_emplace(key, unknown.size());
            if (fresh) {
                UnknownGlyph u;
                u.font = font->second;
                u.width_em = g.width_em;
                u.context_only = true;
                unknown.push_back(std::move(u));
            }
            unknown[it->second].occurrences.push_back({pages[i], g.box});
        }
}

// The codes of the fonts with findings whose glyphs print but whose text
// is MuPDF's guess and no exact source's, with one use of each.
std::vector<GuessedCode> guessed_codes(const std::vector<int> &pages, const std::vector<PageGlyphs> &read,
                                       const std::map<int, int> &font_index,
                                       const std::map<GlyphKey, std::vector<std::size_t>> &uses,
                                       const FactsCache &facts)
{
    std::map<std::pair<int, unsigned>, GuessedCode> by_key;  // by font object and code
    std::map<std::pair<int, unsigned>, std::set<int>> pages_of;
    std::map<std::pair<int, unsigned>, bool> known;
    for (std::size_t i = 0; i < pages.size(); ++i)
        for (const GuessedGlyph &g : read[i].guessed) {
            const auto font = font_index.find(g.font);
            if (!g.prints || font == font_index.end() || uses.count({g.font, g.cid}))
                continue;
            const std::pair key{g.font, g.cid};
            const auto [k, fresh_key] = known.try_emplace(key, false);
            if (fresh_key) {
                const FontFacts &f = facts.at(g.font);
                k->second = f.kind == FontFacts::Kind::composite ||
                            exact_text(f, g.cid, g.gid, 0).source != RepairSource::none;
            }
            if (k->second)
                continue;
            auto [it, fresh] = by_key.try_emplace(key);
            GuessedCode &c = it->second;
            if (fresh) {
                c.font = font->second;
                c.code = g.cid;
                c.read = g.read;
                c.page = pages[i];
                c.box = g.box;
            }
            if (!c.ink && c.page == pages[i] && g.ink_box)
                c.ink = g.ink_box;
            ++c.uses;
            pages_of[key].insert(pages[i]);
        }
    std::vector<GuessedCode> out;
    for (auto &[key, c] : by_key) {
        c.pages = static_cast<int>(pages_of[key].size());
        out.push_back(std::move(c));
    }
    return out;
}

// The limits of a stage that may take share of the time left, so that a
// repair it would overrun still writes what is known; with the time it ends.
std::pair<Limits, std::optional<std::chrono::steady_clock::time_point>> share_of(const Limits &limits, int num,
                                                                                  int den)
{
    Limits out = limits;
    if (!limits.deadline)
        return {out, std::nullopt};
    const auto now = limits.now();
    out.deadline = now + (*limits.deadline - now) * num / den;
    return {out, out.deadline};
}

// Whether e is the stage's own time running out rather than any failure.
bool ran_out(const Error &e, const Limits &stage, const std::optional<std::chrono::steady_clock::time_point> &cut)
{
    return cut && std::string_view(e.what()) == kTimeMessage && stage.now() >= *cut;
}

RepairPlan plan_from_pages(const std::string &path, const Findings &findings, const RepairOptions &options,
                           const Limits &reading, RepairPlan plan)  // plan: its findings only
{
    const mu::Context ctx(reading);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const std::string lang = mu::call(ctx, mu::document_lang, doc.get());

    std::map<int, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < findings.size(); ++i)
        by_page[findings[i].page].push_back(i);
    std::vector<int> pages;
    for (const auto &[page, list] : by_page)
        pages.push_back(page);

    FactsCache facts;
    std::vector<PageGlyphs> read(pages.size());
    std::atomic<int> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    try {
        for_each_page_parallel(ctx, doc.get(), path, reading, static_cast<int>(pages.size()),
                               [&](fz_context *c, pdf_document *d, int i) {
                                   const int page = pages[static_cast<std::size_t>(i)];
                                   std::vector<const Finding *> group;
                                   for (std::size_t k : by_page.at(page))
                                       group.push_back(&findings[k]);
                                   read[static_cast<std::size_t>(i)] = read_page_glyphs(c, d, facts, page - 1, group);
                                   const int n = ++done;
                                   if (options.progress && std::this_thread::get_id() == caller)
                                       options.progress({RepairProgress::Stage::reading_fonts,
                                                         static_cast<double>(n) / static_cast<double>(pages.size())});
                               },
                               [&](int i) { return pages[static_cast<std::size_t>(i)] - 1; });
    } catch (const Cancelled &) {
        throw;
    } catch (const Error &e) {
        if (!ran_out(e, reading, reading.deadline))
            throw;
        plan.reading_stopped = true;
        return plan;
    }
    // In page order, whatever order the threads took: the same file gives
    // the same plan.
    std::vector<PlanGlyph> glyphs(findings.size());
    std::u32string sample;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::vector<std::size_t> &list = by_page.at(pages[i]);
        for (std::size_t k = 0; k < list.size(); ++k)
            glyphs[list[k]] = std::move(read[i].glyphs[k]);
        // What is left is a husk a finding, held through the recognition.
        std::vector<PlanGlyph>().swap(read[i].glyphs);
        if (sample.size() < kSampleChars)
            sample += read[i].sample;
    }

    // Every use of a code draws the same glyph: decide once per glyph.
    std::map<GlyphKey, std::vector<std::size_t>> uses;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].found)
            uses[{glyphs[i].font, glyphs[i].cid}].push_back(i);

    std::map<int, int> font_index;
    auto font_of = [&](int object) {
        auto [it, fresh] = font_index.try_emplace(object, static_cast<int>(plan.fonts.size()));
        if (fresh) {
            FontRepair f;
            f.object = object;
            f.name = facts.at(object).base_name;
            plan.fonts.push_back(std::move(f));
        }
        return it->second;
    };
    std::vector<UnknownGlyph> unknown;
    std::vector<GlyphKey> unknown_keys;
    std::map<GlyphKey, Decision> decided;
    for (const auto &[key, list] : uses) {
        const FontFacts &f = facts.at(key.font);
        std::vector<const PlanGlyph *> occurrences;
        for (std::size_t i : list)
            occurrences.push_back(&glyphs[i]);
        Decision d;
        d.use = use_of(f, occurrences);
        const PlanGlyph &first = *occurrences.front();
        const bool silent = f.silent_codes.contains(first.codes.empty() ? first.cid : first.codes.front());
        if (silent) {
            // Its text is another glyph's: a word mapped whole to its first
            // glyph reads twice once the others are named.
        } else if (d.use == GlyphUse::space) {
            d.text = U" ";
            d.source = RepairSource::blank_space;
        } else if (d.use == GlyphUse::prints) {
            const GlyphUse use = d.use;
            d = exact_decision(f, *occurrences.front(), findings[list.front()].codepoint);
            d.use = use;
        }
        if (d.use == GlyphUse::prints && d.source == RepairSource::none && options.recognise && !silent) {
            UnknownGlyph u;
            u.font = font_of(key.font);
            u.width_em = occurrences.front()->width_em;
            u.ink_em = occurrences.front()->ink_em;
            for (std::size_t i : list)
                u.occurrences.push_back({findings[i].page, findings[i].bbox});
            unknown.push_back(std::move(u));
            unknown_keys.push_back(key);
        }
        decided[key] = std::move(d);
    }

    // The glyphs the extraction dropped, by code: recognised beside the
    // findings of their font, and written with them.
    std::map<GlyphKey, const PlanGlyph *> lost;
    for (std::size_t i = 0; i < pages.size(); ++i)
        for (const LostGlyph &l : read[i].lost) {
            const GlyphKey key{l.glyph.font, l.glyph.cid};
            if (uses.count(key) || !options.recognise || !font_index.count(key.font))
                continue;
            const auto [it, fresh] = lost.try_emplace(key, &l.glyph);
            if (fresh) {
                UnknownGlyph u;
                u.font = font_index.at(key.font);
                u.ink_em = l.glyph.ink_em;
                unknown.push_back(std::move(u));
                unknown_keys.push_back(key);
            }
            const auto k = std::find(unknown_keys.begin(), unknown_keys.end(), key) - unknown_keys.begin();
            unknown[static_cast<std::size_t>(k)].occurrences.push_back({pages[i], l.box});
        }

    std::map<GlyphKey, Recognition> recognised;
    if (!unknown.empty()) {
        RecognitionOptions r;
        r.languages = options.languages;
        r.hints = choose_languages(lang, sample);
        std::optional<std::chrono::steady_clock::time_point> cut;
        std::tie(r.limits, cut) = share_of(options.limits, 3, 4);
        add_guessed(pages, read, font_index, uses, unknown, r.guessed);
        if (options.progress)
            r.progress = [&](double f) { options.progress({RepairProgress::Stage::recognising, f}); };
        std::vector<std::optional<Recognition>> results;
        try {
            results = recognise_glyphs(path, unknown, r);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &e) {
            if (!ran_out(e, r.limits, cut))
                throw;
            plan.recognition_stopped = true;
        }
        results.resize(unknown_keys.size());
        for (std::size_t i = 0; i < unknown_keys.size(); ++i)
            if (results[i] && clean_text(results[i]->text) && ligature_or_single(results[i]->text)) {
                decided[unknown_keys[i]].text = results[i]->text;
                decided[unknown_keys[i]].source = RepairSource::recognised;
                recognised[unknown_keys[i]] = *results[i];
            }
    }

    for (const auto &[key, list] : uses) {
        const Decision &d = decided[key];
        const PlanGlyph &g = glyphs[list.front()];
        const int index = font_of(key.font);
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(index)];
        if (g.codes.size() > 1)
            fr.same_glyph[g.codes.front()] = g.codes;
        if (!d.text.empty())
            for (unsigned code : g.codes) {
                fr.mapping[code] = d.text;
                fr.sources[code] = d.source;
            }
        const auto rec = recognised.find(key);
        for (std::size_t i : list) {
            PlannedFinding &p = plan.findings[i];
            p.use = glyphs[i].visible ? d.use : GlyphUse::nothing;
            p.font = index;
            p.code = g.codes.empty() ? g.cid : g.codes.front();
            if (glyphs[i].ink)
                p.ink = glyphs[i].ink_box;
            if (!g.codes.empty() && !d.text.empty()) {
                p.text = d.text;
                p.source = d.source;
            }
            p.actual_text = glyphs[i].actual_text;
            if (rec != recognised.end()) {
                p.votes = rec->second.votes;
                p.agreeing = rec->second.agreeing;
                p.isolated = rec->second.isolated;
            }
        }
    }
    for (const auto &[key, g] : lost) {
        const Decision &d = decided[key];
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(font_index.at(key.font))];
        if (!d.text.empty())
            for (unsigned code : g->codes) {
                fr.mapping[code] = d.text;
                fr.sources[code] = d.source;
            }
    }
    // A page whose characters from an /ActualText all stand on glyphs the
    // plan repairs drops those ActualTexts; one with a finding on no glyph
    // keeps them, since dropping would take that character away unread.
    std::map<int, bool> droppable;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const PlanGlyph &g = glyphs[i];
        const bool actual = g.found && g.actual_text;
        if (!g.found || actual) {
            auto [it, fresh] = droppable.try_emplace(findings[i].page, true);
            it->second = it->second && actual && plan.findings[i].repairable();
        }
    }
    for (const auto &[page, ok] : droppable)
        if (ok)
            plan.actual_text_pages.push_back(page);
    // A glyph an /ActualText read for reads as its plan only once that goes.
    for (std::size_t i = 0; i < findings.size(); ++i)
        if (glyphs[i].actual_text &&
            !std::binary_search(plan.actual_text_pages.begin(), plan.actual_text_pages.end(), findings[i].page)) {
            plan.findings[i].text.clear();
            plan.findings[i].source = RepairSource::none;
        }

    plan.guessed = guessed_codes(pages, read, font_index, uses, facts);
    std::set<int> with_guessed;
    for (const GuessedCode &g : plan.guessed)
        with_guessed.insert(g.font);
    // Fonts with nothing to write are no change; the others say all they
    // know, and so do those a person may yet give a text.
    for (std::size_t i = 0; i < plan.fonts.size(); ++i) {
        FontRepair &f = plan.fonts[i];
        if (f.mapping.empty() && !with_guessed.contains(static_cast<int>(i))) {
            f.sources.clear();
        } else {
            BeyondFindings b = beyond_findings(facts.at(f.object), f.mapping);
            f.beyond = std::move(b.text);
            f.misread = std::move(b.misread);
        }
    }
    return plan;
}

} // namespace

RepairPlan plan_repair(const std::string &path, const Findings &findings, const RepairOptions &options)
{
    RepairPlan plan;
    plan.findings.resize(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i)
        plan.findings[i].finding = findings[i];
    // Reading the fonts may take half the time left; recognition three
    // quarters of what is left then.
    const Limits reading = share_of(options.limits, 1, 2).first;
    if (options.progress)
        options.progress({RepairProgress::Stage::reading_fonts, 0});
    return plan_from_pages(path, findings, options, reading, std::move(plan));
}

} // namespace orvessa
