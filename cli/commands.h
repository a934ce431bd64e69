#pragma once

#include "args.h"
#include "discover.h"

#include <string>
#include <vector>

namespace orvessa::cli {

// Scans, cleans or repairs every input and prints one line per input;
// returns the exit status (0, 1 or 2).
int run_command(const Options &options, const std::vector<Input> &inputs);

// For clean and repair: a copy that one task writes may be another task's
// input, as when a folder is cleaned a second time. The task that reads
// such a file gets a lower level than the one that replaces it, so it sees
// the file as it was before the run whatever the number of jobs.
// output_path gives the copy of an input, as clean_output_path does.
std::vector<int> copy_levels(const std::vector<Input> &inputs,
                             std::string (*output_path)(const std::string &));

} // namespace orvessa::cli
