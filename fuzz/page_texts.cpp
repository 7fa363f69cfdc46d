// The texts that the page hands the game: a save text, a language and the portal adapter's
// other answers (each through the bridge's way in for the page, whole or refused), and the two
// keys of the page's own store. The first byte picks the way in and whether the text comes
// refused; the second says where the input splits in two (the callback's name and its text,
// or the two keys). A NUL is text like any other byte.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/page_prefs.h"
#include "engine/prefs.h"
#include "fuzz_support.h"
#include "game/portal/orvik_bridge.h"
#include "game/save/save_data.h"

namespace {
struct MapStorage : PageStorage {
  std::map<std::string, std::string>& keys;
  explicit MapStorage(std::map<std::string, std::string>& k) : keys(k) {}
  std::optional<PageText> Get(const char* key) override {
    auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return TakePageText(it->second.data(), it->second.size());
  }
  bool Set(const char* key, const std::string& text) override {
    keys[key] = text;
    return true;
  }
};

bool Reads(const std::string& t) { return SaveData::FromJson(t).has_value(); }
constexpr const char* kLocal = R"({"best":5000,"runs":40,"tutorialDone":true})";

// A host's answer to the load, over a local copy that reads: the game gets the host's text
// whole when it reads, and the local copy otherwise.
void LoadAnswer(const PageText& text) {
  auto local = std::make_unique<MemoryPrefs>();
  local->data[OrvikBridge::PrefsKey] = kLocal;
  Prefs::SetBackend(std::move(local));
  OrvikBridge bridge;
  bridge.offline = false;
  std::string got;
  int answers = 0;
  bridge.Load([&](std::string t) { got = std::move(t), ++answers; });
  if (!bridge.CallFromPage(TakePageText("OnDataLoaded", 12), text) || answers != 1) std::abort();
  const bool whole = !text.refused && !text.text.empty() && Reads(text.text);
  if (got != (whole ? text.text : std::string(kLocal))) std::abort();
  // Answered once: a second answer finds nothing waiting.
  bridge.CallFromPage(TakePageText("OnDataLoaded", 12), text);
  if (answers != 1) std::abort();
  Prefs::SetBackend(nullptr);
}

void Language(const PageText& text) {
  OrvikBridge bridge;
  bridge.offline = false;
  std::string got = "-";
  bridge.Init([&](std::string t) { got = std::move(t); });
  bridge.CallFromPage(TakePageText("OnSdkReady", 10), text);
  if (!text.refused && got != (text.text.empty() ? "ru" : text.text)) std::abort();
  if (text.refused && got != "en" && got != "ru") std::abort();
}

// Any callback by any name: only the nine names are taken, and nothing breaks.
void Answer(const std::string& name, const PageText& text) {
  OrvikBridge bridge;
  bridge.offline = false;
  bridge.Load([](std::string) {});
  bridge.ShowRewarded([](bool) {});
  bridge.ShowFullscreen([] {});
  bridge.CallFromPage(TakePageText(name.data(), name.size()), text);
  OrvikBridge::sdkPaused = OrvikBridge::adOpen = OrvikBridge::hidden = OrvikBridge::blurred = false;
}

// The two keys of the page's store: whatever they hold, a save lands whole in one of them and
// is what the next start reads.
void Keys(const std::string& a, const std::string& b) {
  std::map<std::string, std::string> keys{{PagePrefs::kKeys[0], a}, {PagePrefs::kKeys[1], b}};
  Prefs::SetBackend(std::make_unique<PagePrefs>(std::make_unique<MapStorage>(keys)));
  Prefs::SetValidator(OrvikBridge::PrefsKey, Reads);
  (void)Prefs::GetString(OrvikBridge::PrefsKey);
  const std::string saved = R"({"best":77,"totalBatteries":0,"runs":1,"bestCombo":0,"tutorialDone":true,"muted":false})";
  Prefs::SetString(OrvikBridge::PrefsKey, saved);
  Prefs::Save();
  Prefs::SetBackend(std::make_unique<PagePrefs>(std::make_unique<MapStorage>(keys)));
  Prefs::SetValidator(OrvikBridge::PrefsKey, Reads);
  if (Prefs::GetString(OrvikBridge::PrefsKey) != saved) std::abort();
  Prefs::SetBackend(nullptr);
  Prefs::ClearValidators();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  if (size < 2) return 0;
  const int way = data[0] % 4;
  const bool refused = (data[0] & 0x80) != 0;
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t split = rest.size() * data[1] / 255;
  const std::string first = rest.substr(0, split), second = rest.substr(split);
  auto page = [&](const std::string& t) { return refused ? TakePageText(nullptr, kPageTextMaxBytes + 1) : TakePageText(t.data(), t.size()); };
  switch (way) {
    case 0: LoadAnswer(page(rest)); break;
    case 1: Language(page(rest)); break;
    case 2: Answer(first, page(second)); break;
    case 3: Keys(first, second); break;
  }
  return 0;
}
