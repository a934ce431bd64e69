#include "page_runner.h"

#include "cores.h"

#include <algorithm>
#include <malloc.h>
#include <atomic>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvessa {

namespace {

// Below this many pages per thread, opening the document again costs more
// than the thread saves.
constexpr int kMinPagesPerThread = 8;
constexpr int kChunk = 4;
// MuPDF keeps every object it has parsed until the document goes; a long
// read drops what nothing holds any more now and then, so its memory does
// not grow with the pages. On eight cores, eight documents hold what they
// parsed since: often enough that it stays small, seldom enough that
// objects shared by pages are not parsed over and over.
constexpr int kPagesBetweenClears = 16;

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

// A document's page tree as MuPDF holds it once read: each page's object
// in page order.
struct PageObject {
    int num = 0, gen = 0;
};

// MuPDF reads the whole page tree of a document on its first page, parsing
// every page's object, and keeps those objects until they are dropped. Each
// worker's document would read it again, all at once: on 8 cores, more
// memory than the rest of a scan. The caller's document reads it once and
// the others take the pages' object numbers from it; the same file opened
// again numbers its objects alike. Empty when there is no sound tree.
std::vector<PageObject> read_page_tree(fz_context *ctx, pdf_document *doc, int count)
{
    std::vector<PageObject> pages;
    if (count <= 0)
        return pages;
    try {
        mu::call(ctx, pdf_lookup_page_obj, doc, 0);
        if (!doc->fwd_page_map || doc->map_page_count != count)
            return pages;
        pages.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            pdf_obj *ref = doc->fwd_page_map[i];
            if (!pdf_is_indirect(ctx, ref))
                return {};
            pages.push_back({pdf_to_num(ctx, ref), pdf_to_gen(ctx, ref)});
        }
        // The pages' objects that the reading parsed go until a page needs
        // them, and their memory back to the system: the workers' threads
        // allocate from arenas of their own, not from this thread's.
        mu::call(ctx, pdf_clear_xref, doc);
        malloc_trim(0);
    } catch (const Error &) {
        return {};  // each document reads its own tree, and fails where it fails
    }
    return pages;
}

// What pdf_load_page_tree_internal leaves, but for the pages' references:
// pages by object number (sorted), and an empty slot a page. A worker puts
// a page's reference in its slot while it reads the page (PageSlot); MuPDF
// looks any other page up in the tree itself, as without a map.
void set_page_tree(fz_context *ctx, pdf_document *doc, const pdf_rev_page_map *by_object, int count)
{
    doc->map_page_count = count;
    doc->rev_page_map = static_cast<pdf_rev_page_map *>(fz_calloc(ctx, count, sizeof(pdf_rev_page_map)));
    doc->fwd_page_map = static_cast<pdf_obj **>(fz_calloc(ctx, count, sizeof(pdf_obj *)));
    for (int i = 0; i < count; ++i)
        doc->rev_page_map[i] = by_object[i];
}

// A page's reference in its slot of a given tree, for as long as the page
// is read: a reference kept for every page would cost each worker 48 KB on
// a 1500-page document.
class PageSlot {
public:
    PageSlot(fz_context *ctx, pdf_document *doc, const std::vector<PageObject> &pages, int index)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= pages.size() || !doc->fwd_page_map ||
            doc->fwd_page_map[index])
            return;
        const PageObject &p = pages[static_cast<std::size_t>(index)];
        doc->fwd_page_map[index] = mu::call(ctx, pdf_new_indirect, doc, p.num, p.gen);
        slot_ = &doc->fwd_page_map[index];
        ctx_ = ctx;
    }
    ~PageSlot()
    {
        if (slot_)
            pdf_drop_obj(ctx_, std::exchange(*slot_, nullptr));
    }
    PageSlot(const PageSlot &) = delete;
    PageSlot &operator=(const PageSlot &) = delete;

private:
    fz_context *ctx_ = nullptr;
    pdf_obj **slot_ = nullptr;
};

void give_page_tree(fz_context *ctx, pdf_document *doc, const std::vector<PageObject> &pages)
{
    const int count = static_cast<int>(pages.size());
    if (count == 0 || doc->fwd_page_map || mu::call(ctx, pdf_count_pages, doc) != count)
        return;
    std::vector<pdf_rev_page_map> by_object(pages.size());
    for (int i = 0; i < count; ++i)
        by_object[static_cast<std::size_t>(i)] = {i, pages[static_cast<std::size_t>(i)].num};
    std::sort(by_object.begin(), by_object.end(), [](const pdf_rev_page_map &a, const pdf_rev_page_map &b) {
        return a.object != b.object ? a.object < b.object : a.page < b.page;
    });
    try {
        mu::call(ctx, set_page_tree, doc, static_cast<const pdf_rev_page_map *>(by_object.data()), count);
    } catch (const Error &) {
        // Out of memory midway: the document reads its tree itself.
        pdf_drop_page_tree_internal(ctx, doc);
        throw;
    }
    // Counting the pages parsed the root of the tree; what nothing holds goes.
    mu::call(ctx, pdf_clear_xref, doc);
}

} // namespace

void for_each_page_parallel(fz_context *ctx, pdf_document *doc, const std::string &path,
                            const Limits &limits, int count,
                            const std::function<void(fz_context *, pdf_document *, int)> &work,
                            const std::function<int(int)> &page_of)
{
    Pool pool(count);
    const int threads = thread_count(count);
    std::promise<std::vector<PageObject>> tree_read;
    const std::shared_future<std::vector<PageObject>> tree = tree_read.get_future().share();
    pool.run(threads, [&](int t) {
        if (t == 0) {
            // Read while the workers open their documents.
            std::vector<PageObject> pages;
            try {
                if (threads > 1)
                    pages = read_page_tree(ctx, doc, count);
            } catch (...) {  // each document reads its own tree
            }
            tree_read.set_value(std::move(pages));
            Forgetter forget(ctx, {doc});
            pool.take_chunks([&](int i) { work(ctx, doc, i); }, forget);
            return;
        }
        try {
            const mu::Context own(limits);
            const mu::Document own_doc = mu::open_pdf(own, path.c_str());
            const std::vector<PageObject> &pages = tree.get();
            give_page_tree(own, own_doc.get(), pages);
            Forgetter forget(own, {own_doc.get()});
            pool.take_chunks(
                [&](int i) {
                    const PageSlot slot(own, own_doc.get(), pages, page_of ? page_of(i) : i);
                    work(own, own_doc.get(), i);
                },
                forget);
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
