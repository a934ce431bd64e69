// Any bytes, read as the list of --files-from: names without their
// separators, none empty, in the order of the bytes.

#include "fuzz_support.h"

#include "file_list.h"

#include <string_view>

using namespace orvessa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const cli::FileList list = cli::parse_file_list(bytes);
    const char sep = list.by_nul ? '\0' : '\n';
    // The list must be split on NULs exactly when the bytes hold a NUL: "a\0b" must read by NUL,
    // and "a\nb" by lines.
    if (list.by_nul != (bytes.find('\0') != std::string_view::npos))
        fuzz::fail("a list read by NULs without one, or by lines with one");
    std::size_t at = 0;
    for (const std::string &name : list.names) {
        if (name.empty() || name.find(sep) != std::string::npos)
            fuzz::fail("an empty name, or one with its separator");
        // Searching on from the end of the previous name forces byte order, and a repeated name,
        // as in "a\na", matches its later entry.
        at = bytes.find(name, at);
        if (at == std::string_view::npos)
            fuzz::fail("a name that is not in the list, in order");
        // Both neighbours must be a separator or the edge of the bytes, so "ab" found inside "xab"
        // fails.
        if ((at > 0 && bytes[at - 1] != sep) || (at + name.size() < size && bytes[at + name.size()] != sep))
            fuzz::fail("a name that is not all of an entry");
        at += name.size();
    }
    return 0;
}
