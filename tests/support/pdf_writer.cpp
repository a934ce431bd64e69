/*
 * Turns a PdfWriter's page specifications into the bytes of a PDF with one font, and supplies the
 * file and temporary-folder helpers tests use with it. bytes() encodes every text run through one
 * Encoder. The Encoder gives printable ASCII its own byte and hands any other code point a spare
 * byte code the first time it meets it. Only after all pages and forms are encoded are the
 * ToUnicode map, Differences and planted widths known, so the font and its cmap are completed
 * last. encrypt_pdf reopens a saved file with MuPDF and saves it again encrypted.
 */
#include "pdf_writer.h"

#include "mupdf.h"
#include "pdf_objects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace orvessa::testing {

// Twelve bytes, 2x2 pixels of three 8-bit components, the size the image XObject in bytes()
// declares.
const std::uint8_t kImagePixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250};

namespace {

// Byte codes with a glyph of their own in WinAnsiEncoding, handed out to the
// planted code points, so that every planted character has a real width.
std::vector<int> spare_codes()
{
    std::vector<int> codes;
    // Leaves 121 of the 128 upper codes, the most distinct code points one writer can plant
    // outside the symbol range.
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D && c != 0xA0 && c != 0xAD)
            codes.push_back(c);
    return codes;
}

class Encoder {
public:
    Encoder(bool symbolic, const std::map<char32_t, std::u32string> &spelled)
        : spare_(spare_codes()), symbolic_(symbolic), spelled_(spelled)
    {
    }

    std::string encode(const std::u32string &text)
    {
        std::string hex;
        for (char32_t cp : text)
            hex += pdf::hex(code_for(cp), 2);
        return hex;
    }

    std::string to_unicode_cmap() const
    {
        std::vector<std::pair<int, std::u32string>> entries;
        // Printable ASCII always maps to itself. Planted codes follow in code-point order, each
        // with the text spelled gives for its code point where it has one.
        for (int c = 0x20; c < 0x7F; ++c)
            entries.emplace_back(c, std::u32string(1, static_cast<char32_t>(c)));
        for (const auto &[cp, code] : planted_) {
            const auto it = spelled_.find(cp);
            entries.emplace_back(code, it == spelled_.end() ? std::u32string(1, cp) : it->second);
        }
        return pdf::to_unicode_cmap(entries, 1);
    }

private:
    int code_for(char32_t cp)
    {
        // Printable ASCII is never planted; each such character is its own code.
        if (cp >= 0x20 && cp < 0x7F)
            return static_cast<int>(cp);
        if (cp == 0)
            throw std::invalid_argument("U+0000 cannot be planted");
        // A code point already met keeps its first code, so repeats on any run or page agree.
        auto it = planted_.find(cp);
        if (it != planted_.end())
            return it->second;
        const auto in_use = [&](int code) {
            for (const auto &[other, c] : planted_)
                if (c == code)
                    return true;
            return false;
        };
        int code = -1;
        // In a symbolic font, U+F020..U+F0FF take their low byte, U+F041 giving 0x41, which must
        // not already belong to another planted code point.
        if (symbolic_ && cp >= 0xF020 && cp <= 0xF0FF) {
            code = static_cast<int>(cp - 0xF000);
            if (in_use(code))
                throw std::invalid_argument("a planted code point already took this symbol's code");
        } else {
            // Spare codes go out in order, skipping any a symbol code point already took;
            // next_spare_ never moves back.
            while (next_spare_ < spare_.size() && in_use(spare_[next_spare_]))
                ++next_spare_;
            if (next_spare_ == spare_.size())
                throw std::invalid_argument("too many distinct planted code points");
            code = spare_[next_spare_++];
        }
        planted_.emplace(cp, code);
        return code;
    }

public:
    // The code given to a planted code point, or -1.
    int planted_code(char32_t cp) const
    {
        const auto it = planted_.find(cp);
        return it == planted_.end() ? -1 : it->second;
    }

private:
    std::vector<int> spare_;
    bool symbolic_;
    // Held by reference, so the map must outlive the Encoder, as the writer's own member does in
    // bytes().
    const std::map<char32_t, std::u32string> &spelled_;
    std::size_t next_spare_ = 0;
    std::map<char32_t, int> planted_;
};

std::string utf16be_string(const std::u32string &text)
{
    // A PDF text string in UTF-16BE with the FEFF byte order mark first.
    std::string hex = "FEFF";
    for (char32_t cp : text)
        hex += pdf::utf16be(cp);
    return "<" + hex + ">";
}

std::string text_ops(Encoder &enc, const TextRun &run)
{
    std::string show;
    // Kerned runs show each character alone with -40 after it, moving the next glyph right by 40
    // thousandths of the font size, 0.48 units at size 12.
    if (run.kerned) {
        show = "[";
        for (char32_t cp : run.text)
            show += "<" + enc.encode(std::u32string(1, cp)) + "> -40 ";
        show += "] TJ";
    } else {
        show = "<" + enc.encode(run.text) + "> Tj";
    }
    std::string place = pdf::num(run.x) + " " + pdf::num(run.y) + " Td ";
    // A rotation replaces Td with a full Tm; at 30 degrees the cosine prints as 0.866025 and the
    // sine as 0.5.
    if (run.angle != 0) {
        const double r = run.angle * 3.14159265358979323846 / 180;
        place = pdf::num(std::cos(r)) + " " + pdf::num(std::sin(r)) + " " + pdf::num(-std::sin(r)) + " " + pdf::num(std::cos(r)) + " " +
                pdf::num(run.x) + " " + pdf::num(run.y) + " Tm ";
    }
    if (run.render_mode != 0)
        place += std::to_string(run.render_mode) + " Tr ";
    if (run.char_space != 0)
        place += pdf::num(run.char_space) + " Tc ";
    std::string ops = "BT /F1 " + pdf::num(run.size) + " Tf " + place + show + " ET\n";
    // Tc belongs to the graphics state and outlives ET, so it is reset or it would space out the
    // runs after this one.
    if (run.char_space != 0)
        ops += "0 Tc\n";
    // A zero-area clip inside q/Q paints nothing while the text stays in the content stream.
    if (run.clipped_away)
        ops = "q 0 0 0 0 re W n\n" + ops + "Q\n";
    // Marked content carrying ActualText, which gives extractors the run's text whatever its codes
    // read as.
    if (!run.actual_text.empty())
        ops = "/Span << /ActualText " + utf16be_string(run.actual_text) + " >> BDC\n" + ops + "EMC\n";
    return ops;
}

std::string rect_array(const AnnotRect &r)
{
    return "[" + pdf::num(r.x0) + " " + pdf::num(r.y0) + " " + pdf::num(r.x1) + " " + pdf::num(r.y1) + "]";
}

// The advances of codes 32..255 as MuPDF draws the base font, with those
// of the planted code points in widths in their stead.
std::string widths_entry(const std::string &base_font, const Encoder &enc, const std::map<char32_t, int> &widths)
{
    // Only planted code points carry given widths, and their codes override the font's own
    // advances.
    std::map<int, int> given;
    for (const auto &[cp, w] : widths)
        if (const int code = enc.planted_code(cp); code >= 0)
            given[code] = w;
    const mu::Context ctx;
    const auto font = mu::own<mu::Handle<fz_font, fz_drop_font>>(ctx, fz_new_base14_font, base_font.c_str());
    std::string out = " /FirstChar 32 /LastChar 255 /Widths [";
    for (int code = 32; code <= 255; ++code) {
        const auto it = given.find(code);
        const char *name = fz_glyph_name_from_win_ansi[code];
        // Codes without a WinAnsi glyph name take glyph 0's advance; advances come in ems and are
        // scaled and rounded, 0.5 becoming 500.
        const int gid = name ? mu::call(ctx, fz_encode_character_by_glyph_name, font.get(), name) : 0;
        const long w = it != given.end() ? it->second
                                         : std::lround(1000 * mu::call(ctx, fz_advance_glyph, font.get(), gid, 0));
        out += std::to_string(w) + " ";
    }
    return out + "]";
}

} // namespace

PageSpec &PdfWriter::add_page(double width, double height)
{
    PageSpec p;
    p.width = width;
    p.height = height;
    pages.push_back(std::move(p));
    return pages.back();
}

PageSpec &PdfWriter::add_text_page(const std::u32string &text)
{
    PageSpec &p = add_page();
    p.text.push_back(TextRun{72, 720, 12, text, false});
    return p;
}

std::string PdfWriter::bytes() const
{
    // Objects 1..3 are fixed: catalog, page tree, font. The font's
    // ToUnicode map is known only after every page is encoded, so it
    // goes last.
    Encoder enc(symbolic, spelled);
    // Three empty slots for catalog, page tree and font, so the image pushed next is object 4.
    std::vector<std::string> objs(3);
    std::vector<int> page_ids;
    const int image_id = 4;
    objs.push_back(pdf::stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8",
                                 std::string(reinterpret_cast<const char *>(kImagePixels), sizeof kImagePixels)));
    const std::string font_res = "/Font << /F1 3 0 R >>";
    int shared_form_id = 0;
    if (!shared_form.empty()) {
        std::string form;
        for (const TextRun &run : shared_form)
            form += text_ops(enc, run);
        objs.push_back(pdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [" +
                                         pdf::num(shared_form_scale) + " 0 0 " + pdf::num(shared_form_scale) +
                                         " 0 0] /Resources << " + font_res + " >>",
                                     form));
        // The form's object number is the list's size right after its push.
        shared_form_id = static_cast<int>(objs.size());
    }

    for (const PageSpec &p : pages) {
        std::string content, form;
        // Runs marked in_form go into a per-page form drawn through /Fm1; all others go straight
        // into the page's content.
        for (const TextRun &run : p.text)
            (run.in_form ? form : content) += text_ops(enc, run);
        for (const ImageRect &im : p.images)
            content += "q " + pdf::num(im.w) + " 0 0 " + pdf::num(im.h) + " " + pdf::num(im.x) + " " + pdf::num(im.y) +
                       " cm /Im1 Do Q\n";
        std::string xobjects = "/Im1 " + std::to_string(image_id) + " 0 R";
        if (!form.empty()) {
            objs.push_back(pdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 " + pdf::num(p.width) + " " +
                                             pdf::num(p.height) + "] /Resources << " + font_res + " >>",
                                         form));
            xobjects += " /Fm1 " + std::to_string(objs.size()) + " 0 R";
            content += "/Fm1 Do\n";
        }
        // The shared form is drawn only on pages that give it two coordinates, translated to them.
        if (p.shared_form_at.size() == 2 && shared_form_id) {
            xobjects += " /Fs " + std::to_string(shared_form_id) + " 0 R";
            content += "q 1 0 0 1 " + pdf::num(p.shared_form_at[0]) + " " + pdf::num(p.shared_form_at[1]) + " cm /Fs Do Q\n";
        }
        objs.push_back(pdf::stream("", content));
        const int content_id = static_cast<int>(objs.size());

        std::string annots;
        for (const AnnotRect &r : p.redactions) {
            objs.push_back("<< /Type /Annot /Subtype /Redact /Rect " + rect_array(r) + " >>");
            annots += std::to_string(objs.size()) + " 0 R ";
        }
        for (const AnnotRect &r : p.links) {
            objs.push_back("<< /Type /Annot /Subtype /Link /Rect " + rect_array(r) +
                           " /Border [0 0 0] /A << /S /URI /URI (https://example.org/) >> >>");
            annots += std::to_string(objs.size()) + " 0 R ";
        }

        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdf::num(p.width) + " " + pdf::num(p.height) +
                       "] /Resources << " + font_res + " /XObject << " + xobjects + " >> >> /Contents " +
                       std::to_string(content_id) + " 0 R" +
                       (annots.empty() ? std::string() : " /Annots [" + annots + "]") +
                       (p.rotate ? " /Rotate " + std::to_string(p.rotate) : std::string()) +
                       (p.crop.size() == 4 ? " /CropBox [" + pdf::num(p.crop[0]) + " " + pdf::num(p.crop[1]) + " " +
                                                 pdf::num(p.crop[2]) + " " + pdf::num(p.crop[3]) + "]"
                                           : std::string()) +
                       " >>");
        // Page ids are kept for the Kids array, which object 2 gets once every page exists.
        page_ids.push_back(static_cast<int>(objs.size()));
    }

    // Written only now, once every run has passed through enc and planted_ is complete.
    objs.push_back(pdf::stream("", enc.to_unicode_cmap()));
    const int cmap_id = static_cast<int>(objs.size());
    objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int id : page_ids)
        kids += std::to_string(id) + " 0 R ";
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_ids.size()) + " >>";
    // A symbolic font gets no /Encoding. glyph_names replaces the encoding with Differences that
    // name planted codes only.
    std::string encoding = symbolic ? std::string() : std::string(" /Encoding /WinAnsiEncoding");
    if (!glyph_names.empty()) {
        std::string differences;
        for (const auto &[cp, name] : glyph_names)
            if (const int code = enc.planted_code(cp); code >= 0)
                differences += std::to_string(code) + " /" + name + " ";
        encoding = " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [" + differences + "] >>";
    }
    // Widths are written only when some are given or all_widths asks for them, and then cover the
    // whole 32..255 range.
    objs[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /" + base_font + encoding +
              (widths.empty() && !all_widths ? std::string() : widths_entry(base_font, enc, widths)) + " /ToUnicode " +
              std::to_string(cmap_id) + " 0 R >>";

    // With a producer, an Info dictionary goes last and the trailer points to it.
    if (producer.empty())
        return pdf::file(objs);
    std::string text = "<FEFF";
    for (const char32_t c : producer)
        text += pdf::utf16be(c);
    objs.push_back("<< /Producer " + text + "> >>");
    return pdf::file(objs, static_cast<int>(objs.size()));
}

void PdfWriter::save(const std::string &path) const
{
    std::ofstream f(path, std::ios::binary);
    f << bytes();
    // The stream state after writing reports a failed open or write.
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

void encrypt_pdf(const std::string &in, const std::string &out, const std::string &user_password,
                 const std::string &owner_password)
{
    const mu::Context ctx;
    const auto doc = mu::own<mu::Document>(ctx, pdf_open_document, in.c_str());
    pdf_write_options opts = pdf_default_write_options;
    opts.do_encrypt = PDF_ENCRYPT_AES_128;
    // Every permission bit is set, so the encryption restricts nothing once the file is opened.
    opts.permissions = ~0;
    // snprintf copies into the fixed buffers, cutting a password too long for them.
    std::snprintf(opts.upwd_utf8, sizeof opts.upwd_utf8, "%s", user_password.c_str());
    std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s", owner_password.c_str());
    const pdf_write_options *o = &opts;
    mu::call(ctx, pdf_save_document, doc.get(), out.c_str(), o);
}

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp replaces the XXXXXX in place
    // and creates the folder.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/orvessa-test-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Removes the whole tree, and the error_code overload keeps a failure from throwing in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, which OutlineFace takes as a load
    // failure.
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    // Truncates any existing file before writing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace orvessa::testing
