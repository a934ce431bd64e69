// SIGKILL at random moments of a clean of a long document: the output path
// holds either nothing, the earlier copy or the whole new one, never part
// of one; what else a kill leaves is a hidden temporary file.
// ORVESSA_KILL_ROUNDS sets the rounds (scripts/hard_kill.sh runs many);
// ORVESSA_KILL_SEED repeats a run.

#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 300;

int env_number(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Starts `orvessa-cli clean` on path without waiting; no shell, output to /dev/null.
pid_t start_clean(const std::string &path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = ORVESSA_CLI_PATH, command = "clean", arg = path, dashes = "--";
    char *argv[] = {exe.data(), command.data(), dashes.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("posix_spawn failed");
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A whole copy: it opens, has every page and nothing left to clean.
void expect_whole_copy(const std::string &path)
{
    ScanResult r;
    ASSERT_NO_THROW(r = scan_pdf(path)) << path;
    EXPECT_EQ(r.pages, kPages);
    EXPECT_TRUE(r.findings.empty());
}

// Besides the input and the copy, only hidden temporary files.
void expect_only_temporaries_besides(const std::string &dir)
{
    const std::string head = ".doc_clean.pdf.", tail = ".orvessa-tmp";
    for (const auto &e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name == "doc.pdf" || name == "doc_clean.pdf")
            continue;
        EXPECT_TRUE(name.size() == head.size() + 6 + tail.size() && name.starts_with(head) && name.ends_with(tail))
            << name;
    }
}

TEST(CliHardKill, NeverLeavesAPartialCopyNorDamagesAnEarlierOne)
{
    const int rounds = env_number("ORVESSA_KILL_ROUNDS", 4);
    const unsigned seed = static_cast<unsigned>(env_number("ORVESSA_KILL_SEED", std::random_device{}()));
    SCOPED_TRACE(::testing::Message() << "ORVESSA_KILL_SEED=" << seed);
    std::mt19937 rng(seed);

    TempDir dir;
    PdfWriter w;
    for (int p = 0; p < kPages; ++p) {
        PageSpec &page = w.add_page();
        for (int line = 0; line < 40; ++line)
            page.text.push_back({50, 760 - 18.0 * line, 10, line % 4 ? U"Texto corriente de una línea" : U"Un símbolo \uF0B7 roto"});
    }
    const std::string in = dir.file("doc.pdf"), out = dir.file("doc_clean.pdf");
    w.save(in);

    // One clean to the end, for its length.
    const auto start = Clock::now();
    ASSERT_EQ(WEXITSTATUS(wait_for(start_clean(in))), 0);
    const auto whole = Clock::now() - start;
    expect_whole_copy(out);
    const std::string earlier = read_file(out);

    // Kills from the first moment to a little past the usual end.
    auto kill_at_random = [&] {
        std::uniform_int_distribution<long long> at(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 6 / 5);
        const pid_t pid = start_clean(in);
        std::this_thread::sleep_for(std::chrono::microseconds(at(rng)));
        ::kill(pid, SIGKILL);
        wait_for(pid);
    };
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "without an earlier copy, round " << round);
        fs::remove(out);
        kill_at_random();
        if (fs::exists(out))
            expect_whole_copy(out);
        expect_only_temporaries_besides(dir.path());
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "over an earlier copy, round " << round);
        write_file(out, earlier);
        kill_at_random();
        expect_whole_copy(out);
        expect_only_temporaries_besides(dir.path());
    }
}

} // namespace
} // namespace orvessa::testing
