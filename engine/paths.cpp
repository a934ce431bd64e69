#include "clean.h"

namespace orvessa {

std::string clean_output_path(const std::string &path)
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
        return path + "_clean";
    return path.substr(0, dot) + "_clean" + path.substr(dot);
}

} // namespace orvessa
