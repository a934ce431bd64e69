#pragma once

// A small PDF writer for test fixtures. Text is shown in one font, Helvetica
// unless told, with a ToUnicode map, so any code point of a run (except
// U+0000) comes back from MuPDF's extraction exactly as planted. Coordinates are PDF user space:
// origin at the bottom left, y up, in points.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvessa::testing {

struct TextRun {
    double x = 72, y = 720, size = 12;
    std::u32string text;
    bool in_form = false;  // drawn through a Form XObject instead of the page content
    bool kerned = false;   // shown as a TJ array, each glyph moved a little from the last
    std::u32string actual_text{};  // when set, the run is marked with this /ActualText
    bool clipped_away = false;     // drawn inside an empty clip: invisible, though extracted
    int render_mode = 0;           // Tr: 2 fills and strokes, 3 is invisible, 7 only clips
    double angle = 0;              // degrees, counter-clockwise about (x, y)
    double char_space = 0;         // Tc inside its text object, set back to 0 after it, outside any
};

struct ImageRect {
    double x = 0, y = 0, w = 0, h = 0;  // a 2x2 RGB image scaled to this rectangle
};

struct AnnotRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct PageSpec {
    double width = 612, height = 792;
    std::vector<TextRun> text;
    std::vector<ImageRect> images;
    std::vector<AnnotRect> redactions;  // /Redact annotations, unapplied
    std::vector<AnnotRect> links;       // /Link annotations to a URI
    int rotate = 0;                     // /Rotate
    std::vector<double> crop{};         // /CropBox x0 y0 x1 y1, when set
    // Draws the writer's shared form, moved by this much, when set.
    std::vector<double> shared_form_at{};
};

class PdfWriter {
public:
    PageSpec &add_page(double width = 612, double height = 792);
    // Shorthand: a page with one run of text at (72, 720), size 12.
    PageSpec &add_text_page(const std::u32string &text);

    std::string bytes() const;
    void save(const std::string &path) const;

    std::vector<PageSpec> pages;
    // One form, one object, that every page with shared_form_at draws; its
    // /Matrix scales it by shared_form_scale.
    std::vector<TextRun> shared_form;
    double shared_form_scale = 1;
    // The font's /BaseFont. A symbolic font has no /Encoding, so its own
    // applies, and draws each planted U+F020..U+F0FF with its low byte, as
    // the text of a symbol font's (3,0) cmap extracts: U+F0B7 in SymbolMT is
    // code 0xB7, the bullet.
    std::string base_font = "Helvetica";
    // The /Producer of the document's /Info, which is left out when empty.
    std::u32string producer;
    // Planted code points whose codes the font's /Differences names so.
    std::map<char32_t, std::string> glyph_names;
    bool symbolic = false;
    // Planted code points whose ToUnicode entry is this text instead: one
    // glyph that reads as several characters.
    std::map<char32_t, std::u32string> spelled;
    // Planted code points drawn with this advance, in thousandths of an em,
    // instead of their glyph's: 0 is a mark that leaves the pen where it was.
    std::map<char32_t, int> widths;
    // Writes /Widths even when widths is empty, as most documents carry them:
    // without, MuPDF measures every glyph of the font when it loads it.
    bool all_widths = false;
};

// The pixels of the 2x2 image that ImageRect draws, row by row, RGB.
extern const std::uint8_t kImagePixels[12];

// Saves a copy of a PDF encrypted with AES-128 through MuPDF; an empty
// user password gives a file that opens without one.
void encrypt_pdf(const std::string &in, const std::string &out, const std::string &user_password,
                 const std::string &owner_password);

// A fresh folder under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string &path);
// Replaces the file's bytes with these.
void write_file(const std::string &path, const std::string &bytes);

} // namespace orvessa::testing
