/*
 * Gathers the fonts a page can reach through its resources and checks font CMaps for flagged
 * controls. FontWalk descends from the page's resources into form XObjects, patterns and Type 3
 * fonts. It shares one seen set, so each resources dictionary and font is visited once, and a font
 * keeps the resources where it was first found. has_unloadable_font loads each font in turn;
 * maps_to_control and single_unicode inspect a CMap.
 */
#include "page_fonts.h"

#include "findings.h"

#include <unordered_set>

namespace orvessa {

namespace {

class FontWalk {
public:
    FontWalk(fz_context *ctx, pdf_document *doc) : ctx_(ctx), doc_(doc) {}

    void resources(pdf_obj *res, int depth)
    {
        // Real files nest forms a few levels deep; cycles end at seen().
        if (!res || depth > 32 || !mu::call(ctx_, pdf_is_dict, res) || seen(res))
            return;
        each(mu::call(ctx_, pdf_dict_get, res, PDF_NAME(Font)), [&](pdf_obj *font) { add_font(font, res, depth); });
        each(mu::call(ctx_, pdf_dict_get, res, PDF_NAME(XObject)), [&](pdf_obj *xobj) {
            // Only form XObjects have resources to follow; other XObjects are skipped.
            if (mu::call(ctx_, pdf_name_eq, mu::call(ctx_, pdf_dict_get, xobj, PDF_NAME(Subtype)), PDF_NAME(Form)))
                resources(mu::call(ctx_, pdf_dict_get, xobj, PDF_NAME(Resources)), depth + 1);
        });
        each(mu::call(ctx_, pdf_dict_get, res, PDF_NAME(Pattern)), [&](pdf_obj *pattern) {
            resources(mu::call(ctx_, pdf_dict_get, pattern, PDF_NAME(Resources)), depth + 1);
        });
    }

    std::vector<PageFont> fonts;

private:
    template <typename Fn>
    void each(pdf_obj *dict, Fn &&fn)
    {
        if (!dict || !mu::call(ctx_, pdf_is_dict, dict))
            return;
        const int n = mu::call(ctx_, pdf_dict_len, dict);
        for (int i = 0; i < n; ++i)
            if (pdf_obj *v = mu::call(ctx_, pdf_dict_get_val, dict, i); v && mu::call(ctx_, pdf_is_dict, v))
                fn(v);
    }

    void add_font(pdf_obj *font, pdf_obj *res, int depth)
    {
        // A font reached again through another resources dictionary is skipped, so fonts holds one
        // entry per font object.
        if (seen(font))
            return;
        fonts.push_back(PageFont{font, res, mu::call(ctx_, pdf_to_num, font)});
        // A Type 3 font's glyphs are procedures with resources of their own.
        if (mu::call(ctx_, pdf_name_eq, mu::call(ctx_, pdf_dict_get, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
            resources(mu::call(ctx_, pdf_dict_get, font, PDF_NAME(Resources)), depth + 1);
    }

    bool seen(pdf_obj *obj)
    {
        const int num = mu::call(ctx_, pdf_to_num, obj);
        // Direct objects are told apart by address.
        const std::uintptr_t key = num > 0 ? static_cast<std::uintptr_t>(num) << 1
                                           : reinterpret_cast<std::uintptr_t>(obj) | 1;
        return !seen_.insert(key).second;
    }

    fz_context *ctx_;
    pdf_document *doc_;
    std::unordered_set<std::uintptr_t> seen_;
};

pdf_obj *page_resources(fz_context *ctx, pdf_page *page)
{
    return pdf_page_resources(ctx, page);
}

} // namespace

std::vector<PageFont> page_fonts(fz_context *ctx, pdf_document *doc, pdf_page *page)
{
    FontWalk walk(ctx, doc);
    walk.resources(mu::call(ctx, page_resources, page), 0);
    return std::move(walk.fonts);
}

FontDesc load_font(fz_context *ctx, pdf_document *doc, const PageFont &font)
{
    return mu::own<FontDesc>(ctx, pdf_load_font, doc, font.resources, font.dict);
}

bool has_unloadable_font(fz_context *ctx, pdf_document *doc, pdf_page *page)
{
    for (const PageFont &f : page_fonts(ctx, doc, page)) {
        try {
            // The loaded font is released at once, since only whether loading throws matters.
            // Cancellation propagates, and any other error marks the page after mu::check_limits
            // runs.
            load_font(ctx, doc, f);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            mu::check_limits(ctx);
            return true;
        }
    }
    return false;
}

namespace {

bool flagged_control(unsigned v)
{
    // True for all C0 controls except tab, line feed and carriage return.
    return v < 0x20 && is_garbage_char(static_cast<char32_t>(v));
}

// Example: out 0x05 with high - low of 2 checks 5, 6 and 7, while an out of 0x20 or above checks
// nothing.
bool range_has_control(unsigned low, unsigned high, unsigned out)
{
    // Values out .. out + (high - low); only the first 32 can be controls.
    for (unsigned v = out; v < 0x20 && v - out <= high - low; ++v)
        if (flagged_control(v))
            return true;
    return false;
}

} // namespace

bool maps_to_control(const pdf_cmap *cmap)
{
    // Follows the usecmap chain, checking the ranges of each CMap in it.
    for (; cmap; cmap = cmap->usecmap) {
        for (int i = 0; i < cmap->rlen; ++i)
            if (range_has_control(cmap->ranges[i].low, cmap->ranges[i].high, cmap->ranges[i].out))
                return true;
        for (int i = 0; i < cmap->xlen; ++i)
            if (range_has_control(cmap->xranges[i].low, cmap->xranges[i].high, cmap->xranges[i].out))
                return true;
        for (int i = 0; i < cmap->mlen; ++i) {
            // A one-to-many entry stores its length at dict[at] with its values after it. Only
            // single-value entries are checked, and the bound keeps dict[at + 1] in range.
            const unsigned at = cmap->mranges[i].out;
            if (static_cast<int>(at) + 1 < cmap->dlen && cmap->dict[at] == 1 &&
                flagged_control(static_cast<unsigned>(cmap->dict[at + 1])))
                return true;
        }
    }
    return false;
}

int single_unicode(pdf_cmap *to_unicode, int code)
{
    int out[256];
    if (!to_unicode || code < 0)
        return -1;
    // Returns -1 for a null map, a negative code, or any code that does not map to exactly one
    // value.
    return pdf_lookup_cmap_full(to_unicode, static_cast<unsigned>(code), out) == 1 ? out[0] : -1;
}

} // namespace orvessa
