#pragma once

#include <string>

namespace orvessa {

// path with suffix put before its extension: "a/report.pdf" and "_clean"
// give "a/report_clean.pdf".
std::string path_with_suffix(const std::string &path, const char *suffix);

} // namespace orvessa
