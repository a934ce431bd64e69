// A repair is per font: a font whose new mapping makes the copy fail its
// check is left as it was, and the other fonts are written.

#include "repair.h"

#include "page_fonts.h"
#include "repair_write.h"
#include "save.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace orvessa {

namespace {

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What a try leaves out: fonts by object number, pages whose ActualTexts stay.
struct Left {
    std::set<int> fonts;
    std::set<int> pages;
    bool empty() const { return fonts.empty() && pages.empty(); }
};

// The plan without what is left out: those fonts write nothing, those pages
// keep their ActualTexts, and the findings they concern get no text.
RepairPlan without(const RepairPlan &plan, const Left &left)
{
    RepairPlan out = plan;
    for (FontRepair &f : out.fonts)
        if (left.fonts.contains(f.object)) {
            FontRepair unchanged;
            unchanged.object = f.object;
            unchanged.name = f.name;
            f = std::move(unchanged);
        }
    std::erase_if(out.actual_text_pages, [&](int p) { return left.pages.contains(p); });
    for (PlannedFinding &p : out.findings) {
        const bool font_out = p.font >= 0 && left.fonts.contains(out.fonts[static_cast<std::size_t>(p.font)].object);
        if (font_out || (p.actual_text && left.pages.contains(p.finding.page))) {
            p.text.clear();
            p.source = RepairSource::none;
        }
    }
    return out;
}

// What the failing pages could owe their failure to: every font the plan
// changes that they draw with, and their ActualTexts.
Left suspects(const std::string &path, const RepairPlan &plan, const std::vector<int> &failed, const Limits &limits)
{
    std::set<int> changed;
    for (const FontRepair &f : plan.fonts)
        if (f.writes())
            changed.insert(f.object);
    Left s;
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    for (const int page : failed) {
        if (std::binary_search(plan.actual_text_pages.begin(), plan.actual_text_pages.end(), page))
            s.pages.insert(page);
        const mu::Page p = mu::load_page(ctx, doc.get(), page - 1);
        for (const PageFont &f : page_fonts(ctx, doc.get(), p.get()))
            if (changed.contains(f.num))
                s.fonts.insert(f.num);
    }
    return s;
}

RepairReport finished(RepairReport report, const RepairPlan &plan, const RepairPlan &written, const Left &left)
{
    for (std::size_t i = 0; i < plan.findings.size(); ++i)
        if (plan.findings[i].repairable() && !written.findings[i].repairable() &&
            plan.findings[i].use != GlyphUse::nothing) {
            ++report.left_failed_check;
            --report.left_no_source;
        }
    for (const FontRepair &f : plan.fonts)
        if (left.fonts.contains(f.object))
            report.fonts_left.emplace_back(f.object, f.name);
    report.actual_text_pages_left.assign(left.pages.begin(), left.pages.end());
    report.reading_stopped = plan.reading_stopped;
    report.recognition_stopped = plan.recognition_stopped;
    return report;
}

// The copy once its check has run out of time: nothing written was
// checked, so it holds the original's bytes, and every finding is left.
RepairReport unchecked_copy(const std::string &input_path, const std::string &output_path, const RepairPlan &plan)
{
    std::ifstream in(input_path, std::ios::binary);
    if (!in)
        throw Error("no se puede leer el documento original");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PendingFile copy(output_path);
    copy.write(bytes);
    copy.commit();
    RepairReport r;
    for (const PlannedFinding &f : plan.findings) {
        ++r.left;
        if (f.use == GlyphUse::nothing)
            ++r.left_prints_nothing;
        else if (f.repairable())
            ++r.left_failed_check;
        else
            ++r.left_no_source;
    }
    r.reading_stopped = plan.reading_stopped;
    r.recognition_stopped = plan.recognition_stopped;
    r.check_stopped = true;
    return r;
}


RepairReport write_checked(const std::string &input_path, const std::string &output_path, const RepairPlan &plan,
                           const RepairOptions &options)
{
    Left left;
    std::vector<int> failed;
    for (;;) {
        const RepairPlan written = without(plan, left);
        failed.clear();
        if (auto report = write_repair_once(input_path, output_path, written, options, failed)) {
            if (left.fonts.size() + left.pages.size() <= 1)
                return finished(*report, plan, written, left);
            // Left out together: each is tried back on its own, and kept
            // when the copy still passes.
            RepairReport best = finished(*report, plan, written, left);
            const auto try_back = [&](std::set<int> Left::*part, int item) {
                Left fewer = left;
                (fewer.*part).erase(item);
                const RepairPlan again = without(plan, fewer);
                failed.clear();
                if (auto r = write_repair_once(input_path, output_path, again, options, failed)) {
                    left = fewer;
                    best = finished(*r, plan, again, left);
                }
            };
            const Left batch = left;
            for (const int font : batch.fonts)
                try_back(&Left::fonts, font);
            for (const int page : batch.pages)
                try_back(&Left::pages, page);
            return best;
        }
        Left more = suspects(input_path, written, failed, options.limits);
        if (more.empty())
            throw Error("la copia reparada no se vería o no se leería como el original; no se ha escrito");
        left.fonts.insert(more.fonts.begin(), more.fonts.end());
        left.pages.insert(more.pages.begin(), more.pages.end());
    }
}

} // namespace

RepairReport repair_pdf_checked(const std::string &input_path, const std::string &output_path,
                                const RepairPlan &plan, const RepairOptions &options)
{
    if (same_file(input_path, output_path))
        throw Error("la copia no puede sustituir al documento original");
    try {
        return write_checked(input_path, output_path, plan, options);
    } catch (const Cancelled &) {
        throw;
    } catch (const Error &e) {
        const Limits &l = options.limits;
        if (!l.deadline || std::string_view(e.what()) != kTimeMessage || l.now() < *l.deadline)
            throw;
    }
    return unchecked_copy(input_path, output_path, plan);
}

} // namespace orvessa
