#pragma once
// A whole game for tests: the real scene, a memory save, a fixed step, and every global
// service put back to its start state before and after.
#include <memory>
#include <ostream>
#include <string>

#include "engine/audio.h"
#include "engine/haptics.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/physics.h"
#include "engine/portal.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/cat/player_controller.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"
#include "game/screens/loc.h"
#include "game/track/track_spawner.h"

// A record in a failed check reads as its JSON text.
inline void PrintTo(const SaveData& d, std::ostream* os) { *os << d.ToJson(); }

inline void ResetGlobals() {
  Time::Reset();
  InputSystem::Reset();
  InputSystem::SetDevices(true, true, true);
  Audio::SetVolume(1.0f);
  Audio::SetPaused(false);
  OrvikBridge::I = nullptr;
  OrvikBridge::sdkPaused = OrvikBridge::adOpen = OrvikBridge::hidden = OrvikBridge::blurred = false;
  OrvikBridge::PauseChanged().Clear();
  Loc::SetLanguage("ru");
  Host::SetMobile(false);
  Host::SetLanguage("en");
  Host::SetReducedMotion(false);
  Haptics::ClearRecord();
  QualitySettings::Reset();
  Screen::SetSize(1280, 720);
  Log::capture = true;
  Log::quiet = true;
  Log::Captured().clear();
  Random::Seed(12345);
  Portal::SetHost(nullptr);
  // What a session says once, it says again in the next: each world is a session of its own.
  Log::ForgetWarnings();
  // The game registers its record's judge when it starts; the next session has none yet.
  Prefs::ClearValidators();
  Application::targetFrameRate = -1;
  Application::isFocused = true;
  Screen::dpiScale = 1.0f;
}

struct World {
  std::unique_ptr<Scene> scene;
  NimboScene s;
  MemoryPrefs* prefs = nullptr;

  // `stored`: the save text under the bridge's key before start-up (none when empty).
  // `autoplay`: the bot plays (as with --autoplay).
  // `saveDir`: the save goes to a real folder there instead of memory (`prefs` stays empty).
  explicit World(const std::string& stored = "", bool start = true, bool autoplay = false, const std::string& saveDir = "") {
    ResetGlobals();
    if (saveDir.empty()) {
      auto p = std::make_unique<MemoryPrefs>();
      if (!stored.empty()) p->data[OrvikBridge::PrefsKey] = stored;
      prefs = p.get();
      Prefs::SetBackend(std::move(p));
    } else {
      Prefs::SetBackend(std::make_unique<FolderPrefs>(saveDir));
    }
    scene = std::make_unique<Scene>();
    NimboSceneOptions opt;
    opt.fontDir = NIMBO_FONT_DIR;
    opt.autoplay = autoplay;
    s = BuildNimboScene(*scene, opt);
    if (start) Step();
  }
  ~World() {
    scene.reset();
    Physics::Reset();
    Prefs::SetBackend(nullptr);
    ResetGlobals();
  }
  GameManager& gm() { return *s.game; }
  PlayerController& player() { return *s.player; }
  TrackSpawner& track() { return *s.track; }
  void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) FrameLoop::RunFrame(*scene, dt);
  }
  std::string Stored() const {
    auto it = prefs->data.find(OrvikBridge::PrefsKey);
    return it == prefs->data.end() ? "" : it->second;
  }
  // The runner passes through everything (for rules tests that run for a while).
  void NoContacts() {
    if (auto* c = s.player->node()->Get<BoxCollider>()) c->enabled = false;
  }
  // Holds a key down for one frame.
  void Tap(Key k) {
    Keyboard::current()->Press(k);
    Step();
    Keyboard::current()->Release(k);
  }
};
