#pragma once

// PDFs whose pages print right and whose text layer reads wrong, as real
// producers make them: a ToUnicode map that sends some glyphs to U+FFFD or
// to private use. Two fonts, neither embedded: Helvetica in WinAnsiEncoding,
// and SymbolMT in its own encoding, as a word processor writes a bullet.

#include <map>
#include <string>
#include <vector>

namespace orvessa::uitest {

enum class FixtureFont { helvetica, symbol };

struct BrokenRun {
    double x = 72, y = 720, size = 12;
    FixtureFont font = FixtureFont::helvetica;
    std::u32string text;     // what the page prints
    bool invisible = false;  // text render mode 3: in the text layer, never drawn
};

struct BrokenPdf {
    std::vector<std::vector<BrokenRun>> pages;
    // A character of a font's runs and what its ToUnicode entry says
    // instead; every other character reads as itself.
    std::map<char32_t, char32_t> helvetica_reads;
    std::map<char32_t, char32_t> symbol_reads;

    std::string bytes() const;
    void save(const std::string &path) const;
};

// One line of Helvetica, "Gestión" with its ó reading U+FFFD, then a
// SymbolMT bullet reading U+F0B7, then an invisible "í" reading U+FFFD:
// three findings, the first two repairable, the last one never printed.
BrokenPdf bullet_and_accent();

// Writes to path a page that prints text in an embedded serif whose
// ToUnicode names each character one further on ("Uif!" for "The "): a
// font that lies with no symbol flagged. The letters of flagged read as
// private use instead, findings in the same font.
void write_lying(const std::string &path, const std::u32string &text, const std::u32string &flagged = {},
                 double size = 11);

} // namespace orvessa::uitest
