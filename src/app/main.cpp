// nimbo: one binary for the window, the headless runs, screenshots and the sound export.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "app/options.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/motion_pref.h"
#include "engine/png.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"
#include "game/track/record_gate.h"
#include "game/sound/audio_export.h"
#include "game/sound/audio_fx.h"
#include "platform/headless/audio_capture.h"
#include "platform/headless/headless.h"
#include "platform/headless/input_script.h"
#include "platform/sdl/sdl_backend.h"
#include "scene/app_icon.h"

namespace {
// The icon theme's folders, one PNG a size, painted by the game from its own cat.
int ExportIcon(const std::string& dir) {
  for (int size : kAppIconSizes) {
    std::string folder = dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string file = folder + "/nimbo.png";
    if (ec || !WritePngWithAlpha(file, size, size, PaintAppIcon(size))) {
      std::fprintf(stderr, "nimbo: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  // Under a file size limit (ulimit -f), a write past it must fail with EFBIG, so that the
  // save is refused like one to a full disk, not kill the game with SIGXFSZ in the middle of
  // the run it is saving.
  std::signal(SIGXFSZ, SIG_IGN);
  StartupTrace::Begin();
  // NIMBO_STARTUP_TRACE=1: where the time to the first frame went, as one JSON line.
  if (const char* v = std::getenv("NIMBO_STARTUP_TRACE")) StartupTrace::report = *v && *v != '0';
  AppOptions opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "nimbo: %s\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (opt.mode == AppOptions::Mode::Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (opt.mode == AppOptions::Mode::Version) {
    std::printf("nimbo %s\n", NIMBO_VERSION);
    return 0;
  }
  if (opt.mode == AppOptions::Mode::ExportSounds) return ExportSounds(opt.exportDir);
  if (opt.mode == AppOptions::Mode::ExportIcon) return ExportIcon(opt.exportDir);

  Host::SetMobile(opt.mobile);
  Host::SetLanguage(opt.lang.empty() ? Host::LanguageFromEnvironment() : opt.lang);
  if (opt.seed) Random::Seed(*opt.seed);
  else Random::Seed(std::random_device{}());
  Prefs::SetBackend(std::make_unique<FolderPrefs>(opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir));
  if (opt.reducedMotion) MotionPref::Save(*opt.reducedMotion);
  Host::SetReducedMotion(opt.reducedMotion.value_or(MotionPref::Load()));
  bool headless = opt.mode == AppOptions::Mode::Headless;
  // Scripts may drive any device; a window starts with a keyboard and a mouse and gains a
  // touchscreen at the first touch.
  InputSystem::SetDevices(true, headless || opt.mobile, true);

  InputScript script;
  if (!opt.inputFile.empty() && !script.Load(opt.inputFile, error)) {
    std::fprintf(stderr, "nimbo: %s\n", error.c_str());
    return 2;
  }

  // A window shows its first frame before the music is made; headless runs and screenshots
  // make everything at creation, so a frame number always finds the same sound.
  AudioFx::deferSynthesis = opt.mode == AppOptions::Mode::Window;

  Scene scene;
  NimboSceneOptions sceneOpt;
  sceneOpt.fontDir = opt.fontDir.empty() ? NIMBO_FONT_DIR : opt.fontDir;
  sceneOpt.autoplay = opt.autoplay;
  NimboScene world;
  int runIndex = 0;
  // Actions that arrive before start-up has finished wait for the menu, as a player would.
  std::vector<std::string> waiting;
  // How long start-up took, to the first frame that shows the menu.
  double menuMs = -1;
  // With NIMBO_LOG_INPUT=1 the window tests also see each change of the game's state.
  const char* logEnv = std::getenv("NIMBO_LOG_INPUT");
  const bool logState = logEnv && *logEnv && std::string(logEnv) != "0";
  GameState loggedState = GameState::Loading;
  long long frameNo = 0;  // frames run, for the log
  int loggedCombo = 0, loggedCues = 0;

  // The scene and its wiring; a window builds it while it opens, the other modes here.
  auto build = [&] {
    StartupTrace::Note("options and save folder");
    world = BuildNimboScene(scene, sceneOpt);
    loggedState = world.game->State;
    world.game->onRunEnded = [&runIndex](const GameManager& gm) {
      std::printf("%s\n", RunReportJson(gm, ++runIndex).c_str());
      std::fflush(stdout);
    };
    auto& hooks = FrameLoop::hooks();
    hooks.focus = [&scene](bool focused) {
      Application::isFocused = focused;
      scene.SendFocus(focused);
    };
    hooks.appPause = [&scene](bool paused) { scene.SendPause(paused); };
    hooks.bridge = [](const std::string& name, const std::string& arg) { return OrvikBridge::I && OrvikBridge::I->Call(name, arg); };
    hooks.game = [&](const std::string& action) {
      if (world.game->State == GameState::Loading) {
        waiting.push_back(action);
        return true;
      }
      return NimboAction(action);
    };
    // The log also tells the frame of each toast and popup (a milestone, a close call, a
    // combo's points), so a tool can find the moments of a seeded session.
    if (logState) {
      world.game->OnToast.Subscribe([&frameNo](const std::string& t) { std::fprintf(stderr, "nimbo: toast at %lld %s\n", frameNo, t.c_str()); });
      world.game->OnPopup.Subscribe(
          [&frameNo](const std::string& t, Vec3) { std::fprintf(stderr, "nimbo: popup at %lld %s\n", frameNo, t.c_str()); });
    }
    FrameLoop::afterFrame = [&] {
      ++frameNo;
      if (logState && world.game->Combo != loggedCombo) {
        loggedCombo = world.game->Combo;
        if (loggedCombo >= 2) std::fprintf(stderr, "nimbo: combo %d at %lld\n", loggedCombo, frameNo);
      }
      if (logState && world.gate && world.gate->cues != loggedCues) {
        loggedCues = world.gate->cues;
        std::fprintf(stderr, "nimbo: best passed at %lld\n", frameNo);
      }
      if (logState && world.game->State != loggedState) {
        loggedState = world.game->State;
        std::fprintf(stderr, "nimbo: state %s at %lld\n", GameStateName(loggedState), frameNo);
      }
      if (!waiting.empty() && world.game->State != GameState::Loading) {
        for (auto& a : waiting) NimboAction(a);
        waiting.clear();
      }
      if (menuMs < 0 && world.game->State == GameState::Menu)
        menuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
    };
  };
  if (opt.mode != AppOptions::Mode::Window) build();

  InputScript* sp = opt.inputFile.empty() ? nullptr : &script;
  switch (opt.mode) {
    case AppOptions::Mode::Headless: {
      HeadlessOptions h;
      h.frames = opt.frames >= 0 ? opt.frames : 600;
      h.width = opt.width;
      h.height = opt.height;
      h.script = sp;
      AudioCapture capture;
      if (!opt.captureAudio.empty()) {
        if (!capture.Open(opt.captureAudio)) {
          std::fprintf(stderr, "nimbo: cannot write %s\n", opt.captureAudio.c_str());
          return 2;
        }
        h.audio = &capture;
      }
      int64_t ran = RunHeadless(scene, h);
      if (h.audio && !capture.Close()) return 1;  // it said why
      // The session's summary goes to standard error, so standard output stays one line a run.
      std::fprintf(stderr, "{\"frames\":%lld,\"state\":\"%s\",\"runs\":%d,\"menuMs\":%.1f}\n", static_cast<long long>(ran),
                   GameStateName(world.game->State), runIndex, menuMs);
      return 0;
    }
    case AppOptions::Mode::Screenshot: {
      ScreenshotOptions s;
      s.width = opt.width;
      s.height = opt.height;
      s.frames = opt.frames >= 0 ? opt.frames : 180;
      s.script = sp;
      s.file = opt.screenshotFile;
      s.renderScale = opt.renderScale > 0 ? opt.renderScale : 1.0f;
      return RunScreenshot(scene, s);
    }
    default: {
      WindowOptions w;
      w.width = opt.width;
      w.height = opt.height;
      w.script = sp;
      w.frames = opt.frames;
      w.restoreWindow = !opt.sizeGiven;
      w.prepare = build;
      w.renderScale = opt.renderScale;
      return RunWindow(scene, w);
    }
  }
}
