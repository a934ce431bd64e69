/*
 * Merges a verification's lying codes into a repair plan and reads them back for review.
 * plan_misread writes verified, beyond and misread together for each code it takes. misread_rows
 * later builds one row per verified code from those maps, so it expects a plan that plan_misread
 * filled from the same v.
 */
#include "misread_plan.h"

#include "findings.h"

#include <algorithm>

namespace orvessa {

void plan_misread(RepairPlan &plan, const Verification &v)
{
    for (const MisreadFont &m : v.fonts) {
        FontRepair *font = nullptr;
        for (FontRepair &f : plan.fonts)
            if (f.object == m.font)
                font = &f;
        if (!font) {
            plan.fonts.push_back(FontRepair{});
            font = &plan.fonts.back();
            font->object = m.font;
            font->name = m.font_name;
        }
        for (const MisreadCode &c : m.codes) {
            // A code skipped here stays out of verified, so misread_rows never lists it.
            if (font->mapping.contains(c.code) || c.text.size() != 1 || is_garbage_char(c.text[0]))
                continue;
            const bool known = c.printed.size() == 1 && !is_garbage_char(c.printed[0]);
            font->beyond[c.code] = known ? c.printed : U"\uFFFD";
            font->misread[c.code] = c.text;
            // Dropping the typed entry means the verified text, not a person's, is what the copy
            // writes for this code.
            font->typed.erase(c.code);
            font->verified[c.code] = c.cid;
        }
    }
}

std::vector<MisreadRow> misread_rows(const RepairPlan &plan, const Verification &v)
{
    std::vector<MisreadRow> out;
    for (std::size_t i = 0; i < plan.fonts.size(); ++i) {
        const FontRepair &font = plan.fonts[i];
        const auto lying = std::find_if(v.fonts.begin(), v.fonts.end(),
                                        [&](const MisreadFont &m) { return m.font == font.object; });
        if (lying == v.fonts.end())
            continue;
        for (const auto &[code, cid] : font.verified) {
            MisreadRow r;
            r.font = static_cast<int>(i);
            r.code = code;
            r.pages = static_cast<int>(lying->pages.size());
            r.reads = font.misread.at(code);
            // The at lookups rely on plan_misread having set misread and beyond for every code it
            // put in verified.
            r.text = font.beyond.at(code);
            r.typed = font.typed.contains(code);
            const auto c = std::find_if(lying->codes.begin(), lying->codes.end(),
                                        [&r](const MisreadCode &m) { return m.code == r.code; });
            if (c != lying->codes.end())
                r.printed = &*c;
            out.push_back(std::move(r));
        }
    }
    return out;
}

} // namespace orvessa
