// The repair measured against the truth: every document of the truth set
// scanned, planned and repaired as the window does it, and its copy read by
// MuPDF alone and counted, character by character, against the text it
// really shows. A wrong letter is worse than none.

#include "repair.h"
#include "scan.h"

#include "pdf_writer.h"
#include "reader.h"
#include "truth_count.h"
#include "truth_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

namespace orvessa {
namespace {

using testing::TruthCount;
using testing::TruthDocument;
using testing::TruthGoal;

// One truth document's results. An empty failure means both the repair and both counts ran; before
// and after count the same document's original and its copy.
struct Measured {
    TruthDocument document;
    TruthCount before;  // the original, as built
    TruthCount after;   // its repaired copy
    std::string failure;  // of the engine, or of reading the copy
    std::vector<int> drawn_otherwise;  // pages, from 1
};

// Draws both files with reader::draw_pages and compares each page's gray values. A failed draw or
// a different page count gives {0}, a page number no page has, so the caller still sees a
// non-empty list. Both calls share error, so the second can overwrite the first.
std::vector<int> pages_drawn_otherwise(const std::string &a, const std::string &b)
{
    std::string error;
    const auto ra = reader::draw_pages(a, 1, error);
    const auto rb = reader::draw_pages(b, 1, error);
    if (!ra || !rb || ra->size() != rb->size())
        return {0};
    std::vector<int> out;
    for (std::size_t i = 0; i < ra->size(); ++i)
        if ((*ra)[i].gray != (*rb)[i].gray)
            out.push_back(static_cast<int>(i) + 1);
    return out;
}

// Writes the bytes, then counts the original, scans, plans from the findings, repairs, counts the
// copy and compares drawings, in that order. An exception stops at its step: if the repair throws,
// after keeps its zero counts and failure holds the message.
Measured measure(TruthDocument d, const testing::TempDir &dir)
{
    const std::string in = dir.file(d.name + ".pdf"), out = dir.file(d.name + "_fixed.pdf");
    testing::write_file(in, d.bytes);
    // d moves into m here, so from now on only m.document holds it; in and out were built from
    // d.name before the move.
    Measured m{std::move(d), {}, {}, {}, {}};
    try {
        m.before = testing::count_against_truth(in, m.document);
        const RepairPlan plan = plan_repair(in, scan_pdf(in).findings);
        repair_pdf_checked(in, out, plan);
        m.after = testing::count_against_truth(out, m.document);
        m.drawn_otherwise = pages_drawn_otherwise(in, out);
    } catch (const std::exception &e) {
        m.failure = e.what();
    }
    return m;
}

const char *goal_name(TruthGoal g)
{
    switch (g) {
    case TruthGoal::reads_right: return "99 % right";
    case TruthGoal::writes_nothing: return "writes nothing";
    case TruthGoal::nothing_wrong: return "none wrong";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// One row per document, from the copy's counts. The percentage falls back to 0.0 when there are no
// characters, so it never divides by zero; 198 right of 200 prints 99.0.
std::string table(const std::vector<Measured> &all)
{
    std::string out = "document              goal             characters   right  unread   wrong  right %\n";
    char row[256];
    for (const Measured &m : all) {
        const TruthCount &c = m.after;
        std::snprintf(row, sizeof row, "%-21s %-16s %10d %7d %7d %7d  %6.1f%s\n", m.document.name.c_str(),
                      goal_name(m.document.goal), c.characters, c.right, c.unread, c.wrong,
                      c.characters ? 100.0 * c.right / c.characters : 0.0,
                      m.failure.empty() ? "" : ("  failed: " + m.failure).c_str());
        out += row;
    }
    return out;
}

std::string misreadings(const TruthCount &c)
{
    std::string out;
    for (const testing::Misreading &m : c.misreadings)
        out += "\n  " + testing::describe(m);
    return out;
}

// What a document's copy fails of its goal, one line each.
std::vector<std::string> faults(const Measured &m)
{
    const TruthCount &c = m.after;
    const std::string &name = m.document.name;
    // An engine failure is the document's only fault line: its counts are incomplete, so no goal
    // is checked.
    if (!m.failure.empty())
        return {name + ": the repair failed: " + m.failure};
    std::vector<std::string> out;
    // Wrong letters are a fault whatever the document's goal.
    if (c.wrong > 0)
        out.push_back(name + ": " + std::to_string(c.wrong) + " wrong, a wrong letter is worse than none:" +
                      misreadings(c));
    // With 200 characters, at least 198 must be right.
    if (m.document.goal == TruthGoal::reads_right && c.right < 0.99 * c.characters)
        out.push_back(name + ": " + std::to_string(c.right) + " of " + std::to_string(c.characters) +
                      " right, under 99 %");
    // The right count must match the original's exactly, so any change in the right count, up or
    // down, is a fault.
    if (m.document.goal == TruthGoal::writes_nothing && c.right != m.before.right)
        out.push_back(name + ": no installed model reads its script, yet " + std::to_string(c.right) +
                      " right where the original read " + std::to_string(m.before.right));
    if (!m.drawn_otherwise.empty())
        out.push_back(name + ": the copy draws otherwise on page " + ::testing::PrintToString(m.drawn_otherwise));
    return out;
}

TEST(TruthSet, TheRepairWritesNoWrongLetter)
{
    const testing::TempDir dir;
    std::vector<Measured> all;
    // Each truth document is moved into measure and written under the one shared dir.
    for (TruthDocument &d : testing::truth_set())
        all.push_back(measure(std::move(d), dir));
    const std::string shown = table(all);
    // The table is printed on every run, passing or not.
    std::cout << shown;

    std::string failed;
    for (const Measured &m : all)
        for (const std::string &f : faults(m))
            failed += f + "\n";
    // One failure for the whole set, after every document has been measured, so a single run
    // reports every fault.
    if (!failed.empty())
        ADD_FAILURE() << "\n" << shown << "\n" << failed;
}

} // namespace
} // namespace orvessa
