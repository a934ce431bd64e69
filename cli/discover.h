#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

struct Input {
    std::string path;
    // Set when the path could not even be listed (an unreadable folder).
    std::optional<std::string> error;
};

// True for a name ending in ".pdf" in any letter case.
bool has_pdf_extension(std::string_view name);

inline constexpr const char *kNoPdfInFolder = "la carpeta no contiene ningún archivo PDF";

// The files to work on, in the order given: a folder expands to the PDFs
// below it, sorted by name at each level, without entering symlinked
// folders, or to itself with an error when it holds none; anything else is
// taken as a file as it is, existing or not.
// A file reached twice is kept at its first place only.
std::vector<Input> collect_inputs(const std::vector<std::string> &paths);

// found without the inputs that name a file an earlier one names; repeated,
// when given, gets the paths left out.
std::vector<Input> unique_inputs(std::vector<Input> found, std::vector<std::string> *repeated = nullptr);

// One name for a file however it is reached, for telling whether two
// paths are the same file; the file need not exist.
std::string file_key(const std::string &path);

} // namespace orvessa::cli
