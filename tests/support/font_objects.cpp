/*
 * Writes the dictionaries of a font taken from a real font file: Type 3 glyph procedures painting
 * each outline, or the embedded program as a simple TrueType or a Type0 over CIDFontType2 font
 * sharing one FontDescriptor builder. Each builder walks the ascending code map, sizes widths from
 * OutlineFace metrics, adds its side objects to objects and returns the font dictionary with extra
 * just before its closing >>.
 */
#include "font_objects.h"

namespace orvessa::testing {

namespace {

// d0 gives the advance alone, and d1 adds the ink box, whose top is at bearing_y with its bottom
// height below it. With advance 500, bearing (20, 700) and ink 400x700 it writes "500 0 20 0 420
// 700 d1", which d1_small shrinks to 120 175 320 525.
std::string d_operator(const GlyphMetrics &m, Type3Procs procs)
{
    const std::string advance = std::to_string(m.advance) + " 0 ";
    if (procs == Type3Procs::d0)
        return advance + "d0\n";
    long x0 = m.bearing_x, y0 = m.bearing_y - m.height, x1 = m.bearing_x + m.width, y1 = m.bearing_y;
    if (procs == Type3Procs::d1_small) {
        // The middle half of the ink each way, as writers that box a glyph
        // by less than it paints do.
        const long dx = m.width / 4, dy = m.height / 4;
        x0 += dx;
        x1 -= dx;
        y0 += dy;
        y1 -= dy;
    }
    return advance + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
           std::to_string(y1) + " d1\n";
}

// Unnamed glyphs are g and the glyph id; named ones join each character's uniXXXX with
// underscores, so "fi" gives uni0066_uni0069.
std::string glyph_name(int gid, const std::u32string &text, bool named)
{
    if (!named)
        return "g" + std::to_string(gid);
    std::string name;
    for (const char32_t t : text)
        name += (name.empty() ? "uni" : "_uni") + pdf::hex(static_cast<int>(t), 4);
    return name;
}

} // namespace

std::string type3_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes, const Type3Style &style,
                       const std::string &extra)
{
    std::string procs, differences, widths;
    int last = 0;
    for (const auto &[c, g] : codes) {
        // Skipped codes get width 0 so Widths stays aligned with FirstChar 1: codes 1, 2 and 5
        // write the widths of 1 and 2, zeros for 3 and 4, then 5's, and LastChar becomes 5.
        for (++last; last < c; ++last)
            widths += "0 ";
        const GlyphMetrics m = face.metrics(g.gid);
        const std::string name = glyph_name(g.gid, g.text, style.named);
        procs += "/" + name + " " + objects.add(pdf::stream("", d_operator(m, style.procs) + face.path(g.gid) + "f\n")) + " ";
        differences += std::to_string(c) + " /" + name + " ";
        widths += std::to_string(m.advance) + " ";
    }
    const FontBox bb = face.bbox();
    const std::string bbox = "[" + std::to_string(bb.x0) + " " + std::to_string(bb.y0) + " " + std::to_string(bb.x1) +
                             " " + std::to_string(bb.y1) + "]";
    // Procedures and Widths stay in font units; the FontMatrix scales by one over units per em,
    // 2048 units giving 0.000488281.
    const std::string scale = pdf::num(1.0 / face.units());
    return "<< /Type /Font /Subtype /Type3 /FontBBox " + bbox + " /FontMatrix [" + scale + " 0 0 " + scale +
           " 0 0] /CharProcs << " + procs + ">> /Encoding << /Type /Encoding /Differences [" + differences +
           "] >> /FirstChar 1 /LastChar " + std::to_string(last) + " /Widths [" + widths + "] /Resources << >>" + extra +
           " >>";
}

namespace {

std::string truetype_descriptor(pdf::Objects &objects, const OutlineFace &face, const std::string &program,
                                const std::string &base_font, int flags)
{
    // Descriptor values are in thousandths of an em: with 2048 units, a bbox edge at 1024 is
    // written 500.
    const double per_mille = 1000.0 / face.units();
    const FontBox bb = face.bbox();
    // Length1 is the program's own byte count, since it is stored unfiltered.
    const std::string file = objects.add(pdf::stream("/Length1 " + std::to_string(program.size()), program));
    return objects.add(
        "<< /Type /FontDescriptor /FontName /" + base_font + " /Flags " + std::to_string(flags) + " /FontBBox [" + pdf::num(bb.x0 * per_mille) +
        " " + pdf::num(bb.y0 * per_mille) + " " + pdf::num(bb.x1 * per_mille) + " " + pdf::num(bb.y1 * per_mille) +
        "] /ItalicAngle 0 /Ascent " + pdf::num(face.ascender() * per_mille) + " /Descent " +
        pdf::num(face.descender() * per_mille) + " /CapHeight 700 /StemV 80 /FontFile2 " + file + " >>");
}

} // namespace

std::string simple_truetype_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes,
                                 const std::string &program, const std::string &base_font, const std::string &extra)
{
    const double per_mille = 1000.0 / face.units();
    const std::string descriptor = truetype_descriptor(objects, face, program, base_font, 32);
    std::string widths, differences;
    // Only codes below 32 are renamed, to uniXXXX of their one-character text; the rest keep the
    // WinAnsi name of their code.
    for (const auto &[c, g] : codes)
        if (c < 0x20 && g.text.size() == 1)
            differences += std::to_string(c) + " /uni" + pdf::hex(static_cast<int>(g.text[0]), 4) + " ";
    // Widths covers every code from the lowest to the highest, with 0 for gaps; with no codes it
    // is a single 0 for code 0.
    const int first = codes.empty() ? 0 : codes.begin()->first, last = codes.empty() ? 0 : codes.rbegin()->first;
    for (int c = first; c <= last; ++c) {
        const auto it = codes.find(c);
        widths += pdf::num(it == codes.end() ? 0 : static_cast<double>(face.advance(it->second.gid)) * per_mille) + " ";
    }
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + base_font + " /FirstChar " + std::to_string(first) +
           " /LastChar " + std::to_string(last) + " /Widths [" + widths + "] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [" + differences + "] >> /FontDescriptor " + descriptor + extra +
           " >>";
}

std::string cid_truetype_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes,
                              const std::string &program, const std::string &base_font, const std::string &extra)
{
    const double per_mille = 1000.0 / face.units();
    const std::string descriptor = truetype_descriptor(objects, face, program, base_font, 4);
    std::string w;
    // Each code gets its own one-element W array holding its advance in thousandths of an em.
    for (const auto &[c, g] : codes)
        w += std::to_string(c) + " [" + pdf::num(static_cast<double>(face.advance(g.gid)) * per_mille) + "] ";
    const std::string cid = objects.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base_font +
                                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                        "/FontDescriptor " + descriptor + " /W [" + w + "] /CIDToGIDMap /Identity >>");
    // Identity-H reads two-byte codes as CIDs, and the Identity CIDToGIDMap makes each CID its
    // glyph id.
    return "<< /Type /Font /Subtype /Type0 /BaseFont /" + base_font + " /Encoding /Identity-H /DescendantFonts [" + cid +
           "]" + extra + " >>";
}

} // namespace orvessa::testing
