#pragma once

// Which page to index and which line to draw next, shared by the threads
// of one recognition. Pages are read for their lines only where a glyph
// still needs readings, and lines are drawn best first: the one that holds
// the most glyphs still short of votes. So the work grows with the glyphs
// to read, not with the pages.

#include "glyph_votes.h"
#include "recognise.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace orvessa::glyphs {

struct Job {
    enum class Kind { none, index, line };
    Kind kind = Kind::none;
    std::vector<int> pages;  // to index, 0-based
    int line = -1;           // to draw
    GlyphLine what;          // that line
    Anchors anchors;         // the texts of its glyphs settled so far
};

class Schedule {
public:
    Schedule(const std::vector<UnknownGlyph> &glyphs, int page_count);

    // Blocks while others' work may still open more; Kind::none at the end
    // or after a failure. preferred_page: the page the caller has open.
    Job next(int preferred_page);
    // The lines of an index job's pages.
    void add_lines(const std::vector<int> &pages, std::vector<GlyphLine> lines);
    void report(int line, const LineReading &reading);
    // Ends every wait; the first failure is kept for the caller.
    void fail(std::exception_ptr e);
    std::exception_ptr failure() const;

    const std::vector<PageOccurrence> &occurrences_on(int page) const { return by_page_[static_cast<std::size_t>(page)]; }
    double progress() const;
    // After the last job: the words still deferred are read with what is
    // known.
    void finish();
    std::vector<std::optional<Recognition>> results() const;

private:
    struct Glyph {
        int font = 0;
        Tally context, alone;
        int pending = 0, pending_alone = 0;  // votes of lines being read
        int unread = 0, unread_alone = 0;    // occurrences in lines not yet handed out
        int pages_left = 0;                  // pages that hold it, not indexed yet
        int pages_open = 0;                  // of those, not handed out to index
        int provisional = 0;                 // in deferred words not yet read
        int failed = 0;                      // in lines read but not trusted
        int occurrences = 0;                 // in the whole document
        int single_line = -1;                // drawn once: the line reading it, in single_lines_
    };
    // A trusted line that read a glyph drawn once: what it read, to be checked
    // against the texts the other glyphs settle on.
    struct SingleLine {
        std::vector<GlyphRead> reads;
        int checked = 0, agreeing = 0;
    };
    struct Line {
        GlyphLine line;
        std::vector<std::pair<int, int>> counts;  // glyph, occurrences here
        bool context = false;
        bool taken = false;
    };

    bool settled(const Glyph &g) const;
    bool wants_context(const Glyph &g) const;
    bool wants_alone(const Glyph &g) const;
    bool needs_pages(const Glyph &g) const;
    int score(const Line &l) const;
    std::optional<Job> pick();
    Anchors anchors() const;
    // The one reading of a glyph drawn once, when its line read clearly.
    std::optional<Recognition> single_reading(int glyph, const Anchors &known) const;
    // Reads the deferred words whose glyphs but one are now known, until
    // no more are.
    void resolve_deferred();

    mutable std::mutex m_;
    std::condition_variable changed_;
    std::vector<Glyph> glyphs_;
    std::vector<std::vector<PageOccurrence>> by_page_;
    std::vector<std::vector<int>> glyphs_on_page_;
    std::vector<bool> page_indexed_;
    std::vector<Line> lines_;
    std::vector<std::optional<Word>> deferred_;  // none once read
    std::vector<SingleLine> single_lines_;
    int in_flight_ = 0;
    int preferred_page_ = -1;
    mutable double reported_ = 0;
    std::exception_ptr failure_;
};

} // namespace orvessa::glyphs
