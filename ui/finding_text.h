#pragma once

// How a finding reads on screen, alike in the table and the preview.

#include "scan.h"

#include <QString>

namespace orvessa {

// "(72.0, 100.5, 78.3, 112.1)": one decimal, whatever the locale.
QString box_text(const Box &box);

// Which of the rule's ranges the code point falls in.
QString kind_text(int codepoint);

} // namespace orvessa
