// bench_first_paint BARE APP LABEL [--runs N]
// Start to first painted window of the program's window, each a fresh child
// process on the platform in QT_QPA_PLATFORM, against LABEL, a bare Qt
// window with one line of text. Any window that shows text pays for reading
// the system's fonts (fontconfig's configuration, Qt's list of the fonts,
// the first font engine), which BARE, a window without text, does not; the
// figure against BARE is printed beside it.

#include "cores.h"
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

long long monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double start_to_paint(const std::string &program)
{
    const long long start = monotonic_ns();
    const std::string out = orvessa::bench::run_program(program, {});
    const std::size_t at = out.find("painted ");
    if (at == std::string::npos)
        throw std::runtime_error(program + " never painted: " + out);
    return static_cast<double>(std::atoll(out.c_str() + at + 8) - start) / 1e9;
}

std::string load_average()
{
    std::ifstream f("/proc/loadavg");
    std::string one;
    f >> one;
    return one;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace orvessa::bench;
    try {
        std::vector<std::string> programs;
        int runs = 7;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--runs" && i + 1 < argc)
                runs = std::max(1, std::atoi(argv[++i]));
            else
                programs.push_back(argv[i]);
        }
        if (programs.size() != 3)
            throw std::invalid_argument("usage: bench_first_paint BARE APP LABEL [--runs N]");
        const std::string load_before = load_average();
        for (const std::string &p : programs)
            start_to_paint(p);  // the libraries into the page cache
        // In turn, as interleaved() does, but the figure is up to the paint,
        // not the child's whole life.
        std::vector<double> bare, app, label, to_label, to_bare;
        for (int i = 0; i < runs; ++i) {
            bare.push_back(start_to_paint(programs[0]));
            label.push_back(start_to_paint(programs[2]));
            app.push_back(start_to_paint(programs[1]));
            to_label.push_back(app.back() / label.back());
            to_bare.push_back(app.back() / bare.back());
        }
        const double r = median(to_label);
        print_header();
        // The window reads the system's fonts on a second thread while Qt starts.
        const int cores = orvessa::usable_cores();
        const std::string on = std::to_string(cores) + (cores == 1 ? " core" : " cores");
        print_row({"start to first painted window / a Qt window with one line of text (" + on + ")",
                   fixed(median(app) * 1e3, 0) + " ms", fixed(median(label) * 1e3, 0) + " ms", fixed(r, 2),
                   "≤ 1.5", r <= 1.5});
        print_note("against a bare Qt window without text: " + fixed(median(bare) * 1e3, 0) + " ms, " +
                   fixed(median(to_bare), 2) + " (the line of text alone " +
                   fixed(median(label) / median(bare), 2) + "); median of " + std::to_string(runs) +
                   " runs, load average " + load_before + " before, " + load_average() + " after");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_first_paint: %s\n", e.what());
        return 1;
    }
}
