#pragma once

// A value's bytes read as another type of the same size: std::bit_cast, which the browser
// build's standard library (libc++ 13) does not have.
#include <cstring>
#include <type_traits>

namespace miro {

template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "BitCast: the two types differ in size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace miro
