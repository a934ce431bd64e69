/*
 * Pairs each corpus original with the cleaned and repaired copies and allowance files that an
 * earlier per-file check left in an output directory, then reads every file with every reader in
 * one batch. For each case and reader it compares each copy's pages with the original's under the
 * saved allowance, prints one line of counts and reasons, and adds the counts to a per-reader
 * table. Allowances pass between the stages as text files written by save_allowance and parsed by
 * load_allowance, so the two must keep one line format.
 */
#include "reader_stage.h"

#include "pdf_writer.h"
#include "readers.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace orvessa::corpus {

namespace {

namespace fs = std::filesystem;
using readers::Reader;

// Each code point becomes a space and unpadded uppercase hex, so U"Ab" gives " 41 62"; an empty
// string gives "", leaving a bare "repaired" or "named" line.
std::string hex_text(const std::u32string &text)
{
    std::string s;
    char buf[16];
    for (char32_t c : text) {
        std::snprintf(buf, sizeof buf, " %X", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}

// Reads whitespace-separated hex words to the end of the stream; std::stoul throws
// std::invalid_argument on a word with no leading hex digit.
std::u32string text_hex(std::istringstream &in)
{
    std::u32string t;
    for (std::string h; in >> h;)
        t.push_back(static_cast<char32_t>(std::stoul(h, nullptr, 16)));
    return t;
}

// A page a line: "page GLYPHS CHARS", then "repaired" and "named", each with its
// characters in hex.
std::optional<readers::Allowance> load_allowance(const std::string &path)
{
    // A file that cannot be opened yields nullopt, which reader_cases takes as no copy of that
    // kind.
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    readers::Allowance a;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // A repaired or named line belongs to the latest page line; one before any page line, and
        // any line of another kind, is ignored.
        if (kind == "page") {
            a.pages.emplace_back();
            words >> a.pages.back().glyphs >> a.pages.back().chars;
        } else if (kind == "repaired" && !a.pages.empty()) {
            a.pages.back().repaired = text_hex(words);
        } else if (kind == "named" && !a.pages.empty()) {
            a.pages.back().named = text_hex(words);
        }
    }
    return a;
}

// The value of an ASCII hex digit in either case, -1 for anything else, which ends a digit run in
// listed_glyphs.
int hex_digit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A') + 10;
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a') + 10;
    return -1;
}

// The glyphs a page lists with their code points, "✃ a202 [x2703]", as
// MuPDF reads the original: what each reader should read of them.
std::map<char32_t, int> listed_glyphs(const std::vector<std::u32string> &pages)
{
    std::map<char32_t, int> listed;
    for (const std::u32string &p : pages)
        for (std::size_t i = p.find(U"[x"); i != std::u32string::npos; i = p.find(U"[x", i + 2)) {
            std::size_t j = i + 2;
            char32_t cp = 0;
            // At most six hex digits are read after "[x", and the search resumes two past the
            // bracket, so the digits just scanned are searched again for another "[x".
            for (int d; j < p.size() && j < i + 8 && (d = hex_digit(p[j])) >= 0; ++j)
                cp = cp * 16 + static_cast<char32_t>(d);
            // The list predates Unicode 3.2, which gave the fourteen
            // ornamental brackets (a89...a96) code points of their own; it
            // gives Adobe's private-use ones.
            if (cp >= 0xF8D7 && cp <= 0xF8E4)
                cp = cp - 0xF8D7 + 0x2768;
            // The entry counts only with at least four digits and a closing bracket right after
            // them: "[x2703]" counts U+2703 once, while "[x27]", "[x2703" or seven digits count
            // nothing.
            if (j >= i + 6 && j < p.size() && p[j] == U']')
                ++listed[cp];
        }
    return listed;
}

// Counts each listed code point on the pages but credits no more than the list expects, so surplus
// copies of one glyph cannot stand in for another: listed twice and seen five times gives 2.
int listed_read(const std::map<char32_t, int> &listed, const std::vector<std::u32string> &pages)
{
    std::map<char32_t, int> seen;
    for (const std::u32string &p : pages)
        for (char32_t c : p)
            if (listed.contains(c))
                ++seen[c];
    int n = 0;
    for (const auto &[cp, count] : listed)
        n += std::min(count, seen[cp]);
    return n;
}

// Per-reader sums over every case, printed as the closing table; files counts each case put to the
// reader, unread those whose original it could not open.
struct Totals {
    long corrupt_original = 0, corrupt_repaired = 0, corrupt_cleaned = 0;
    long named_repaired = 0, changed_repaired = 0, changed_cleaned = 0;
    int files = 0, unread = 0;
};

} // namespace

void save_allowance(const std::string &path, const readers::Allowance &a)
{
    // Three lines per page, "page GLYPHS CHARS", then "repaired" and "named" with their hex text,
    // the format load_allowance reads back.
    std::ofstream out(path);
    for (const readers::PageAllowance &p : a.pages)
        out << "page " << p.glyphs << " " << p.chars << "\nrepaired" << hex_text(p.repaired) << "\nnamed" << hex_text(p.named) << "\n";
}

std::vector<ReaderCase> reader_cases(const std::vector<std::string> &files, const std::string &out_dir)
{
    std::vector<ReaderCase> cases;
    for (const std::string &f : files) {
        ReaderCase c;
        c.name = fs::path(f).filename().string();
        c.original = f;
        const auto clean = load_allowance(out_dir + "/allow/" + c.name + ".clean");
        const auto repair = load_allowance(out_dir + "/allow/" + c.name + ".repair");
        // A copy is taken only together with its allowance file: cleaned copies sit at
        // out_dir/name, repaired ones at out_dir/fixed/name, and allowances at
        // out_dir/allow/name.clean or .repair.
        if (clean && fs::exists(out_dir + "/" + c.name)) {
            c.cleaned = out_dir + "/" + c.name;
            c.clean = *clean;
        }
        if (repair && fs::exists(out_dir + "/fixed/" + c.name)) {
            c.repaired = out_dir + "/fixed/" + c.name;
            c.repair = *repair;
        }
        // An original with neither copy is left out and so is never read at all.
        if (!c.cleaned.empty() || !c.repaired.empty())
            cases.push_back(std::move(c));
    }
    return cases;
}

int check_with_readers(const std::vector<ReaderCase> &cases, const std::string &scratch)
{
    const auto start = std::chrono::steady_clock::now();
    // All files go into one flat list so read_all runs once; Index keeps each case's positions in
    // it. Two cases, the first with both copies and the second with only a repaired one, give
    // files o1 c1 r1 o2 r2 and indexes {0,1,2} and {3,none,4}.
    std::vector<std::string> files;
    struct Index {
        std::size_t original, cleaned, repaired;
    };
    std::vector<Index> index;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    for (const ReaderCase &c : cases) {
        Index i{files.size(), none, none};
        files.push_back(c.original);
        if (!c.cleaned.empty()) {
            i.cleaned = files.size();
            files.push_back(c.cleaned);
        }
        if (!c.repaired.empty()) {
            i.repaired = files.size();
            files.push_back(c.repaired);
        }
        index.push_back(i);
    }
    // Each reader's entry in texts holds one Text per entry of files, in the same order, which the
    // Index positions rely on.
    const auto texts = readers::read_all(files, scratch);
    // The time covers the batch reading only, not the comparisons below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int worse = 0;
    std::map<Reader, Totals> totals;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const ReaderCase &c = cases[k];
        // The listed glyphs come from MuPDF's reading of the original alone and are then checked
        // in every reader's repaired copy.
        const auto listed = listed_glyphs(texts.at(Reader::mupdf)[index[k].original].pages);
        int n_listed = 0;
        for (const auto &[cp, count] : listed)
            n_listed += count;
        bool bad = false;
        for (Reader r : readers::kReaders) {
            const auto &all = texts.at(r);
            const readers::Text &original = all[index[k].original];
            Totals &t = totals[r];
            ++t.files;
            // A reader that cannot open the original counts it unread and skips its comparisons,
            // without marking the case worse.
            if (!original.read) {
                ++t.unread;
                std::printf("readers   %s %s unread: %s\n", c.name.c_str(), readers::reader_name(r),
                            original.error.c_str());
                continue;
            }
            std::string line = "readers   " + c.name + " " + readers::reader_name(r) +
                               " corrupt=" + std::to_string(readers::count_corrupt(original.pages));
            std::string why;
            // Does nothing for an absent copy; otherwise appends which=corrupt/named/changed to
            // the line and adds a reason when the copy does not open, reads more corrupt symbols
            // than the original, or changes any character.
            const auto judge = [&](std::size_t i, const readers::Allowance &allowed, const char *which,
                                   long &corrupt, long &named, long &changed) {
                if (i == none)
                    return;
                const readers::Text &copy = all[i];
                if (!copy.read) {
                    line += std::string(" ") + which + "=unread";
                    why += std::string(" the ") + which + " copy does not open: " + copy.error + ";";
                    return;
                }
                const readers::Comparison cmp = readers::compare_readings(original.pages, copy.pages, allowed);
                corrupt += cmp.corrupt_after;
                changed += cmp.changed;
                line += std::string(" ") + which + "=" + std::to_string(cmp.corrupt_after) + "/" +
                        std::to_string(cmp.named) + "/" + std::to_string(cmp.changed);
                named += cmp.named;
                if (cmp.corrupt_after > cmp.corrupt_before)
                    why += std::string(" the ") + which + " copy reads more corrupt symbols;";
                if (cmp.changed > 0)
                    why += std::string(" the ") + which + " copy reads otherwise (" + cmp.example + ");";
            };
            t.corrupt_original += readers::count_corrupt(original.pages);
            judge(index[k].repaired, c.repair, "repaired", t.corrupt_repaired, t.named_repaired, t.changed_repaired);
            // The cleaned copy's named count goes into a discarded local, as the table has a named
            // column only for the repaired copy.
            long no_names = 0;
            judge(index[k].cleaned, c.clean, "cleaned", t.corrupt_cleaned, no_names, t.changed_cleaned);
            // Only cases with at least 20 listed glyphs are held to the 97 % bar: with 40 listed,
            // 39 read passes (3900 against 3880) and 38 fails; a case without a repaired copy
            // counts 0 read and so fails.
            if (n_listed >= 20) {
                const int before = listed_read(listed, original.pages);
                const int after = index[k].repaired == none ? 0 : listed_read(listed, all[index[k].repaired].pages);
                line += " listed=" + std::to_string(before) + "->" + std::to_string(after) + "/" +
                        std::to_string(n_listed);
                if (after * 100 < 97 * n_listed)
                    why += " the repaired copy reads fewer than 97 % of the listed glyphs right;";
            }
            std::printf("%s%s%s\n", line.c_str(), why.empty() ? "" : "  WORSE:", why.c_str());
            // A case adds one to the result however many readers find it worse.
            bad = bad || !why.empty();
        }
        worse += bad;
    }
    std::printf("readers: %zu files read %zu times in %.1f s\n", cases.size(), files.size(), seconds);
    std::printf("reader   files unread corrupt(original) corrupt(repaired) corrupt(cleaned) named(repaired) "
                "changed(repaired) changed(cleaned)\n");
    for (Reader r : readers::kReaders) {
        const Totals &t = totals[r];
        std::printf("%-8s %5d %6d %17ld %17ld %16ld %15ld %17ld %16ld\n", readers::reader_name(r), t.files, t.unread,
                    t.corrupt_original, t.corrupt_repaired, t.corrupt_cleaned, t.named_repaired, t.changed_repaired,
                    t.changed_cleaned);
    }
    // Zero only when no reader found any case worse.
    return worse;
}

} // namespace orvessa::corpus
