// bench_engine [--runs N] [--growth-data FILE] [--only ratios|growth|scan]
//   prints the engine's figures against the MuPDF references of the same run
// bench_engine --write-document PATH PAGES FINDINGS_PER_PAGE
// bench_engine --child scan|ref|clean|ref-clean|idle PATH
//   one job alone, to run under perf or valgrind

#include "engine_bench.h"
#include "fixture.h"
#include "harness.h"
#include "pdf_writer.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

int main(int argc, char **argv)
{
    using namespace orvessa::bench;
    try {
        if (argc == 4 && std::string(argv[1]) == "--child")
            return child_run(argv[2], argv[3]);
        if (argc == 5 && std::string(argv[1]) == "--write-document") {
            write_document(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
            return 0;
        }

        Options opt;
        std::string only;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string key = argv[i];
            if (key == "--runs")
                opt.runs = std::max(1, std::atoi(argv[i + 1]));
            else if (key == "--growth-data")
                opt.growth_data = argv[i + 1];
            else if (key == "--only")
                only = argv[i + 1];
            else
                throw std::invalid_argument("unknown option " + key);
        }
        const orvessa::testing::TempDir dir;
        opt.folder = dir.path();
        print_header();
        if (only == "scan") {
            run_scan_figures(opt);
            return 0;
        }
        if (only != "growth")
            run_ratios(opt);
        if (only != "ratios")
            run_growth(opt);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_engine: %s\n", e.what());
        return 1;
    }
}
