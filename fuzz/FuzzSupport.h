#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"

namespace fuzz_support {

/// The input as text, with the console log silenced once.
inline std::string Text(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    miro::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  return std::string(reinterpret_cast<const char*>(data), size);
}

/// A broken rule of the reader itself (not bad input): reported as a finding.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz_support
