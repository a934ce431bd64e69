/*
 * Builds the per-page allowances that compare_readings holds another reader's reading of a copy
 * against, from a repair plan and MuPDF's per-page characters, and refines them with MuPDF passes
 * over a file. repair_allowance starts from clean_allowance's page list, which sizes it by the
 * original's pages and counts each page's non-space characters; findings and named glyphs then add
 * to glyphs, repaired and named. count_drawn_findings adds to an allowance already built, and
 * unseen_repairs reports, per page, the repaired text of corrupt glyphs drawn beyond the findings.
 * Finding pages count from 1, page indices from 0.
 */
#include "repair_allowance.h"

#include "mupdf.h"
#include "page_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvessa::readers {

Allowance repair_allowance(const RepairPlan &plan, const std::vector<std::vector<reader::Char>> &original,
                           const std::vector<std::vector<reader::Char>> &copy)
{
    // Only the first code point of each beyond text is kept, so any copy character equal to one
    // counts as a named glyph wherever it stands on a page.
    std::set<int> named;
    // A font the copy does not rewrite names nothing.
    for (const FontRepair &f : plan.fonts)
        if (f.writes())
            for (const auto &[code, text] : f.beyond)
                named.insert(static_cast<int>(text.front()));
    // With no findings, glyphs starts at zero on every page and only chars is filled.
    Allowance a = clean_allowance({}, original);
    for (const PlannedFinding &f : plan.findings) {
        // A finding on a page the original lacks is dropped rather than growing the page list.
        if (f.finding.page < 1 || f.finding.page > static_cast<int>(a.pages.size()))
            continue;
        PageAllowance &page = a.pages[static_cast<std::size_t>(f.finding.page - 1)];
        ++page.glyphs;
        page.repaired += f.text;
    }
    // Pages present in only one of copy and original add no named glyphs.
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

namespace {

bool drawn_corrupt(const DrawOp &op)
{
    // An out-of-range ucs, such as a negative one, is rejected before the cast, so is_garbage_char
    // sees only valid code points.
    return op.kind == DrawOp::Kind::glyph && op.ucs >= 0 && op.ucs <= 0x10FFFF &&
           is_garbage_char(static_cast<char32_t>(op.ucs));
}

// fn(page index, its reading) for each page.
template <typename Fn>
void each_page(const std::string &path, Fn fn)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    for (int i = 0; i < pages; ++i) {
        fn(i, read_page(ctx, doc.get(), i, Reading::glyphs));
        // Clears MuPDF's cached objects after each page, so objects loaded for one page are not
        // kept while reading the rest.
        mu::call(ctx, pdf_clear_xref, doc.get());
    }
}

} // namespace

void count_drawn_findings(const std::string &path, Allowance &a)
{
    each_page(path, [&](int i, const PageReading &r) {
        if (i >= static_cast<int>(a.pages.size()))
            return;
        const auto drawn = std::count_if(r.draw.ops.begin(), r.draw.ops.end(), drawn_corrupt);
        PageAllowance &p = a.pages[static_cast<std::size_t>(i)];
        // Only the excess over the scan's findings is added: 5 corrupt draws against 3 findings
        // add 2, while 2 against 3 add nothing.
        p.glyphs += std::max(0, static_cast<int>(drawn) - static_cast<int>(r.findings.size()));
    });
}

std::vector<std::u32string> unseen_repairs(const std::string &path, const RepairPlan &plan)
{
    // By code, which a simple font's glyph is drawn by as its CID.
    std::map<unsigned, std::u32string> text_of;
    for (const FontRepair &f : plan.fonts)
        for (const auto &[code, text] : f.mapping)
            text_of.try_emplace(code, text);
    std::vector<std::u32string> out;
    each_page(path, [&](int i, const PageReading &r) {
        std::multiset<std::u32string> drawn;
        for (const DrawOp &op : r.draw.ops)
            if (drawn_corrupt(op) && op.cid >= 0)
                if (const auto t = text_of.find(static_cast<unsigned>(op.cid)); t != text_of.end())
                    drawn.insert(t->second);
        // Each finding on this page cancels one drawn glyph of equal text, so what is left is
        // repairs the findings do not account for.
        for (const PlannedFinding &f : plan.findings)
            if (f.finding.page == i + 1)
                if (const auto seen = drawn.find(f.text); seen != drawn.end())
                    drawn.erase(seen);
        std::u32string left;
        // The multiset iterates in sorted order, so the joined string does not follow drawing
        // order.
        for (const std::u32string &t : drawn)
            left += t;
        // Every page gets an entry, empty when nothing is left, so out[i] lines up with page index
        // i.
        out.push_back(std::move(left));
    });
    return out;
}

} // namespace orvessa::readers
