// The preferences store reader: the text form, and the save folder reading a planted
// prefs.json and prefs.json.bak (the input is split at the first NUL into the two files).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/prefs.h"
#include "fuzz_support.h"
#include "game/save/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  std::string text(reinterpret_cast<const char*>(data), size);
  PrefsMap m;
  if (ParseStore(text, m)) {
    PrefsMap back;
    if (!ParseStore(SerializeStore(m), back) || back != m) std::abort();
  }
  const std::string& dir = FuzzScratch();
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t mainSize = nul ? static_cast<size_t>(nul - data) : size;
  FuzzWriteFile(dir + "/prefs.json", data, mainSize);
  if (nul) FuzzWriteFile(dir + "/prefs.json.bak", nul + 1, size - mainSize - 1);
  else ::unlink((dir + "/prefs.json.bak").c_str());
  Prefs::SetBackend(std::make_unique<FolderPrefs>(dir));
  Prefs::SetValidator("orvane_save", [](const std::string& t) { return SaveData::FromJson(t).has_value(); });
  (void)SaveData::FromJson(Prefs::GetString("orvane_save"));
  Prefs::SetBackend(nullptr);
  Prefs::ClearValidators();
  return 0;
}
