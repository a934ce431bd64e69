// Any bytes that scan are cleaned: the copy is either written whole, with
// counts that add up and every page still there, or not at all, and no
// temporary file stays behind either way.

#include "fuzz_support.h"

#include "clean.h"
#include "scan.h"

#include <algorithm>

using namespace orvessa;

namespace {

void check_report(const CleanReport &r, const ScanResult &scan)
{
    if (r.removed < 0 || r.remaining < 0 ||
        r.removed + r.remaining != static_cast<int>(scan.findings.size()))
        fuzz::fail("removed and remaining do not add up to the findings");
    if (!std::is_sorted(r.pages_restored.begin(), r.pages_restored.end()) ||
        std::adjacent_find(r.pages_restored.begin(), r.pages_restored.end()) != r.pages_restored.end())
        fuzz::fail("restored pages out of order or repeated");
    for (const int p : r.pages_restored)
        if (p < 1 || p > scan.pages)
            fuzz::fail("a restored page beyond the document");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::write_copy(data, size, [](const std::string &input, const std::string &copy, const ScanResult &scan) {
        CleanOptions options;
        options.limits = fuzz::limits();
        options.pens = scan.pens;  // as the window and the CLI clean
        check_report(clean_pdf_checked(input, copy, scan.findings, options), scan);
    });
    return 0;
}
