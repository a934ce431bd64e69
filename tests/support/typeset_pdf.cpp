/*
 * Turns a TypesetDocument into PDF bytes. typeset() lays out the lines, one Codes object per font
 * gives each glyph the code it is drawn with, and line_content() writes each line's text operators
 * into its page's content stream. Font dictionaries are built only after every line is encoded,
 * because a font's used codes keep growing until then. Each dictionary gets an optional ToUnicode
 * map and, for the TrueType kinds, a program trimmed by program(). The set lines and the codes of
 * each line are returned beside the bytes.
 */
#include "typeset_pdf.h"

#include "sfnt.h"

#include <memory>
#include <set>
#include <stdexcept>

namespace orvessa::testing {

namespace {

// Codes: the glyph id itself for a CID font, one byte in order of first use
// for Type 3, outside 32..126, which MuPDF reads as ASCII in a Type 3 font
// whose glyph names say nothing, unless the font starts them elsewhere.
class Codes {
public:
    // first is the Type 3 style's first code; zero or less picks the numbering that skips 0 and
    // 32..126.
    Codes(FontKind kind, int first) : kind_(kind), first_(first) {}

    int code(const SetGlyph &g)
    {
        int c = g.gid;
        if (kind_ == FontKind::type3) {
            const int n = static_cast<int>(of_gid_.size());
            // With first 0, the 1st to 31st distinct glyphs get 1..31, the 32nd gets 127, and the
            // 161st would get 256 and throw; with first 28, codes run 28, 29, … up to 255. A glyph
            // already seen keeps its earlier code through try_emplace.
            const int next = first_ > 0 ? first_ + n : n < 31 ? n + 1 : n - 31 + 127;
            c = of_gid_.try_emplace(g.gid, next).first->second;
            if (c > 255)
                throw std::invalid_argument("too many glyphs for a Type 3 font");
        }
        // Simple TrueType codes are the glyph ids themselves, written as one byte, so a gid above
        // 255 cannot be drawn.
        if (kind_ == FontKind::simple_truetype && c > 255)
            throw std::invalid_argument("a glyph id past 255 in a simple TrueType font");
        // The first glyph text seen for a code is kept; later glyphs with the same code do not
        // change the text that ToUnicode and the cmap are built from.
        used_.try_emplace(c, FontGlyph{g.gid, g.text});
        return c;
    }
    const FontCodes &used() const { return used_; }
    // CID codes are two bytes, written as four hex digits by line_content; Type 3 and simple
    // TrueType codes are one byte.
    int bytes() const { return kind_ == FontKind::cid_truetype ? 2 : 1; }

private:
    FontKind kind_;
    int first_;
    std::map<int, int> of_gid_;
    FontCodes used_;
};

std::string program(const DocumentFont &f, const OutlineFace &face, const FontCodes &used)
{
    // post always goes, and cmap goes unless kept; a subset program also loses its layout tables
    // and keeps only the glyph ids that some code used.
    std::vector<std::string> dropped = {"post"};
    if (!f.keep_cmap)
        dropped.push_back("cmap");
    if (!f.subset)
        return without_tables(face.program(), dropped);
    dropped.insert(dropped.end(), {"GSUB", "GPOS", "GDEF", "kern", "FFTM", "MATH", "vhea", "vmtx"});
    std::set<int> gids;
    for (const auto &[code, g] : used)
        gids.insert(g.gid);
    std::string out = without_tables(with_glyphs_only(face.program(), gids), dropped);
    // A simple font's codes are its glyph ids, and its cmap takes each code's
    // WinAnsi character (the ASCII ones here) to that glyph.
    if (f.kind == FontKind::simple_truetype) {
        std::map<int, int> glyph_of;
        // Printable ASCII codes map to their own character. A control code maps to its glyph's
        // one-character text, unless an ASCII code has already claimed that character. Codes from
        // 0x7F up get no entry.
        for (const auto &[code, g] : used)
            if (code >= 0x20 && code < 0x7F)
                glyph_of[code] = g.gid;
        for (const auto &[code, g] : used)
            if (code < 0x20 && g.text.size() == 1)
                glyph_of.try_emplace(static_cast<int>(g.text[0]), g.gid);
        out = with_unicode_cmap(out, glyph_of);
    }
    return out;
}

// One line: a text object, the font switched where its spans change. A
// shaped glyph placed off the font's own advance moves the pen by TJ's
// numbers, and one raised or lowered by the text rise, as writers that
// shape set them.
std::string line_content(const SetLine &line, const std::vector<int> &codes, const std::vector<Codes> &fonts,
                         const std::vector<const OutlineFace *> &faces)
{
    // run holds the pending show operand: hex strings in angle brackets and, once any move is
    // made, TJ numbers between them; open records an unclosed hex string.
    std::string out = "BT", run;
    bool open = false, moved = false;
    int font = -1;
    double rise = 0;
    const auto close = [&] {
        if (open)
            run += ">";
        open = false;
    };
    const auto show = [&] {
        close();
        if (!run.empty())
            out += moved ? " [" + run + "] TJ" : " " + run + " Tj";
        run.clear();
        moved = false;
    };
    const auto move = [&](double per_mille) {
        // Zero moves are skipped, so glyphs at their own advance stay in one hex string.
        if (per_mille == 0)
            return;
        close();
        run += " " + pdf::num(per_mille) + " ";
        moved = true;
    };
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const SetGlyph &g = line.glyphs[i];
        const OutlineFace &face = *faces[static_cast<std::size_t>(g.font)];
        if (g.font != font) {
            show();
            out += " /F" + std::to_string(g.font + 1) + " " + pdf::num(line.size) + " Tf";
            // Td is written once, before the first glyph, and places the line from the origin of
            // the text object.
            if (font < 0)
                out += " " + pdf::num(line.x) + " " + pdf::num(line.y) + " Td";
            font = g.font;
        }
        // per_mille converts font units to TJ's thousandths of the font size, in which a negative
        // number moves the next glyph right.
        const double per_mille = 1000.0 / face.units();
        const double r = g.y_offset * line.size / face.units();
        if (r != rise) {
            show();
            out += " " + pdf::num(r) + " Ts";
            rise = r;
        }
        const long own = face.advance(g.gid);
        // In a 1000-unit face with own advance 600, shaped advance 550 and x_offset 20, the move
        // before is -20, shifting the ink right, and the move after is 70. The pen ends 20 + 600 -
        // 70 = 550 past its start.
        move(-g.x_offset * per_mille);
        if (!open)
            run += "<";
        open = true;
        run += pdf::hex(codes[i], 2 * fonts[static_cast<std::size_t>(g.font)].bytes());
        move(-static_cast<double>(g.advance.value_or(static_cast<int>(own)) - g.x_offset - own) * per_mille);
    }
    show();
    // Text rise outlasts ET, so a nonzero rise is reset before the next line in the same stream is
    // drawn.
    return out + (rise != 0 ? " 0 Ts" : "") + " ET\n";
}

} // namespace

TypesetPdf typeset_pdf(const TypesetDocument &doc)
{
    std::vector<std::unique_ptr<OutlineFace>> faces;
    std::vector<const OutlineFace *> face_of;
    std::vector<Codes> codes;
    for (const DocumentFont &f : doc.fonts) {
        faces.push_back(std::make_unique<OutlineFace>(f.file));
        face_of.push_back(faces.back().get());
        codes.emplace_back(f.kind, f.type3.first_code);
    }
    TypesetPdf out;
    out.lines = typeset(face_of, doc.paragraphs, doc.frame);

    std::vector<std::string> contents;
    for (const SetLine &line : out.lines) {
        std::vector<int> line_codes;
        for (const SetGlyph &g : line.glyphs)
            line_codes.push_back(codes[static_cast<std::size_t>(g.font)].code(g));
        // typeset never lowers the page number, so growing contents to page + 1 makes back() this
        // line's page.
        contents.resize(static_cast<std::size_t>(line.page) + 1);
        contents.back() += line_content(line, line_codes, codes, face_of);
        out.codes.push_back(std::move(line_codes));
    }

    // Objects: 1 catalog, 2 pages, then each font's dictionary, then the rest.
    const int first_font = 3;
    // Font i is object 3 + i and is named /F(i+1), the name that line_content's Tf uses.
    pdf::Objects objs(first_font - 1 + static_cast<int>(doc.fonts.size()));
    std::string resources;
    for (std::size_t i = 0; i < doc.fonts.size(); ++i) {
        const DocumentFont &f = doc.fonts[i];
        const FontCodes &used = codes[i].used();
        // Codes for which to_unicode gives nothing are left out, and a font with no entries gets
        // no /ToUnicode key.
        std::vector<std::pair<int, std::u32string>> entries;
        for (const auto &[code, g] : used)
            if (f.to_unicode)
                if (const auto text = f.to_unicode(g))
                    entries.emplace_back(code, *text);
        const std::string map = entries.empty() ? ""
                                                : " /ToUnicode " + objs.add(pdf::stream(
                                                                       "", pdf::to_unicode_cmap(entries, codes[i].bytes())));
        const int number = first_font + static_cast<int>(i);
        // program() builds an embedded font program only for the two TrueType kinds.
        objs.set(number, f.kind == FontKind::type3 ? type3_font(objs, *faces[i], used, f.type3, map)
                         : f.kind == FontKind::simple_truetype
                             ? simple_truetype_font(objs, *faces[i], used, program(f, *faces[i], used), f.base_font, map)
                             : cid_truetype_font(objs, *faces[i], used, program(f, *faces[i], used), f.base_font, map));
        resources += (resources.empty() ? "/F" : " /F") + std::to_string(i + 1) + " " + std::to_string(number) + " 0 R";
    }

    std::string kids;
    // Each content string becomes one page, and every page's resources list all the fonts.
    for (const std::string &content : contents)
        kids += objs.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdf::num(kPageWidth) + " " +
                         pdf::num(kPageHeight) + "] /Resources << /Font << " + resources + " >> >> /Contents " +
                         objs.add(pdf::stream("", content)) + " >>") +
                " ";
    // /Lang is written as a literal string, and only when the document sets one.
    objs.set(1, "<< /Type /Catalog /Pages 2 0 R" + (doc.lang.empty() ? "" : " /Lang (" + doc.lang + ")") + " >>");
    objs.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    out.bytes = objs.file();
    return out;
}

} // namespace orvessa::testing
