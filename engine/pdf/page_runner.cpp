#include "page_runner.h"

#include "cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace orvessa {

namespace {

// Below this many pages per thread, opening the document again costs more
// than the thread saves.
constexpr int kMinPagesPerThread = 8;
constexpr int kChunk = 4;
// MuPDF keeps every object it has parsed until the document goes; a long
// read drops what nothing holds any more now and then, so its memory does
// not grow with the pages.
constexpr int kPagesBetweenClears = 64;

int thread_count(int count)
{
    return std::max(1, std::min(usable_cores(), count / kMinPagesPerThread));
}

// What the workers of one call share: the next chunk to take, and the
// failure of the lowest index so far.
class Pool {
public:
    explicit Pool(int count) : count_(count) {}

    // Runs work(i) for chunks of indexes until none are left or one failed;
    // after_page runs after each page that went well.
    template <typename Work, typename After>
    void take_chunks(Work &&work, After &&after_page)
    {
        while (!failed_.load(std::memory_order_relaxed)) {
            const int start = next_.fetch_add(kChunk);
            if (start >= count_)
                return;
            for (int i = start; i < std::min(count_, start + kChunk); ++i) {
                try {
                    work(i);
                    after_page();
                } catch (...) {
                    fail(i, std::current_exception());
                    return;
                }
            }
        }
    }

    // A failure outside any page, such as opening a worker's document.
    void fail(int index, std::exception_ptr e)
    {
        const std::lock_guard lock(m_);
        if (index < failed_at_ || !failure_) {
            failed_at_ = index;
            failure_ = e;
        }
        failed_.store(true, std::memory_order_relaxed);
    }

    // Runs body on threads - 1 new threads and on this one, then rethrows.
    template <typename Body>
    void run(int threads, Body &&body)
    {
        std::vector<std::thread> pool;
        pool.reserve(static_cast<std::size_t>(threads - 1));
        for (int t = 1; t < threads; ++t)
            pool.emplace_back([&, t] { body(t); });
        body(0);
        for (std::thread &t : pool)
            t.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    const int count_;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex m_;
    int failed_at_ = std::numeric_limits<int>::max();
    std::exception_ptr failure_;
};

class Forgetter {
public:
    Forgetter(fz_context *ctx, std::initializer_list<pdf_document *> docs) : ctx_(ctx), docs_(docs) {}
    void operator()()
    {
        if (++pages_ < kPagesBetweenClears)
            return;
        pages_ = 0;
        for (pdf_document *d : docs_)
            mu::call(ctx_, pdf_clear_xref, d);
    }

private:
    fz_context *ctx_;
    std::vector<pdf_document *> docs_;
    int pages_ = 0;
};

} // namespace

void for_each_page_parallel(fz_context *ctx, pdf_document *doc, const std::string &path,
                            const Limits &limits, int count,
                            const std::function<void(fz_context *, pdf_document *, int)> &work)
{
    Pool pool(count);
    pool.run(thread_count(count), [&](int t) {
        if (t == 0) {
            Forgetter forget(ctx, {doc});
            pool.take_chunks([&](int i) { work(ctx, doc, i); }, forget);
            return;
        }
        try {
            const mu::Context own(limits);
            const mu::Document own_doc = mu::open_pdf(own, path.c_str());
            Forgetter forget(own, {own_doc.get()});
            pool.take_chunks([&](int i) { work(own, own_doc.get(), i); }, forget);
        } catch (...) {
            pool.fail(count, std::current_exception());
        }
    });
}

int page_workers(int count)
{
    return thread_count(count);
}

void for_each_page_pair_parallel(
    const std::string &path_a, const std::string &path_b, const Limits &limits, int count,
    const std::function<void(fz_context *, pdf_document *, pdf_document *, int, int)> &work)
{
    Pool pool(count);
    pool.run(thread_count(count), [&](int worker) {
        try {
            const mu::Context own(limits);
            const mu::Document a = mu::open_pdf(own, path_a.c_str());
            const mu::Document b = mu::open_pdf(own, path_b.c_str());
            Forgetter forget(own, {a.get(), b.get()});
            pool.take_chunks([&](int i) { work(own, a.get(), b.get(), i, worker); }, forget);
        } catch (...) {
            pool.fail(count, std::current_exception());
        }
    });
}

} // namespace orvessa
