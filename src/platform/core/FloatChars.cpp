/*
 * Reads a floating-point number from the front of a character range. Both overloads share one
 * template, which calls std::from_chars where the library has it and otherwise goes through strtof
 * or strtod, first refusing forms that only those accept. The pointer returned lies in the
 * caller's range, not in a copy, and value is written only on success.
 */
#include "platform/core/FloatChars.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace miro {

namespace {

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)
  return std::from_chars(first, last, value);
#else
  // strtod takes white space, a '+' and hexadecimal numbers, which from_chars does not.
  const auto refused = std::from_chars_result{first, std::errc::invalid_argument};
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' ||
      *first == '\r' || *first == '\f' || *first == '\v') {
    return refused;
  }
  // strtof and strtod stop at a terminating zero, which [first, last) need not have, so they read
  // a copy.
  char text[128];
  const size_t length = std::min<size_t>(static_cast<size_t>(last - first), sizeof text - 1);
  std::memcpy(text, first, length);
  text[length] = '\0';
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = 0;  // from_chars reads the "0" alone
    // For "-0x1F" digits is text + 1, so this points at first + 2, the 'x'.
    return {first + (digits - text) + 1, std::errc()};
  }
  char* end = nullptr;
  // The C library leaves errno alone on success; an ERANGE from an earlier call would be taken for
  // this one's.
  errno = 0;
  T read = 0;
  if constexpr (sizeof(T) == sizeof(float)) {
    read = std::strtof(text, &end);
  } else {
    read = std::strtod(text, &end);
  }
  if (end == text) return refused;
  const char* stop = first + (end - text);
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = read;
  return {stop, std::errc()};
#endif
}

}  // namespace

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return Read(first, last, value);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
  return Read(first, last, value);
}

}  // namespace miro
