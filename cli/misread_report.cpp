#include "misread_report.h"

#include "json.h"

namespace orvessa::cli {

std::string misread_fonts_json(const Verification &v)
{
    std::string out = "[";
    for (const MisreadFont &f : v.fonts) {
        if (out.size() > 1)
            out += ",";
        std::string pages = "[";
        for (int p : f.pages)
            pages += (pages.size() > 1 ? "," : "") + std::to_string(p);
        pages += "]";
        std::string sample = "[";
        for (const MisreadPair &p : f.sample) {
            if (sample.size() > 1)
                sample += ",";
            sample += JsonObject().string("text", utf8(p.text)).string("printed", utf8(p.printed)).str();
        }
        sample += "]";
        out += JsonObject()
                   .number("font", f.font)
                   .string("font_name", f.font_name)
                   .raw("pages", pages)
                   .number("characters", f.characters)
                   .raw("sample", sample)
                   .str();
    }
    return out + "]";
}

std::string misread_text(const Verification &v)
{
    if (v.fonts.empty())
        return "";
    return ", " + std::to_string(v.fonts.size()) + " fuente(s) no dicen lo que imprimen · " +
           std::to_string(v.misread_characters()) + " caracteres";
}

} // namespace orvessa::cli
