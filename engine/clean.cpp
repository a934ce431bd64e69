#include "clean.h"

#include "mupdf.h"
#include "page_runner.h"
#include "page_text.h"
#include "save.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace orvessa {

namespace {

// The findings of one page, in list order.
struct PageGroup {
    int page;
    std::vector<const Finding *> findings;
};

std::vector<PageGroup> group_by_page(const Findings &findings)
{
    std::vector<PageGroup> groups;
    std::unordered_map<int, std::size_t> index;
    for (const Finding &f : findings) {
        auto [it, fresh] = index.try_emplace(f.page, groups.size());
        if (fresh)
            groups.push_back(PageGroup{f.page, {}});
        groups[it->second].findings.push_back(&f);
    }
    return groups;
}

// What the content filter consults for every glyph it meets.
struct FilterState {
    std::vector<fz_rect> marks;  // the tool's own marks, in PDF space
    const CleanOptions *options;
};

bool under_a_mark(const FilterState &st, fz_matrix trm, fz_matrix ctm, fz_rect bbox)
{
    // The glyph's advance box on the page, shrunk by a tenth per side as
    // MuPDF's own redaction does, so that a mere touch does not count.
    bbox = fz_transform_rect(bbox, fz_concat(trm, ctm));
    const float w = bbox.x1 - bbox.x0;
    const float h = bbox.y1 - bbox.y0;
    bbox.x0 += w / 10;
    bbox.x1 -= w / 10;
    bbox.y0 += h / 10;
    bbox.y1 -= h / 10;
    return std::any_of(st.marks.begin(), st.marks.end(),
                       [&](const fz_rect &m) { return !fz_is_empty_rect(fz_intersect_rect(bbox, m)); });
}

// A glyph goes only when it is itself a corrupt character and lies under one
// of the tool's marks; a neighbour that the mark happens to touch stays.
int text_filter(fz_context *, void *opaque, int *ucsbuf, int ucslen, fz_matrix trm, fz_matrix ctm,
                fz_rect bbox)
{
    const auto &st = *static_cast<const FilterState *>(opaque);
    if (ucslen != 1)
        return 0;
    const int cp = ucsbuf[0];
    if (st.options->also_remove && st.options->also_remove(cp))
        return 1;
    return cp >= 0 && is_garbage_char(static_cast<char32_t>(cp)) && under_a_mark(st, trm, ctm, bbox);
}

// What the extraction reports for a page, as far as the check needs it.
struct PageReading {
    std::map<int, int> others;                     // code point -> count
    std::map<std::pair<int, std::array<double, 4>>, int> flagged;  // (code, box) -> count
};

PageReading read_page(fz_context *ctx, pdf_page *page)
{
    PageReading r;
    const mu::StextPage text = mu::extract_text(ctx, page);
    mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &ch) {
        const auto c = static_cast<char32_t>(cp);
        fz_rect box;
        if (is_garbage_char(c)) {
            if (!mu::char_box(ch, box))
                return;
            const Box b = rounded_box(box);
            ++r.flagged[{cp, {b.x0, b.y0, b.x1, b.y1}}];
        } else if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r') {
            // Blanks are left out: the extraction makes some up from gaps.
            ++r.others[cp];
        }
    });
    return r;
}

bool lost_others(const PageReading &before, const PageReading &after)
{
    return std::any_of(before.others.begin(), before.others.end(), [&](const auto &entry) {
        const auto it = after.others.find(entry.first);
        return it == after.others.end() || it->second < entry.second;
    });
}

int count_remaining(const PageGroup &group, PageReading &after)
{
    // A finding remains when the copy still holds its character: at its
    // box, or failing that anywhere on the page, since the filter may have
    // moved what it did not remove by a hair.
    int remaining = 0;
    std::vector<const Finding *> unmatched;
    for (const Finding *f : group.findings) {
        const auto it = after.flagged.find({f->codepoint, {f->bbox.x0, f->bbox.y0, f->bbox.x1, f->bbox.y1}});
        if (it != after.flagged.end() && it->second > 0) {
            --it->second;
            ++remaining;
        } else {
            unmatched.push_back(f);
        }
    }
    std::map<int, int> left;
    for (const auto &[key, n] : after.flagged)
        left[key.first] += n;
    for (const Finding *f : unmatched) {
        int &n = left[f->codepoint];
        if (n > 0) {
            --n;
            ++remaining;
        }
    }
    return remaining;
}

pdf_obj *page_entry(fz_context *ctx, pdf_page *page, pdf_obj *key)
{
    return pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, key));
}

void put_entry(fz_context *ctx, pdf_page *page, pdf_obj *key, pdf_obj *value)
{
    if (value)
        pdf_dict_put(ctx, page->obj, key, value);
    else
        pdf_dict_del(ctx, page->obj, key);
}

// Wraps the page's content in an array of one, so that the filter writes
// its result to a new stream and leaves the original stream object (which
// other pages may share) as it was.
void detach_contents(fz_context *ctx, pdf_document *doc, pdf_page *page, pdf_obj *contents)
{
    if (!pdf_is_stream(ctx, contents))
        return;
    pdf_obj *array = pdf_new_array(ctx, doc, 1);
    fz_try(ctx)
    {
        pdf_array_push(ctx, array, contents);
        pdf_dict_put(ctx, page->obj, PDF_NAME(Contents), array);
    }
    fz_always(ctx)
        pdf_drop_obj(ctx, array);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

pdf_annot *add_mark(fz_context *ctx, pdf_page *page, const fz_rect *rect)
{
    // What pdf_create_annot does for a redaction mark. MuPDF 1.21's own
    // drops an uninitialised pointer when the creation fails (a crossed
    // limit), which crashes.
    pdf_annot *annot = pdf_create_annot_raw(ctx, page, PDF_ANNOT_REDACT);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(P), page->obj);
        pdf_dict_put_int(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(F), PDF_ANNOT_IS_PRINT);
        pdf_set_annot_rect(ctx, annot, *rect);
        pdf_update_annot(ctx, annot);
    }
    fz_catch(ctx)
    {
        pdf_drop_annot(ctx, annot);
        fz_rethrow(ctx);
    }
    return annot;
}

fz_rect mark_rect(fz_context *ctx, pdf_annot *annot)
{
    return pdf_dict_get_rect(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Rect));
}

// Redacts the group's findings on its page.
void clean_page(fz_context *ctx, pdf_document *doc, const PageGroup &group, const CleanOptions &options)
{
    const mu::Page page = mu::load_page(ctx, doc, group.page - 1);

    const auto contents = mu::own<mu::Obj>(ctx, page_entry, page.get(), PDF_NAME(Contents));
    const auto annots = mu::own<mu::Obj>(ctx, page_entry, page.get(), PDF_NAME(Annots));
    mu::call(ctx, detach_contents, doc, page.get(), contents.get());

    FilterState state{{}, &options};
    std::vector<mu::Annot> marks;
    marks.reserve(group.findings.size());
    for (const Finding *f : group.findings) {
        const fz_rect r{static_cast<float>(f->bbox.x0 - 0.5), static_cast<float>(f->bbox.y0),
                        static_cast<float>(f->bbox.x1 + 0.5), static_cast<float>(f->bbox.y1)};
        const fz_rect *rp = &r;
        marks.push_back(mu::own<mu::Annot>(ctx, add_mark, page.get(), rp));
        state.marks.push_back(mu::call(ctx, mark_rect, marks.back().get()));
    }

    pdf_sanitize_filter_options sanitize{};
    sanitize.opaque = &state;
    sanitize.text_filter = text_filter;
    pdf_filter_factory factories[2] = {{pdf_new_sanitize_filter, &sanitize}, {nullptr, nullptr}};
    pdf_filter_options filter{};
    filter.recurse = 0;         // patterns, soft masks and Type 3 glyphs stay as they are
    filter.instance_forms = 1;  // a form is filtered as a new instance for this page only
    filter.ascii = 1;
    filter.filters = factories;
    pdf_filter_options *fp = &filter;
    mu::call(ctx, pdf_filter_page_contents, doc, page.get(), fp);

    // Only the tool's own marks go; any that the document brought stay.
    for (const mu::Annot &m : marks)
        mu::call(ctx, pdf_delete_annot, page.get(), m.get());
    if (!annots)
        mu::call(ctx, put_entry, page.get(), PDF_NAME(Annots), static_cast<pdf_obj *>(nullptr));
}

PageReading read_page_at(fz_context *ctx, pdf_document *doc, int page_number)
{
    const mu::Page page = mu::load_page(ctx, doc, page_number - 1);
    return read_page(ctx, page.get());
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool is_encrypted(pdf_document *doc)
{
    return doc->crypt != nullptr;
}

int page_count(fz_context *ctx, pdf_document *doc)
{
    return mu::call(ctx, pdf_count_pages, doc);
}

// A stream whose /Length is a reference to anything but a number (in the
// worst case to the stream itself) sends MuPDF 1.21's collection on save
// into endless recursion. The writer computes every length anew, so such a
// /Length can go.
void drop_odd_length(fz_context *ctx, pdf_document *doc, int num)
{
    if (!pdf_obj_num_is_stream(ctx, doc, num))
        return;
    pdf_obj *obj = pdf_load_object(ctx, doc, num);
    fz_try(ctx)
    {
        pdf_obj *length = pdf_dict_get(ctx, obj, PDF_NAME(Length));
        if (pdf_is_indirect(ctx, length) && !pdf_is_number(ctx, length))
            pdf_dict_del(ctx, obj, PDF_NAME(Length));
    }
    fz_always(ctx)
        pdf_drop_obj(ctx, obj);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void drop_odd_lengths(fz_context *ctx, pdf_document *doc)
{
    const int count = mu::call(ctx, pdf_xref_len, doc);
    for (int num = 1; num < count; ++num) {
        try {
            mu::call(ctx, drop_odd_length, doc, num);
        } catch (const Error &) {
            mu::check_limits(ctx);  // an unreadable object is the save's to judge
        }
    }
}

bool page_loads(fz_context *ctx, pdf_document *doc, int index)
{
    try {
        mu::load_page(ctx, doc, index);
        return true;
    } catch (const Error &) {
        mu::check_limits(ctx);  // a crossed limit is no broken page
        return false;
    }
}

// One pass: redact every page with findings except those to keep as they
// are, write the copy to a temporary file and read it back. The copy is
// committed only when it has every page and none of the pages with findings
// lost a character that was not flagged.
struct Attempt {
    std::set<int> keep;  // pages left untouched
    int garbage = 4;
};

enum class Verdict { committed, lost_text, lost_pages };

Verdict clean_once(const std::string &input_path, const std::string &output_path,
                   const std::vector<PageGroup> &groups, const CleanOptions &options, Attempt &attempt,
                   CleanReport &report)
{
    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, input_path.c_str());
    const mu::EditGuard edits(doc.get());
    // Counted now: a repair that the save sets off can empty the document
    // in memory along with the copy.
    const int pages = page_count(ctx, doc.get());

    // What each page with findings reads before anything changes, read on
    // every core; then the redaction, on this thread's document alone.
    std::vector<PageReading> before(groups.size());
    {
        for_each_page_parallel(ctx, doc.get(), input_path, options.limits, static_cast<int>(groups.size()),
                               [&](fz_context *c, pdf_document *d, int i) {
                                   before[i] = read_page_at(c, d, groups[i].page);
                               });
    }
    for (const PageGroup &group : groups)
        if (!attempt.keep.count(group.page))
            clean_page(ctx, doc.get(), group, options);

    pdf_write_options opts = pdf_default_write_options;
    // MuPDF 1.21 breaks an encrypted file when it renumbers objects; plain
    // collection keeps it readable and keeps its encryption.
    opts.do_garbage = is_encrypted(doc.get()) ? 1 : attempt.garbage;
    opts.do_compress = 1;
    drop_odd_lengths(ctx, doc.get());
    PendingFile pending(output_path);
    pending.write(ctx, doc.get(), opts);

    const mu::Document copy = mu::open_pdf(ctx, pending.path().c_str());
    if (page_count(ctx, copy.get()) != pages)
        return Verdict::lost_pages;
    // Every page must still load, those without findings too: a save can
    // write the page tree of a repaired file with empty slots.
    for (int i = 0; i < pages; ++i)
        if (!page_loads(ctx, copy.get(), i))
            return Verdict::lost_pages;

    // The same pages as the written copy holds them. A page the save left
    // unreadable counts as lost; a crossed limit ends the call.
    std::vector<std::optional<PageReading>> after(groups.size());
    for_each_page_parallel(ctx, copy.get(), pending.path(), options.limits, static_cast<int>(groups.size()),
                           [&](fz_context *c, pdf_document *d, int i) {
                               try {
                                   after[i] = read_page_at(c, d, groups[i].page);
                               } catch (const Error &) {
                                   mu::check_limits(c);
                               }
                           });

    report = CleanReport{};
    bool lost = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const PageGroup &group = groups[i];
        if (!after[i])
            return Verdict::lost_pages;
        if (lost_others(before[i], *after[i])) {
            // A page left as it was that still loses text was broken by
            // the save itself, not by the redaction.
            if (attempt.keep.count(group.page))
                return Verdict::lost_pages;
            attempt.keep.insert(group.page);
            lost = true;
            continue;
        }
        report.remaining += count_remaining(group, *after[i]);
        if (attempt.keep.count(group.page))
            report.pages_restored.push_back(group.page);
    }
    if (lost)
        return Verdict::lost_text;
    pending.commit();
    return Verdict::committed;
}

} // namespace

CleanReport clean_pdf_checked(const std::string &input_path, const std::string &output_path,
                              const Findings &findings, const CleanOptions &options)
{
    if (same_file(input_path, output_path))
        throw Error("la copia no puede sustituir al documento original");

    const std::vector<PageGroup> groups = group_by_page(findings);
    Attempt attempt;
    CleanReport report;
    // Each retry starts again from the input: saving garbage-collects the
    // document in memory. A page whose redaction took other text with it is
    // left as it was; a save that damages the copy by itself is retried with
    // less collection (de-duplication can merge away a repaired file's pages).
    for (;;) {
        switch (clean_once(input_path, output_path, groups, options, attempt, report)) {
        case Verdict::committed:
            report.removed = static_cast<int>(findings.size()) - report.remaining;
            std::sort(report.pages_restored.begin(), report.pages_restored.end());
            return report;
        case Verdict::lost_text:
            break;
        case Verdict::lost_pages:
            if (attempt.garbage <= 0)
                throw Error("no se puede escribir una copia fiel de este documento");
            attempt.garbage = attempt.garbage > 2 ? 2 : attempt.garbage - 1;
            break;
        }
    }
}

int clean_pdf(const std::string &input_path, const std::string &output_path, const Findings &findings)
{
    clean_pdf_checked(input_path, output_path, findings);
    return static_cast<int>(findings.size());
}

} // namespace orvessa
