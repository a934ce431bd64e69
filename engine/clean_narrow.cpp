/*
 * Works out which findings of one page can lose their glyph while the redacted page still compares
 * as faithful to the original. Narrowing reads the untouched page once as the reference, then
 * bisects the findings. A set whose removal, added to those already cleared, still passes is
 * cleared whole; a set that fails is halved, down to single findings, which stay kept.
 */
#include "clean_narrow.h"

#include "clean_filter.h"
#include "page_check.h"
#include "page_text.h"

#include <numeric>

namespace orvessa {

namespace {

// Each try reads the page twice over; a page with many glyphs that cannot
// go would take long, and what is left untried stays.
constexpr int kMaxTries = 48;

class Narrowing {
public:
    Narrowing(const std::string &path, int page, const std::vector<const Finding *> &findings,
              const std::vector<fz_point> &origins, const CleanOptions &options)
        : path_(path), page_(page), findings_(findings), origins_(origins), options_(options), ctx_(options.limits),
          keep_(findings.size(), true)
    {
        const mu::Document doc = mu::open_pdf(ctx_, path_.c_str());
        // read_page counts pages from 0, while redact_page takes them from 1.
        read_page(ctx_, doc.get(), page_ - 1, Reading::everything, before_);
        for (const Finding *f : findings_)
            given_.push_back(*f);
    }

    // Clears what of set can go beside what already did.
    void narrow(const std::vector<std::size_t> &set, bool known_to_fail)
    {
        // Once kMaxTries is spent, every finding not yet cleared keeps its glyph.
        if (set.empty() || tries_ >= kMaxTries)
            return;
        if (!known_to_fail && passes_without(set)) {
            for (const std::size_t i : set)
                keep_[i] = false;
            return;
        }
        if (set.size() == 1)
            return;
        // Five findings split into the first two and the last three, and each half is tried on its
        // own.
        const auto half = set.begin() + static_cast<std::ptrdiff_t>(set.size() / 2);
        narrow({set.begin(), half}, false);
        narrow({half, set.end()}, false);
    }

    std::vector<bool> kept() const { return keep_; }

    bool passes_without(const std::vector<std::size_t> &set)
    {
        ++tries_;
        // Only a copy changes here: keep_ itself changes in narrow, after a passing try.
        std::vector<bool> keep = keep_;
        for (const std::size_t i : set)
            keep[i] = false;
        // Each try opens a fresh copy of the file, so no earlier try's redaction is in it.
        const mu::Document doc = mu::open_pdf(ctx_, path_.c_str());
        redact_page(ctx_, doc.get(), page_, findings_, origins_, keep, options_);
        try {
            read_page(ctx_, doc.get(), page_ - 1, Reading::everything, after_);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            mu::check_limits(ctx_);
            return false;
        }
        return compare_cleaned_page(before_, after_, given_).faithful;
    }

    const std::string &path_;
    int page_;
    const std::vector<const Finding *> &findings_;
    const std::vector<fz_point> &origins_;
    const CleanOptions &options_;
    mu::Context ctx_;

    std::vector<bool> keep_;
    Findings given_;
    PageReading before_, after_;
    int tries_ = 0;
};

} // namespace

std::optional<std::vector<bool>> glyphs_to_keep(const std::string &path, int page_number, const std::vector<const Finding *> &findings,
                                 const std::vector<fz_point> &origins, const CleanOptions &options)
{
    Narrowing n(path, page_number, findings, origins, options);
    std::vector<std::size_t> all(findings.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    // A page that the filter cannot write faithfully even with every glyph
    // kept stays whole.
    if (!n.passes_without({}))
        return std::nullopt;
    // Marked as known to fail, the whole set is not tried as one but halved at once.
    n.narrow(all, true);
    return n.kept();
}

} // namespace orvessa
