#include "repair.h"

#include "font_facts.h"
#include "page_runner.h"
#include "page_text.h"
#include "save.h"
#include "to_unicode.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <sys/stat.h>

namespace orvessa {

namespace {

using FontDescHandle = mu::Handle<pdf_font_desc, pdf_drop_font>;
using Cmap = mu::Handle<pdf_cmap, pdf_drop_cmap>;
using Buffer = mu::Handle<fz_buffer, fz_drop_buffer>;

pdf_obj *to_unicode_stream(fz_context *ctx, pdf_obj *font)
{
    pdf_obj *stm = pdf_dict_get(ctx, font, PDF_NAME(ToUnicode));
    return pdf_is_stream(ctx, stm) ? stm : nullptr;
}

fz_buffer *buffer_of(fz_context *ctx, const std::string *text)
{
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(text->data()), text->size());
}

void put_to_unicode(fz_context *ctx, pdf_document *doc, pdf_obj *font, fz_buffer *cmap)
{
    pdf_obj *stm = pdf_add_stream(ctx, doc, cmap, nullptr, 0);
    fz_try(ctx)
        pdf_dict_put(ctx, font, PDF_NAME(ToUnicode), stm);
    fz_always(ctx)
        pdf_drop_obj(ctx, stm);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// The font's ToUnicode: what it said before, and the plan's texts over it.
void rewrite_font(fz_context *ctx, pdf_document *doc, const FontRepair &repair)
{
    const auto font = mu::own<mu::Obj>(ctx, pdf_load_object, doc, repair.object);
    const auto desc = mu::own<FontDescHandle>(ctx, pdf_load_font, doc, static_cast<pdf_obj *>(nullptr), font.get());
    const FontFacts facts = read_font_facts(ctx, doc, font.get(), desc.get());
    UnicodeMap map;
    if (pdf_obj *stm = mu::call(ctx, to_unicode_stream, font.get()))
        map = read_to_unicode(mu::own<Cmap>(ctx, pdf_load_embedded_cmap, doc, stm).get());
    else
        map = current_reading(desc.get(), facts);
    for (const auto &[code, text] : repair.mapping)
        map[code] = text;
    const std::string cmap = write_to_unicode(map, facts);
    const std::string *p = &cmap;
    const auto buffer = mu::own<Buffer>(ctx, buffer_of, p);
    mu::call(ctx, put_to_unicode, doc, font.get(), buffer.get());
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What the extraction spells out of a ligature, as the copy will read it.
std::u32string as_extracted(const std::u32string &text)
{
    std::u32string out;
    for (char32_t c : text) {
        switch (c) {
        case 0xFB00: out += U"ff"; break;
        case 0xFB01: out += U"fi"; break;
        case 0xFB02: out += U"fl"; break;
        case 0xFB03: out += U"ffi"; break;
        case 0xFB04: out += U"ffl"; break;
        case 0xFB05: case 0xFB06: out += U"st"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool same_point(fz_point a, fz_point b)
{
    return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f;
}

bool blank(int cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
}

struct PageCheck {
    bool drawn_alike = false;
    bool others_alike = false;
    std::vector<bool> reads_as_planned;  // by finding of the page
};

// The copy's page against the original's: the same drawing, glyph for
// glyph (their text aside); the planned text at each repaired glyph; every
// other character the same, in value and place.
PageCheck check_page(const PageReading &before, const PageReading &after,
                     const std::vector<std::pair<const Finding *, const PlannedFinding *>> &planned)
{
    PageCheck c;
    // What is drawn, glyph for glyph. A text of several characters adds
    // items that draw nothing; the glyphs' text is the part that may change.
    const auto draws = [](const DrawOp &op) { return op.kind != DrawOp::Kind::glyph || op.gid >= 0; };
    const std::vector<DrawOp> &x = before.draw.ops, &y = after.draw.ops;
    c.drawn_alike = true;
    for (std::size_t i = 0, j = 0;; ++i, ++j) {
        while (i < x.size() && !draws(x[i]))
            ++i;
        while (j < y.size() && !draws(y[j]))
            ++j;
        if (i == x.size() || j == y.size()) {
            c.drawn_alike = i == x.size() && j == y.size();
            break;
        }
        DrawOp p = x[i], q = y[j];
        p.ucs = q.ucs = 0;
        if (!same_op(before.draw, p, after.draw, q)) {
            c.drawn_alike = false;
            break;
        }
    }

    // Where each planned glyph stands, from the original's reading.
    std::vector<std::optional<fz_point>> at(planned.size());
    std::vector<bool> used(before.findings.size(), false);
    for (std::size_t k = 0; k < planned.size(); ++k)
        for (std::size_t j = 0; j < before.findings.size(); ++j)
            if (!used[j] && before.findings[j] == *planned[k].first) {
                used[j] = true;
                at[k] = before.origins[j];
                break;
            }
    // A repaired glyph's own characters: the one with its box, and those a
    // text of several characters adds at its pen position with no width.
    // Another glyph drawn at the same place (the arrow of TeX's mapsto, say)
    // is no part of it.
    auto own_char = [](const TextChar &t, fz_point o, const Box &box) {
        if (same_point(t.origin, o) && rounded_box(t.box) == box)
            return true;
        // The extraction puts the rest of the text at the glyph's far edge.
        const bool no_width = t.box.x1 - t.box.x0 < 0.01f || t.box.y1 - t.box.y0 < 0.01f;
        return no_width && t.box.x0 >= box.x0 - 0.1 && t.box.x1 <= box.x1 + 0.1 && t.box.y0 >= box.y0 - 0.1 &&
               t.box.y1 <= box.y1 + 0.1;
    };
    auto repaired_char = [&](const TextChar &t) {
        for (std::size_t k = 0; k < planned.size(); ++k)
            if (at[k] && planned[k].second->repairable() && own_char(t, *at[k], planned[k].first->bbox))
                return true;
        return false;
    };
    c.reads_as_planned.assign(planned.size(), false);
    for (std::size_t k = 0; k < planned.size(); ++k) {
        if (!at[k] || !planned[k].second->repairable())
            continue;
        std::u32string read;
        for (const TextChar &t : after.chars)
            if (own_char(t, *at[k], planned[k].first->bbox))
                read.push_back(static_cast<char32_t>(t.cp));
        c.reads_as_planned[k] = read == as_extracted(planned[k].second->text);
    }

    std::vector<const TextChar *> a, b;
    for (const TextChar &t : before.chars)
        if (!blank(t.cp) && !repaired_char(t))
            a.push_back(&t);
    for (const TextChar &t : after.chars)
        if (!blank(t.cp) && !repaired_char(t))
            b.push_back(&t);
    const auto alike = [](const TextChar *x, const TextChar *y) {
        return x->cp == y->cp && std::fabs(x->box.x0 - y->box.x0) <= kPlaceTolerance &&
               std::fabs(x->box.y0 - y->box.y0) <= kPlaceTolerance &&
               std::fabs(x->box.x1 - y->box.x1) <= kPlaceTolerance &&
               std::fabs(x->box.y1 - y->box.y1) <= kPlaceTolerance;
    };
    c.others_alike = a.size() == b.size();
    if (!c.others_alike || std::equal(a.begin(), a.end(), b.begin(), alike))
        return c;
    // By value and place: a glyph that now reads as a letter or a blank may
    // change where the extraction breaks its lines, not what they hold.
    const auto order = [](const TextChar *x, const TextChar *y) {
        return std::tie(x->cp, x->box.y0, x->box.x0) < std::tie(y->cp, y->box.y0, y->box.x0);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    c.others_alike = std::equal(a.begin(), a.end(), b.begin(), alike);
    return c;
}

} // namespace

RepairReport repair_pdf_checked(const std::string &input_path, const std::string &output_path,
                                const RepairPlan &plan, const RepairOptions &options)
{
    if (same_file(input_path, output_path))
        throw Error("la copia no puede sustituir al documento original");

    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, input_path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    RepairReport report;
    for (const FontRepair &f : plan.fonts) {
        if (f.mapping.empty())
            continue;
        rewrite_font(ctx, doc.get(), f);
        ++report.fonts_changed;
    }

    // An update appended to the file as it is, where MuPDF can: every byte of
    // the original stays. A file MuPDF had to repair on opening, or whose
    // update it cannot write, is written whole.
    pdf_write_options opts = pdf_default_write_options;
    std::optional<PendingFile> written;
    std::string change;
    for (const FontRepair &f : plan.fonts)
        for (const auto &[code, text] : f.mapping) {
            change += std::to_string(f.object) + " " + std::to_string(code);
            for (const char32_t c : text)
                change += " " + std::to_string(static_cast<unsigned>(c));
            change += "\n";
        }
    if (!doc->repair_attempted) {
        opts.do_incremental = 1;
        written.emplace(output_path);
        try {
            written->write(ctx, doc.get(), opts, change);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            // An object MuPDF cannot parse can stop the update, not a whole save.
            mu::check_limits(ctx);
            written.reset();
            opts.do_incremental = 0;
        }
    }
    if (!written) {
        // Whole, with only the objects the document uses: one it does not use
        // may be one MuPDF cannot parse.
        opts.do_garbage = 1;
        written.emplace(output_path);
        written->write(ctx, doc.get(), opts, change);
    }
    PendingFile &pending = *written;

    {
        const mu::Document copy = mu::open_pdf(ctx, pending.path().c_str());
        if (mu::call(ctx, pdf_count_pages, copy.get()) != pages)
            throw Error("no se puede escribir una copia fiel de este documento");
    }

    // Every page, since a font serves any page that uses it.
    std::vector<std::vector<std::pair<const Finding *, const PlannedFinding *>>> by_page(
        static_cast<std::size_t>(pages));
    std::vector<std::vector<std::size_t>> index_of(static_cast<std::size_t>(pages));
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const int p = plan.findings[i].finding.page;
        if (p < 1 || p > pages)
            continue;
        by_page[static_cast<std::size_t>(p - 1)].push_back({&plan.findings[i].finding, &plan.findings[i]});
        index_of[static_cast<std::size_t>(p - 1)].push_back(i);
    }
    std::vector<std::optional<PageCheck>> checked(static_cast<std::size_t>(pages));
    std::vector<std::pair<PageReading, PageReading>> readings(static_cast<std::size_t>(page_workers(pages)));
    for_each_page_pair_parallel(input_path, pending.path(), options.limits, pages,
                                [&](fz_context *c, pdf_document *original, pdf_document *written, int i, int worker) {
                                    // A page MuPDF cannot read is as good as before when the copy
                                    // fails on it the same way; a crossed limit ends the call.
                                    auto &[before, after] = readings[static_cast<std::size_t>(worker)];
                                    bool read_before = false, read_after = false;
                                    std::string failed_before, failed_after;
                                    try {
                                        read_page(c, original, i, Reading::everything, before);
                                        read_before = true;
                                    } catch (const Error &e) {
                                        mu::check_limits(c);
                                        failed_before = e.what();
                                    }
                                    try {
                                        read_page(c, written, i, Reading::everything, after);
                                        read_after = true;
                                    } catch (const Error &e) {
                                        mu::check_limits(c);
                                        failed_after = e.what();
                                    }
                                    auto &out = checked[static_cast<std::size_t>(i)];
                                    if (read_before && read_after) {
                                        out = check_page(before, after, by_page[static_cast<std::size_t>(i)]);
                                    } else {
                                        out = PageCheck{};
                                        out->drawn_alike = out->others_alike =
                                            !read_before && !read_after && failed_before == failed_after;
                                        out->reads_as_planned.assign(by_page[static_cast<std::size_t>(i)].size(),
                                                                     false);
                                    }
                                });

    std::vector<bool> reads(plan.findings.size(), false);
    for (std::size_t p = 0; p < checked.size(); ++p) {
        const PageCheck &c = *checked[p];
        if (!c.drawn_alike || !c.others_alike)
            throw Error("la copia reparada no se vería o no se leería como el original; no se ha escrito");
        for (std::size_t k = 0; k < index_of[p].size(); ++k)
            reads[index_of[p][k]] = c.reads_as_planned[k];
    }
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &f = plan.findings[i];
        if (reads[i]) {
            ++report.repaired;
            ++report.by_source[f.source];
        } else {
            ++report.left;
            if (f.use == GlyphUse::nothing)
                ++report.left_prints_nothing;
            else
                ++report.left_no_source;
        }
    }
    pending.commit();
    return report;
}

} // namespace orvessa
