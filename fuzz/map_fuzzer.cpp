// Any text, read as the map of repair --map: it parses into lines that keep
// their promises, or fails with a message that names its line.

#include "fuzz_support.h"

#include "error.h"
#include "glyph_map.h"

#include <string_view>

using namespace orvessa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<cli::MapLine> lines;
    try {
        lines = cli::parse_glyph_map(text);
    } catch (const Error &e) {
        if (!std::string_view(e.what()).starts_with("línea "))
            fuzz::fail("a map error that names no line");
        return 0;
    }
    int last = 0;
    for (const cli::MapLine &l : lines) {
        if (l.number <= last)
            fuzz::fail("map lines out of order");
        last = l.number;
        if (l.font_object <= 0)
            fuzz::fail("a map line of no font object");
        if (refusal_of(l.text) != TextRefusal::none)
            fuzz::fail("a map text that the review would refuse");
    }
    return 0;
}
