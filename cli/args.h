#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

enum class Command { scan, clean, repair, glyphs, report };

struct Options {
    Command command = Command::scan;
    bool json = false;
    bool plan = false;        // scan: each finding's planned repair
    bool verify = false;      // scan: the fonts whose text is not what they print
    bool guessed = false;     // glyphs: also the codes whose reading is only MuPDF's guess
    std::string map;          // repair: a file of glyph lines whose texts replace the plan's; empty: none
    std::string images;       // glyphs: the folder for each glyph's picture; empty: none
    std::string output;       // report: the page to write
    unsigned jobs = 0;        // 0: one per core
    unsigned timeout = 60;    // seconds per file; 0: none
    bool timeout_given = false;  // else a repair takes kRepairTimeLimit
    std::string files_from;   // a list of paths, "-" for standard input; empty: none
    std::string results;      // the results file to append to and resume from; empty: none
    std::vector<std::string> paths;  // report: the results files
};

struct ParsedArgs {
    enum class Kind { run, help, version, usage_error };
    Kind kind = Kind::usage_error;
    Options options;
    std::string error;  // for usage_error; empty when no arguments were given
};

// args are the program's arguments without argv[0].
ParsedArgs parse_args(const std::vector<std::string_view> &args);

extern const char *const kUsage;
extern const char *const kHelp;

// "orvessa-cli VERSION (MuPDF VERSION)" and a newline, for --version.
std::string version_text();

} // namespace orvessa::cli
