#include <emscripten.h>

#include <cstdlib>

#include "engine/host.h"
#include "engine/prefs.h"
#include "platform/web/web_backend.h"

// The whole store is one JSON text under one key, so a save is one atomic setItem: a tab
// closed in the middle of a write keeps either the old store or the new one.
EM_JS(char*, nimbo_ls_get, (), {
  try {
    var v = window.localStorage.getItem("nimbo:prefs");
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, nimbo_ls_set, (const char* text), {
  try {
    window.localStorage.setItem("nimbo:prefs", UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace {
class LocalStoragePrefs : public PrefsBackend {
 public:
  std::map<std::string, std::string> Load() override {
    std::map<std::string, std::string> m;
    char* raw = nimbo_ls_get();
    if (!raw) return m;
    std::string text(raw);
    std::free(raw);
    // Loss is never silent: a store that does not read is said once, and play goes on fresh.
    if (!ParseStore(text, m)) Log::WarnOnce("prefs-damaged", "the saved store in localStorage is damaged; starting from a fresh record");
    return m;
  }
  bool Store(const std::map<std::string, std::string>& all) override { return nimbo_ls_set(SerializeStore(all).c_str()) != 0; }
};
}  // namespace

std::unique_ptr<PrefsBackend> MakeLocalStoragePrefs() { return std::make_unique<LocalStoragePrefs>(); }
