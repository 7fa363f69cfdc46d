#include <emscripten.h>

#include <cstdlib>

#include "engine/page_prefs.h"
#include "platform/web/web_backend.h"

// localStorage, one setItem a write, so a tab closed in the middle of one keeps either the old
// text or the new. Where it throws (an opaque origin, blocked storage) there is nothing to read
// and nothing is kept.
EM_JS(int, nimbo_ls_get, (const char* key, char** bytes, size_t* size), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    HEAPU32[bytes >> 2] = nimboTextIn(v, size);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, nimbo_ls_set, (const char* key, const char* text, size_t size), {
  try {
    window.localStorage.setItem(UTF8ToString(key), nimboTextOut(text, size));
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace {
class LocalStorage : public PageStorage {
 public:
  std::optional<PageText> Get(const char* key) override {
    char* bytes = nullptr;
    size_t size = 0;
    if (!nimbo_ls_get(key, &bytes, &size)) return std::nullopt;
    PageText t = TakePageText(bytes, size);
    std::free(bytes);
    return t;
  }
  bool Set(const char* key, const std::string& text) override { return nimbo_ls_set(key, text.data(), text.size()) != 0; }
};
}  // namespace

std::unique_ptr<PrefsBackend> MakeLocalStoragePrefs() { return std::make_unique<PagePrefs>(std::make_unique<LocalStorage>()); }
