// bench_batch [--files N]
//   many small files in one call of orvessa-cli against MuPDF's own text
//   extraction, one process a file and one process for them all; its peak
//   memory as the files grow; and a run killed halfway and started again.
//
// The files are built here, one and two pages of the kinds the corpus holds
// (plain prose, a symbol font's private-use codes, U+FFFD, controls, text in
// a form, rotated and cropped pages, images), each with text of its own.

#include "font_fixtures.h"
#include "harness.h"
#include "pdf_writer.h"

#include "cores.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Handed to posix_spawn so that each child gets this process's environment.
extern char **environ;

namespace orvessa::bench {
namespace {

using testing::PageSpec;
using testing::PdfWriter;

// Writes one small PDF to path. i % 8 picks its kind and the decimal digits of i go into its text,
// so no two files of a run carry the same text. For example, i = 13 gives kind 5: a cropped page
// of 30 lines followed by a page reading "anexo 13".
void write_kind(const std::string &path, int i)
{
    PdfWriter w;
    // The digits of i as a UTF-32 string. Each digit is ASCII, so widening one char at a time
    // keeps it exact.
    const std::u32string n = [&] {
        std::u32string s;
        for (const char c : std::to_string(i))
            s += static_cast<char32_t>(c);
        return s;
    }();
    const std::u32string prose = U"Informe número " + n + U" del archivo, con texto corriente de una línea";
    switch (i % 8) {
    case 0:
        w.add_text_page(prose);
        break;
    case 1: {
        w.base_font = "SymbolMT";
        w.symbolic = true;
        w.add_text_page(U"\uF0B7 " + n + U" \uF0B7 \uF0A7");
        break;
    }
    case 2:
        w.add_text_page(prose);
        w.add_text_page(U"segunda p\uFFFDgina " + n);
        break;
    case 3: {
        PageSpec &p = w.add_page();
        p.text.push_back({72, 700, 11, prose + U" \u0003", true});
        p.images.push_back({72, 400, 120, 90});
        break;
    }
    case 4: {
        // A page built with 842 and 595 and turned by 90 degrees. Its second line holds the
        // private-use codes U+E001 and U+E002.
        PageSpec &p = w.add_page(842, 595);
        p.rotate = 90;
        p.text.push_back({60, 500, 10, prose});
        p.text.push_back({60, 480, 10, U"privado \uE001\uE002 " + n});
        break;
    }
    case 5: {
        PageSpec &p = w.add_page();
        // Crop box inset 36 units on each side. The 30 lines step down 20 units at a time, from y
        // = 740 to y = 160.
        p.crop = {36, 36, 576, 756};
        for (int line = 0; line < 30; ++line)
            p.text.push_back({50, 740 - 20.0 * line, 10, prose});
        w.add_text_page(U"anexo " + n);
        break;
    }
    case 6: {
        PageSpec &p = w.add_page();
        p.text.push_back({72, 700, 12, U"enlace " + n});
        p.links.push_back({72, 690, 200, 715});
        break;
    }
    default:
        w.add_text_page(U"t\uFFFD\uFFFDtulo roto " + n);
        break;
    }
    w.save(path);
}

// Totals for one or more reaped children. The caller sets the wall time, and reap() sets the peak
// and the CPU time.
struct Measured {
    double seconds = 0;
    long long peak_kb = 0;  // the largest of the processes' resident peaks
    double cpu = 0;         // their user and system time together, seconds
};

// Starts args[0] with args as its argv and returns without waiting. stdin is /dev/null, stdout
// goes to out (created or truncated), and stderr is discarded. The argv pointers point into args,
// and a failed start throws.
pid_t spawn(const std::vector<std::string> &args, const char *out = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp, does no PATH search, so args[0] must be a path to the
    // program.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

// Waits for one child (any with -1); its peak is added to m.
pid_t reap(pid_t pid, Measured &m, bool must_succeed = true)
{
    // wait4 is retried while a signal interrupts it. Any other failure, such as ECHILD when no
    // child is left, throws.
    int status = 0;
    rusage usage{};
    pid_t got;
    while ((got = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        throw std::runtime_error("wait4 failed");
    // The peak is the largest ru_maxrss of the children, which Linux reports in kilobytes, while
    // CPU time is summed. Ten processes of 50 MB each therefore report 50 MB of peak.
    m.peak_kb = std::max(m.peak_kb, static_cast<long long>(usage.ru_maxrss));
    m.cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // orvessa-cli says 1 for files with findings.
    if (must_succeed && (!WIFEXITED(status) || WEXITSTATUS(status) > 1))
        throw std::runtime_error("a child failed");
    return got;
}

// Times one child from spawn to reap, so the figure includes process start and exit.
Measured run_one(const std::vector<std::string> &args)
{
    Measured m;
    const double t0 = now_seconds();
    reap(spawn(args), m);
    m.seconds = now_seconds() - t0;
    return m;
}

// One process a file, jobs of them at a time.
Measured run_each(const std::vector<std::string> &files, const std::vector<std::string> &before, unsigned jobs)
{
    // At most jobs children run at once. When that many are running, whichever child finishes
    // first is reaped before the next one starts, and the rest are reaped after the loop. jobs
    // must be at least 1, since with 0 the first reap finds no child and throws.
    Measured m;
    const double t0 = now_seconds();
    std::size_t running = 0;
    for (const std::string &f : files) {
        if (running == jobs) {
            reap(-1, m);
            --running;
        }
        std::vector<std::string> args = before;
        args.push_back(f);
        spawn(args);
        ++running;
    }
    for (; running > 0; --running)
        reap(-1, m);
    m.seconds = now_seconds() - t0;
    return m;
}

// Counts non-empty lines. A file that does not exist yet reads as 0, which the kill loop in main
// relies on before the first result is written.
std::size_t count_lines(const std::string &path)
{
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += !line.empty();
    return n;
}

// The distinct "file" values and the number of lines of a results file.
std::pair<std::size_t, std::size_t> distinct_files(const std::string &path)
{
    // A line counts as a file only if it starts with {"file":" (9 characters) and a later ",
    // follows. The value between them is taken, so {"file":"/t/f3.pdf","x":1} gives /t/f3.pdf.
    // Every line, matching or not, adds to the line count.
    std::ifstream in(path);
    std::set<std::string> files;
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        const std::size_t start = line.find("{\"file\":\"");
        const std::size_t end = line.find("\",", 9);
        if (start == 0 && end != std::string::npos)
            files.insert(line.substr(9, end - 9));
    }
    return {files.size(), lines};
}

// Copies of the glyph-recognition fixture used for the repair comparison.
constexpr int kOcrFiles = 6;

// Files per second, rounded to a whole number: 10000 files in 25 s gives 400 files/s.
std::string rate(std::size_t files, double seconds)
{
    return fixed(static_cast<double>(files) / seconds, 0) + " files/s";
}

// Takes kilobytes, as ru_maxrss gives them: 153600 kB prints 150.0 MiB.
std::string mib(long long kb)
{
    return fixed(static_cast<double>(kb) / 1024, 1) + " MiB";
}

} // namespace
} // namespace orvessa::bench

int main(int argc, char **argv)
{
    using namespace orvessa::bench;
    // --files sets the number of generated files, 10000 by default. Values below 100, or text that
    // atoi reads as 0, become 100. Arguments are read in pairs, so any other key and a trailing
    // unpaired argument are skipped.
    std::size_t count = 10000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--files")
            count = static_cast<std::size_t>(std::max(100, std::atoi(argv[i + 1])));
    try {
        const orvessa::testing::TempDir dir;
        std::vector<std::string> files;
        std::string list, tenth_list;
        // File i is written as kind i % 8. The first count / 10 files (1000 of 10000) also go in
        // the tenth list for the memory-growth comparison.
        for (std::size_t i = 0; i < count; ++i) {
            files.push_back(dir.file("f" + std::to_string(i) + ".pdf"));
            write_kind(files.back(), static_cast<int>(i));
            list += files.back() + "\n";
            if (i < count / 10)
                tenth_list += files.back() + "\n";
        }
        orvessa::testing::write_file(dir.file("list"), list);
        orvessa::testing::write_file(dir.file("tenth"), tenth_list);
        const std::string script = dir.file("stext.js");
        // A mutool run script that extracts structured text from every page of every file named on
        // its command line, all in one process.
        orvessa::testing::write_file(script, "for (var i = 0; i < scriptArgs.length; ++i) {\n"
                                             "    var doc = Document.openDocument(scriptArgs[i]);\n"
                                             "    for (var p = 0, n = doc.countPages(); p < n; ++p)\n"
                                             "        doc.loadPage(p).toStructuredText('preserve-whitespace');\n"
                                             "    if (i % 50 == 49)\n"
                                             "        gc();  // else every document stays till the end\n"
                                             "}\n");
        const unsigned jobs = static_cast<unsigned>(orvessa::usable_cores());
        const std::string cli = ORVESSA_CLI_PATH, mutool = ORVESSA_MUTOOL;
        const std::string n = std::to_string(count);
        // Removes the results file first. The killed run below shows that a run given an existing
        // results file carries on from it, which would skip work here.
        auto ours = [&](const std::string &list_file, const std::string &results, unsigned j) {
            std::remove(results.c_str());
            return run_one({cli, "scan", "--files-from", list_file, "--results", results, "--jobs", std::to_string(j)});
        };

        print_header();
        std::vector<std::string> mutool_all = {mutool, "run", script};
        mutool_all.insert(mutool_all.end(), files.begin(), files.end());
        // Each run finishes before the next starts, in this order: per-file mutool draw on jobs
        // cores, one orvessa-cli call on jobs cores, one mutool run, one orvessa-cli call with
        // --jobs 1, and one orvessa-cli call over the tenth list.
        const Measured each = run_each(files, {mutool, "draw", "-q", "-F", "stext", "-o", "/dev/null"}, jobs);
        const Measured many = ours(dir.file("list"), dir.file("r.jsonl"), jobs);
        const Measured all_ref = run_one(mutool_all);
        const Measured one = ours(dir.file("list"), dir.file("r1.jsonl"), 1);
        const Measured tenth = ours(dir.file("tenth"), dir.file("r10.jsonl"), jobs);
        // Above 1 means the single call finished sooner than the per-file processes: 40 s against
        // 20 s gives 2.00x.
        const double speed = each.seconds / many.seconds;
        print_row({n + " files, one call on " + std::to_string(jobs) + " cores / one mutool draw -F stext a file, " +
                       std::to_string(jobs) + " at a time",
                   rate(count, many.seconds), rate(count, each.seconds), fixed(speed, 2) + "x", ">= 1x", speed >= 1});
        // The bound of 0.7 lets orvessa-cli with --jobs 1 take up to about 1.43 times as long as
        // the single mutool run.
        const double single = all_ref.seconds / one.seconds;
        print_row({n + " files, one call with --jobs 1 / one mutool run over all files (stext)",
                   rate(count, one.seconds), rate(count, all_ref.seconds), fixed(single, 2) + "x", ">= 0.7x",
                   single >= 0.7});
        // Peak of the full list over the peak of a tenth. For example, 150 MiB against 130 MiB
        // gives 1.15, within the 1.25 bound.
        const double growth = static_cast<double>(many.peak_kb) / static_cast<double>(tenth.peak_kb);
        print_row({"peak memory, " + n + " files / " + std::to_string(count / 10) + " files", mib(many.peak_kb),
                   mib(tenth.peak_kb), fixed(growth, 2), "<= 1.25", growth <= 1.25});
        print_note("peak memory of one mutool draw a file: " + mib(each.peak_kb) + "; of mutool run over all: " +
                   mib(all_ref.peak_kb) + "; of orvessa-cli --jobs 1: " + mib(one.peak_kb));

        // Repairs that recognise glyphs: one process keeps its Tesseracts
        // from file to file, where a process a file starts them each time.
        // CPU time, which other work on the machine moves less than the clock.
        std::vector<std::string> ocr_files;
        std::string ocr_list;
        {
            orvessa::testing::FontFixtureOptions o;
            o.pages = {orvessa::testing::sample_pages().front()};
            // One fixture built from the first sample page. Its bytes are written kOcrFiles times,
            // so every repair gets the same input.
            const std::string bytes = orvessa::testing::make_font_fixture(o).bytes;
            for (int i = 0; i < kOcrFiles; ++i) {
                ocr_files.push_back(dir.file("ocr" + std::to_string(i) + ".pdf"));
                orvessa::testing::write_file(ocr_files.back(), bytes);
                ocr_list += ocr_files.back() + "\n";
            }
            orvessa::testing::write_file(dir.file("ocr-list"), ocr_list);
        }
        // Both sides run one repair at a time with --jobs 1, so parallelism enters neither CPU
        // total.
        const Measured ocr_each = run_each(ocr_files, {cli, "repair", "--jobs", "1"}, 1);
        const Measured ocr_one = run_one({cli, "repair", "--jobs", "1", "--files-from", dir.file("ocr-list")});
        // Summed CPU of six processes over that of one call: 12 s against 9 s gives 1.33x, above
        // the 1.15x bound.
        const double kept = ocr_each.cpu / ocr_one.cpu;
        print_row({std::to_string(kOcrFiles) + " repairs that recognise glyphs, CPU: one call / one orvessa-cli a file",
                   fixed(ocr_one.cpu / kOcrFiles, 2) + " s a file", fixed(ocr_each.cpu / kOcrFiles, 2) + " s a file",
                   fixed(kept, 2) + "x", ">= 1.15x", kept >= 1.15});

        // Killed once half the files have their lines, then started again.
        const std::string results = dir.file("killed.jsonl");
        // The results file is not removed and no --jobs is given. The same args serve the killed
        // run and the restart, so the restart finds the partial results file.
        const std::vector<std::string> args = {cli, "scan", "--files-from", dir.file("list"), "--results", results};
        const pid_t pid = spawn(args);
        // Polls every 5 ms until half the files have result lines. If the child exits first,
        // waitpid reaps it and the run throws.
        for (int status = 0; count_lines(results) < count / 2;) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                throw std::runtime_error("the run to kill ended first");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        Measured ignored;
        // Reaped without the success check, since death by signal is the expected outcome here.
        reap(pid, ignored, false);
        // Counted after reaping, so lines written between the last poll and the kill are included.
        const std::size_t at_kill = count_lines(results);
        const Measured resumed = run_one(args);
        // Passes only when the results hold exactly count lines and count distinct files. That
        // means the restart added each remaining file once and repeated none already written.
        const auto [distinct, lines] = distinct_files(results);
        print_row({n + " files killed at " + std::to_string(at_kill) + " lines and started again: lines, files",
                   std::to_string(lines) + ", " + std::to_string(distinct), n + ", " + n,
                   std::to_string(lines) + ", " + std::to_string(distinct), "= " + n + ", " + n,
                   lines == count && distinct == count});
        // count - at_kill is the number of files left for the second run, for example 10000 - 5030
        // = 4970.
        print_note("the second run took " + fixed(resumed.seconds, 1) + " s for the " +
                   std::to_string(count - at_kill) + " files left");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_batch: %s\n", e.what());
        return 1;
    }
}
