// Any bytes, read as a results file of --results: the reader either takes
// them, keeping whole lines and at most a cut tail, or refuses them with a
// message. Read in two pieces, it answers as read in one.

#include "fuzz_support.h"

#include "error.h"
#include "json.h"
#include "results.h"

#include <string_view>

using namespace orvessa;

namespace {

// What one reading of the bytes yields, kept so that readings split at different points can be
// compared.
struct Read {
    bool refused = false;
    std::uint64_t kept = 0, cut = 0;
    std::unordered_map<std::string, cli::Answer> answers;
};

// Feeds two pieces and then finishes; with split equal to the size the second piece is empty,
// which is a reading in one piece.
Read read(std::string_view bytes, std::size_t split)
{
    Read r;
    cli::ResultsReader reader("scan");
    try {
        reader.feed(bytes.substr(0, split));
        reader.feed(bytes.substr(split));
        reader.finish();
    } catch (const Error &e) {
        if (!*e.what())
            fuzz::fail("a refusal without a message");
        // A refusal leaves kept, cut and answers at their defaults, so only refused is compared
        // then.
        r.refused = true;
        return r;
    }
    r.kept = reader.kept();
    r.cut = reader.cut();
    r.answers = reader.answers();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const Read whole = read(bytes, size);
    // The split comes from the first byte, from 0 to size inclusive: with 10 bytes and a first
    // byte of 27 it splits at 27 % 11 = 5. Empty input splits at 0 without reading data.
    const Read pieces = read(bytes, size == 0 ? 0 : data[0] % (size + 1));
    if (whole.refused != pieces.refused || whole.kept != pieces.kept || whole.cut != pieces.cut)
        fuzz::fail("read in pieces, the results file reads otherwise");
    if (whole.refused)
        return 0;
    if (whole.kept + whole.cut != size)
        fuzz::fail("kept and cut bytes do not add up to the file");
    // Every kept byte ends a line, so at most one unfinished tail line is cut.
    if (whole.kept > 0 && bytes[whole.kept - 1] != '\n')
        fuzz::fail("the kept part does not end with a whole line");
    if (whole.answers.size() != pieces.answers.size())
        fuzz::fail("read in pieces, the answers differ");
    for (const auto &[path, a] : whole.answers) {
        const auto it = pieces.answers.find(path);
        if (it == pieces.answers.end() || !(it->second.stamp == a.stamp) || it->second.status != a.status)
            fuzz::fail("read in pieces, the answers differ");
        if (a.status < 0 || a.status > 2)
            fuzz::fail("a status that is not 0, 1 or 2");
    }
    // The lines that --results writes for these answers read back as them.
    std::string again;
    // Each answer is rewritten as a --results line around a minimal JSON object, with the path
    // escaped by append_json_string.
    for (const auto &[path, a] : whole.answers) {
        std::string json = "{\"file\":";
        cli::append_json_string(json, path);
        again += cli::results_line(json + "}", "scan", path, a.stamp, a.status) + "\n";
    }
    // The rebuilt text ends every line with a newline, so a reading of it must cut nothing.
    const Read back = read(again, again.size());
    if (back.refused || back.answers.size() != whole.answers.size() || back.cut != 0)
        fuzz::fail("the written lines do not read back");
    for (const auto &[path, a] : whole.answers) {
        const auto it = back.answers.find(path);
        if (it == back.answers.end() || !(it->second.stamp == a.stamp) || it->second.status != a.status)
            fuzz::fail("a written line reads back otherwise");
    }
    return 0;
}
