#pragma once

// The list of --files-from: one path a line, or, when the list holds a NUL
// byte (find -print0), one path between NULs, so that a name may hold a
// line break. Empty entries are passed over.

#include "discover.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

struct FileList {
    std::vector<std::string> names;
    bool by_nul = false;
};

FileList parse_file_list(std::string_view bytes);

// The list in a file, or in standard input for "-". Throws orvessa::Error.
FileList read_file_list(const std::string &path);

// The inputs a list names, in its order. A list names files: a folder, a
// name that is no file, and the pieces of a name that a line break split
// in a list of lines get an error each instead of being read.
std::vector<Input> listed_inputs(const FileList &list);

// Reads all of a file, or standard input for "-"; what names it in a message.
// Throws orvessa::Error.
std::string read_all(const std::string &path, const std::string &what);

} // namespace orvessa::cli
