#pragma once

#include <stdexcept>

namespace orvessa {

// Every failure of the engine, carrying the text shown to the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kPasswordMessage = "el documento está protegido con contraseña";
inline constexpr const char *kTimeMessage = "el documento tarda demasiado; se ha detenido";

} // namespace orvessa
