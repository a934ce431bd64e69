#pragma once

// The repair: a copy whose text reads right and whose pages print exactly as
// before. A code of a font always draws the same glyph, so the text of a
// finding's glyph, once known, is written into its font's /ToUnicode for
// that code, and every use of the code reads right, on every page. No
// content stream is touched.

#include "run_limits.h"
#include "findings.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvessa {

// Where the text of a glyph comes from, in the order the plan asks.
enum class RepairSource {
    none,
    glyph_name,    // the font's encoding or its program names the glyph
    font_cmap,     // the embedded TrueType/OpenType program's own Unicode cmap
    symbol_table,  // the published table of a symbol font (Symbol, Wingdings, ...)
    blank_space,   // a blank glyph with an advance, standing where a word gap is
    recognised,    // its shape, read by Tesseract
    user,          // typed by the person who reviewed the glyphs (glyph_review.h)
};

// The key of a source in the command line's JSON: "glyph_name", ...
std::string_view source_key(RepairSource source);

// What a finding's glyph shows on the page.
enum class GlyphUse {
    prints,   // ink on the page, drawn visibly
    space,    // no ink but an advance, between glyphs of a line: a word gap
    nothing,  // .notdef, a blank of no width, or invisible text: no repair, the clean is right for it
};

struct PlannedFinding {
    Finding finding;  // the finding this is for
    GlyphUse use = GlyphUse::prints;
    std::u32string text;                  // what the glyph will read as; empty when nothing is known
    RepairSource source = RepairSource::none;
    int font = -1;                        // into RepairPlan::fonts; -1 when the glyph was not found
    unsigned code = 0;                    // the character code in that font
    // For a recognised text: readings that counted, and how many agreed.
    int votes = 0;
    int agreeing = 0;
    bool isolated = false;  // recognised alone, never inside a line: less sure
    bool actual_text = false;  // its character came from an /ActualText over its glyph
    // Where its glyph puts ink on the page, in the space of finding.bbox and
    // unrounded; none when it puts none or its bounds are unknown.
    std::optional<Box> ink;

    bool repairable() const { return !text.empty(); }
};

// One font object of the document and the mappings the repair writes for
// it. A subset that appears as several font objects has one entry each,
// each from its own program.
struct FontRepair {
    int object = 0;        // the font dictionary's object number
    std::string name;      // its /BaseFont, as the file spells it
    std::map<unsigned, std::u32string> mapping;  // code -> text
    std::map<unsigned, RepairSource> sources;    // code -> where the text came from
    // Other codes the copy names, where the ToUnicode says nothing, as an
    // exact source knows them (beyond_findings.h). misread holds those that
    // MuPDF read otherwise, with what it read: they are no findings, and the
    // copy corrects them all the same.
    std::map<unsigned, std::u32string> beyond;
    std::map<unsigned, std::u32string> misread;
    // Where several codes select one finding's glyph: the code its findings
    // carry (PlannedFinding::code) -> all of them, that one included.
    std::map<unsigned, std::vector<unsigned>> same_glyph;
    // Of the codes in beyond, those whose text a person typed for a guessed
    // code (RepairPlan::guessed, glyph_review.h).
    std::set<unsigned> typed;
    // Of the codes in beyond, those whose text lies (verify.h): their text
    // replaces the ToUnicode's own, U+FFFD where what they print is not known.
    // Code -> the CID it selects, which the copy's check knows glyphs by.
    std::map<unsigned, unsigned> verified;

    // Whether the copy rewrites this font's ToUnicode.
    bool writes() const { return !mapping.empty() || !typed.empty() || !verified.empty(); }
};

// A code of a font with findings that is no finding but whose text is
// MuPDF's guess alone: the font's ToUnicode says nothing of it and no exact
// source knows it (a Type 3 font whose glyphs are named by number, read as
// the ASCII of its code). Its glyph prints; what it reads as tells nothing.
struct GuessedCode {
    int font = -1;  // into RepairPlan::fonts
    unsigned code = 0;
    char32_t read = 0;  // what MuPDF reads for it
    int uses = 0;       // on the pages with findings, the only ones the plan reads
    int pages = 0;
    // One use, the first: its page, its char's box (as Finding::bbox) and
    // its ink there.
    int page = 0;
    Box box;
    std::optional<Box> ink;
};

struct RepairPlan {
    std::vector<PlannedFinding> findings;  // one per finding given, in the same order
    std::vector<FontRepair> fonts;
    // Pages (1-based) whose inline /ActualText entries of nothing but corrupt
    // characters and blanks go from their content (actual_text.h): each of
    // their characters is a finding on a glyph that the plan repairs, which
    // then reads as itself.
    std::vector<int> actual_text_pages;
    // Reading the fonts ran out of its share of the time limit (half of
    // what was left): no glyph is known, and the copy changes nothing.
    bool reading_stopped = false;
    // Recognition ran out of its share of the time limit: the glyphs it had
    // not read stay unread, and the exact sources' texts are written.
    bool recognition_stopped = false;
    std::vector<GuessedCode> guessed;      // by font object and code

    int printed() const;     // findings whose glyph prints
    int repairable() const;  // findings the repair will give a text
};

struct RepairProgress {
    enum class Stage { reading_fonts, recognising, checking } stage;  // checking: the written copy
    double fraction = 0;  // 0..1 within the stage
};

// The time a repair may take by default, its plan and its copy each: the
// slowest file of the corpus took 12 s on two shared cores (recognition,
// which grows with a document's distinct glyphs, most of it).
inline constexpr std::chrono::seconds kRepairTimeLimit{180};

struct RepairOptions {
    Limits limits;
    bool recognise = true;  // read the shapes of glyphs that no table knows
    std::vector<std::string> languages;  // Tesseract models; empty: chosen from the document
    std::function<void(const RepairProgress &)> progress;  // on the calling thread
    // Test seam: the copy's check fails on every page while the copy writes
    // this font (its object number), as if its new mapping read otherwise.
    int spoiling_font = 0;
};

// The plan for the findings of path's scan. Throws orvessa::Error on any
// failure, Cancelled on a cancel.
RepairPlan plan_repair(const std::string &path, const Findings &findings, const RepairOptions &options = {});

struct RepairReport {
    int repaired = 0;             // findings that read as planned in the copy
    int left = 0;                 // findings = repaired + left
    int left_no_source = 0;       // of those left: their glyph prints, but no source knows its text
    int left_prints_nothing = 0;  // of those left: their glyph prints nothing
    std::map<RepairSource, int> by_source;  // repaired findings by the source of their text
    int fonts_changed = 0;
    // Characters outside the findings that the copy reads otherwise: glyphs
    // of misread codes, now read as their exact source says.
    int corrected_beyond_findings = 0;
    int left_failed_check = 0;  // of those left: planned, but in a font or on a page left out (below)
    // Fonts whose new mapping made some page of the copy read or draw
    // otherwise than the original outside its findings: left as they were,
    // and the other fonts written. By object number, with /BaseFont.
    std::vector<std::pair<int, std::string>> fonts_left{};
    // Pages whose /ActualText of corrupt characters stayed for the same reason.
    std::vector<int> actual_text_pages_left{};
    bool reading_stopped = false;      // as the plan says
    bool recognition_stopped = false;  // as the plan says
    // The copy's check ran out of time: what the plan wrote was never
    // checked, so the copy is the original's bytes and every finding is left.
    bool check_stopped = false;
    int corrected_by_user = 0;  // of those, glyphs of the codes a person typed (FontRepair::typed)
    // Of those, glyphs of codes whose text lied (FontRepair::verified): now
    // read as they print, or as unread (U+FFFD) where that is not known.
    int corrected_misread = 0;
    int unread_misread = 0;
};

// Writes a copy of input_path to output_path in which each font of the plan
// has its /ToUnicode rewritten (or added) with the plan's mappings, every
// mapping that was already there kept, and no entry for any other code but
// those the plan names beyond the findings. The copy is checked before it
// replaces output_path atomically: every page draws exactly as in the
// original, every repaired finding's box reads as planned, and every other
// character is unchanged in value and place, but those that the plan
// corrects (its misread codes, each now reading as its source says). The
// input is only read.
// A font whose mapping makes some page fail the check is left out, with
// every font the failing pages draw with, and those are then tried again
// one by one; the copy keeps what passes. Throws orvessa::Error on any
// failure, including a copy that fails the check with no font left to
// leave out.
RepairReport repair_pdf_checked(const std::string &input_path, const std::string &output_path,
                                const RepairPlan &plan, const RepairOptions &options = {});

// Where the repaired copy of path goes: its root, "_fixed", its extension.
std::string repair_output_path(const std::string &path);

} // namespace orvessa
