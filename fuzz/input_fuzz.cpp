// The --input script parser: any text is a script or a std::runtime_error naming the line.
#include <stdexcept>

#include "FuzzSupport.h"
#include "app/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  try {
    ScriptedInput::Parse(text, "fuzz.jsonl");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
