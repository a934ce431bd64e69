#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvessa::cli {

struct Outcome {
    int status = 0;  // 0 nothing found, 1 symbols found or left, 2 failed
    std::string line;  // one line or several, without the last newline; empty: nothing to print
    bool to_stderr = false;
    std::string json;  // for --results: the line as --json gives it; empty: not asked for
};

struct Batch {
    std::size_t count = 0;
    std::function<std::string(std::size_t)> name;  // of a task, for the progress line
    // A task starts only once every task of a lower level has finished;
    // empty means all on one level.
    std::vector<int> levels;
    unsigned jobs = 1;
};

// What a running task is doing, shown after its name on the progress line
// until it changes or the task ends; empty for nothing. Called from the
// task's own thread.
using Note = std::function<void(const std::string &)>;

// Runs task(i) for every task of the batch on up to batch.jobs threads and
// prints each outcome's line in task order, as soon as it and all before it
// are done. A progress line goes to stderr when it is a terminal, and there
// is more than one task or a task has a note. Returns the highest status.
// task must not throw.
// "7/10 · 2,5 archivos/s · quedan 1 s": files done of how many, and after
// the first, the rate so far and the time left at that rate.
std::string progress_count(std::size_t done, std::size_t total, double seconds);

int run_in_order(const Batch &batch, const std::function<Outcome(std::size_t, const Note &)> &task);

} // namespace orvessa::cli
