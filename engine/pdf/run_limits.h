#pragma once

#include "error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace orvessa {

// How far one engine call may go. Some real-world files make MuPDF run for
// minutes and take gigabytes; a call that crosses a limit throws.
struct Limits {
    // For each MuPDF context of the call (a parallel scan has one a thread).
    std::size_t memory_bytes = std::size_t{1536} << 20;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Set from any thread; the call notices within a few allocations.
    const std::atomic<bool> *cancel = nullptr;
    // For tests: from its n-th allocation on (counting from 1), every
    // allocation of a context fails as if the memory cap were crossed.
    std::size_t fail_from_allocation = 0;
    // For tests: the time the deadline is compared with, steady_clock's when
    // unset. It is read from every thread of the call.
    const std::function<std::chrono::steady_clock::time_point()> *clock = nullptr;

    std::chrono::steady_clock::time_point now() const { return clock ? (*clock)() : std::chrono::steady_clock::now(); }
};

// Thrown when the cancel flag of the call's limits was set.
class Cancelled : public Error {
public:
    Cancelled() : Error("cancelado") {}
};

} // namespace orvessa
