// The save file reader (layout, Base64, AES) and the record JSON reader. A damaged file is a
// SaveFileError; a record reads with its bad members refused, and what it writes reads back the
// same, nothing refused.
#include <map>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "platform/store/Crypto.h"
#include "platform/store/RecordJson.h"
#include "system/SaveFile.h"
#include "system/Serialization.h"

namespace {

struct Inner {
  int count = 0;
  float ratio = 0.5f;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Inner, count, ratio)
};

struct Record {
  int best = 0;
  int64_t total = 0;
  uint8_t level = 1;
  float speed = 1;
  double seconds = 0;
  bool sound = true;
  std::string name = "Miro";
  std::vector<int> scores;
  std::vector<float> times;
  std::vector<std::string> tags;
  Inner inner;
  std::vector<Inner> history;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Record, best, total, level, speed, seconds, sound,
                                              name, scores, times, tags, inner, history)
};

template <class T>
void ReadRecord(const std::string& json) {
  std::vector<std::string> refused;
  std::optional<T> record;
  try {
    record = miro::FromRecordJson<T>(json, &refused);
  } catch (const std::invalid_argument&) {
    return;  // a dictionary with a key twice: the wrapper's own error
  }
  if (!record) return;
  const std::string again = miro::ToRecordJson(*record);
  std::vector<std::string> refusedAgain;
  if (!miro::FromRecordJson<T>(again, &refusedAgain) || !refusedAgain.empty()) {
    fuzz_support::Finding("a record does not read back what it wrote: " + again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Text(data, size);
  std::string json = bytes;
  try {
    const SaveFile::Encrypted parts = SaveFile::Unpack(bytes, "fuzz.bytes");
    json = SaveFile::DecryptAesBase64(parts.base64, parts.iv, "t4xnw2kz8rfp7jmq3ydb6vuel5gs9ohc");
  } catch (const SaveFileError&) {
  } catch (const miro::CryptoError&) {
  }
  ReadRecord<Record>(json);
  ReadRecord<Serialization<int>>(json);
  ReadRecord<Serialization<std::string, float>>(json);
  return 0;
}
