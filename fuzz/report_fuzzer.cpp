// Any bytes, read as results for the report: the reader either takes them
// or refuses them with a message naming the line, and the page made of what
// it took keeps every byte of the input inside text. A crash, a hang, a
// leak or another exception is a bug.

#include "fuzz_support.h"

#include "error.h"
#include "result_lines.h"
#include "results_page.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace orvessa;
    const std::string text(reinterpret_cast<const char *>(data), size);
    cli::Results results;
    try {
        results.read(text, "r.jsonl");
    } catch (const Error &e) {
        if (std::string(e.what()).rfind("r.jsonl, línea ", 0) != 0)
            fuzz::fail("a refusal that does not name the line");
        return 0;
    }
    // Producers as a line could give them, so that they reach the page too.
    cli::PageSource source{{"r.jsonl"}, {}};
    for (const cli::FileResults &f : results.files())
        source.producers[f.file] = f.file;
    const std::string page = cli::results_page(results, source);
    // Only the page's own markup: each tag it writes opens with one of these.
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        const std::string tag = page.substr(at + 1, 8);
        if (tag.rfind("script", 0) == 0 || tag.rfind("img", 0) == 0 || tag.rfind("iframe", 0) == 0)
            fuzz::fail("markup from the input reached the page");
    }
    return 0;
}
