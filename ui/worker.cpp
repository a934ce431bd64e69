/*
 * Keeps the process-wide record of worker threads: a count raised by enlist and lowered by
 * count_out, and the cancel flags of running jobs, added by enlist and dropped by job_done.
 * stop_all sets those flags and then waits on the count.
 */
#include "ui/worker.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace orvessa::worker {

namespace {

std::atomic<int> running_workers{0};

std::mutex flags_mutex;
std::vector<CancelFlag> worker_flags;

} // namespace

void enlist(const CancelFlag &cancel)
{
    ++running_workers;
    const std::lock_guard lock(flags_mutex);
    worker_flags.push_back(cancel);
}

void job_done(const CancelFlag &cancel)
{
    const std::lock_guard lock(flags_mutex);
    std::erase(worker_flags, cancel);
}

void count_out()
{
    --running_workers;
}

int running()
{
    return running_workers.load();
}

bool stop_all(std::chrono::milliseconds timeout)
{
    {
        const std::lock_guard lock(flags_mutex);
        for (const CancelFlag &flag : worker_flags)
            flag->store(true);
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Polls every 5 ms until the count reaches zero or the deadline passes. With a zero timeout,
    // the flags are still set, and the result only reports whether any worker is left.
    while (running_workers.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return running_workers.load() == 0;
}

} // namespace orvessa::worker
