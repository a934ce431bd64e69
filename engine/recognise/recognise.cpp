#include "recognise.h"

#include "cores.h"
#include "glyph_schedule.h"
#include "han_writing.h"
#include "mupdf.h"
#include "scripts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace orvessa {

namespace {

using glyphs::Job;
using glyphs::Schedule;

// Below this many glyphs a second thread and its Tesseract cost more to
// start than they save.
constexpr std::size_t kMinGlyphsPerThread = 6;
// As the page runner: parsed objects dropped now and then on long reads.
constexpr int kPagesBetweenClears = 64;

void check_stop(const Limits &limits)
{
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed))
        throw Cancelled();
    if (limits.deadline && limits.now() > *limits.deadline)
        throw Error(kTimeMessage);
}

// The models of a joined name ("Latin+Greek").
std::vector<std::string> split_models(const std::string &joined)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= joined.size();) {
        const std::size_t plus = std::min(joined.find('+', start), joined.size());
        out.push_back(joined.substr(start, plus - start));
        start = plus + 1;
    }
    return out;
}

// One script detection for all threads: a line's detection takes a few
// milliseconds, and each detector holds tens of megabytes.
class SharedDetector {
public:
    std::string detect(const glyphs::LineImage &image)
    {
        const std::lock_guard lock(m_);
        if (!detector_)
            detector_ = std::make_unique<ocr::ScriptDetector>();
        const ocr::GrayImage gray{image.pixels.data(), image.width, image.height, image.width,
                                  static_cast<int>(std::lround(72 * image.zoom))};
        return detector_->detect(gray);
    }
    void release()
    {
        const std::lock_guard lock(m_);
        detector_.reset();
    }

private:
    std::mutex m_;
    std::unique_ptr<ocr::ScriptDetector> detector_;
};

// One thread's share: its own Tesseract for each model it meets, the page
// it has open, and jobs until the schedule has none.
class Worker {
public:
    Worker(int number, fz_context *ctx, pdf_document *doc, Schedule &schedule, const RecognitionOptions &options,
           const std::map<int, PenSet> &guessed, SharedDetector &detector)
        : number_(number), ctx_(ctx), doc_(doc), schedule_(schedule), options_(options), guessed_(guessed),
          detector_(detector), reports_(number == 0)
    {
    }

    void run()
    {
        for (;;) {
            check_stop(options_.limits);
            const Job job = schedule_.next(number_, page_, loaded_);
            if (job.kind == Job::Kind::none)
                break;
            if (job.kind == Job::Kind::index) {
                const auto g = guessed_.find(job.page + 1);
                schedule_.done_index(job, glyphs::index_page(ctx_, doc_, job.page, schedule_.occurrences_on(job.page),
                                                             g == guessed_.end() ? none_ : g->second));
            } else {
                open(job.what.page);
                // A glyph the cache holds keeps the pixels of where it was
                // first drawn, to a fraction of a pixel: the same line would
                // be drawn otherwise after other lines on this thread, and
                // read otherwise on another number of threads.
                mu::call(ctx_, fz_purge_glyph_cache);
                const glyphs::LineImage image = glyphs::draw_line(ctx_, list_.get(), job.what, job.em_pixels);
                check_stop(options_.limits);
                glyphs::LineReading reading =
                    glyphs::read_line(reader(job.model), job.what, image, job.anchors,
                                     reads_symbols_as_words(job.model));
                if (job.detect_script)
                    reading.detected_script = detector_.detect(image);
                schedule_.done_line(job, std::move(reading));
            }
            if (reports_ && options_.progress)
                options_.progress(std::min(schedule_.progress(), 0.999));
            drop_unused_readers();
        }
    }

private:
    void open(int page)
    {
        if (page == page_)
            return;
        list_.reset();
        page_handle_.reset();
        page_ = -1;
        if (++pages_opened_ % kPagesBetweenClears == 0)
            mu::call(ctx_, pdf_clear_xref, doc_);
        page_handle_ = mu::load_page(ctx_, doc_, page);
        list_ = mu::own<glyphs::DisplayList>(ctx_, fz_new_display_list_from_page_contents, &page_handle_->super);
        page_ = page;
    }

    // Once the fonts have their models, the others' Tesseracts go.
    void drop_unused_readers()
    {
        if (schedule_.models_chosen())
            detector_.release();
        if (readers_.size() < 2)
            return;
        const std::vector<std::string> used = schedule_.models_in_use();
        std::erase_if(readers_, [&](const auto &r) { return std::find(used.begin(), used.end(), r.first) == used.end(); });
        std::erase_if(loaded_, [&](const std::string &m) { return !readers_.count(m); });
    }

    ocr::Reader &reader(const std::string &model)
    {
        auto it = readers_.find(model);
        if (it == readers_.end()) {
            it = readers_.emplace(model, ocr::Lease(split_models(model))).first;
            loaded_.push_back(model);
        }
        return *it->second;
    }

    const int number_;
    fz_context *ctx_;
    pdf_document *doc_;
    Schedule &schedule_;
    const RecognitionOptions &options_;
    const std::map<int, PenSet> &guessed_;
    SharedDetector &detector_;
    const bool reports_;
    const PenSet none_{{}};
    std::map<std::string, ocr::Lease> readers_;
    std::vector<std::string> loaded_;
    int page_ = -1;
    int pages_opened_ = 0;
    mu::Page page_handle_;
    glyphs::DisplayList list_;
};

// The models every font of unsettled script is sampled with; the others
// only where the script detection or the hints name them.
bool always_tried(const std::string &model)
{
    static const std::vector<std::string> always = {"Latin", "Greek", "Cyrillic", "Arabic", "HanS", "HanT"};
    return std::find(always.begin(), always.end(), model) != always.end();
}

bool hints_traditional(const std::vector<std::string> &hints)
{
    return std::find(hints.begin(), hints.end(), "HanT") < std::find(hints.begin(), hints.end(), "HanS");
}

std::vector<std::optional<Recognition>> read_glyphs(const std::string &pdf_path,
                                                    const std::vector<UnknownGlyph> &glyphs,
                                                    const RecognitionOptions &options)
{
    glyphs::ScheduleModels models;
    if (!options.languages.empty()) {
        ocr::find_tessdata(options.languages);  // a missing model fails before any work
        std::string joined;
        for (const std::string &l : options.languages)
            joined += (joined.empty() ? "" : "+") + l;
        models.candidates = {joined};
        models.forced = true;
    } else {
        // One model of the two Chinese writings, the one the document hints
        // at: both read Han, and loading each costs a third of a second.
        const bool traditional = hints_traditional(options.hints);
        const std::vector<std::string> installed = ocr::installed_models();
        const bool both = std::count(installed.begin(), installed.end(), "HanS") &&
                          std::count(installed.begin(), installed.end(), "HanT");
        for (const std::string &m : installed)
            if (!both || m != (traditional ? "HanS" : "HanT")) {
                models.candidates.push_back(m);
                if (!always_tried(m))
                    models.on_detection.push_back(m);
            }
        if (models.candidates.empty())
            ocr::find_tessdata({"Latin"});  // says what to install
        // What a Cyrillic or Greek font reads with (Schedule::with_latin);
        // never sampled.
        if (std::count(installed.begin(), installed.end(), "Latin"))
            for (const char *alphabet : {"Cyrillic", "Greek"})
                if (std::count(installed.begin(), installed.end(), alphabet)) {
                    models.candidates.push_back(std::string(alphabet) + "+Latin");
                    models.on_detection.push_back(models.candidates.back());
                }
    }
    // Nothing known of the document: Latin, as choose_languages says.
    models.hints = options.hints.empty() ? std::vector<std::string>{"Latin"} : options.hints;
    check_stop(options.limits);

    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, pdf_path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    Schedule schedule(glyphs, pages, std::move(models));
    std::map<int, PenSet> guessed;
    for (const auto &[page, pens] : options.guessed)
        guessed.emplace(page, PenSet(pens));
    if (options.progress)
        options.progress(0);

    const int cores = options.threads > 0 ? options.threads : usable_cores();
    const int threads = std::clamp(static_cast<int>(glyphs.size() / kMinGlyphsPerThread), 1, cores);
    auto guarded = [&](auto &&body) {
        try {
            body();
        } catch (...) {
            schedule.fail(std::current_exception());
        }
    };
    SharedDetector detector;
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&, t] {
            guarded([&] {
                const mu::Context own(options.limits);
                const mu::Document own_doc = mu::open_pdf(own, pdf_path.c_str());
                Worker(t, own, own_doc.get(), schedule, options, guessed, detector).run();
            });
        });
    guarded([&] { Worker(0, ctx, doc.get(), schedule, options, guessed, detector).run(); });
    for (std::thread &t : pool)
        t.join();
    if (const std::exception_ptr e = schedule.failure())
        std::rethrow_exception(e);
    return schedule.results();
}

} // namespace

std::vector<std::optional<Recognition>> recognise_glyphs(const std::string &pdf_path,
                                                         const std::vector<UnknownGlyph> &glyphs,
                                                         const RecognitionOptions &options)
{
    std::vector<std::optional<Recognition>> readings = read_glyphs(pdf_path, glyphs, options);
    // A model the caller names is their word on the writing too.
    if (options.languages.empty()) {
        const auto read_other = [&](const std::vector<UnknownGlyph> &asked) -> std::optional<glyphs::Readings> {
            const std::string other = hints_traditional(options.hints) ? "HanS" : "HanT";
            const std::vector<std::string> installed = ocr::installed_models();
            if (!std::count(installed.begin(), installed.end(), other))
                return std::nullopt;
            RecognitionOptions again = options;
            again.hints = {other};
            for (const std::string &h : options.hints)
                if (h != "HanS" && h != "HanT")
                    again.hints.push_back(h);
            again.progress = nullptr;
            return read_glyphs(pdf_path, asked, again);
        };
        glyphs::settle_han_writing(pdf_path, glyphs, readings, options.limits, read_other);
    }
    if (options.progress)
        options.progress(1);
    return readings;
}

} // namespace orvessa
