#include "beyond_findings.h"

#include "exact_text.h"
#include "findings.h"

#include <optional>
#include <vector>

namespace orvessa {

BeyondFindings beyond_findings(const FontFacts &facts, const std::map<unsigned, std::u32string> &repaired)
{
    BeyondFindings out;
    if (facts.kind != FontFacts::Kind::simple)
        return out;
    // Every other code that selects a glyph and reads as a character, with
    // what the sources say of it.
    std::vector<std::pair<unsigned, std::optional<std::u32string>>> codes;
    bool whole = true;
    for (unsigned code = 0; code < 256; ++code) {
        const int gid = facts.gids[code];
        const char32_t read = facts.encoding_reading[code];
        if (gid <= 0 || facts.to_unicode_codes.test(code) || repaired.contains(code) || is_notdef(facts, code, gid) ||
            read == 0 || is_garbage_char(read))
            continue;
        const ExactText t = exact_text(facts, code, gid, 0, false);
        whole = whole && t.source != RepairSource::none;
        codes.emplace_back(code, t.source == RepairSource::none ? std::nullopt : std::optional(t.text));
    }
    for (const auto &[code, text] : codes) {
        if (!text)
            continue;
        const std::u32string as_read(1, facts.encoding_reading[code]);
        // The same text spelt otherwise (U+FB03 for "ffi") is written as
        // MuPDF reads it, which changes nothing there.
        if (as_extracted(*text) == as_extracted(as_read)) {
            if (!facts.encoding_falls_back)
                out.text[code] = as_read;
        } else if (whole && text->size() == 1) {
            out.text[code] = *text;
            out.misread[code] = as_read;
        }
    }
    return out;
}

} // namespace orvessa
