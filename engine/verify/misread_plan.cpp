#include "misread_plan.h"

#include "findings.h"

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
            if (font->mapping.contains(c.code) || c.text.size() != 1 || is_garbage_char(c.text[0]))
                continue;
            const bool known = c.printed.size() == 1 && !is_garbage_char(c.printed[0]);
            font->beyond[c.code] = known ? c.printed : U"\uFFFD";
            font->misread[c.code] = c.text;
            font->typed.erase(c.code);
            font->verified[c.code] = c.cid;
        }
    }
}

} // namespace orvessa
