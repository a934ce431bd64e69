/*
 * Builds a repair plan from a document's findings. Findings are grouped by page and pages are read
 * in parallel, each finding matched to the glyph that draws it, with its font object, CID, GID,
 * codes, visibility, ink and place on its line; each font's facts go once into a shared cache.
 * Uses are then grouped by font and CID and decided once per glyph: nothing, a space, or text from
 * exact sources, with glyphs still unknown sent to recognition. Each font then gets a mapping for
 * the codes of its decided glyphs, and each finding its use, font, code and text.
 */
#include "repair.h"

#include "beyond_findings.h"
#include "exact_text.h"
#include "font_facts.h"
#include "page_fonts.h"
#include "page_runner.h"
#include "page_text.h"
#include "recognise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orvessa {

namespace {

// One finding's glyph, as the page that draws it says.
struct Glyph {
    // Stays false when the finding matches no drawn glyph, or its font has no indexed object; such
    // glyphs take no part in the decisions.
    bool found = false;
    int font = 0;  // object number of the font dictionary
    unsigned cid = 0;
    // -1 when no glyph id is known.
    int gid = -1;
    std::vector<unsigned> codes;  // the character codes that select it
    bool visible = true;
    bool ink = true;
    bool between = false;  // stands between two glyphs of its line
    double width_em = 0;   // its box's width, in ems of its size
};

struct GlyphKey {
    int font;
    unsigned cid;
    // The defaulted comparison orders by font, then CID, as std::map needs.
    auto operator<=>(const GlyphKey &) const = default;
};

fz_rect glyph_bounds(fz_context *ctx, fz_font *font, int gid)
{
    fz_rect r = fz_empty_rect;
    // MuPDF reports errors through fz_try/fz_catch, not C++ exceptions.
    fz_try(ctx)
        r = fz_bound_glyph(ctx, font, gid, fz_identity);
    fz_catch(ctx)
        r = fz_infinite_rect;  // unknown: count it as ink
    return r;
}

// Whether b follows a along a's line of writing, whatever its direction.
bool follows_on_line(const DrawOp &a, const DrawOp &b)
{
    if (a.kind != DrawOp::Kind::glyph || b.kind != DrawOp::Kind::glyph)
        return false;
    // m[0], m[1] give the direction and scale of a's baseline, m[4], m[5] its origin; zero length
    // gives no direction.
    const double len = std::hypot(a.m[0], a.m[1]);
    if (len == 0)
        return false;
    const double dx = (a.m[0]) / len, dy = (a.m[1]) / len;
    const double vx = b.m[4] - a.m[4], vy = b.m[5] - a.m[5];
    // Projects the step between origins onto a's direction and across it. Example: a at (100, 700)
    // writing rightwards, b at (106, 700.2): along 6, across 0.2, so b follows.
    const double along = vx * dx + vy * dy;
    const double across = std::fabs(vx * dy - vy * dx);
    return along > 0 && across < 0.5;
}

// What each font object says, read once for the whole document whichever
// thread meets it first.
class FactsCache {
public:
    // The lock is dropped while facts are read so threads do not wait on each other; two threads
    // may read the same font, and try_emplace keeps the first result and discards the other.
    const FontFacts &get(fz_context *ctx, pdf_document *doc, const PageFont &f, const pdf_font_desc *desc)
    {
        {
            const std::lock_guard lock(m_);
            const auto it = facts_.find(f.num);
            if (it != facts_.end())
                return it->second;
        }
        FontFacts read = read_font_facts(ctx, doc, f.dict, desc);
        const std::lock_guard lock(m_);
        return facts_.try_emplace(f.num, std::move(read)).first->second;
    }

    // Once every thread is done.
    const FontFacts &at(int num) const { return facts_.at(num); }

private:
    std::mutex m_;
    std::map<int, FontFacts> facts_;  // nodes never move: references stay good
};

// A page's findings, matched to the glyphs that draw them.
class PageGlyphs {
public:
    PageGlyphs(fz_context *ctx, pdf_document *doc, FactsCache &facts) : ctx_(ctx), doc_(doc), facts_(facts) {}

    void read(int page_index, const std::vector<const Finding *> &findings, std::vector<Glyph> &out,
              std::u32string &sample)
    {
        const mu::Page page = mu::load_page(ctx_, doc_, page_index);
        // Loaded first and held: the page's interpreter then draws with
        // these very fonts, which tells each glyph's font object.
        std::vector<FontDesc> held;
        struct Font {
            int num;
            const pdf_font_desc *desc;
            const FontFacts *facts;
        };
        // Keyed by MuPDF's font handle, which the draw ops name; a font without a positive object
        // number is held but not indexed, so glyphs drawn with it stay unfound.
        std::unordered_map<const void *, Font> by_handle;
        for (const PageFont &f : page_fonts(ctx_, doc_, page.get())) {
            try {
                FontDesc d = load_font(ctx_, doc_, f);
                if (f.num > 0)
                    by_handle.emplace(d->font, Font{f.num, d.get(), &facts_.get(ctx_, doc_, f, d.get())});
                held.push_back(std::move(d));
            } catch (const Cancelled &) {
                throw;
            } catch (const Error &) {
                mu::check_limits(ctx_);
            }
        }
        const PageReading r = read_page(ctx_, doc_, page_index, Reading::glyphs);
        // Up to 4000 characters of the page's readable text, for choosing recognition languages.
        for (const TextChar &c : r.chars)
            if (sample.size() < 4000 && !is_garbage_char(static_cast<char32_t>(c.cp)))
                sample.push_back(static_cast<char32_t>(c.cp));

        // The page's own findings by codepoint and exact box; each list holds the indices sharing
        // that key, in order.
        std::map<std::pair<int, std::array<double, 4>>, std::vector<int>> at;
        for (std::size_t j = 0; j < r.findings.size(); ++j) {
            const Finding &f = r.findings[j];
            at[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}].push_back(static_cast<int>(j));
        }
        out.resize(findings.size());
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding &f = *findings[i];
            // Each finding takes the first unused match of its key, so duplicates at one place
            // pair off one to one; operator[] gives an empty list for a key the page did not
            // report, and the finding stays unfound.
            auto &list = at[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}];
            if (list.empty())
                continue;
            const int j = list.front();
            list.erase(list.begin());
            const int op_index = r.finding_glyphs[static_cast<std::size_t>(j)];
            if (op_index < 0)
                continue;
            const DrawOp &op = r.draw.ops[static_cast<std::size_t>(op_index)];
            const auto font = by_handle.find(r.draw.fonts[static_cast<std::size_t>(op.font)].handle);
            if (font == by_handle.end())
                continue;
            Glyph &g = out[i];
            g.found = true;
            g.font = font->second.num;
            g.cid = static_cast<unsigned>(op.cid);
            g.gid = op.gid;
            // Every code that selects this CID in the font, so each can be mapped.
            g.codes = codes_for_cid(font->second.desc, *font->second.facts, g.cid);
            // Invisible and clip-only text draws nothing that is seen.
            g.visible = op.mode != DrawOp::TextMode::invisible && op.mode != DrawOp::TextMode::clip;
            // The program's own outline says it best; MuPDF's bounds of a
            // blank glyph can be the font's.
            const FontProgram *program = font->second.facts->program ? &*font->second.facts->program : nullptr;
            if (program && op.gid >= 0 && static_cast<std::size_t>(op.gid) < program->glyphs.size())
                g.ink = program->glyphs[static_cast<std::size_t>(op.gid)].has_ink;
            else
                g.ink = !fz_is_empty_rect(
                    glyph_bounds(ctx_, static_cast<fz_font *>(const_cast<void *>(font->first)), op.gid));
            // The size is the length of the matrix's first column. Example: a box 3 wide at size
            // 12 gives 0.25 em.
            const double size = std::hypot(op.m[0], op.m[1]);
            g.width_em = size > 0 ? (f.bbox.x1 - f.bbox.x0) / size : 0;
            const auto k = static_cast<std::size_t>(op_index);
            // Between only when the ops just before and after it in draw order both line up with
            // it; the first and last ops never are.
            g.between = k > 0 && k + 1 < r.draw.ops.size() && follows_on_line(r.draw.ops[k - 1], op) &&
                        follows_on_line(op, r.draw.ops[k + 1]);
        }
    }

private:
    fz_context *ctx_;
    pdf_document *doc_;
    FactsCache &facts_;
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
Decision exact_decision(const FontFacts &facts, const Glyph &g, int codepoint)
{
    // The first code that selects the glyph, or its CID when none does.
    const unsigned code = g.codes.empty() ? g.cid : g.codes.front();
    ExactText t = exact_text(facts, code, g.gid, codepoint);
    // use keeps its default; the caller sets it.
    Decision d;
    d.text = std::move(t.text);
    d.source = t.source;
    return d;
}

// A blank glyph with an advance that stands between the glyphs of a line,
// as wide as a word gap, is a space; any other blank prints nothing.
constexpr double kMinSpaceEm = 0.1;
constexpr double kMaxSpaceEm = 0.75;

GlyphUse use_of(const FontFacts &facts, const std::vector<const Glyph *> &occurrences)
{
    const Glyph &g = *occurrences.front();
    // A glyph counts as visible if any of its uses is.
    const bool visible = std::any_of(occurrences.begin(), occurrences.end(), [](const Glyph *o) { return o->visible; });
    if (!visible || is_notdef(facts, g.codes.empty() ? g.cid : g.codes.front(), g.gid))
        return GlyphUse::nothing;
    if (g.ink)
        return GlyphUse::prints;
    int between = 0;
    double widest = 0;
    for (const Glyph *o : occurrences) {
        between += o->between;
        widest = std::max(widest, o->width_em);
    }
    // One use inside a line shows what the glyph is for; its uses at the
    // ends of lines are the same glyph.
    const bool gap_wide = widest >= kMinSpaceEm && widest <= kMaxSpaceEm;
    // Example: a blank glyph whose widest use is 0.25 em and that stands between glyphs at least
    // once is a space; one 0.9 em wide, or met only at line ends, prints nothing.
    return gap_wide && between > 0 ? GlyphUse::space : GlyphUse::nothing;
}

std::string document_lang(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *lang = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Lang");
    // An absent or non-string /Lang gives the empty string.
    return pdf_is_string(ctx, lang) ? pdf_to_text_string(ctx, lang) : "";
}

} // namespace

RepairPlan plan_repair(const std::string &path, const Findings &findings, const RepairOptions &options)
{
    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const std::string lang = mu::call(ctx, document_lang, doc.get());

    // std::map keeps pages ascending; page numbers are 1-based, hence the - 1 when each is read.
    std::map<int, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < findings.size(); ++i)
        by_page[findings[i].page].push_back(i);
    std::vector<int> pages;
    for (const auto &[page, list] : by_page)
        pages.push_back(page);

    std::vector<Glyph> glyphs(findings.size());
    FactsCache facts;
    std::u32string sample;
    std::mutex m;
    std::atomic<int> done{0};
    // options.progress is called only on the calling thread; n still counts pages done on any
    // thread.
    const std::thread::id caller = std::this_thread::get_id();
    for_each_page_parallel(ctx, doc.get(), path, options.limits, static_cast<int>(pages.size()),
                           [&](fz_context *c, pdf_document *d, int i) {
                               const std::vector<std::size_t> &list = by_page[pages[static_cast<std::size_t>(i)]];
                               std::vector<const Finding *> group;
                               for (std::size_t k : list)
                                   group.push_back(&findings[k]);
                               std::vector<Glyph> out;
                               std::u32string text;
                               PageGlyphs(c, d, facts).read(pages[static_cast<std::size_t>(i)] - 1, group, out, text);
                               {
                                   // Guards glyphs and sample; each finding's slot belongs to
                                   // exactly one page. The cap is checked before appending, so the
                                   // sample can pass 4000 by one page's text.
                                   const std::lock_guard lock(m);
                                   for (std::size_t k = 0; k < list.size(); ++k)
                                       glyphs[list[k]] = std::move(out[k]);
                                   if (sample.size() < 4000)
                                       sample += text;
                               }
                               const int n = ++done;
                               if (options.progress && std::this_thread::get_id() == caller)
                                   options.progress({RepairProgress::Stage::reading_fonts,
                                                     static_cast<double>(n) / static_cast<double>(pages.size())});
                           });

    // Every use of a code draws the same glyph: decide once per glyph.
    std::map<GlyphKey, std::vector<std::size_t>> uses;
    // Unfound glyphs are left out of every decision.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].found)
            uses[{glyphs[i].font, glyphs[i].cid}].push_back(i);

    RepairPlan plan;
    plan.findings.resize(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i)
        plan.findings[i].finding = findings[i];
    std::map<int, int> font_index;
    // Gives each font object an index in plan.fonts on first sight, with its base name from the
    // cache.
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
        std::vector<const Glyph *> occurrences;
        for (std::size_t i : list)
            occurrences.push_back(&glyphs[i]);
        Decision d;
        d.use = use_of(f, occurrences);
        if (d.use == GlyphUse::space) {
            d.text = U" ";
            d.source = RepairSource::blank_space;
        } else if (d.use == GlyphUse::prints) {
            // exact_decision returns a fresh Decision, so the use is kept aside and put back.
            const GlyphUse use = d.use;
            d = exact_decision(f, *occurrences.front(), findings[list.front()].codepoint);
            d.use = use;
        }
        // Only printing glyphs no exact source names go to recognition; unknown, unknown_keys and
        // the results share one index.
        if (d.use == GlyphUse::prints && d.source == RepairSource::none && options.recognise) {
            UnknownGlyph u;
            u.font = font_of(key.font);
            for (std::size_t i : list)
                u.occurrences.push_back({findings[i].page, findings[i].bbox});
            unknown.push_back(std::move(u));
            unknown_keys.push_back(key);
        }
        decided[key] = std::move(d);
    }

    std::map<GlyphKey, Recognition> recognised;
    if (!unknown.empty()) {
        RecognitionOptions r;
        // Languages come from the options, or else from the document's /Lang and the sampled text.
        r.languages = options.languages.empty() ? choose_languages(lang, sample) : options.languages;
        r.limits = options.limits;
        if (options.progress)
            r.progress = [&](double f) { options.progress({RepairProgress::Stage::recognising, f}); };
        const auto results = recognise_glyphs(path, unknown, r);
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i] && clean_text(results[i]->text) && ligature_or_single(results[i]->text)) {
                decided[unknown_keys[i]].text = results[i]->text;
                decided[unknown_keys[i]].source = RepairSource::recognised;
                recognised[unknown_keys[i]] = *results[i];
            }
    }

    for (const auto &[key, list] : uses) {
        const Decision &d = decided[key];
        const Glyph &g = glyphs[list.front()];
        const int index = font_of(key.font);
        FontRepair &fr = plan.fonts[static_cast<std::size_t>(index)];
        // With text, every code that selects the glyph is mapped alike; without, the font's
        // mapping is untouched.
        if (!d.text.empty())
            for (unsigned code : g.codes) {
                fr.mapping[code] = d.text;
                fr.sources[code] = d.source;
            }
        const auto rec = recognised.find(key);
        for (std::size_t i : list) {
            PlannedFinding &p = plan.findings[i];
            // An occurrence that is not itself visible gets nothing, even when the glyph prints
            // elsewhere.
            p.use = glyphs[i].visible ? d.use : GlyphUse::nothing;
            p.font = index;
            p.code = g.codes.empty() ? g.cid : g.codes.front();
            // Text goes on a finding only when the glyph has codes a font mapping can carry.
            if (!g.codes.empty() && !d.text.empty()) {
                p.text = d.text;
                p.source = d.source;
            }
            if (rec != recognised.end()) {
                p.votes = rec->second.votes;
                p.agreeing = rec->second.agreeing;
                p.isolated = rec->second.isolated;
            }
        }
    }
    // Fonts with nothing to write are no change; the others say all they
    // know.
    for (FontRepair &f : plan.fonts) {
        // font_of registered every font met above, so some arrive here with an empty mapping.
        if (f.mapping.empty()) {
            f.sources.clear();
        } else {
            // beyond_findings works from the font's facts and the mapping just built.
            BeyondFindings b = beyond_findings(facts.at(f.object), f.mapping);
            f.beyond = std::move(b.text);
            f.misread = std::move(b.misread);
        }
    }
    return plan;
}

} // namespace orvessa
