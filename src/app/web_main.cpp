// nimbo in the browser: the same scene, the browser backend, the save in localStorage.
#include <emscripten.h>

#include <cstdio>
#include <random>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/page_text.h"
#include "engine/portal.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"
#include "game/sound/audio_fx.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_portal.h"

EM_JS(int, nimbo_is_mobile, (), {
  return /Android|iPhone|iPad|iPod|Mobile/i.test(navigator.userAgent) || (navigator.maxTouchPoints > 1 && !window.matchMedia("(pointer: fine)").matches) ? 1 : 0;
});

EM_JS(char*, nimbo_language, (size_t* size), { return nimboTextIn(navigator.language || "en", size); });

// The page copies its texts into the heap only up to the game's limit.
EM_JS(void, nimbo_set_text_limit, (double bytes), { nimboTextLimit = bytes; });

int main() {
  // The page's clock at main, then the marks on the way to the first frame; printed when the
  // page asked for them (window.nimboTrace, set by the start-up benchmark).
  StartupTrace::Begin();
  StartupTrace::report = EM_ASM_INT({ return (typeof window !== "undefined" && window["nimboTrace"]) ? 1 : 0; }) != 0;
  if (StartupTrace::report) std::printf("{\"mainAtMs\":%.1f}\n", emscripten_get_now());
  nimbo_set_text_limit(static_cast<double>(kPageTextMaxBytes));
  Host::SetMobile(nimbo_is_mobile() != 0);
  size_t size = 0;
  char* lang = nimbo_language(&size);
  PageText code = TakePageText(lang, size);
  free(lang);
  Host::SetLanguage(code.refused ? "en" : code.text.substr(0, code.text.find_first_of("-_")));
  Random::Seed(std::random_device{}());
  Prefs::SetBackend(MakeLocalStoragePrefs());
  InputSystem::SetDevices(true, Host::IsMobilePlatform(), true);

  // The browser's GPU process compiles the shaders while the textures are painted.
  StartWebGL();
  // The page shows its first frame before the music is made (in slices of the frames after).
  AudioFx::deferSynthesis = true;
  static Scene scene;
  NimboSceneOptions opt;
  opt.fontDir = "/fonts";
  static NimboScene world = BuildNimboScene(scene, opt);
  auto& hooks = FrameLoop::hooks();
  hooks.focus = [](bool focused) {
    Application::isFocused = focused;
    scene.SendFocus(focused);
  };
  hooks.appPause = [](bool paused) { scene.SendPause(paused); };
  hooks.bridge = [](const std::string& name, const std::string& arg) { return OrvikBridge::I && OrvikBridge::I->Call(name, arg); };
  hooks.game = [](const std::string& action) { return NimboAction(action); };
  world.game->onRunEnded = [](const GameManager& gm) {
    static int n = 0;
    std::printf("%s\n", RunReportJson(gm, ++n).c_str());
  };
  // A page that hosts the game through a portal adapter makes the bridge online. It is found
  // once the callbacks can reach the bridge, and before the first request.
  Portal::SetHost(FindPagePortal());
  RunWeb(scene);
  return 0;
}

// The host page addresses the bridge's callbacks by name, as the portal does; both texts come
// as bytes with their length (page-texts.js).
extern "C" EMSCRIPTEN_KEEPALIVE int nimbo_bridge(const char* name, size_t nameSize, const char* arg, size_t argSize) {
  return OrvikBridge::I && OrvikBridge::I->CallFromPage(TakePageText(name, nameSize), TakePageText(arg, argSize)) ? 1 : 0;
}

// For the page's tests: the game state as its number, -1 before the game exists.
extern "C" EMSCRIPTEN_KEEPALIVE int nimbo_state() {
  return GameManager::I ? static_cast<int>(GameManager::I->State) : -1;
}

// For the page's tests: what an interface button does, by name ("play", "again", ...).
extern "C" EMSCRIPTEN_KEEPALIVE int nimbo_action(const char* name, size_t size) {
  PageText action = TakePageText(name, size);
  return !action.refused && NimboAction(action.text) ? 1 : 0;
}
