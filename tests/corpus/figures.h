#pragma once

// What the clean and the repair achieve on files of the corpus that were
// hard once: a change that loses any of it fails the check, even when every
// copy is still right. A repair that reads more than its figure is welcome;
// the figure goes up with it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::corpus {

struct Figures {
    int removed = 0, remaining = 0;  // the clean's, exactly
    int repaired = 0;                // the repair's, at least
    std::optional<int> repaired_at_most;  // for drawings set as text: none
};

// The figures of a file, by its name, or none.
std::optional<Figures> figures_of(std::string_view file);

// The fonts of a file whose text layer lies (verify.h), by object number,
// each looked at on its page; every other file has none.
std::vector<int> lying_fonts_of(std::string_view file);

// What falls short of them, or empty.
std::string short_of(const Figures &expected, int removed, int remaining, int repaired);

} // namespace orvessa::corpus
