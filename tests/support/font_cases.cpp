#include "font_cases.h"

#include "font_fixtures.h"
#include "pdf_writer.h"

#include <cstdio>
#include <stdexcept>

namespace orvessa::testing {

namespace {

std::string hex_codes(const std::vector<int> &codes)
{
    std::string s;
    char buf[4];
    for (int c : codes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

std::string stream(const std::string &dict, const std::string &data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page that shows codes in font, the objects after the fourth (the
// font's own) numbered from 5.
std::string one_font_pdf(const std::string &font, const std::vector<std::string> &more, const std::vector<int> &codes)
{
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        stream("", "BT /F1 24 Tf 72 700 Td <" + hex_codes(codes) + "> Tj ET"),
        font,
    };
    objs.insert(objs.end(), more.begin(), more.end());
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    return out + "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// A Type 1 program as a FontFile: its clear part, its eexec part and the
// zeros that close it.
std::string font_file(const std::string &program)
{
    const std::size_t eexec = program.find("currentfile eexec");
    const std::size_t zeros = program.rfind("0000000000", program.rfind("cleartomark"));
    if (eexec == std::string::npos || zeros == std::string::npos)
        throw std::invalid_argument("not a Type 1 program");
    const std::size_t clear = eexec + 18;  // and the line's end
    std::size_t binary_end = program.find_last_not_of("0\r\n", zeros);
    binary_end = binary_end == std::string::npos ? zeros : binary_end + 1;
    return stream("/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(binary_end - clear) +
                      " /Length3 " + std::to_string(program.size() - binary_end),
                  program);
}

std::string descriptor(const std::string &name, int flags)
{
    return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
           " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80"
           " /FontFile 7 0 R >>";
}

std::string widths(int first, int last, int width)
{
    std::string w;
    for (int c = first; c <= last; ++c)
        w += std::to_string(width) + " ";
    return "/FirstChar " + std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + w + "]";
}

} // namespace

std::vector<FontCase> font_cases(const std::string &fonts)
{
    std::vector<FontCase> cases;

    // Its own names for A and B, parenlefttp (MuPDF reads the name as
    // private use) at 128 and dot (no list knows it) at 129: the font is
    // known in part, and its ToUnicode says the repaired code alone.
    cases.push_back({"a simple font with a standard encoding and one repaired code",
                     one_font_pdf("<< /Type /Font /Subtype /Type1 /BaseFont /Tiny-Pieces /Encoding << /BaseEncoding "
                                  "/WinAnsiEncoding /Differences [128 /parenlefttp /dot] >> " +
                                      widths(32, 129, 600) + " /FontDescriptor 6 0 R >>",
                                  {descriptor("Tiny-Pieces", 32), font_file(read_file(fonts + "/pieces.t1"))},
                                  {'A', 'B', ' ', 128, ' ', 'B', 'A', ' ', 129}),
                     U"AB\u239BBA"});

    // No /Encoding: a1 reads as U+0001 in MuPDF (a finding), a202 as "Ê" and
    // a71 as "G" (no findings, corrected all the same).
    cases.push_back({"a ZapfDingbats font",
                     one_font_pdf("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", {},
                                  {0x21, ' ', 0x23, ' ', 0x6C, ' ', 0x21}),
                     U"\u2701\u2703\u25CF\u2701", true, 2});

    // The Symbol font as its URW clone embeds it, with no /Encoding: its
    // program's names, parenlefttp among them, say what each code is.
    cases.push_back({"a Symbol font",
                     one_font_pdf("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol " + widths(32, 255, 600) +
                                      " /FontDescriptor 6 0 R >>",
                                  {descriptor("Symbol", 4),
                                   font_file(read_file("/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"))},
                                  {'a', ' ', 'b', ' ', 0xE6, ' ', 'D'}),
                     U"\u03B1\u03B2\u239B\u2206", true});

    FontFixtureOptions cid;
    cid.keep_cmap = true;
    cid.pages = {{U"Dos palabras"}};
    cases.push_back({"a Type0 font without a ToUnicode", make_font_fixture(cid).bytes, U"Dospalabras"});

    PdfWriter w;
    w.glyph_names[U'\uE000'] = "bullet";
    w.spelled[U'\uE000'] = U"\uFFFD";
    w.add_text_page(U"a \uE000 b");
    cases.push_back({"a ToUnicode that maps some codes right and one to U+FFFD", w.bytes(), U"a\u2022b"});
    return cases;
}

} // namespace orvessa::testing
