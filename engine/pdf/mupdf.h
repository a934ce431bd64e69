#pragma once

// The one place where MuPDF's longjmp errors meet C++ exceptions. Each call()
// wraps exactly one C function in fz_try; the exception is thrown only after
// fz_catch has unwound MuPDF's own stack. Nothing with a destructor lives
// inside the try.

#include "error.h"
#include "run_limits.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace orvessa::mu {

[[noreturn]] void throw_caught(fz_context *ctx);

// Throws when the call's limits were crossed, also where MuPDF itself caught
// the failed allocation and went on with less.
void check_limits(fz_context *ctx);

// A function that returns a new reference goes through own() below.
template <typename R, typename... P, typename... A>
R call(fz_context *ctx, R (*fn)(fz_context *, P...), A... args)
{
    if constexpr (std::is_void_v<R>) {
        fz_try(ctx) fn(ctx, args...);
        fz_catch(ctx) throw_caught(ctx);
        check_limits(ctx);
    } else {
        std::conditional_t<std::is_scalar_v<R>, volatile R, R> result{};
        fz_try(ctx) result = fn(ctx, args...);
        fz_catch(ctx) throw_caught(ctx);
        check_limits(ctx);
        return result;
    }
}

// What a context's allocator counts and watches. Plain fields: a context
// and its allocator are used by one thread only.
struct Budget {
    enum class Stop { none, memory, deadline, cancelled };

    Limits limits;
    std::size_t used = 0;
    std::size_t allocations = 0;
    unsigned calls = 0;
    Stop stop = Stop::none;  // latched: the first limit crossed
    bool armed = false;      // off while the context itself is made
    bool forced = false;     // a cancel that waited too long: allocations fail
    std::chrono::steady_clock::time_point cancelled_at;
    fz_cookie *cookie = nullptr;  // of the page being run, if any
};

// While alive, a cancel also aborts the run of a page through this cookie.
class PageRun {
public:
    explicit PageRun(fz_context *ctx);
    ~PageRun();
    PageRun(const PageRun &) = delete;
    PageRun &operator=(const PageRun &) = delete;
    fz_cookie *cookie() { return &cookie_; }

private:
    fz_context *ctx_;
    fz_cookie cookie_{};
};

// A context of its own for one call of the engine, on one thread, whose
// memory is capped by the limits. MuPDF's printing of warnings and errors is
// off: failures travel as exceptions.
class Context {
public:
    explicit Context(const Limits &limits = {});
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    operator fz_context *() const { return ctx_; }

private:
    Budget budget_;
    fz_context *ctx_;
};

// Owns one MuPDF reference; Drop never throws.
template <typename T, void (*Drop)(fz_context *, T *)>
class Handle {
public:
    Handle() = default;
    Handle(fz_context *ctx, T *p) : ctx_(ctx), p_(p) {}
    ~Handle() { reset(); }
    Handle(Handle &&o) noexcept : ctx_(o.ctx_), p_(std::exchange(o.p_, nullptr)) {}
    Handle &operator=(Handle &&o) noexcept
    {
        if (this != &o) {
            reset();
            ctx_ = o.ctx_;
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    void reset()
    {
        if (p_)
            Drop(ctx_, std::exchange(p_, nullptr));
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    fz_context *ctx_ = nullptr;
    T *p_ = nullptr;
};

// call() for a function that returns a new reference: the result is owned
// by H before the limits are checked, so a crossed limit cannot leak it.
template <typename H, typename R, typename... P, typename... A>
H own(fz_context *ctx, R *(*fn)(fz_context *, P...), A... args)
{
    R *volatile result = nullptr;
    fz_try(ctx) result = fn(ctx, args...);
    fz_catch(ctx) throw_caught(ctx);
    H owned(ctx, result);
    check_limits(ctx);
    return owned;
}

inline void drop_page(fz_context *ctx, pdf_page *page) { fz_drop_page(ctx, &page->super); }

using Document = Handle<pdf_document, pdf_drop_document>;
using Page = Handle<pdf_page, drop_page>;
using StextPage = Handle<fz_stext_page, fz_drop_stext_page>;
using Annot = Handle<pdf_annot, pdf_drop_annot>;
using Obj = Handle<pdf_obj, pdf_drop_obj>;
using Output = Handle<fz_output, fz_drop_output>;
using Device = Handle<fz_device, fz_drop_device>;

// Opens path as a PDF whatever its name, and refuses a document that needs a
// password it does not have.
Document open_pdf(fz_context *ctx, const char *path);

inline Page load_page(fz_context *ctx, pdf_document *doc, int index)
{
    return own<Page>(ctx, pdf_load_page, doc, index);
}

// The document's /Lang, or "" without one; MuPDF keeps the text with the
// object, so the caller copies it out of the call.
const char *document_lang(fz_context *ctx, pdf_document *doc);

// The page's structured text at character level, whitespace preserved and
// every other option off.
StextPage extract_text(fz_context *ctx, pdf_page *page);

// The box of a character's quad, when it has a finite one.
inline bool quad_box(const fz_quad &q, fz_rect &out)
{
    out = fz_rect_from_quad(q);
    return std::isfinite(out.x0) && std::isfinite(out.y0) && std::isfinite(out.x1) && std::isfinite(out.y1);
}

inline bool char_box(const fz_stext_char &c, fz_rect &out)
{
    return quad_box(c.quad, out);
}

// Calls fn(codepoint, const fz_stext_char &) for each character with a
// value, in the extraction's order; char_box gives its box. Plain walking:
// nothing here throws.
template <typename Fn>
void for_each_char(const fz_stext_page *text, Fn &&fn)
{
    for (const fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next)
            for (const fz_stext_char *c = l->first_char; c; c = c->next)
                if (c->c >= 0 && c->c <= 0x10FFFF)
                    fn(c->c, *c);
    }
}

} // namespace orvessa::mu
