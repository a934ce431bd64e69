#include "font_facts.h"

#include "findings.h"
#include "glyph_names.h"
#include "to_unicode.h"

#include <cstring>

namespace orvessa {

namespace {

const char *name_of(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    return pdf_to_name(ctx, pdf_dict_get(ctx, dict, key));
}

pdf_obj *get(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    return mu::call(ctx, pdf_dict_get, dict, key);
}

// What pdf_load_encoding gives, without its C array.
void base_encoding(std::array<std::string, 256> &names, const char *encoding)
{
    const char *base[256] = {};
    pdf_load_encoding(base, encoding);
    for (int i = 0; i < 256; ++i)
        if (base[i])
            names[static_cast<std::size_t>(i)] = base[i];
}

// The names a simple font's encoding gives its codes, read as MuPDF reads
// them: a base encoding (StandardEncoding for a font that is neither embedded
// nor symbolic and names none), then the /Differences.
void encoding_names(fz_context *ctx, pdf_obj *font, const pdf_font_desc *desc, std::array<std::string, 256> &names)
{
    // As MuPDF took the flags: from the descriptor, or for a standard font
    // without one from its own metrics (Symbol and ZapfDingbats are symbolic).
    const bool embedded = desc->is_embedded != 0;
    const bool symbolic = (desc->flags & 4) != 0 && (desc->flags & 32) == 0;
    pdf_obj *encoding = get(ctx, font, PDF_NAME(Encoding));
    if (mu::call(ctx, pdf_is_name, encoding)) {
        base_encoding(names, mu::call(ctx, pdf_to_name, encoding));
        return;
    }
    if (!mu::call(ctx, pdf_is_dict, encoding)) {
        if (!embedded && !symbolic)
            base_encoding(names, "StandardEncoding");
        return;
    }
    pdf_obj *base = get(ctx, encoding, PDF_NAME(BaseEncoding));
    if (mu::call(ctx, pdf_is_name, base))
        base_encoding(names, mu::call(ctx, pdf_to_name, base));
    else if (!embedded && !symbolic)
        base_encoding(names, "StandardEncoding");
    pdf_obj *diff = get(ctx, encoding, PDF_NAME(Differences));
    const int n = mu::call(ctx, pdf_array_len, diff);
    int code = 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj *item = mu::call(ctx, pdf_array_get, diff, i);
        if (mu::call(ctx, pdf_is_int, item))
            code = mu::call(ctx, pdf_to_int, item);
        else if (mu::call(ctx, pdf_is_name, item) && code >= 0 && code < 256)
            names[static_cast<std::size_t>(code++)] = mu::call(ctx, pdf_to_name, item);
    }
}

// Whether every reader reads a code that the ToUnicode leaves out by the
// font's /Encoding: its /Differences, or a base encoding that pdf.js takes
// (MacRoman, MacExpert, WinAnsi; not for a symbol font it does not embed).
// Without one, pdf.js reads such a code as its raw byte once the font has a
// ToUnicode at all.
bool falls_back(fz_context *ctx, pdf_obj *font, const FontFacts &f)
{
    pdf_obj *encoding = get(ctx, font, PDF_NAME(Encoding));
    pdf_obj *base = encoding;
    if (mu::call(ctx, pdf_is_dict, encoding)) {
        if (mu::call(ctx, pdf_array_len, get(ctx, encoding, PDF_NAME(Differences))) > 0)
            return true;
        base = get(ctx, encoding, PDF_NAME(BaseEncoding));
    }
    const char *name = mu::call(ctx, pdf_to_name, base);
    const bool known = !std::strcmp(name, "MacRomanEncoding") || !std::strcmp(name, "MacExpertEncoding") ||
                       !std::strcmp(name, "WinAnsiEncoding");
    return known && (f.embedded || !f.symbol);
}

// What MuPDF made of each code of a simple font: its tables are indexed by
// code, since the encoding of a simple font is the identity.
void simple_codes(const pdf_font_desc *desc, FontFacts &f)
{
    for (unsigned c = 0; c < 256; ++c) {
        if (desc->cid_to_gid && c < desc->cid_to_gid_len)
            f.gids[c] = desc->cid_to_gid[c];
        if (desc->cid_to_ucs && c < desc->cid_to_ucs_len)
            f.encoding_reading[c] = desc->cid_to_ucs[c];
        int out[PDF_MRANGE_CAP];
        if (desc->to_unicode && pdf_lookup_cmap_full(desc->to_unicode, c, out) > 0)
            f.to_unicode_codes.set(c);
    }
}

} // namespace

FontFacts read_font_facts(fz_context *ctx, pdf_document *, pdf_obj *font, const pdf_font_desc *desc)
{
    FontFacts f;
    const char *subtype = mu::call(ctx, name_of, font, PDF_NAME(Subtype));
    f.base_name = mu::call(ctx, name_of, font, PDF_NAME(BaseFont));
    f.embedded = desc->is_embedded != 0;
    f.symbol = symbol_font_from_name(f.base_name);
    pdf_obj *to_unicode = get(ctx, font, PDF_NAME(ToUnicode));
    f.has_to_unicode = mu::call(ctx, pdf_is_stream, to_unicode);
    if (f.has_to_unicode) {
        const auto text = mu::own<mu::Handle<fz_buffer, fz_drop_buffer>>(ctx, pdf_load_stream, to_unicode);
        unsigned char *data = nullptr;
        const std::size_t len = fz_buffer_storage(ctx, text.get(), &data);
        f.silent_codes = empty_codes({reinterpret_cast<const char *>(data), len});
    }
    if (!std::strcmp(subtype, "Type0")) {
        f.kind = FontFacts::Kind::composite;
        const pdf_cmap *enc = desc->encoding;
        for (int i = 0; enc && i < enc->codespace_len; ++i)
            f.codespaces.push_back({enc->codespace[i].n, enc->codespace[i].low, enc->codespace[i].high});
        const char *name = enc ? enc->cmap_name : "";
        f.identity_encoding = !std::strcmp(name, "Identity-H") || !std::strcmp(name, "Identity-V");
    } else {
        f.kind = desc->font && desc->font->t3procs ? FontFacts::Kind::type3 : FontFacts::Kind::simple;
        f.codespaces.push_back({1, 0, 0xFF});
        encoding_names(ctx, font, desc, f.encoding_names);
        if (f.kind == FontFacts::Kind::simple)
            simple_codes(desc, f);
        f.encoding_falls_back = falls_back(ctx, font, f);
    }
    if (f.embedded && f.kind != FontFacts::Kind::type3 && desc->font && desc->font->buffer) {
        unsigned char *data = nullptr;
        const std::size_t len = fz_buffer_storage(ctx, desc->font->buffer, &data);
        f.program = read_font_program({data, len});
    }
    return f;
}

std::vector<unsigned> codes_for_cid(const pdf_font_desc *desc, const FontFacts &facts, unsigned cid)
{
    if (facts.kind != FontFacts::Kind::composite || facts.identity_encoding)
        return {cid};
    std::vector<unsigned> codes;
    for (const pdf_cmap *cmap = desc->encoding; cmap; cmap = cmap->usecmap) {
        for (int i = 0; i < cmap->rlen; ++i) {
            const pdf_range &r = cmap->ranges[i];
            if (cid >= r.out && cid - r.out <= static_cast<unsigned>(r.high - r.low))
                codes.push_back(r.low + (cid - r.out));
        }
        for (int i = 0; i < cmap->xlen; ++i) {
            const pdf_xrange &r = cmap->xranges[i];
            if (cid >= r.out && cid - r.out <= r.high - r.low)
                codes.push_back(r.low + (cid - r.out));
        }
    }
    return codes;
}

bool text_is_guess(const pdf_font_desc *desc, const FontFacts &facts, unsigned code)
{
    if (facts.kind == FontFacts::Kind::composite || code > 255 || !desc)
        return false;
    int mapped[256];
    if (desc->to_unicode && pdf_lookup_cmap_full(desc->to_unicode, code, mapped) > 0)
        return false;
    const std::string &name = facts.encoding_names[code];
    const int read = code < desc->cid_to_ucs_len ? desc->cid_to_ucs[code] : 0xFFFD;
    if (name.empty() || is_garbage_char(static_cast<char32_t>(read)))
        return false;
    const auto text = text_from_glyph_name(name, facts.symbol == SymbolFont::zapf_dingbats);
    // A ligature's name reads as its letters, MuPDF's as the one character.
    return !text || (text->size() == 1 && (*text)[0] != static_cast<char32_t>(read));
}

int code_bytes(const FontFacts &facts, unsigned code)
{
    for (const Codespace &c : facts.codespaces)
        if (code >= c.low && code <= c.high)
            return c.bytes;
    return facts.kind == FontFacts::Kind::composite ? 2 : 1;
}

} // namespace orvessa
