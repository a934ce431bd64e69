// Any bytes that scan, their findings on the first pages, are planned and
// repaired (by the exact sources: Tesseract would cost a second a run): the
// plan answers every finding, and the copy is either written whole, with
// counts that add up and every page still there, or not at all.

#include "fuzz_support.h"

#include "repair.h"
#include "scan.h"

using namespace orvessa;

namespace {

// The page budget: findings beyond it are not planned.
constexpr int kPages = 2;

void check_plan(const RepairPlan &plan, const Findings &findings)
{
    if (plan.findings.size() != findings.size())
        fuzz::fail("the plan does not answer every finding");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const PlannedFinding &p = plan.findings[i];
        if (!(p.finding == findings[i]))
            fuzz::fail("the plan's findings are not the ones given, in order");
        if (p.font < -1 || p.font >= static_cast<int>(plan.fonts.size()))
            fuzz::fail("a planned finding in no font of the plan");
        if (p.repairable() != (p.source != RepairSource::none))
            fuzz::fail("a text without a source, or a source without a text");
        if (p.repairable() && p.use == GlyphUse::nothing)
            fuzz::fail("a text for a glyph that prints nothing");
    }
}

void check_report(const RepairReport &r, const RepairPlan &plan)
{
    const int n = static_cast<int>(plan.findings.size());
    if (r.repaired < 0 || r.left < 0 || r.repaired + r.left != n)
        fuzz::fail("repaired and left do not add up to the findings");
    if (r.left_no_source + r.left_prints_nothing + r.left_failed_check > r.left)
        fuzz::fail("the reasons for those left are more than those left");
    if (r.repaired > plan.repairable())
        fuzz::fail("more repaired than the plan could repair");
    int by_source = 0;
    for (const auto &[source, count] : r.by_source)
        by_source += count;
    if (by_source != r.repaired)
        fuzz::fail("the repaired by source do not add up");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::write_copy(data, size, [](const std::string &input, const std::string &copy, const ScanResult &scan) {
        Findings findings;
        for (const Finding &f : scan.findings)
            if (f.page <= kPages)
                findings.push_back(f);
        RepairOptions options;
        options.limits = fuzz::limits();
        options.recognise = false;
        const RepairPlan plan = plan_repair(input, findings, options);
        check_plan(plan, findings);
        check_report(repair_pdf_checked(input, copy, plan, options), plan);
    });
    return 0;
}
