// Batch runs from a list into a results file: a run killed halfway and
// started again ends with one line per file, and bad batch input gets a
// clear error without losing anything.

#include "pdf_writer.h"
#include "run_cli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The CLI child gets this process's environment through posix_spawn.
extern char **environ;

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;

// Tiny documents, every third with a symbol, so that lines differ.
std::vector<std::string> write_files(const TempDir &dir, int count)
{
    // Files are named f0.pdf, f1.pdf, and so on. Each i divisible by 3 holds a private-use symbol;
    // the rest read "texto corriente" plus a letter cycling through a to z, so f1 and f27 both end
    // in "b". The names are relative to dir, so callers run the CLI with dir as its working
    // directory.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        PdfWriter w;
        w.add_text_page(i % 3 ? U"texto corriente " + std::u32string(1, U'a' + i % 26) : U"un s\uF0B7mbolo");
        const std::string name = "f" + std::to_string(i) + ".pdf";
        w.save(dir.file(name));
        names.push_back(name);
    }
    return names;
}

// Every name gets sep after it, the last one too: {"a","b"} gives "a\nb\n", and an empty vector
// gives "".
std::string joined(const std::vector<std::string> &names, char sep = '\n')
{
    std::string out;
    for (const std::string &n : names)
        out += n + sep;
    return out;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    // A trailing break adds no empty line, but text after the last break (a cut line) is kept as a
    // line of its own: "x\ny" gives {"x","y"}, "x\n" gives {"x"}, and "" gives {}.
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start != text.size())
        out.push_back(text.substr(start));
    return out;
}

std::vector<std::string> sorted_lines(const std::string &text)
{
    // Sorting lets two results files be compared even though parallel jobs write their lines in
    // any order.
    std::vector<std::string> lines = lines_of(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The "file" of each line, which must be a whole results line.
std::multiset<std::string> files_in(const std::string &results)
{
    std::multiset<std::string> files;
    for (const std::string &line : lines_of(results)) {
        // Parsing with exceptions off turns an unparsable line into a discarded value. The EXPECT
        // below then fails on it instead of the test throwing.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains("status") && j.contains("mtime_ns")) << line;
        // Only lines with a "file" key are counted. A multiset keeps a file with two lines visible
        // as a duplicate.
        if (j.is_object() && j.contains("file"))
            files.insert(j["file"].get<std::string>());
    }
    return files;
}

// Starts the CLI without waiting for it and returns its pid for the caller to poll, kill and reap.
// All three standard streams go to /dev/null, so the child never blocks on a pipe.
pid_t start_cli(const std::vector<std::string> &args, const std::string &cwd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{ORVESSA_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> c_argv;
    // c_argv points into the strings of argv, which must stay alive until the spawn call.
    for (std::string &a : argv)
        c_argv.push_back(a.data());
    c_argv.push_back(nullptr);
    // posix_spawn has no chdir of its own in glibc 2.36's public API.
    const fs::path back = fs::current_path();
    // The whole process's working directory changes for this span, so the child inherits cwd. It
    // is restored straight after the spawn.
    fs::current_path(cwd);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, c_argv[0], &actions, nullptr, c_argv.data(), environ);
    fs::current_path(back);
    posix_spawn_file_actions_destroy(&actions);
    // On failure posix_spawn returns an error number rather than setting pid.
    if (rc != 0)
        throw std::runtime_error("posix_spawn failed");
    return pid;
}

TEST(CliBatch, AKilledRunStartedAgainEndsWithOneLinePerFile)
{
    TempDir dir;
    constexpr int kFiles = 300;
    const std::vector<std::string> names = write_files(dir, kFiles);
    write_file(dir.file("list"), joined(names));
    const std::string results = dir.file("results.jsonl");
    // Both paths are relative and resolve inside dir, the run's working directory. Three jobs let
    // the kill land while several files are in flight.
    const std::vector<std::string> args = {"scan", "--files-from", "list", "--results", "results.jsonl",
                                           "--jobs", "3"};

    const pid_t pid = start_cli(args, dir.path());
    // Killed once a third of the files have their lines, between any two
    // system calls of the run.
    bool ended = false;
    // Polls every 200 µs until 100 of the 300 lines exist or the child has ended. The results file
    // may not exist yet, and ec keeps exists from throwing.
    for (;;) {
        std::error_code ec;
        if (fs::exists(results, ec) && lines_of(read_file(results)).size() >= kFiles / 3)
            break;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs, and returns pid (reaping it) once
        // it has ended.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(ended) << "the run ended before it could be killed";
    ::kill(pid, SIGKILL);
    int status = 0;
    // Retries only when a signal interrupts the wait, so the killed child is always reaped before
    // its file is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::size_t before = lines_of(read_file(results)).size();
    // If every line were already written, the kill came too late to test a restart.
    EXPECT_LT(before, static_cast<std::size_t>(kFiles));
    // What a write cut by a power loss would leave on top of that.
    write_file(results, read_file(results) + "{\"file\":\"f7.pdf\",\"pages\":1,\"cou");

    // The restart has to report the cut line and how many files already had lines. It reads only
    // the files still missing, printing one stdout line for each.
    const CliRun again = run_cli(args, {dir.path(), {}});
    EXPECT_EQ(again.exit_code, 1) << again.err;
    EXPECT_NE(again.err.find("estaba cortada"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find(" de 300 archivo(s) ya tienen su línea"), std::string::npos) << again.err;
    EXPECT_EQ(again.out_lines().size(), kFiles - before) << again.err;

    // Each file has exactly one line, and the cut fragment is gone.
    const std::multiset<std::string> files = files_in(read_file(results));
    EXPECT_EQ(files, std::multiset<std::string>(names.begin(), names.end()));
    // The same lines as one run that was never stopped.
    const CliRun whole = run_cli({"scan", "--files-from", "list", "--results", "whole.jsonl"}, {dir.path(), {}});
    EXPECT_EQ(whole.exit_code, 1);
    EXPECT_EQ(sorted_lines(read_file(results)), sorted_lines(read_file(dir.file("whole.jsonl"))));

    // A third run has nothing left, and says what it found.
    const CliRun third = run_cli(args, {dir.path(), {}});
    EXPECT_EQ(third.exit_code, 1);
    EXPECT_EQ(third.out, "");
    EXPECT_EQ(lines_of(read_file(results)).size(), static_cast<std::size_t>(kFiles));
}

// Without --results the output is what it always was: --files-from only
// adds paths, and a changed file is read again with a line of its own.
TEST(CliBatch, AListAddsPathsAndAChangedFileIsReadAgain)
{
    TempDir dir;
    const std::vector<std::string> names = write_files(dir, 4);
    write_file(dir.file("list"), joined({names[2], names[3]}));
    const CliRun args_only = run_cli({"scan", "--json", names[0], names[1], names[2], names[3]}, {dir.path(), {}});
    // Names from the list follow the positional ones, so the output matches the four arguments in
    // order.
    const CliRun listed = run_cli({"scan", "--json", names[0], names[1], "--files-from", "list"}, {dir.path(), {}});
    EXPECT_EQ(listed.out, args_only.out);
    EXPECT_EQ(listed.err, "");
    // With "-" the list is read from stdin, here fed from the list file.
    CliEnv from_stdin{dir.path(), {}};
    from_stdin.stdin_path = dir.file("list");
    EXPECT_EQ(run_cli({"scan", "--json", names[0], names[1], "--files-from", "-"}, from_stdin).out, args_only.out);

    write_file(dir.file("two"), joined({names[0], names[1]}));
    // f0 holds a symbol (0 % 3 == 0), so the first run exits 1 and leaves two lines in r.jsonl.
    const CliRun first = run_cli({"scan", "--results", "r.jsonl", "--files-from", "two"}, {dir.path(), {}});
    EXPECT_EQ(first.exit_code, 1);
    PdfWriter changed;
    changed.add_text_page(U"otro texto, más largo que el de antes");
    // Rewriting f1 with longer text changes its size and modification time.
    changed.save(dir.file(names[1]));
    // Only f1 is read again; f0 keeps its line and is not printed.
    const CliRun second = run_cli({"scan", "--json", "--results", "r.jsonl", "--files-from", "two"}, {dir.path(), {}});
    EXPECT_EQ(second.exit_code, 1);  // f0's symbol, from the first run's line
    ASSERT_EQ(second.out_lines().size(), 1u) << second.out;
    EXPECT_TRUE(second.out.starts_with("{\"file\":\"" + names[1] + "\",")) << second.out;
    const std::vector<std::string> lines = lines_of(read_file(dir.file("r.jsonl")));
    // f1's old line stays, and its new one is appended after f0's and the old one.
    ASSERT_EQ(lines.size(), 3u);
    // The results line is the --json line with its keys added at the end.
    EXPECT_TRUE(lines[2].starts_with(second.out.substr(0, second.out.size() - 2) + ",\"command\":\"scan\",\"size\":"))
        << lines[2];
}

// A full disk, as a file size limit makes one: the line that does not fit
// is taken back, no more files are read, and a run with room ends the work.
TEST(CliBatch, ALineThatCannotBeWrittenIsTakenBackAndTheRunStops)
{
    TempDir dir;
    const std::vector<std::string> names = write_files(dir, 6);
    write_file(dir.file("list"), joined(names));
    const std::vector<std::string> args = {"scan", "--files-from", "list", "--results", "r.jsonl", "--jobs", "1"};
    CliEnv small{dir.path(), {}};
    // The run may grow no file past 700 bytes, so a line that would cross that mark cannot be
    // written.
    small.file_size_limit = 700;
    const CliRun full = run_cli(args, small);
    // Exit code 2 marks the write failure, unlike the 1 given for symbols.
    EXPECT_EQ(full.exit_code, 2);
    EXPECT_NE(full.err.find("no se puede escribir en el archivo de resultados r.jsonl"), std::string::npos) << full.err;
    const std::string kept = read_file(dir.file("r.jsonl"));
    ASSERT_FALSE(kept.empty());
    // The file ends at a whole line, since the partial one was removed, and it stays within the
    // limit.
    EXPECT_TRUE(kept.ends_with("\n"));
    EXPECT_LE(kept.size(), 700u);
    EXPECT_LT(full.out_lines().size(), names.size());

    const CliRun again = run_cli(args, {dir.path(), {}});
    EXPECT_EQ(again.exit_code, 1) << again.err;
    // A run that stopped this way leaves no cut line to report.
    EXPECT_EQ(again.err.find("cortada"), std::string::npos) << again.err;
    EXPECT_EQ(files_in(read_file(dir.file("r.jsonl"))), std::multiset<std::string>(names.begin(), names.end()));
}

// A map of a million lines; a tenth under a sanitizer, which reads each
// line sixteen times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kMapLines = 100'000;
#else
constexpr int kMapLines = 1'000'000;
#endif

// One bad-input case. setup runs after the default files exist, and may be null.
struct BadInput {
    const char *what;
    std::function<void(const TempDir &)> setup;
    std::vector<std::string> args;
    int exit_code;
    std::string err;              // a part of stderr
    int out_lines;                // on stdout
    bool results_unchanged;       // else it ends with one line per file of list
};

TEST(CliBatch, BadBatchInputGetsAClearErrorAndLosesNothing)
{
    // A complete results line for a.pdf, as --results writes it, with command, size, mtime_ns and
    // status.
    const std::string one_line = "{\"file\":\"a.pdf\",\"pages\":1,\"count\":0,\"pages_affected\":0,\"top_code\":null,"
                                 "\"findings\":[],\"command\":\"scan\",\"size\":1,\"mtime_ns\":1,\"status\":0}\n";
    // Builds a setup that replaces r.jsonl with exactly these bytes.
    const auto results_holds = [](std::string bytes) {
        return [bytes](const TempDir &dir) { write_file(dir.file("r.jsonl"), bytes); };
    };
    // a.pdf's own line, and then these bytes.
    const auto answered_then = [](std::string bytes) {
        // Scans a.pdf first so r.jsonl holds a genuine line, then appends the bytes. In the
        // cut-line cases only b and c are read afterwards, which gives the two stdout lines.
        return [bytes](const TempDir &dir) {
            run_cli({"scan", "--results", "r.jsonl", "a.pdf"}, {dir.path(), {}});
            write_file(dir.file("r.jsonl"), read_file(dir.file("r.jsonl")) + bytes);
        };
    };
    const std::vector<std::string> scan = {"scan", "--files-from", "list", "--results", "r.jsonl"};
    const BadInput cases[] = {
        {"a last line cut by a kill", answered_then("{\"file\":\"b.p"), scan, 0, "estaba cortada", 2, false},
        {"a last line that a power cut filled with NULs", answered_then("{\"file\":\"b" + std::string(700, '\0')),
         scan, 0, "estaba cortada", 2, false},
        {"NULs and then more lines", results_holds(one_line + std::string(9, '\0') + "\n" + one_line), scan, 2,
         "línea 2: tiene bytes NUL", 0, true},
        {"a line of another command", results_holds(std::string(one_line).replace(one_line.find("scan"), 4, "clean")),
         scan, 2, "línea 1: es de «clean», y esta orden es «scan»", 0, true},
        {"the output of --json for a results file",
         results_holds("{\"file\":\"a.pdf\",\"pages\":1,\"count\":0,\"pages_affected\":0,\"top_code\":null,"
                       "\"findings\":[]}\n"),
         scan, 2, "no la escribió --results", 0, true},
        {"a file that is no results file, without a line break", results_holds("%PDF-1.7 binario"), scan, 2,
         "línea 1: no termina y no es una línea de resultados", 0, true},
        {"a results file another run holds", nullptr, scan, 2, "otra ejecución de orvessa-cli escribe", 0, true},
        {"a list naming a folder and a missing file",
         [](const TempDir &dir) {
             // a, b and c still get their lines and stdout lines; the folder and the missing file
             // end the run with exit 2.
             fs::create_directory(dir.file("carpeta"));
             write_file(dir.file("list"), "a.pdf\ncarpeta\nno-esta.pdf\nb.pdf\nc.pdf\n");
         },
         scan, 2, "carpeta: Error: es una carpeta", 3, false},
        {"a list of lines naming a file whose name has a line break",
         [](const TempDir &dir) {
             fs::copy_file(dir.file("a.pdf"), dir.file("dos\nlíneas.pdf"));
             // Read as lines, the name splits into "dos" and "líneas.pdf", neither of which is an
             // existing file.
             write_file(dir.file("list"), "a.pdf\nb.pdf\nc.pdf\ndos\nlíneas.pdf\n");
         },
         scan, 2, "líneas.pdf: Error: no existe; es un trozo de «dos\\nlíneas.pdf»", 3, false},
        {"the same name in a NUL-separated list",
         [](const TempDir &dir) {
             fs::copy_file(dir.file("a.pdf"), dir.file("dos\nlíneas.pdf"));
             write_file(dir.file("list"), std::string("a.pdf") + '\0' + "b.pdf" + '\0' + "c.pdf" + '\0' +
                                              "dos\nlíneas.pdf" + '\0');
         },
         scan, 0, "", 5, false},  // the name's line break is in its line of text
        {"the same file named twice", [](const TempDir &dir) { write_file(dir.file("list"), "a.pdf\nb.pdf\nc.pdf\n./b.pdf\n"); },
         {"scan", "a.pdf", "--files-from", "list", "--results", "r.jsonl"}, 0,
         "2 nombre(s) de la lista repiten un archivo ya nombrado (el primero, a.pdf)", 3, false},
        {"a list that cannot be read", nullptr, {"scan", "--files-from", "no-hay-lista"}, 2,
         "no se puede leer la lista no-hay-lista", 0, true},
        {"a map of a million lines, the last one broken",
         [](const TempDir &dir) {
             // Writes kMapLines − 1 well-formed rows followed by a cut one at line kMapLines. The
             // font is 1 + i/65536 and the code is i % 65536, so each pair is distinct; for
             // example, i = 65536 gives font 2, code "0".
             std::string map;
             for (int i = 0; i + 1 < kMapLines; ++i)
                 map += "{\"font\":" + std::to_string(1 + i / 65536) + ",\"code\":\"" + std::to_string(i % 65536) +
                        "\",\"text\":\"a\"}\n";
             write_file(dir.file("map.jsonl"), map + "{\"font\":1,\n");
         },
         {"repair", "--map", "map.jsonl", "--files-from", "list", "--results", "r.jsonl"}, 2,
         "el mapa map.jsonl, línea " + std::to_string(kMapLines) + ":", 0, true},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh directory with three clean PDFs, the default list and an empty
        // r.jsonl, before its own setup runs.
        TempDir dir;
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf"}) {
            PdfWriter w;
            w.add_text_page(U"todo en orden");
            w.save(dir.file(name));
        }
        write_file(dir.file("list"), "a.pdf\nb.pdf\nc.pdf\n");
        write_file(dir.file("r.jsonl"), "");
        if (c.setup)
            c.setup(dir);
        // Another run's lock, for the case that needs one.
        int holder = -1;
        if (std::string(c.what).starts_with("a results file another")) {
            // An exclusive flock on r.jsonl, held for the whole run, stands for another run
            // writing the same file.
            ASSERT_EQ(::flock(holder = ::open(dir.file("r.jsonl").c_str(), O_RDONLY), LOCK_EX), 0);
        }
        // A snapshot taken after setup and locking, against which the unchanged cases are checked.
        const std::string results_before = read_file(dir.file("r.jsonl"));

        const CliRun run = run_cli(c.args, {dir.path(), {}});
        if (holder >= 0)
            ::close(holder);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(static_cast<int>(run.out_lines().size()), c.out_lines) << run.out;
        const std::string results = read_file(dir.file("r.jsonl"));
        if (c.results_unchanged) {
            EXPECT_EQ(results, results_before);
            // In the repair case, no repaired copy may appear either.
            EXPECT_FALSE(fs::exists(dir.file("a_fixed.pdf")));
            continue;
        }
        // Every name of the list has its line, once.
        const std::string list = read_file(dir.file("list"));
        // The separator is NUL if the list holds one, and a line break otherwise.
        const char sep = list.find('\0') == std::string::npos ? '\n' : '\0';
        std::multiset<std::string> expected;
        // Only entries ending in sep are taken; every list here ends with one. "./b.pdf" repeats
        // b.pdf, so it is expected to get no line of its own.
        for (std::size_t from = 0, end; (end = list.find(sep, from)) != std::string::npos; from = end + 1)
            if (const std::string name = list.substr(from, end - from); name != "./b.pdf")
                expected.insert(name);
        EXPECT_EQ(files_in(results), expected) << results;
    }
}

} // namespace
} // namespace orvessa::testing
