#include "mupdf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

namespace orvessa::mu {

namespace {


Budget &budget_of(fz_context *ctx)
{
    return *static_cast<Budget *>(ctx->alloc.user);
}

// Cancelling is cooperative at first: the flag is latched, a page being run
// stops at its next operator (the cookie) and every call ends at the check
// after it. Failing MuPDF's allocations instead would stop it at once, but
// 1.21 leaks on some of its paths out of a failed allocation; that is kept
// for a call that has not ended a while after the cancel, and for the
// deadline, which exists for files that make MuPDF run away.
constexpr auto kCancelGrace = std::chrono::seconds(1);

bool must_stop(Budget &b)
{
    if (!b.armed)
        return false;
    if (b.stop == Budget::Stop::deadline || b.forced)
        return true;
    if (b.stop == Budget::Stop::none && b.limits.cancel && b.limits.cancel->load(std::memory_order_relaxed)) {
        b.stop = Budget::Stop::cancelled;
        b.cancelled_at = std::chrono::steady_clock::now();
    }
    // Reading the clock costs more than an allocation; once in a while is enough.
    const bool look_at_clock = (++b.calls & 255) == 0;
    if (b.stop == Budget::Stop::cancelled) {
        if (b.cookie)
            b.cookie->abort = 1;
        if (look_at_clock && std::chrono::steady_clock::now() - b.cancelled_at > kCancelGrace)
            b.forced = true;
        return b.forced;
    }
    if (b.limits.deadline && look_at_clock && b.limits.now() > *b.limits.deadline) {
        b.stop = Budget::Stop::deadline;
        return true;
    }
    return false;
}

bool injected_failure(Budget &b)
{
    return b.limits.fail_from_allocation && ++b.allocations >= b.limits.fail_from_allocation;
}

bool fits(const Budget &b, std::size_t extra)
{
    return b.used <= b.limits.memory_bytes && extra <= b.limits.memory_bytes - b.used;
}

void *budget_malloc(void *user, std::size_t size)
{
    auto &b = *static_cast<Budget *>(user);
    if (must_stop(b))
        return nullptr;
    if (b.armed && (injected_failure(b) || !fits(b, size))) {
        if (b.stop == Budget::Stop::none)
            b.stop = Budget::Stop::memory;
        return nullptr;
    }
    void *p = std::malloc(size);
    if (p)
        b.used += malloc_usable_size(p);
    return p;
}

void budget_free(void *user, void *ptr)
{
    if (!ptr)
        return;
    auto &b = *static_cast<Budget *>(user);
    b.used -= malloc_usable_size(ptr);
    std::free(ptr);
}

void *budget_realloc(void *user, void *old, std::size_t size)
{
    if (!old)
        return budget_malloc(user, size);
    auto &b = *static_cast<Budget *>(user);
    const std::size_t old_size = malloc_usable_size(old);
    if (must_stop(b))
        return nullptr;
    if (b.armed && (injected_failure(b) || (size > old_size && !fits(b, size - old_size)))) {
        if (b.stop == Budget::Stop::none)
            b.stop = Budget::Stop::memory;
        return nullptr;
    }
    void *q = std::realloc(old, size);
    if (q)
        b.used = b.used - old_size + malloc_usable_size(q);
    return q;
}

} // namespace

static void check_limits_of(const Budget &b)
{
    switch (b.stop) {
    case Budget::Stop::none:
        return;
    case Budget::Stop::cancelled:
        throw Cancelled();
    case Budget::Stop::deadline:
        throw Error(kTimeMessage);
    case Budget::Stop::memory:
        throw Error("el documento necesita más de " +
                    (b.limits.memory_bytes >= (1u << 20) ? std::to_string(b.limits.memory_bytes >> 20) + " MB"
                                                         : std::to_string(b.limits.memory_bytes >> 10) + " KB") +
                    " de memoria; se ha detenido");
    }
}

void check_limits(fz_context *ctx)
{
    check_limits_of(budget_of(ctx));
}

const char *document_lang(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *lang = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Lang");
    return pdf_is_string(ctx, lang) ? pdf_to_text_string(ctx, lang) : "";
}

void throw_caught(fz_context *ctx)
{
    // A crossed limit shows as a failed allocation; say which limit it was.
    check_limits(ctx);
    throw Error(fz_caught_message(ctx));
}

Context::Context(const Limits &limits)
{
    budget_.limits = limits;
    const fz_alloc_context alloc{&budget_, budget_malloc, budget_realloc, budget_free};
    // The cache of fonts and images stays well inside the cap.
    ctx_ = fz_new_context(&alloc, nullptr, std::min<std::size_t>(FZ_STORE_DEFAULT, limits.memory_bytes / 4));
    if (!ctx_)
        throw Error("no se puede preparar MuPDF: falta memoria");
    fz_set_warning_callback(ctx_, nullptr, nullptr);
    fz_set_error_callback(ctx_, nullptr, nullptr);
    budget_.armed = true;
    // A call cancelled before it starts ends here.
    must_stop(budget_);
    if (budget_.stop != Budget::Stop::none) {
        fz_drop_context(ctx_);
        check_limits_of(budget_);
    }
}

Context::~Context()
{
    fz_drop_context(ctx_);
}

Document open_pdf(fz_context *ctx, const char *path)
{
    Document doc = own<Document>(ctx, pdf_open_document, path);
    // MuPDF opens a file that needs a user password without complaint and
    // then shows no text at all; an empty user password is tried here.
    if (call(ctx, pdf_needs_password, doc.get()))
        throw Error(kPasswordMessage);
    return doc;
}

PageRun::PageRun(fz_context *ctx) : ctx_(ctx)
{
    budget_of(ctx_).cookie = &cookie_;
}

PageRun::~PageRun()
{
    budget_of(ctx_).cookie = nullptr;
}

StextPage extract_text(fz_context *ctx, pdf_page *page)
{
    fz_stext_options opts{};
    opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    const fz_stext_options *o = &opts;
    fz_page *const p = &page->super;

    // What fz_new_stext_page_from_page does, with a cookie to stop it.
    StextPage text = own<StextPage>(ctx, fz_new_stext_page, call(ctx, fz_bound_page, p));
    const auto dev = own<Device>(ctx, fz_new_stext_device, text.get(), o);
    PageRun run(ctx);
    call(ctx, fz_run_page_contents, p, dev.get(), fz_identity, run.cookie());
    call(ctx, fz_close_device, dev.get());
    return text;
}

} // namespace orvessa::mu
