#pragma once

// The repair of one real-world file, judged by MuPDF alone: every page of
// the copy drawn pixel for pixel as the original's, every character where
// the plan changed nothing the same in value and place but those that it
// corrects beyond the findings, and each repaired glyph reading as planned.

#include "reading_compare.h"
#include "repair.h"
#include "scan.h"

#include <string>

namespace orvessa::corpus {

struct RepairCheck {
    RepairReport report;
    int pages_drawn_otherwise = 0;
    int characters_changed = 0;  // outside the repaired glyphs and the corrections
    int corrected = 0;           // characters read as the plan corrects them beyond the findings
    // Repaired glyphs that do not read as planned. Whether the plan itself
    // reads right is the truth set's to say: a corpus file's truth is
    // unknown.
    int off_plan = 0;
    // Repaired letters that read as nothing at all in MuPDF's extraction
    // (never more than the repair leaves): left, not misread.
    int unread = 0;
    double seconds = 0;          // plan and repair together
    // What the copy may read otherwise in any reader: the repaired glyphs'
    // texts, the texts named beyond the findings, and the glyphs whose old
    // reading may go.
    readers::Allowance allowance;
};

RepairCheck check_repair(const std::string &path, const std::string &out, const Findings &findings);

} // namespace orvessa::corpus
