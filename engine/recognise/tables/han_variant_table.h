#pragma once

// The generated table behind han_forms.cpp.

#include <span>

namespace orvessa::tables {

struct HanVariant {
    char32_t form;
    char32_t other;  // a form of it in the other writing
};

// Sorted by form, then other.
std::span<const HanVariant> han_variants();

} // namespace orvessa::tables
