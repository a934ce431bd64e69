/*
 * Runs a callback over every page of a PDF, across several threads when the document is long
 * enough. Each extra thread opens its own MuPDF context and copy of the document under the same
 * limits, while the calling thread uses the ones passed in. Threads claim pages in chunks from a
 * shared counter, so pages finish in no fixed order. A failure stops further claims, and the
 * exception of the lowest failing page is rethrown once every thread has joined.
 */
#include "page_runner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvessa {

namespace {

// Below this many pages per thread, opening the document again costs more
// than the thread saves.
constexpr int kMinPagesPerThread = 8;
// Pages a thread claims at once; with 20 pages, the first three claims get 0 to 3, 4 to 7 and 8 to
// 11.
constexpr int kChunk = 4;
// MuPDF keeps every object it has parsed until the document goes; a long
// read drops what nothing holds any more now and then, so its memory does
// not grow with the pages.
constexpr int kPagesBetweenClears = 64;

void forget_parsed_objects(fz_context *ctx, pdf_document *doc, int &pages_since)
{
    // The count is kept per thread; the 64th page since the last clear calls pdf_clear_xref and
    // starts the count again.
    if (++pages_since < kPagesBetweenClears)
        return;
    pages_since = 0;
    mu::call(ctx, pdf_clear_xref, doc);
}

} // namespace

void for_each_page_parallel(fz_context *ctx, pdf_document *doc, const std::string &path,
                            const Limits &limits, int count,
                            const std::function<void(fz_context *, pdf_document *, int)> &work)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 20 pages on 8 cores, this gives min(8, 2) = 2 threads; fewer than 16 pages always run
    // on the calling thread alone.
    const int threads = std::min(cores, count / kMinPagesPerThread);
    if (threads <= 1) {
        int pages_since = 0;
        for (int i = 0; i < count; ++i) {
            work(ctx, doc, i);
            forget_parsed_objects(ctx, doc, pages_since);
        }
        return;
    }

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex m;
    int failed_at = count;
    std::exception_ptr failure;

    auto run = [&](fz_context *c, pdf_document *d) {
        int pages_since = 0;
        while (!failed.load(std::memory_order_relaxed)) {
            const int start = next.fetch_add(kChunk);
            if (start >= count)
                return;
            for (int i = start; i < std::min(count, start + kChunk); ++i) {
                try {
                    work(c, d, i);
                    forget_parsed_objects(c, d, pages_since);
                } catch (...) {
                    const std::lock_guard lock(m);
                    // Another thread may already have failed on an earlier page; only the lowest
                    // index's exception is kept.
                    if (i < failed_at) {
                        failed_at = i;
                        failure = std::current_exception();
                    }
                    failed.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        }
    };
    auto run_own = [&] {
        try {
            const mu::Context own(limits);
            const mu::Document own_doc = mu::open_pdf(own, path.c_str());
            run(own, own_doc.get());
        } catch (...) {
            const std::lock_guard lock(m);
            if (!failure)
                failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run_own);
    run(ctx, doc);
    for (std::thread &t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvessa
