#include "repair_allowance.h"

#include "mupdf.h"
#include "page_text.h"

#include <set>

namespace orvessa::readers {

Allowance repair_allowance(const RepairPlan &plan, const std::vector<std::vector<reader::Char>> &original,
                           const std::vector<std::vector<reader::Char>> &copy)
{
    std::set<int> named;
    // A font the copy does not rewrite names nothing.
    for (const FontRepair &f : plan.fonts)
        if (f.writes())
            for (const auto &[code, text] : f.beyond)
                named.insert(static_cast<int>(text.front()));
    Allowance a = clean_allowance({}, original);
    for (const PlannedFinding &f : plan.findings) {
        if (f.finding.page < 1 || f.finding.page > static_cast<int>(a.pages.size()))
            continue;
        PageAllowance &page = a.pages[static_cast<std::size_t>(f.finding.page - 1)];
        ++page.glyphs;
        page.repaired += f.text;
    }
    for (std::size_t p = 0; p < copy.size() && p < a.pages.size(); ++p)
        for (const reader::Char &ch : copy[p])
            if (named.contains(ch.cp)) {
                ++a.pages[p].glyphs;
                a.pages[p].named.push_back(static_cast<char32_t>(ch.cp));
            }
    return a;
}

Allowance clean_allowance(const Findings &findings, const std::vector<std::vector<reader::Char>> &original)
{
    Allowance a;
    a.pages.resize(original.size());
    for (std::size_t p = 0; p < original.size(); ++p)
        for (const reader::Char &ch : original[p])
            a.pages[p].chars += ch.cp != ' ';
    for (const Finding &f : findings)
        if (f.page >= 1 && f.page <= static_cast<int>(original.size()))
            ++a.pages[static_cast<std::size_t>(f.page - 1)].glyphs;
    return a;
}

void count_drawn_findings(const std::string &path, Allowance &a)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    for (int i = 0; i < pages && i < static_cast<int>(a.pages.size()); ++i) {
        const PageReading r = read_page(ctx, doc.get(), i, Reading::glyphs);
        int drawn = 0;
        for (const DrawOp &op : r.draw.ops)
            drawn += op.kind == DrawOp::Kind::glyph && op.ucs >= 0 && op.ucs <= 0x10FFFF &&
                     is_garbage_char(static_cast<char32_t>(op.ucs));
        PageAllowance &p = a.pages[static_cast<std::size_t>(i)];
        p.glyphs += std::max(0, drawn - static_cast<int>(r.findings.size()));
        mu::call(ctx, pdf_clear_xref, doc.get());
    }
}

} // namespace orvessa::readers
