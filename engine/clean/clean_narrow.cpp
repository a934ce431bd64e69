/*
 * Decides which finding glyphs a page keeps when its filtered copy fails the page check. Narrowing
 * reads the original page once; each try then reopens the file, redacts the page in memory under a
 * trial PageKeep, and compares the result with the original through compare_cleaned_page.
 * glyphs_to_keep first checks the page with every glyph kept, then tries dropping the ActualTexts
 * as one, then halves the other findings until each set passes or is a single glyph that fails.
 */
#include "clean_narrow.h"

#include "clean_filter.h"
#include "page_check.h"
#include "page_text.h"

#include <algorithm>

namespace orvessa {

namespace {

// Each try reads the page twice over; a page with many glyphs that cannot
// go would take long, and what is left untried stays.
constexpr int kMaxTries = 48;

class Narrowing {
public:
    Narrowing(const std::string &path, int page, const std::vector<const Finding *> &findings,
              const std::vector<fz_point> &origins, const PageKeep &start, const CleanOptions &options)
        : path_(path), page_(page), findings_(findings), origins_(origins), options_(options), ctx_(options.limits),
          keep_(start)
    {
        // Every glyph starts kept, and so do the ActualTexts; only a passing try clears any of
        // them.
        keep_.glyphs.assign(findings.size(), true);
        keep_.actual_text_stays = true;
        const mu::Document doc = mu::open_pdf(ctx_, path_.c_str());
        read_page(ctx_, doc.get(), page_ - 1, Reading::everything, before_);
        for (const Finding *f : findings_)
            given_.push_back(*f);
    }

    // Clears what of set can go beside what already did.
    void narrow(const std::vector<std::size_t> &set, bool known_to_fail)
    {
        if (set.empty() || tries_ >= kMaxTries)
            return;
        if (!known_to_fail && passes_without(set)) {
            for (const std::size_t i : set)
                keep_.glyphs[i] = false;
            return;
        }
        if (set.size() == 1)
            return;
        // With four findings where only index 2 cannot go: {0,1,2,3} fails; {0,1} passes and goes;
        // {2,3} fails; {2} fails and stays; {3} passes. That makes five tries.
        const auto half = set.begin() + static_cast<std::ptrdiff_t>(set.size() / 2);
        narrow({set.begin(), half}, false);
        narrow({half, set.end()}, false);
    }

    const PageKeep &kept() const { return keep_; }

    // The ActualTexts go with their glyphs, when the page passes so.
    void try_actual_text()
    {
        if (std::find(keep_.from_actual_text.begin(), keep_.from_actual_text.end(), true) ==
            keep_.from_actual_text.end())
            return;
        // passes_without reads actual_text_stays from keep_, so it is cleared first for the try to
        // drop the ActualTexts; a failing page sets it back.
        keep_.actual_text_stays = false;
        keep_.actual_text_stays = !passes_without({});
    }

    bool passes_without(const std::vector<std::size_t> &set)
    {
        ++tries_;
        // A copy, so a failing try leaves keep_ as it was.
        PageKeep keep = keep_;
        for (const std::size_t i : set)
            keep.glyphs[i] = false;
        // A fresh open for each try, so no earlier try's filtering carries into this one.
        const mu::Document doc = mu::open_pdf(ctx_, path_.c_str());
        redact_page(ctx_, doc.get(), page_, findings_, origins_, keep, options_);
        try {
            read_page(ctx_, doc.get(), page_ - 1, Reading::everything, after_);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            // Any other error while reading counts as a failure, after check_limits has looked at
            // the context.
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

    PageKeep keep_;
    Findings given_;
    PageReading before_, after_;
    int tries_ = 0;
};

} // namespace

std::optional<PageKeep> glyphs_to_keep(const std::string &path, int page_number,
                                       const std::vector<const Finding *> &findings,
                                       const std::vector<fz_point> &origins, const PageKeep &start,
                                       const CleanOptions &options)
{
    Narrowing n(path, page_number, findings, origins, start, options);
    // A page that the filter cannot write faithfully even with every glyph
    // kept stays whole.
    if (!n.passes_without({}))
        return std::nullopt;
    n.try_actual_text();
    std::vector<std::size_t> rest;
    // The ActualText findings are left out here: try_actual_text has already decided them
    // together.
    for (std::size_t i = 0; i < findings.size(); ++i)
        if (!(i < start.from_actual_text.size() && start.from_actual_text[i]))
            rest.push_back(i);
    n.narrow(rest, false);
    return n.kept();
}

} // namespace orvessa
