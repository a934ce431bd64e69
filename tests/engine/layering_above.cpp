// Built by the layering test, which expects it to fail: the reading room
// cannot see the repair room's headers.
#include "repair.h"
