#include "cores.h"
#include "page_runner.h"
#include "run_limits.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace orvessa {
namespace {

TEST(Cores, QuotaRoundsUpAndNoneIsZero)
{
    const struct {
        const char *quota, *period;
        int cores;
    } cases[] = {
        {"max", "100000", 0}, {"-1", "100000", 0},     {"100000", "100000", 1}, {"150000", "100000", 2},
        {"50000", "100000", 1}, {"400000", "100000", 4}, {"0", "100000", 0},      {"100000", "0", 0},
        {"", "", 0},            {"12x", "100000", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quota_cores(c.quota, c.period), c.cores) << c.quota << " " << c.period;
}

// The most threads alive at once while the pages of a document are worked
// on, as the kernel lists them: every worker exists from before the first
// page to after the last.
int threads_during_pages(const std::string &path, int pages)
{
    const Limits limits;
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    std::atomic<int> most{0};
    for_each_page_parallel(ctx, doc.get(), path, limits, pages, [&](fz_context *, pdf_document *, int) {
        int n = 0;
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/task"))
            ++n;
        int seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    });
    return most.load();
}

// As taskset -c N does: a child pinned to one of the CPUs it was given
// counts one core and works on the pages of a long document on one thread.
TEST(Cores, PinnedToOneCpuRunsOneThread)
{
    const testing::TempDir dir;
    const std::string path = dir.file("long.pdf");
    testing::PdfWriter w;
    constexpr int kPages = 96;
    for (int i = 0; i < kPages; ++i)
        w.add_text_page(U"A page");
    w.save(path);

    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_LE(usable_cores(), CPU_COUNT(&mine));
    // Where the process may use several, the count above sees them.
    if (usable_cores() > 1) {
        EXPECT_GT(threads_during_pages(path, kPages), 1);
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            _exit(10);
        if (usable_cores() != 1)
            _exit(11);
        if (page_workers(352) != 1)
            _exit(12);
        _exit(threads_during_pages(path, kPages) == 1 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no affinity set, 11: cores counted, 12: page workers, 13: threads";
}

} // namespace
} // namespace orvessa
