#include "font_fixtures.h"

#include "pdf_writer.h"
#include "sfnt.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace orvessa::testing {

namespace {

constexpr double kLeft = 72, kTop = 720, kBottom = 72, kWidth = 468, kLeading = 1.45;

std::string num(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

std::string hex(int v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

std::string utf16be(char32_t cp)
{
    if (cp < 0x10000)
        return hex(static_cast<int>(cp), 4);
    const unsigned v = static_cast<unsigned>(cp) - 0x10000;
    return hex(static_cast<int>(0xD800 + (v >> 10)), 4) + hex(static_cast<int>(0xDC00 + (v & 0x3FF)), 4);
}

std::string stream(const std::string &dict, const std::string &data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};

class Face {
public:
    explicit Face(const std::string &path) : program_(read_file(path))
    {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib))
            throw std::runtime_error("FreeType does not start");
        lib_.reset(lib);
        FT_Face face = nullptr;
        if (program_.empty() || FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte *>(program_.data()),
                                                   static_cast<FT_Long>(program_.size()), 0, &face))
            throw std::runtime_error("cannot load the font " + path);
        face_.reset(face);
    }

    const std::string &program() const { return program_; }
    int units() const { return face_->units_per_EM; }
    int gid(char32_t c) const { return static_cast<int>(FT_Get_Char_Index(face_.get(), c)); }
    int advance(int gid) const
    {
        load(gid);
        return static_cast<int>(face_->glyph->metrics.horiAdvance);
    }
    FT_BBox bbox() const { return face_->bbox; }
    int ascender() const { return face_->ascender; }
    int descender() const { return face_->descender; }

    // The glyph's outline as PDF path operators in font units.
    std::string path(int gid) const
    {
        load(gid);
        Pen pen;
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector *to, void *u) {
            auto &p = *static_cast<Pen *>(u);
            if (p.open)
                p.ops += "h\n";
            p.ops += std::to_string(to->x) + " " + std::to_string(to->y) + " m\n";
            p.at = *to;
            p.open = true;
            return 0;
        };
        funcs.line_to = [](const FT_Vector *to, void *u) {
            auto &p = *static_cast<Pen *>(u);
            p.ops += std::to_string(to->x) + " " + std::to_string(to->y) + " l\n";
            p.at = *to;
            return 0;
        };
        funcs.conic_to = [](const FT_Vector *c, const FT_Vector *to, void *u) {
            auto &p = *static_cast<Pen *>(u);
            // The quadratic as a cubic: controls two thirds of the way to c.
            const double x1 = p.at.x + 2.0 / 3 * (c->x - p.at.x), y1 = p.at.y + 2.0 / 3 * (c->y - p.at.y);
            const double x2 = to->x + 2.0 / 3 * (c->x - to->x), y2 = to->y + 2.0 / 3 * (c->y - to->y);
            p.ops += num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + std::to_string(to->x) + " " +
                     std::to_string(to->y) + " c\n";
            p.at = *to;
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *u) {
            auto &p = *static_cast<Pen *>(u);
            p.ops += std::to_string(c1->x) + " " + std::to_string(c1->y) + " " + std::to_string(c2->x) + " " +
                     std::to_string(c2->y) + " " + std::to_string(to->x) + " " + std::to_string(to->y) + " c\n";
            p.at = *to;
            return 0;
        };
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &pen);
        if (pen.open)
            pen.ops += "h\n";
        return pen.ops;
    }

    FT_Glyph_Metrics metrics(int gid) const
    {
        load(gid);
        return face_->glyph->metrics;
    }

private:
    struct Pen {
        std::string ops;
        FT_Vector at{};
        bool open = false;
    };

    void load(int gid) const
    {
        if (FT_Load_Glyph(face_.get(), static_cast<FT_UInt>(gid), FT_LOAD_NO_SCALE))
            throw std::runtime_error("cannot load glyph " + std::to_string(gid));
    }

    std::string program_;
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> lib_;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
};

struct Shaped {
    int gid;
    std::u32string text;
};

std::vector<Shaped> shape(const Face &face, const std::u32string &word, bool ligatures)
{
    std::vector<Shaped> out;
    const int fi = face.gid(0xFB01);
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (ligatures && fi && word[i] == 'f' && i + 1 < word.size() && word[i + 1] == 'i') {
            out.push_back({fi, U"fi"});
            ++i;
            continue;
        }
        const int g = face.gid(word[i]);
        if (!g)
            throw std::invalid_argument("the fixture font has no glyph for U+" + hex(static_cast<int>(word[i]), 4));
        out.push_back({g, std::u32string(1, word[i])});
    }
    return out;
}

// Words wrapped into lines of the text width; each PDF page holds as many
// lines as fit, a fixture page that does not fit goes on over more.
std::vector<std::vector<std::vector<Shaped>>> layout(const Face &face, const FontFixtureOptions &o)
{
    const double scale = o.size / face.units();
    const std::vector<Shaped> space = shape(face, U" ", false);
    const int lines_per_page = static_cast<int>((kTop - kBottom) / (o.size * kLeading)) + 1;
    std::vector<std::vector<std::vector<Shaped>>> pages;
    for (const FixturePage &fp : o.pages) {
        std::vector<std::vector<Shaped>> lines;
        std::u32string paragraph;
        std::size_t start = 0;
        while (start <= fp.text.size()) {
            const std::size_t end = std::min(fp.text.find(U'\n', start), fp.text.size());
            paragraph = fp.text.substr(start, end - start);
            start = end + 1;
            std::vector<Shaped> line;
            double width = 0;
            std::size_t w0 = 0;
            while (w0 < paragraph.size()) {
                std::size_t w1 = paragraph.find(U' ', w0);
                if (w1 == std::u32string::npos)
                    w1 = paragraph.size();
                const std::vector<Shaped> word = shape(face, paragraph.substr(w0, w1 - w0), fp.ligatures);
                double ww = 0;
                for (const Shaped &s : word)
                    ww += face.advance(s.gid) * scale;
                const double sw = line.empty() ? 0 : face.advance(space[0].gid) * scale;
                if (!line.empty() && width + sw + ww > kWidth) {
                    lines.push_back(std::move(line));
                    line.clear();
                    width = 0;
                } else if (!line.empty()) {
                    line.push_back(space[0]);
                    width += sw;
                }
                line.insert(line.end(), word.begin(), word.end());
                width += ww;
                w0 = w1 + 1;
            }
            if (!line.empty())
                lines.push_back(std::move(line));
        }
        for (std::size_t i = 0; i < lines.size(); i += static_cast<std::size_t>(lines_per_page))
            pages.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                               lines.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(lines.size(), i + static_cast<std::size_t>(lines_per_page))));
    }
    return pages;
}

std::string to_unicode(const std::vector<std::pair<int, char32_t>> &entries, int code_digits)
{
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<" +
                    hex(0, code_digits) + "> <" + std::string(static_cast<std::size_t>(code_digits), 'F') +
                    ">\nendcodespacerange\n";
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        s += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k)
            s += "<" + hex(entries[k].first, code_digits) + "> <" + utf16be(entries[k].second) + ">\n";
        s += "endbfchar\n";
    }
    return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

FontFixture make_font_fixture(const FontFixtureOptions &o)
{
    const Face face(o.font_file);
    const bool type3 = o.kind == FontKind::type3;
    const auto pages = layout(face, o);

    // Codes: the glyph id itself for the CID font, one byte in order of
    // first use for Type 3, outside 32..126, which MuPDF reads as ASCII
    // in a Type 3 font whose glyph names say nothing.
    std::map<int, int> code_of;
    auto code = [&](int gid) {
        if (!type3)
            return gid;
        const int n = static_cast<int>(code_of.size());
        const auto [it, fresh] = code_of.try_emplace(gid, n < 31 ? n + 1 : n - 31 + 127);
        if (it->second > 255)
            throw std::invalid_argument("too many glyphs for a Type 3 fixture");
        return it->second;
    };
    FontFixture out;
    std::map<int, std::pair<int, std::u32string>> used;  // code -> gid, text
    std::vector<std::string> contents;
    const int digits = type3 ? 2 : 4;
    for (const auto &page : pages) {
        std::string content;
        std::vector<PlacedGlyph> placed;
        double y = kTop;
        for (const auto &line : page) {
            std::string codes;
            for (const Shaped &s : line) {
                const int c = code(s.gid);
                used.try_emplace(c, s.gid, s.text);
                codes += hex(c, digits);
                const bool readable = s.text.size() == 1 && o.readable.find(s.text[0]) != std::u32string::npos;
                placed.push_back(PlacedGlyph{c, s.text, readable});
            }
            content += "BT /F1 " + num(o.size) + " Tf " + num(kLeft) + " " + num(y) + " Td <" + codes + "> Tj ET\n";
            y -= o.size * kLeading;
        }
        contents.push_back(content);
        out.pages.push_back(std::move(placed));
    }

    std::vector<std::pair<int, char32_t>> readable;
    char32_t next_private = 0xE000;
    for (const auto &[c, g] : used) {
        if (g.second.size() == 1 && o.readable.find(g.second[0]) != std::u32string::npos)
            readable.emplace_back(c, g.second[0] + (o.shifted_readable ? 1 : 0));
        else if (o.private_use)
            readable.emplace_back(c, next_private++);
    }

    // Objects: 1 catalog, 2 pages, 3 font, then the rest.
    std::vector<std::string> objs(3);
    auto add = [&](std::string obj) {
        objs.push_back(std::move(obj));
        return std::to_string(objs.size()) + " 0 R";
    };
    const std::string tounicode = readable.empty() ? "" : " /ToUnicode " + add(stream("", to_unicode(readable, digits)));
    const FT_BBox bb = face.bbox();
    const std::string bbox = "[" + std::to_string(bb.xMin) + " " + std::to_string(bb.yMin) + " " +
                             std::to_string(bb.xMax) + " " + std::to_string(bb.yMax) + "]";
    const double per_mille = 1000.0 / face.units();
    if (type3) {
        std::string procs, differences, widths;
        int last = 0;
        for (const auto &[c, g] : used) {
            for (++last; last < c; ++last)
                widths += "0 ";
            const FT_Glyph_Metrics m = face.metrics(g.first);
            const std::string proc = std::to_string(m.horiAdvance) + " 0 " + std::to_string(m.horiBearingX) + " " +
                                     std::to_string(m.horiBearingY - m.height) + " " +
                                     std::to_string(m.horiBearingX + m.width) + " " + std::to_string(m.horiBearingY) +
                                     " d1\n" + face.path(g.first) + "f\n";
            std::string name = "g" + std::to_string(g.first);
            if (o.named) {
                name.clear();
                for (char32_t t : g.second)
                    name += (name.empty() ? "uni" : "_uni") + hex(static_cast<int>(t), 4);
            }
            procs += "/" + name + " " + add(stream("", proc)) + " ";
            differences += std::to_string(c) + " /" + name + " ";
            widths += std::to_string(m.horiAdvance) + " ";
        }
        objs[2] = "<< /Type /Font /Subtype /Type3 /FontBBox " + bbox + " /FontMatrix [" + num(1.0 / face.units()) +
                  " 0 0 " + num(1.0 / face.units()) + " 0 0] /CharProcs << " + procs +
                  ">> /Encoding << /Type /Encoding /Differences [" + differences + "] >> /FirstChar 1 /LastChar " +
                  std::to_string(last) + " /Widths [" + widths + "] /Resources << >>" + tounicode + " >>";
    } else {
        const std::string program =
            o.keep_cmap ? without_tables(face.program(), {"post"}) : without_tables(face.program(), {"cmap", "post"});
        const std::string file = add(stream("/Length1 " + std::to_string(program.size()), program));
        const std::string descriptor =
            add("<< /Type /FontDescriptor /FontName /FIXTUR+Fixture /Flags 4 /FontBBox [" +
                num(bb.xMin * per_mille) + " " + num(bb.yMin * per_mille) + " " + num(bb.xMax * per_mille) + " " +
                num(bb.yMax * per_mille) + "] /ItalicAngle 0 /Ascent " + num(face.ascender() * per_mille) +
                " /Descent " + num(face.descender() * per_mille) + " /CapHeight 700 /StemV 80 /FontFile2 " + file +
                " >>");
        std::string w;
        for (const auto &[c, g] : used)
            w += std::to_string(c) + " [" + num(face.advance(g.first) * per_mille) + "] ";
        const std::string cid = add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /FIXTUR+Fixture "
                                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                    "/FontDescriptor " + descriptor + " /W [" + w + "] /CIDToGIDMap /Identity >>");
        objs[2] = "<< /Type /Font /Subtype /Type0 /BaseFont /FIXTUR+Fixture /Encoding /Identity-H /DescendantFonts [" +
                  cid + "]" + tounicode + " >>";
    }

    std::string kids;
    for (const std::string &content : contents)
        kids += add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                    "/Contents " + add(stream("", content)) + " >>") + " ";
    objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";

    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    out.bytes = std::move(pdf);
    return out;
}

} // namespace orvessa::testing
