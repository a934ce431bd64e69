// Built by the layering test, which expects it to build: the reading room
// sees its own headers and the pdf room's.
#include "findings.h"
#include "mupdf.h"
