// Any bytes, read as a PDF: the scan either answers within its promises or
// fails with a message. A crash, a hang, a leak or another exception is a bug.

#include "fuzz_support.h"

#include "error.h"
#include "scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace orvessa;
    const std::string input = fuzz::scratch("input.pdf");
    fuzz::write_input(input, data, size);
    try {
        const ScanResult result = scan_pdf(input, fuzz::limits());
        fuzz::check_scan(result);
        fuzz::check_scan_reads_as_text_device(input, result);
    } catch (const Error &e) {
        if (!*e.what())
            fuzz::fail("an error without a message");
    }
    return 0;
}
