#pragma once

#include "json.h"

#include <map>
#include <string>
#include <vector>

namespace orvessa::testing {

struct CliRun {
    int exit_code = -1;  // the signal number + 128 if it died of one
    std::string out, err;
    std::vector<std::string> out_lines() const;
};

struct CliEnv {
    std::string cwd;                         // empty: the test's own
    std::map<std::string, std::string> set;  // added to or replacing the environment
    bool stderr_terminal = false;            // stderr on a pseudo-terminal instead of a pipe
    std::string stdin_path{};                // the file on stdin; empty: /dev/null
    long long file_size_limit = 0;           // RLIMIT_FSIZE of the child, bytes; 0: none
};

// An object's keys, in their order.
std::vector<std::string> keys_of(const cli::Json &object);

// Runs the built orvessa-cli with args, directly (no shell in between).
CliRun run_cli(const std::vector<std::string> &args, const CliEnv &env = {});

// The run's lines of output, each parsed as JSON.
std::vector<cli::Json> json_lines(const CliRun &run);

// A picture's pixels in gray, decoded by MuPDF.
struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    int darkest() const;
};

Gray decode_png(const std::string &path);

} // namespace orvessa::testing
