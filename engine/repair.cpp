/*
 * Names each repair source and counts the findings of a plan. Planning scans the PDF under the
 * limits, then gives one default-built finding for each finding passed in. Repairing writes the
 * output through clean_pdf_checked and reports every planned finding as left, each one with no
 * source.
 */
#include "repair.h"

#include "clean.h"
#include "error.h"

namespace orvessa {

std::string_view source_key(RepairSource source)
{
    switch (source) {
    case RepairSource::none:
        return "none";
    case RepairSource::glyph_name:
        return "glyph_name";
    case RepairSource::font_cmap:
        return "font_cmap";
    case RepairSource::symbol_table:
        return "symbol_table";
    case RepairSource::blank_space:
        return "blank_space";
    case RepairSource::recognised:
        return "recognised";
    }
    // This is reached only by a value outside the enumerators, which is read as none.
    return "none";
}

int RepairPlan::printed() const
{
    int n = 0;
    for (const PlannedFinding &f : findings)
        n += f.use == GlyphUse::prints;
    return n;
}

int RepairPlan::repairable() const
{
    int n = 0;
    for (const PlannedFinding &f : findings)
        n += f.repairable();
    return n;
}

// Placeholder until the planner lands: every glyph prints, nothing is known.
RepairPlan plan_repair(const std::string &path, const Findings &findings, const RepairOptions &options)
{
    scan_pdf(path, options.limits);
    RepairPlan plan;
    plan.findings.resize(findings.size());
    return plan;
}

RepairReport repair_pdf_checked(const std::string &input_path, const std::string &output_path,
                                const RepairPlan &plan, const RepairOptions &options)
{
    CleanOptions clean;
    clean.limits = options.limits;
    clean_pdf_checked(input_path, output_path, {}, clean);
    RepairReport r;
    r.left = static_cast<int>(plan.findings.size());
    r.left_no_source = r.left;
    return r;
}

} // namespace orvessa
