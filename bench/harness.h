#pragma once

// What every benchmark shares: clocks, medians, runs of ours against a
// reference taken in turn, child processes, and the table of figures.

#include <functional>
#include <string>
#include <vector>

namespace orvessa::bench {

double now_seconds();  // steady clock
double seconds_of(const std::function<void()> &fn);
double median(std::vector<double> v);

struct Paired {
    double ours = 0;   // median, seconds
    double ref = 0;    // median, seconds
    double ratio = 0;  // median of the per-run ratios ours / ref
};

// Runs ref then ours, runs times over, so that a drift of the machine
// touches both alike.
Paired interleaved(int runs, const std::function<void()> &ref, const std::function<void()> &ours);

// Starts this executable again with args and returns what it printed; a
// fresh process, so that nothing of an earlier measurement is in its memory.
std::string run_self(const std::vector<std::string> &args);
std::string run_program(const std::string &program, const std::vector<std::string> &args,
                        const std::vector<std::string> &extra_env = {});
std::string self_path();

// The process's peak resident set (VmHWM) in bytes.
long long peak_rss_bytes();

// One line of the figures table. ours and ref are in the unit given;
// an empty ref means the goal is on ours alone.
struct Row {
    std::string figure;
    std::string ours;
    std::string ref;
    std::string value;  // the ratio, or ours again for an absolute goal
    std::string goal;
    bool pass = true;
};

void print_header();
void print_row(const Row &row);
void print_note(const std::string &line);  // a figure without a goal

std::string fixed(double v, int decimals);

// " (8 cores)": for the figures that depend on them, as the scan's and the
// recognition's, whose every core works with a document of its own.
std::string on_cores();

} // namespace orvessa::bench
