// The save record reader: any text, and what it reads must write back and read the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game/save/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  std::string text(reinterpret_cast<const char*>(data), size);
  auto d = SaveData::FromJson(text);
  if (!d) return 0;
  auto again = SaveData::FromJson(d->ToJson());
  if (!again || !(*again == *d)) std::abort();
  return 0;
}
