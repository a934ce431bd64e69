/*
 * Writes a repaired copy and keeps it only if it passes its check. Each font the plan changes gets
 * a new ToUnicode, and the ActualTexts on the listed pages are dropped. The document is then saved
 * into a PendingFile, as an appended update where possible and otherwise whole. The copy is
 * reopened to compare page counts. Then every page of the original and of the copy is read in
 * parallel and compared with check_repaired_page. If any page fails, its 1-based number goes into
 * `failed`, the function returns nullopt and the copy is not committed; otherwise findings are
 * counted and the copy is committed.
 */
#include "repair_write.h"

#include "actual_text.h"
#include "font_facts.h"
#include "page_runner.h"
#include "page_text.h"
#include "repair_check.h"
#include "save.h"
#include "to_unicode.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

namespace orvessa {

namespace {

using FontDescHandle = mu::Handle<pdf_font_desc, pdf_drop_font>;
using Cmap = mu::Handle<pdf_cmap, pdf_drop_cmap>;
using Buffer = mu::Handle<fz_buffer, fz_drop_buffer>;

// Null when the font has no ToUnicode entry or the entry is not a stream, so the caller treats
// both cases as having no earlier map.
pdf_obj *to_unicode_stream(fz_context *ctx, pdf_obj *font)
{
    pdf_obj *stm = pdf_dict_get(ctx, font, PDF_NAME(ToUnicode));
    return pdf_is_stream(ctx, stm) ? stm : nullptr;
}

fz_buffer *buffer_of(fz_context *ctx, const std::string *text)
{
    // The bytes are copied into the buffer, so the string may go away once the buffer exists.
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(text->data()), text->size());
}

void put_to_unicode(fz_context *ctx, pdf_document *doc, pdf_obj *font, fz_buffer *cmap)
{
    // The font dictionary keeps its own reference to the new stream object, so the local one is
    // dropped whether the put succeeds or throws.
    pdf_obj *stm = pdf_add_stream(ctx, doc, cmap, nullptr, 0);
    fz_try(ctx)
        pdf_dict_put(ctx, font, PDF_NAME(ToUnicode), stm);
    fz_always(ctx)
        pdf_drop_obj(ctx, stm);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// The font's ToUnicode: what it said before, what the plan names beyond the
// findings, and the plan's texts over both. Nothing else: every other code
// is left to each reader's reading of the encoding, as before.
void rewrite_font(fz_context *ctx, pdf_document *doc, const FontRepair &repair)
{
    // Loaded fresh from this document, so a rewrite affects only the copy being written.
    const auto font = mu::own<mu::Obj>(ctx, pdf_load_object, doc, repair.object);
    const auto desc = mu::own<FontDescHandle>(ctx, pdf_load_font, doc, static_cast<pdf_obj *>(nullptr), font.get());
    const FontFacts facts = read_font_facts(ctx, doc, font.get(), desc.get());
    UnicodeMap map;
    std::set<unsigned> cid_form;
    // Codes the plan writes anew are taken out of the set cid_form_codes found in the old stream's
    // text, so only untouched codes keep that form.
    if (pdf_obj *stm = mu::call(ctx, to_unicode_stream, font.get())) {
        map = read_to_unicode(mu::own<Cmap>(ctx, pdf_load_embedded_cmap, doc, stm).get());
        const auto text = mu::own<Buffer>(ctx, pdf_load_stream, stm);
        unsigned char *data = nullptr;
        const std::size_t len = fz_buffer_storage(ctx, text.get(), &data);
        cid_form = cid_form_codes({reinterpret_cast<const char *>(data), len});
        for (const auto &[code, t] : repair.mapping)
            cid_form.erase(code);
        for (const auto &[code, cid] : repair.verified)
            cid_form.erase(code);
    }
    // try_emplace: beyond texts fill only the codes the old map lacks and never override what it
    // already said.
    for (const auto &[code, text] : repair.beyond)
        map.try_emplace(code, text);
    // Verified codes overwrite the old map with their beyond text; each one must have an entry in
    // beyond, or at() throws.
    for (const auto &[code, cid] : repair.verified)
        map[code] = repair.beyond.at(code);
    // Applied last, so the plan's texts win over both the old map and beyond, giving the order old
    // < beyond < verified < mapping.
    for (const auto &[code, text] : repair.mapping)
        map[code] = text;
    const std::string cmap = write_to_unicode(map, facts, cid_form);
    const std::string *p = &cmap;
    const auto buffer = mu::own<Buffer>(ctx, buffer_of, p);
    mu::call(ctx, put_to_unicode, doc, font.get(), buffer.get());
}

} // namespace

std::optional<RepairReport> write_repair_once(const std::string &input_path, const std::string &output_path,
                                              const RepairPlan &plan, const RepairOptions &options,
                                              std::vector<int> &failed)
{
    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, input_path.c_str());
    // Page count of the original, used both to bound the plan's pages and to compare against the
    // written copy.
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    RepairReport report;
    // Only fonts that write something are rewritten and counted in fonts_changed.
    for (const FontRepair &f : plan.fonts) {
        if (!f.writes())
            continue;
        rewrite_font(ctx, doc.get(), f);
        ++report.fonts_changed;
    }
    // Page numbers in the plan are 1-based; those outside the document are skipped.
    for (const int page : plan.actual_text_pages)
        if (page >= 1 && page <= pages)
            drop_page_flagged_actual_text(ctx, doc.get(), page - 1);

    // An update appended to the file as it is, where MuPDF can: every byte of
    // the original stays. A file MuPDF had to repair on opening, or whose
    // update it cannot write, is written whole.
    pdf_write_options opts = pdf_default_write_options;
    std::optional<PendingFile> written;
    std::string change;
    // Builds one line per written code: the font object, the code, then the character values, e.g.
    // object 12, code 65 with text "fi" gives "12 65 102 105".
    for (const FontRepair &f : plan.fonts) {
        const auto add = [&](unsigned code, const std::u32string &text) {
            change += std::to_string(f.object) + " " + std::to_string(code);
            for (const char32_t c : text)
                change += " " + std::to_string(static_cast<unsigned>(c));
            change += "\n";
        };
        for (const auto &[code, text] : f.mapping)
            add(code, text);
        for (unsigned code : f.typed)
            add(code, f.beyond.at(code));
        for (const auto &[code, cid] : f.verified)
            add(code, f.beyond.at(code));
    }
    // Each page whose ActualTexts are dropped adds a line such as "actual 3".
    for (const int page : plan.actual_text_pages)
        change += "actual " + std::to_string(page) + "\n";
    // A document MuPDF had to repair on opening skips the incremental attempt and goes straight to
    // a whole write.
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
        // Reached either after the update failed or without trying it; an error here is not
        // caught.
        written.emplace(output_path);
        written->write(ctx, doc.get(), opts, change);
    }
    PendingFile &pending = *written;

    {
        // Scoped so the reopened copy is closed before the page check reads it again.
        const mu::Document copy = mu::open_pdf(ctx, pending.path().c_str());
        if (mu::call(ctx, pdf_count_pages, copy.get()) != pages)
            throw Error("no se puede escribir una copia fiel de este documento");
    }

    // Every page, since a font serves any page that uses it.
    std::vector<PlannedOnPage> by_page(
        static_cast<std::size_t>(pages));
    // For each page, the index in plan.findings of its k-th planned entry, in the same order as
    // reads_as_planned.
    std::vector<std::vector<std::size_t>> index_of(static_cast<std::size_t>(pages));
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const int p = plan.findings[i].finding.page;
        // A finding on no existing page is never checked, so its reads entry stays false and it
        // counts as left.
        if (p < 1 || p > pages)
            continue;
        by_page[static_cast<std::size_t>(p - 1)].push_back({&plan.findings[i].finding, &plan.findings[i]});
        index_of[static_cast<std::size_t>(p - 1)].push_back(i);
    }
    const Corrections corrections = corrections_of(plan);
    std::vector<std::optional<RepairPageCheck>> checked(static_cast<std::size_t>(pages));
    // One reading pair per worker, reused across the pages that worker takes.
    std::vector<std::pair<PageReading, PageReading>> readings(static_cast<std::size_t>(page_workers(pages)));
    std::atomic<int> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    for_each_page_pair_parallel(input_path, pending.path(), options.limits, pages,
                                [&](fz_context *c, pdf_document *original, pdf_document *written, int i, int worker) {
                                    // The pages begun before this one; a copy of one page is
                                    // checked before a note could say so.
                                    const int n = done++;
                                    if (n > 0 && options.progress && std::this_thread::get_id() == caller)
                                        options.progress({RepairProgress::Stage::checking,
                                                          static_cast<double>(n) / static_cast<double>(pages)});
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
                                    // Only when both sides read is the page compared glyph for
                                    // glyph.
                                    if (read_before && read_after) {
                                        out = check_repaired_page(before, after, by_page[static_cast<std::size_t>(i)],
                                                                  corrections);
                                    } else {
                                        out = RepairPageCheck{};
                                        // If both sides fail with the same message, the page
                                        // counts as unchanged; otherwise it fails, and none of its
                                        // findings read as planned.
                                        out->drawn_alike = out->others_alike =
                                            !read_before && !read_after && failed_before == failed_after;
                                        out->reads_as_planned.assign(by_page[static_cast<std::size_t>(i)].size(),
                                                                     false);
                                    }
                                });

    // If the plan writes options.spoiling_font, every page counts as failed.
    const bool spoiled = std::any_of(plan.fonts.begin(), plan.fonts.end(), [&](const FontRepair &f) {
        return f.object == options.spoiling_font && f.writes();
    });
    std::vector<bool> reads(plan.findings.size(), false);
    for (std::size_t p = 0; p < checked.size(); ++p) {
        // Every page index was filled by the parallel loop, so the optional is always set here.
        const RepairPageCheck &c = *checked[p];
        // Failed pages add nothing to the totals; their numbers go to the caller, which decides
        // what to leave out next.
        if (!c.drawn_alike || !c.others_alike || spoiled) {
            failed.push_back(static_cast<int>(p) + 1);
            continue;
        }
        report.corrected_beyond_findings += c.corrected;
        report.corrected_by_user += c.corrected_by_user;
        report.corrected_misread += c.corrected_misread;
        report.unread_misread += c.unread_misread;
        for (std::size_t k = 0; k < index_of[p].size(); ++k)
            reads[index_of[p][k]] = c.reads_as_planned[k];
    }
    // The copy is not committed; the caller retries with a smaller plan.
    if (!failed.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < plan.findings.size(); ++i) {
        const PlannedFinding &f = plan.findings[i];
        // A finding is repaired only if its page passed and its glyph read as planned; the rest
        // are left, split by whether they print at all.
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
