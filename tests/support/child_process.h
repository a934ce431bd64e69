#pragma once

// Programs that the tests run: an argument vector, never a shell, and a
// time limit past which the child and whatever it started are killed.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvessa::testing {

// Runs argv[0] (a path) with standard input and output on /dev/null and
// standard error into error_log (appended; /dev/null when empty), for at
// most seconds. address_space caps its memory, in bytes (0: no cap; a JVM
// reserves far more than it uses). The exit status, or -1 when it could
// not start, was stopped by the limit or died by a signal.
int run_program(const std::vector<std::string> &argv, double seconds, std::size_t address_space = 0,
                const std::string &error_log = "");

// A program that answers each line it is sent with one line.
class LineProgram {
public:
    LineProgram(std::vector<std::string> argv, std::string error_log);
    ~LineProgram();
    LineProgram(const LineProgram &) = delete;
    LineProgram &operator=(const LineProgram &) = delete;

    // Sends line and waits at most seconds for the answer, starting the
    // program first if it is not running. Nothing when the program died or
    // did not answer in time: it is killed then, and the next ask starts
    // it again.
    std::optional<std::string> ask(const std::string &line, double seconds);

private:
    bool start();
    void stop();

    std::vector<std::string> argv_;
    std::string error_log_;
    pid_t pid_ = -1;
    int to_child_ = -1, from_child_ = -1;
    std::string pending_;  // read past the last answer
};

} // namespace orvessa::testing
