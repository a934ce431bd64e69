#include "paths.h"

namespace orvessa {

std::string path_with_suffix(const std::string &path, const char *suffix)
{
    // The extension starts at the last dot of the final component; dots
    // that open the component do not count.
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t first_non_dot = path.find_first_not_of('.', start);
    const std::size_t dot = path.rfind('.');
    const bool has_ext = dot != std::string::npos && dot >= start &&
                         first_non_dot != std::string::npos && dot > first_non_dot;
    if (!has_ext)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

} // namespace orvessa
