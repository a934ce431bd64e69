#pragma once

// The lines that scan, clean, repair and glyphs print with --json, read back
// and gathered file by file for the report. Anything else is refused with a
// Spanish message that names the results file and the line.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

// The kinds of code point the scan flags.
enum class CodeKind { replacement, private_use, control };
inline constexpr int kCodeKinds = 3;

// Where a line stands: the results file and its line, counted from 1.
struct LineRef {
    std::string results;
    std::size_t line = 0;
};

struct GlyphFindings {
    std::string font_name;  // may be empty: a font without a name
    long long findings = 0;
};

struct FileResults {
    std::string file;
    LineRef first;  // its first line in the results
    // Each kind of line: the last one read wins.
    struct Scan {
        long long pages = 0, count = 0;
        long long kinds[kCodeKinds] = {};
        std::map<std::string, long long> codes;  // "U+F0B7" to how many
    };
    std::optional<Scan> scan;
    std::optional<long long> removed, remaining;  // clean
    std::optional<long long> repaired, left;      // repair
    std::map<std::pair<long long, std::string>, GlyphFindings> glyphs;  // by font object and code
    std::optional<std::string> producer;  // where a line carries one
    // Failed when its last error line comes after its last other line.
    std::optional<std::string> error;
    LineRef error_line;
    std::size_t last_error = 0, last_answer = 0;  // order of reading, from 1

    bool failed() const { return error && last_error > last_answer; }
    // Findings as the most telling line gives them: the scan's, else the
    // clean's or repair's (findings either removed or kept), else the glyphs'.
    long long findings() const;
    // Findings or a failure: what the report is about.
    bool affected() const { return findings() > 0 || failed(); }
};

class Results {
public:
    // Reads every line of text, the contents of the results file named so.
    // Blank lines are skipped. Throws orvessa::Error naming the line. A last
    // line without its line break that is no such line was cut by a kill:
    // it is dropped, and read returns true.
    bool read(std::string_view text, const std::string &name);

    // In the order of their first lines.
    const std::vector<FileResults> &files() const { return files_; }

private:
    void take(std::string_view line, const LineRef &where);
    std::vector<FileResults> files_;
    std::map<std::string, std::size_t> index_;
    std::size_t order_ = 0;
};

// The kind of a flagged code point, from its label ("U+FFFD"), or nothing
// when the label is none or names a code point the scan does not flag.
std::optional<CodeKind> code_kind(std::string_view label);

} // namespace orvessa::cli
