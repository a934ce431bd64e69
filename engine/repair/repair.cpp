/*
 * Maps each repair source to its JSON key, counts a plan's findings whose glyph prints or that
 * will get a text, and names the path of the repaired copy.
 */
#include "repair.h"

#include "paths.h"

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
    case RepairSource::user:
        return "user";
    }
    // Reached only by a value that matches no enumerator, such as an integer cast to RepairSource;
    // it reads as "none".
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

std::string repair_output_path(const std::string &path)
{
    return path_with_suffix(path, "_fixed");
}

} // namespace orvessa
