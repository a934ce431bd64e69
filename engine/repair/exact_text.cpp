/*
 * Finds a glyph's text from its exact sources, and spells text the way MuPDF extracts it.
 * exact_text asks each source in turn through one lambda, and that lambda keeps only the first
 * clean answer. The order of the calls is therefore the priority: encoding glyph name, then
 * program glyph name, then program cmap, then symbol table.
 */
#include "exact_text.h"

#include "glyph_names.h"
#include "findings.h"

#include <algorithm>
#include <optional>
#include <set>

namespace orvessa {

namespace {

bool clean_text(const std::u32string &t)
{
    return !t.empty() && std::none_of(t.begin(), t.end(), [](char32_t c) { return is_garbage_char(c); });
}

} // namespace

ExactText exact_text(const FontFacts &facts, unsigned code, int gid, int codepoint, bool with_cmap)
{
    ExactText d;
    const bool zapf = facts.symbol == SymbolFont::zapf_dingbats;
    // A source whose text is empty or holds a garbage character is passed over, so a later source
    // may still answer.
    auto take = [&](std::optional<std::u32string> t, RepairSource s) {
        if (d.source == RepairSource::none && t && clean_text(*t)) {
            d.text = *t;
            d.source = s;
        }
    };
    // Only simple and Type 3 fonts have encoding names, one for each byte code.
    if (facts.kind != FontFacts::Kind::composite && code < 256 && !facts.encoding_names[code].empty())
        take(text_from_glyph_name(facts.encoding_names[code], zapf), RepairSource::glyph_name);
    const FontProgram *program = facts.program ? &*facts.program : nullptr;
    // gid is checked against the program's glyph count before it is used to index the glyphs.
    const bool in_program = program && gid >= 0 && static_cast<std::size_t>(gid) < program->glyphs.size();
    if (in_program && program->has_real_names)
        take(text_from_glyph_name(program->glyphs[static_cast<std::size_t>(gid)].name, zapf),
             RepairSource::glyph_name);
    if (in_program && with_cmap) {
        const auto it = program->cmap_unicode.find(static_cast<unsigned>(gid));
        if (it != program->cmap_unicode.end()) {
            std::set<char32_t> usable;
            for (char32_t c : it->second)
                if (!is_garbage_char(c))
                    usable.insert(c);
            // A glyph several characters share says none of them for sure.
            if (usable.size() == 1)
                take(std::u32string(1, *usable.begin()), RepairSource::font_cmap);
        }
    }
    if (facts.symbol) {
        std::optional<unsigned> byte;
        // A private-use alias gives its low byte, so U+F0B7 gives 0xB7. Otherwise a simple font's
        // own code is the byte.
        if (codepoint >= 0xF020 && codepoint <= 0xF0FF)
            byte = static_cast<unsigned>(codepoint) - 0xF000;
        else if (facts.kind != FontFacts::Kind::composite && code < 256)
            byte = code;
        if (byte)
            if (const auto c = symbol_font_char(*facts.symbol, *byte))
                take(std::u32string(1, *c), RepairSource::symbol_table);
    }
    return d;
}

bool is_notdef(const FontFacts &facts, unsigned code, int gid)
{
    if (facts.kind != FontFacts::Kind::composite && code < 256 && facts.encoding_names[code] == ".notdef")
        return true;
    // Glyph 0 counts as no glyph, except in a Type 3 font.
    return facts.kind != FontFacts::Kind::type3 && gid == 0;
}

std::u32string as_extracted(const std::u32string &text)
{
    std::u32string out;
    for (char32_t c : text) {
        switch (c) {
        case 0xFB00: out += U"ff"; break;
        case 0xFB01: out += U"fi"; break;
        case 0xFB02: out += U"fl"; break;
        case 0xFB03: out += U"ffi"; break;
        case 0xFB04: out += U"ffl"; break;
        // U+FB05 and U+FB06 both come out as st, and every other character is kept as it is.
        case 0xFB05: case 0xFB06: out += U"st"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

} // namespace orvessa
