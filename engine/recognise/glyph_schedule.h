#pragma once

// Which page to index and which line to draw next, shared by the threads
// of one recognition. Pages are read for their lines only where a glyph
// still needs readings, and lines are drawn best first: the one that holds
// the most glyphs still short of votes. So the work grows with the glyphs
// to read, not with the pages.
//
// The work goes in rounds: a round's jobs are chosen from what the rounds
// before found, and what they find is taken in the order they were chosen,
// once all of them are done. So the result does not depend on which thread
// was quicker: the same file gives the same readings on one core or many.
//
// Each font is read with one model. Before its lines are read for votes, a
// few of them are read with every model, and the font takes the model that
// reads it clearly best (glyph_scripts.h), or none: then its glyphs stay
// unread.

#include "glyph_scripts.h"
#include "glyph_votes.h"
#include "letter_shapes.h"
#include "recognise.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::glyphs {

// Lines are drawn for Tesseract at this size of their em, in pixels. A
// glyph with only one reading in context (most often one drawn once) has
// that line read again at the other size, and is taken only when the two
// readings agree and the second is no capital after a small letter in its
// word: Tesseract is sure of a wrong reading now and then (丙 for 两 at 89),
// and the sequence model reads a letter it does not know into one it does
// ("lieRen" for "ließen") at any size.
// A glyph whose lines are all read and whose readings agree but are not
// sure enough together (Tesseract is sure of a kanji at one size and not at
// the next: 創 read at 26 % at 36 and 48 pixels, at 90 % at 25 and 34) has
// its line read again at the next size, until the readings are sure
// together, one disagrees, or the sizes run out.
inline constexpr double kLineEmPixels = 36;
inline constexpr std::array<double, 3> kConfirmEmPixels = {48, 28, 60};

// A font of Cyrillic or Greek carries Latin words too when the Latin model
// read at least kMinLatinGlyphs of its glyphs as Latin letters in words it
// was kSureLatinWord sure of, and its own model read them only in words it
// was less than kUnsureWord sure of.
inline constexpr double kSureLatinWord = 88, kUnsureWord = 70;
inline constexpr long kMinLatinGlyphs = 4;
// The model of a font of another script that also knows Latin (Hangul,
// Han, Thai) reads the Latin words of its lines right but unsurely
// ("www.example.kr" at 21): a glyph it reads only as Latin letters or
// digits, unsure, has its line read by the Latin model too. Each of that
// model's readings in a word it is kSureSecondReading sure of votes, when
// the font's own model read the glyph so too; any other votes against it.
// Two models agreeing weigh more than one sure model: the Latin model
// read that word at 87.
inline constexpr double kSureSecondReading = 80;

struct Job {
    enum class Kind { none, index, line };
    Kind kind = Kind::none;
    int page = -1;       // to index, 0-based
    int line = -1;       // to draw
    GlyphLine what;      // that line
    std::string model;   // to read it with
    double em_pixels = kLineEmPixels;  // to draw it at
    Anchors anchors;     // the texts of its glyphs settled so far
    int slot = -1;       // in its round
    bool detect_script = false;  // and name its script (ocr::ScriptDetector)
};

struct ScheduleModels {
    // The models a font may take, or the one every font takes.
    std::vector<std::string> candidates;
    // Of those, the ones tried on a font only when the script detection
    // names their script on its lines, or the hints name them.
    std::vector<std::string> on_detection;
    bool forced = false;
    // What the document's tags and readable text suggest, best first.
    std::vector<std::string> hints;
};

class Schedule {
public:
    Schedule(const std::vector<UnknownGlyph> &glyphs, int page_count, ScheduleModels models);

    // Blocks while the round's last jobs run elsewhere; Kind::none at the
    // end or after a failure. The page the caller has open and the models
    // it has loaded choose among the round's jobs, which all must be done.
    // worker: the caller's number, from 0.
    Job next(int worker, int open_page, const std::vector<std::string> &loaded);
    void done_index(const Job &job, std::vector<GlyphLine> lines);
    void done_line(const Job &job, LineReading reading);
    // Ends every wait; the first failure is kept for the caller.
    void fail(std::exception_ptr e);
    std::exception_ptr failure() const;

    // The models that a font reads with or may still take: a Tesseract of
    // any other can go (each holds tens of megabytes).
    std::vector<std::string> models_in_use() const;
    // Whether every font has its model, or none: the script detection is done.
    bool models_chosen() const;

    const std::vector<PageOccurrence> &occurrences_on(int page) const { return by_page_[static_cast<std::size_t>(page)]; }
    double progress() const;
    std::vector<std::optional<Recognition>> results() const;

private:
    struct Glyph {
        int font = 0;
        bool context_only = false;
        double width_em = 0;
        std::optional<Box> ink_em;
        Tally context, alone;
        int pending = 0, pending_alone = 0;  // votes of lines being read
        int unread = 0, unread_alone = 0;    // occurrences in lines not yet handed out
        int pages_left = 0;                  // pages that hold it, not indexed yet
        int pages_open = 0;                  // of those, not handed out to index
        int provisional = 0;                 // in deferred words not yet read
        int failed = 0;                      // in lines read but not trusted, or that read nothing of it
        int occurrences = 0;                 // in the whole document
        int voted_at = -1;                   // the line its last reading in context came from
        int confirmations = 0;               // its line read again at other sizes
        bool latin_asked = false;            // its line read by the Latin model
        bool latin_agreed = false;           // which read it as its own model did
        bool in_word = false;                // read beside another letter of its word
        Tally second;                        // by the second model (glyph_second_model.cpp)
        int second_model = -1;               // that reads it, or none
        int drawn = 0, barred = 0;           // drawn with ink in lines read, ending in a bar below
    };
    struct Line {
        GlyphLine line;
        std::vector<std::pair<int, int>> counts;  // glyph, occurrences here
        bool context = false;
        std::vector<bool> taken;                  // by model
    };
    // What a font reads with: undecided until its samples are read.
    static constexpr int kUndecided = -1, kNoModel = -2;
    struct Font {
        int model = kUndecided;
        int stage = 0;                    // 1: the hinted model read samples, 2: every model did
        std::vector<ModelReads> samples;  // by candidate
        std::vector<std::string> detected;  // the models the script detection named on its lines
    };
    // A Cyrillic or Greek font whose samples the Latin model read Latin
    // words of surely reads with that model and Latin's together, as the
    // candidates offer them.
    int with_latin(int model, const std::vector<ModelReads> &samples) const;
    // Whether the font's second stage of samples tries the candidate.
    bool worth_trying(const Font &font, std::size_t model) const;
    enum class Purpose { index, sample, vote, confirm, latin, second };
    struct Slot {
        Job job;
        Purpose purpose = Purpose::vote;
        int font = -1;   // whose sample
        int glyph = -1;  // whose confirmation
        bool handed = false;
        std::optional<std::vector<GlyphLine>> lines;
        std::optional<LineReading> reading;
    };

    int model_of(const Glyph &g) const { return fonts_[static_cast<std::size_t>(g.font)].model; }
    // The mean weight its leading text needs, and that text once it has it.
    double min_mean(const Glyph &g) const;
    std::optional<Verdict> decided(const Glyph &g) const;
    bool settled(const Glyph &g) const;
    bool wants_context(const Glyph &g) const;
    bool wants_alone(const Glyph &g) const;
    bool needs_pages(const Glyph &g) const;
    int score(const Line &l, int model) const;
    Job line_job(int line, int model, bool claim);
    std::optional<Job> pick();

    // Rounds.
    void plan_round();
    bool plan_index();
    bool plan_samples();
    bool plan_confirmations();
    bool plan_latin();
    // The Latin model's readings of a line, for the glyphs that asked.
    void latin_votes(const Job &job, const LineReading &reading);
    void close_round();
    void add_lines(int page, std::vector<GlyphLine> lines);
    void report(const Job &job, const LineReading &reading);
    void decide_font(int font);
    // The second reading of a glyph read once, its line drawn at the other size.
    void confirm(int glyph, const Job &job, const LineReading &reading);
    // A Latin font's glyphs that its model reads only outside words, as
    // letters it has no better guess for, read once more by the Greek
    // model: the symbols of formulas (ω read as œ, μ as p). A font of two
    // alphabets' glyphs left unread, by the Latin model alone: the words
    // that both together read in the wrong alphabet ("Аппа" for "Anna").
    // Once, when the other lines are read.
    bool plan_second();
    void report_second(const Job &job, const LineReading &reading);
    // The glyph's text by the second model, when that reads it surely as a
    // letter of its own that no Latin letter looks like.
    // Or as a sign that its place on the line says (sign_by_place).
    std::optional<Verdict> second_text(const Glyph &g, const std::optional<MathAxis> &axis) const;
    std::vector<std::optional<Recognition>> compose_results() const;
    static GlyphShape shape_of(const Glyph &g);
    // Reads the deferred words whose glyphs but one are now known, until
    // no more are; forced: every one, with what is known.
    void resolve_deferred(bool forced);

    Anchors anchors() const;
    // Whether the glyph may take the text: every char in its font's script,
    // a Han glyph as wide as Han is drawn, and ink where the letters put it.
    // full_width: each font's width of Han glyphs, in ems.
    bool fits(int glyph, const std::u32string &text, const std::map<int, double> &full_width) const;
    // The traditional model writes "," for the full-width comma that the
    // simplified one reads as "，": an ASCII sign read by a Han model on a
    // glyph as wide as its font's Han is the sign's full-width form, for
    // the signs that Latin faces draw narrow.
    void widen_punctuation(const Glyph &g, std::u32string &text, const std::map<int, double> &full_width) const;

    const ScheduleModels models_;
    int hinted_ = -1;  // the candidate the hints name first
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::vector<Glyph> glyphs_;
    std::vector<Font> fonts_;
    std::vector<std::vector<PageOccurrence>> by_page_;
    std::vector<std::vector<int>> glyphs_on_page_;
    std::vector<bool> page_indexed_;
    std::vector<Line> lines_;
    struct Deferred {
        Word word;
        int line = -1;
    };
    std::vector<std::optional<Deferred>> deferred_;  // none once read
    // The votes of each word read by two alphabets' models together,
    // glyph and text: a word read in the wrong alphabet ("Шпих" for
    // "Linux") gives one of its glyphs the text another glyph surely has.
    struct WordVote {
        int glyph = 0;
        std::u32string text;
        float confidence = 0;
        bool counted = true;  // else only read beside the glyph that was
    };
    std::vector<std::vector<WordVote>> two_alphabet_words_;
    // The context tallies less the votes of such words.
    std::vector<Tally> credited_context() const;
    std::vector<Slot> round_;
    std::map<int, std::vector<std::string>> held_;  // the models each worker has loaded
    std::size_t outstanding_ = 0;  // handed out, not done
    std::size_t unhanded_ = 0;
    mutable double reported_ = 0;
    bool second_planned_ = false;
    std::vector<int> second_models_;  // the candidates it reads with

    std::exception_ptr failure_;
};

} // namespace orvessa::glyphs
