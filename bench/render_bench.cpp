// bench_render [--runs N]
// One page of the 1500-page document drawn as the window's preview draws
// it: a call of its own (open, draw at zoom 2, close) for a page at the
// start, in the middle and at the end.

#include "fixture.h"
#include "harness.h"
#include "pdf_writer.h"
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace orvessa::bench;
    try {
        int runs = 15;
        if (argc == 3 && std::string(argv[1]) == "--runs")
            runs = std::max(1, std::atoi(argv[2]));
        else if (argc != 1)
            throw std::invalid_argument("usage: bench_render [--runs N]");

        constexpr int kPages = 1500;
        constexpr double kZoom = 2.0;  // the preview's
        const orvessa::testing::TempDir dir;
        const std::string doc = dir.path() + "/doc-1500.pdf";
        write_document(doc, kPages, 1);
        if (orvessa::render_page(doc, 1, kZoom).width != 1224)
            throw std::runtime_error("the page is not drawn at 144 dpi");

        print_header();
        std::vector<double> all;
        for (const int page : {1, kPages / 2, kPages}) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i)
                times.push_back(seconds_of([&] { orvessa::render_page(doc, page, kZoom); }));
            print_note("page " + std::to_string(page) + ": median " + fixed(median(times) * 1000, 1) +
                       " ms, slowest " + fixed(*std::max_element(times.begin(), times.end()) * 1000, 1) + " ms");
            all.insert(all.end(), times.begin(), times.end());
        }
        const double ms = median(all) * 1000;
        print_row({"one page of the 1500-page document drawn at zoom 2, median", fixed(ms, 1) + " ms", "",
                   fixed(ms, 1) + " ms", "< 150 ms", ms < 150});
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_render: %s\n", e.what());
        return 1;
    }
}
