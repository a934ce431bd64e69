#pragma once

// Spreads work on the pages of one document over the machine's cores. Each
// worker thread opens the document in a MuPDF context of its own; the
// results come back indexed by page, so the caller merges them in page order.

#include "mupdf.h"

#include <functional>
#include <string>

namespace orvessa {

// Calls work(ctx, doc, index) once for each index in [0, count). The first
// caller's own context and document serve one of the workers. When any call
// throws, the others stop early and the failure of the lowest index is
// rethrown, as a page-by-page loop would have thrown it. Between pages,
// objects that nothing holds are dropped from the documents: the caller holds
// no borrowed pdf_obj of doc across the call. page_of(index) is the page
// (0-based) that work reads for index, when that is not index itself: a
// worker's document is told where that page is while work runs.
void for_each_page_parallel(fz_context *ctx, pdf_document *doc, const std::string &path,
                            const Limits &limits, int count,
                            const std::function<void(fz_context *, pdf_document *, int)> &work,
                            const std::function<int(int)> &page_of = {});

// How many workers a call over count pages runs, numbered from 0.
int page_workers(int count);

// The same for work that reads two documents side by side, such as an
// original and its copy: every worker opens both, the caller's thread too.
// work(ctx, a, b, index, worker) gets the worker's number too, so that it can
// keep buffers of its own from page to page.
void for_each_page_pair_parallel(
    const std::string &path_a, const std::string &path_b, const Limits &limits, int count,
    const std::function<void(fz_context *, pdf_document *, pdf_document *, int, int)> &work);

} // namespace orvessa
