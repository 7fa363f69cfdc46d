#pragma once
// What the measuring tools share (the texts' legibility, the cat's outline): the contrast of
// two colours as WCAG has it, and a game the bot plays offscreen for two minutes with the
// same breaks in it, so every tool sees the same run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/cat/auto_pilot.h"
#include "game/cat/player_controller.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"
#include "platform/gl/renderer.h"
#include "platform/sdl/sdl_backend.h"

namespace measure {

inline float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float Luminance(float r, float g, float b) { return 0.2126f * Linear(r) + 0.7152f * Linear(g) + 0.0722f * Linear(b); }
inline float Ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The flags every measuring tool takes: the picture's size, the language, the phone, how long
// the bot plays, every how many frames a picture is measured, and the share below which the
// tool exits 1.
struct RunArgs {
  int w = 1280, h = 720;
  std::string lang = "en";
  bool mobile = false;
  float seconds = 120;
  int every = 12;
  float minShare = -1;
};

// Reads one of those at argv[i] (and its value, moving i past it); false when argv[i] is none
// of them or its value is missing or wrong.
inline bool ParseRunFlag(int argc, char** argv, int& i, RunArgs& a) {
  const std::string k = argv[i];
  const char* v = k == "--mobile" || i + 1 >= argc ? nullptr : argv[i + 1];
  if (k == "--mobile") {
    a.mobile = true;
    return true;
  }
  if (!v) return false;
  ++i;
  if (k == "--size") return std::sscanf(v, "%dx%d", &a.w, &a.h) == 2;
  if (k == "--lang") a.lang = v;
  else if (k == "--seconds") a.seconds = static_cast<float>(std::atof(v));
  else if (k == "--every") a.every = std::max(1, std::atoi(v));
  else if (k == "--min-share") a.minShare = static_cast<float>(std::atof(v));
  else return false;
  return true;
}

// The run: it starts on the menu (the bot waits there two seconds, as at every game over),
// pauses for a second every 30 s, takes a hit every 20 s, and starts with a record of 160 and
// the tutorial ahead, so the menu's best line, the hints and both game-over panels show.
struct MeasuredGame {
  int w = 1280, h = 720;
  OffscreenGL gl;
  GLRenderer renderer;
  std::unique_ptr<Scene> scene;
  NimboScene world;

  bool Start(const char* tool, int width, int height, const std::string& lang, bool mobile) {
    w = width;
    h = height;
    Log::quiet = true;
    Host::SetMobile(mobile);
    Host::SetLanguage(lang);
    Random::Seed(7);
    Time::Reset();
    InputSystem::SetDevices(true, mobile, true);
    auto prefs = std::make_unique<MemoryPrefs>();
    prefs->data[OrvikBridge::PrefsKey] = R"({"best":160,"runs":3,"tutorialDone":false})";
    Prefs::SetBackend(std::move(prefs));
    Screen::SetSize(w, h);
    if (!gl.Create(w, h)) {
      std::fprintf(stderr, "%s: no offscreen GLES 3.0 context\n", tool);
      return false;
    }
    if (!renderer.Init()) return false;
    scene = std::make_unique<Scene>();
    NimboSceneOptions opt;
    opt.fontDir = NIMBO_FONT_DIR;
    opt.autoplay = true;
    world = BuildNimboScene(*scene, opt);
    FrameLoop::hooks().game = [](const std::string& a) { return NimboAction(a); };
    // The bot lingers on the menu and the game-over screens for two seconds, long enough to
    // measure them.
    if (Node* bot = scene->Find("AutoPilot"))
      if (auto* pilot = bot->Get<AutoPilot>()) pilot->gameOverPause = 2.0f;
    return true;
  }

  // Frame f of the run.
  void Step(int f) {
    Screen::SetSize(w, h);
    // A second's pause every half minute of play, and a hit every 20 s (the bot rarely
    // crashes by itself), so the pause and game-over screens are measured too.
    if (world.game->State == GameState::Playing && f % 1800 == 900) NimboAction("pause");
    if (world.game->State == GameState::Paused && f % 1800 == 960) NimboAction("resume");
    if (world.game->State == GameState::Playing && f % 1200 == 600) world.game->Crash(world.player->node()->Position());
    FrameLoop::RunFrame(*scene, 1.0f / 60.0f);
  }

  // Draws the frame and reads it back, top row first.
  void Draw(std::vector<uint8_t>& rgba) {
    gl.Bind();
    renderer.Render(*scene, w, h);
    gl.Read(rgba);
  }

  void Finish() {
    scene.reset();
    Physics::Reset();
    Prefs::SetBackend(nullptr);
  }
};

}  // namespace measure
