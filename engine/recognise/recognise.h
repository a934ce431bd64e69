#pragma once

// Reads the shapes of glyphs whose text is lost, with Tesseract: each
// glyph's lines are drawn from the page, recognised, and the symbols over
// the glyph's box give its text; the text of a glyph is the vote of its
// occurrences. The source of a repair's text for fonts that say nothing
// of their glyphs.

#include "run_limits.h"
#include "findings.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

struct GlyphOccurrence {
    int page = 0;  // 1-based
    Box box;       // as Finding::bbox
};

// Every use of one code of one font; `font` groups the glyphs of a font.
struct UnknownGlyph {
    int font = 0;
    std::vector<GlyphOccurrence> occurrences;
    double width_em = 0;        // its advance in ems of its size; 0: unknown
    std::optional<Box> ink_em = std::nullopt;  // where it puts ink, in ems, y up, its pen at the origin
    bool context_only = false;  // read to anchor its neighbours; no text is asked of it
};

struct Recognition {
    std::u32string text;
    int votes = 0;     // readings that counted
    int agreeing = 0;  // of those, reading as text
    bool isolated = false;  // read alone, never in a line: trust it less
};

struct RecognitionOptions {
    // Tesseract models read together for every font ("Latin", "Greek");
    // empty: each font takes the installed model that reads it clearly best.
    std::vector<std::string> languages;
    // The models the document suggests, best first, as choose_languages
    // gives them: a font with few glyphs to tell its script by needs them.
    std::vector<std::string> hints;
    Limits limits;
    std::function<void(double)> progress;  // 0..1, on the calling thread
    int threads = 0;  // at most, 0: one a core; the results are the same for any number
    // By page (1-based): where glyphs are drawn whose readable text is only
    // MuPDF's guess. They neither check nor anchor a line's reading.
    std::map<int, std::vector<PenPosition>> guessed;
};

// A glyph's text is taken when at least kMinVotes readings agree on it and
// they weigh at least kMinAgreement of its readings (two in three), each as
// much as Tesseract is sure of it. A glyph read only once in context, as a
// glyph drawn once is, has its line read once more at another size (see
// glyph_schedule.h). Its lines stop being drawn once such a text has
// kEnoughVotes readings, or at kMaxVotes. A glyph only ever read alone
// needs kMinIsolatedVotes: one reading alone took a check-number symbol for
// a digit and an arrow for ">|" in real forms.
inline constexpr int kMinVotes = 2;
inline constexpr double kMinAgreement = 0.66;
inline constexpr int kEnoughVotes = 4;
inline constexpr int kMaxVotes = 12;
inline constexpr int kMinIsolatedVotes = 2;

// One result for each glyph, in order; none where the shapes gave no
// clear text. Throws orvessa::Error (Cancelled on a cancel).
std::vector<std::optional<Recognition>> recognise_glyphs(const std::string &pdf_path,
                                                         const std::vector<UnknownGlyph> &glyphs,
                                                         const RecognitionOptions &options);

// The models a document suggests: from the scripts of a sample of its
// readable text, else from its /Lang (a BCP 47 tag, may be empty); Latin
// alone when neither says more.
std::vector<std::string> choose_languages(std::string_view lang, std::u32string_view sample);

} // namespace orvessa
