#pragma once

#include <string>

namespace orvessa::bench {

struct Options {
    int runs = 5;
    std::string growth_data;  // where the growth figures go for the plot; none when empty
    std::string folder;       // for the generated documents and copies
};

// Scan, clean and peak memory of the 1500-page document against the references.
void run_ratios(const Options &opt);

// Of those, the scan's time and memory alone, as on fewer cores (taskset).
void run_scan_figures(const Options &opt);

// Scan time over 100 to 3000 pages, the cost of a page and of a finding,
// and the memory a findings list takes.
void run_growth(const Options &opt);

// Shared by both halves: a child's peak resident set, and units.
long long child_peak(const std::string &what, const std::string &path);
std::string ms(double seconds);
std::string mib(double bytes);

// One job in a process of its own, for the memory figures and for a
// profiler: idle, scan, ref, clean or ref-clean. Prints "peak BYTES".
int child_run(const std::string &what, const std::string &path);

} // namespace orvessa::bench
