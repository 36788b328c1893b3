// The replay reader: any bytes are a replay or a ReplayError, never a crash, a hang or a huge
// allocation; a replay read back is the one that was written. The input is tried as a whole file
// and, so that the fuzzer reaches past zlib's check, as the body of one.
#include <zlib.h>

#include "FuzzSupport.h"
#include "replay/Replay.h"

namespace {

std::string AsBody(const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()));
  packed.resize(size);
  std::string file = "MRREPLAY";
  file += static_cast<char>(Replay::kFormatVersion);
  for (uint64_t v = body.size();; v >>= 7) {
    file += static_cast<char>(v >= 0x80 ? (v & 0x7F) | 0x80 : v);
    if (v < 0x80) break;
  }
  return file + packed;
}

void Try(const std::string& bytes) {
  Replay r;
  try {
    r = DecodeReplay(bytes);
  } catch (const ReplayError&) {
    return;
  }
  if (!(DecodeReplay(EncodeReplay(r)) == r)) fuzz_support::Finding("a replay read back differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Text(data, size);
  Try(bytes);
  if (bytes.size() <= Replay::kMaxBodyBytes) Try(AsBody(bytes));
  return 0;
}
