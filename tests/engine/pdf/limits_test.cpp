/*
 * Checks that the run limits stop a scan and a clean. A memory cap ends the call with an Error
 * that names the cap. A deadline already past, or a cancel flag already set, ends the call before
 * it finishes, and a cancel raised from another thread stops a long scan within two seconds. Each
 * test writes its own document with long_document and reads the failure text through failure_of.
 */
#include "clean.h"
#include "run_limits.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace orvessa {
namespace {

using testing::PdfWriter;
using testing::TempDir;

// Each of the pages gets 40 lines, each holding one U+F0B7, so a scan finds pages × 40 findings:
// 20 pages give the 800 checked below.
std::string long_document(const TempDir &dir, int pages)
{
    PdfWriter w;
    for (int i = 0; i < pages; ++i) {
        testing::PageSpec &p = w.add_page();
        for (int line = 0; line < 40; ++line)
            p.text.push_back({50, 760 - 18.0 * line, 10, U"Some ordinary text on a line \uF0B7 and more"});
    }
    const std::string path = dir.file("long.pdf");
    w.save(path);
    return path;
}

// A call that throws nothing yields a marker text rather than an empty string, so searching it for
// an expected phrase fails.
std::string failure_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(Limits, MemoryCapEndsTheCallWithAClearMessage)
{
    TempDir dir;
    const std::string path = long_document(dir, 20);
    Limits tight;
    tight.memory_bytes = 64 << 10;
    const std::string msg = failure_of([&] { scan_pdf(path, tight); });
    EXPECT_NE(msg.find("64 KB de memoria"), std::string::npos) << "[" << msg << "]";
    EXPECT_EQ(scan_pdf(path).findings.size(), 20u * 40u);  // the default cap is ample
}

TEST(Limits, DeadlineAndCancelStopScanAndClean)
{
    TempDir dir;
    const std::string path = long_document(dir, 20);
    const Findings findings = analyze_pdf(path);
    const std::string out = dir.file("long_clean.pdf");

    Limits past;
    // One second in the past, so the scan is over time from its first check of the clock.
    past.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_NE(failure_of([&] { scan_pdf(path, past); }).find("demasiado"), std::string::npos);

    const std::atomic<bool> cancelled{true};
    Limits cancel;
    cancel.cancel = &cancelled;
    EXPECT_THROW(scan_pdf(path, cancel), Cancelled);
    CleanOptions options;
    options.limits = cancel;
    EXPECT_THROW(clean_pdf_checked(path, out, findings, options), Cancelled);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no copy, no temp
}

TEST(Limits, CancelFromAnotherThreadStopsARunningScan)
{
    TempDir dir;
    const std::string path = long_document(dir, 400);
    std::atomic<bool> flag{false}, started{false};
    // The scan looks at the clock of a deadline now and then: the first
    // look says it runs, and the cancel comes then, not after a guess at
    // how long the scan takes to start.
    const std::function<std::chrono::steady_clock::time_point()> clock = [&] {
        started.store(true);
        return std::chrono::steady_clock::now();
    };
    Limits limits;
    limits.cancel = &flag;
    limits.clock = &clock;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    std::thread canceller([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for the scan's first look at the clock but gives up after ten seconds, so this
        // thread cannot spin forever if the clock is never read; the flag is set either way.
        while (!started.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        flag.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(scan_pdf(path, limits), Cancelled);
    canceller.join();
    // The two seconds bound both the wait for the first clock look and the time from the cancel to
    // the throw.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace orvessa
