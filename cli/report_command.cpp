/*
 * Runs the report command: reads result lines from each named file or standard input into one
 * Results, finds each affected file's producer, and writes the results page through a PendingFile
 * that is committed only after the whole page is written. Producers missing from the lines are
 * read from the PDFs themselves, in parallel.
 */
#include "results_page.h"

#include "cores.h"
#include "error.h"
#include "mupdf.h"
#include "save.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

namespace orvessa::cli {

// Opens the PDF under its own 256 MiB (256 << 20 bytes) memory limit and 20-second deadline. Any
// Error while opening or reading gives nullopt; a lookup that finds no producer (negative length)
// gives an empty string.
std::optional<std::string> read_producer(const std::string &path)
{
    Limits limits;
    limits.memory_bytes = std::size_t{256} << 20;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    try {
        mu::Context ctx(limits);
        const mu::Document doc = mu::open_pdf(ctx, path.c_str());
        char buf[1024];
        const int n = mu::call(ctx, fz_lookup_metadata, &doc->super, "info:Producer", buf,
                               static_cast<int>(sizeof buf));
        return n < 0 ? std::string() : std::string(buf);
    } catch (const Error &) {
        return std::nullopt;
    }
}

namespace {

// "-" reads standard input; a file that cannot be opened leaves in failed, so it throws instead of
// yielding empty text.
std::string read_all(const std::string &name)
{
    if (name == "-")
        return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (!in || in.bad())
        throw Error(name + ": no se pudo leer");
    return s.str();
}

// Each affected file's producer: a line's, else the PDF's, read on up to
// jobs threads.
std::map<std::string, std::string> producers(const Results &results, unsigned jobs)
{
    std::map<std::string, std::string> out;
    std::vector<const FileResults *> to_read;
    for (const FileResults &f : results.files()) {
        if (!f.affected())
            continue;
        if (f.producer)
            out[f.file] = *f.producer;
        else
            to_read.push_back(&f);
    }
    std::vector<std::optional<std::string>> read(to_read.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // No more threads start than files to read. Each thread takes the next index from the atomic
    // counter, so each file is read once and each result lands in its own slot without locking.
    for (unsigned t = 0; t < jobs && t < to_read.size(); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < to_read.size();)
                read[i] = read_producer(to_read[i]->file);
        });
    for (std::thread &t : threads)
        t.join();
    for (std::size_t i = 0; i < to_read.size(); ++i)
        if (read[i])
            out[to_read[i]->file] = *read[i];
    return out;
}

} // namespace

int run_report(const Options &options)
{
    try {
        Results results;
        PageSource source;
        for (const std::string &name : options.paths) {
            // A true result means the source's cut last line was dropped; the rest of it is still
            // used.
            if (results.read(read_all(name), name))
                std::fprintf(stderr, "orvessa-cli: %s: se omite su última línea, cortada\n", name.c_str());
            source.results.push_back(name);
        }
        source.producers =
            producers(results, options.jobs ? options.jobs : static_cast<unsigned>(usable_cores()));
        PendingFile out(options.output);
        out.write(results_page(results, source));
        out.commit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvessa-cli: %s\n", e.what());
        return 2;
    }
}

} // namespace orvessa::cli
