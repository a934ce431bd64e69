#include "cores.h"
#include "page_runner.h"
#include "run_limits.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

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

// Work that reads its pages in another order than its indexes names them:
// each document, the workers' too, finds the page it reads without walking
// the page tree from the start (which parses every page before it), and
// the page is the one asked for.
TEST(PageRunner, EachDocumentKnowsWhereThePageReadIsWhateverItsIndex)
{
    const testing::TempDir dir;
    const std::string path = dir.file("widths.pdf");
    constexpr int kPages = 120;
    testing::PdfWriter w;
    for (int i = 0; i < kPages; ++i)
        w.add_page(300 + i, 400);
    w.save(path);
    const Limits limits;
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const auto page_of = [](int i) { return kPages - 1 - i; };
    std::vector<int> widths(kPages, 0);
    std::atomic<int> unplaced{0}, by_workers{0};
    for_each_page_parallel(
        ctx, doc.get(), path, limits, kPages,
        [&](fz_context *c, pdf_document *d, int i) {
            // Slow enough that the workers take pages before this thread
            // has read them all.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int page = page_of(i);
            by_workers += d != doc.get();
            if (!d->fwd_page_map || !d->fwd_page_map[page])
                ++unplaced;
            const mu::Page p = mu::load_page(c, d, page);
            const fz_rect r = mu::call(c, fz_bound_page, &p->super);
            widths[static_cast<std::size_t>(i)] = static_cast<int>(r.x1 - r.x0);
        },
        page_of);
    EXPECT_EQ(unplaced.load(), 0);
    if (page_workers(kPages) > 1) {
        EXPECT_GT(by_workers.load(), 0);
    }
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(widths[static_cast<std::size_t>(i)], 300 + page_of(i)) << i;
}

} // namespace
} // namespace orvessa
