/*
 * Turns a Verification's misread fonts into the two forms a scan line takes: a JSON array with
 * each font's identifiers, counts and a UTF-8 sample of text against printed pairs, and a Spanish
 * suffix for the text line.
 */
#include "misread_report.h"

namespace orvessa::cli {

Json misread_fonts_json(const Verification &v)
{
    Json out = Json::array();
    for (const MisreadFont &f : v.fonts) {
        Json sample = Json::array();
        for (const MisreadPair &p : f.sample)
            sample.push_back({{"text", utf8(p.text)}, {"printed", utf8(p.printed)}});
        out.push_back({{"font", f.font},
                       {"font_name", f.font_name},
                       {"pages", f.pages},
                       {"characters", f.characters},
                       {"sample", sample}});
    }
    return out;
}

std::string misread_text(const Verification &v)
{
    // An empty result lets scan_line append the suffix without checking.
    if (v.fonts.empty())
        return "";
    return ", " + std::to_string(v.fonts.size()) + " fuente(s) no dicen lo que imprimen · " +
           std::to_string(v.misread_characters()) + " caracteres";
}

} // namespace orvessa::cli
