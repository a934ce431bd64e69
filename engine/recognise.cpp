/*
 * Reads unknown glyphs by OCR, spreading the work over several threads. recognise_glyphs builds a
 * Schedule from the glyphs and the page count. It runs one Worker on the calling thread and more
 * on their own threads, each with its own MuPDF context, open document and Tesseract reader.
 * Workers pull jobs from the shared Schedule: index jobs gather a page's glyph lines and hand them
 * back, and line jobs draw one line and report what Tesseract reads. An exception in any worker is
 * stored with schedule.fail and rethrown once every thread has joined.
 */
#include "recognise.h"

#include "glyph_schedule.h"
#include "mupdf.h"

#include <algorithm>
#include <thread>

namespace orvessa {

namespace {

using glyphs::Job;
using glyphs::Schedule;

// The size of a line's em in pixels when drawn for Tesseract.
constexpr double kEmPixels = 36;
// Below this many glyphs a second thread and its Tesseract cost more to
// start than they save.
constexpr std::size_t kMinGlyphsPerThread = 6;
// As the page runner: parsed objects dropped now and then on long reads.
constexpr int kPagesBetweenClears = 64;

void check_stop(const Limits &limits)
{
    // Cancellation is checked before the deadline, so a cancelled run throws Cancelled even when
    // its time has also run out.
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed))
        throw Cancelled();
    if (limits.deadline && std::chrono::steady_clock::now() > *limits.deadline)
        throw Error("el documento tarda demasiado; se ha detenido");
}

// One thread's share: its own Tesseract, the page it has open, and jobs
// until the schedule has none.
class Worker {
public:
    Worker(fz_context *ctx, pdf_document *doc, const std::vector<std::string> &languages, Schedule &schedule,
           const RecognitionOptions &options, bool reports)
        : ctx_(ctx), doc_(doc), reader_(languages), schedule_(schedule), options_(options), reports_(reports)
    {
    }

    void run()
    {
        for (;;) {
            check_stop(options_.limits);
            Job job = schedule_.next(page_);
            if (job.kind == Job::Kind::none)
                break;
            if (job.kind == Job::Kind::index) {
                std::vector<glyphs::GlyphLine> lines;
                for (const int p : job.pages) {
                    std::vector<glyphs::GlyphLine> found =
                        glyphs::index_page(ctx_, doc_, p, schedule_.occurrences_on(p));
                    lines.insert(lines.end(), std::make_move_iterator(found.begin()),
                                 std::make_move_iterator(found.end()));
                }
                schedule_.add_lines(job.pages, std::move(lines));
            } else {
                open(job.what.page);
                const glyphs::LineImage image = glyphs::draw_line(ctx_, list_.get(), job.what, kEmPixels);
                // Checked again between drawing and reading, so a stop that comes during drawing
                // skips the Tesseract pass.
                check_stop(options_.limits);
                schedule_.report(job.line, glyphs::read_line(reader_, job.what, image, job.anchors));
            }
            if (reports_ && options_.progress)
                options_.progress(std::min(schedule_.progress(), 0.999));
        }
    }

private:
    void open(int page)
    {
        // Consecutive line jobs on the same page reuse its display list.
        if (page == page_)
            return;
        // The list is released before the page it was built from.
        list_.reset();
        page_handle_.reset();
        // page_ stays -1 until loading succeeds, so if load_page or the list throws, a later call
        // does not treat the old page as open.
        page_ = -1;
        // Counted per worker: the 64th, 128th, and every later 64th page it opens clears the
        // parsed objects first.
        if (++pages_opened_ % kPagesBetweenClears == 0)
            mu::call(ctx_, pdf_clear_xref, doc_);
        page_handle_ = mu::load_page(ctx_, doc_, page);
        list_ = mu::own<glyphs::DisplayList>(ctx_, fz_new_display_list_from_page_contents, &page_handle_->super);
        page_ = page;
    }

    fz_context *ctx_;
    pdf_document *doc_;
    ocr::Reader reader_;
    Schedule &schedule_;
    const RecognitionOptions &options_;
    const bool reports_;
    int page_ = -1;
    int pages_opened_ = 0;
    mu::Page page_handle_;
    glyphs::DisplayList list_;
};

} // namespace

std::vector<std::optional<Recognition>> recognise_glyphs(const std::string &pdf_path,
                                                         const std::vector<UnknownGlyph> &glyphs,
                                                         const RecognitionOptions &options)
{
    const std::vector<std::string> languages =
        options.languages.empty() ? std::vector<std::string>{"Latin"} : options.languages;
    ocr::find_tessdata(languages);  // a missing model fails before any work
    check_stop(options.limits);

    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, pdf_path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    Schedule schedule(glyphs, pages);
    if (options.progress)
        options.progress(0);

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // One thread per 6 glyphs, between 1 and the core count: 20 glyphs on 8 cores give 3 threads,
    // 100 give 8, and fewer than 12 leave only the calling thread.
    const int threads = std::clamp(static_cast<int>(glyphs.size() / kMinGlyphsPerThread), 1, cores);
    // Exceptions are stored rather than thrown, so the calling thread still reaches the joins.
    auto guarded = [&](auto &&body) {
        try {
            body();
        } catch (...) {
            schedule.fail(std::current_exception());
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&] {
            guarded([&] {
                // Each extra thread opens its own context and document rather than using the
                // caller's.
                const mu::Context own(options.limits);
                const mu::Document own_doc = mu::open_pdf(own, pdf_path.c_str());
                Worker(own, own_doc.get(), languages, schedule, options, false).run();
            });
        });
    // Only this worker reports progress.
    guarded([&] { Worker(ctx, doc.get(), languages, schedule, options, true).run(); });
    for (std::thread &t : pool)
        t.join();
    // Checked only after every join, so no thread still uses the schedule or the options when the
    // exception leaves.
    if (const std::exception_ptr e = schedule.failure())
        std::rethrow_exception(e);
    schedule.finish();
    if (options.progress)
        options.progress(1);
    return schedule.results();
}

} // namespace orvessa
