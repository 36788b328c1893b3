#pragma once

#include <charconv>

namespace miro {

/// std::from_chars for a float or a double in its general format: the number at the start of
/// [first, last), no white space or '+' before it. The browser build's standard library (libc++
/// 13) has no floating-point from_chars; there the C library reads it, with the same result.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);

}  // namespace miro
