// Rendering the real game offscreen at 1280x720: the menu, and a run 3 s in with the bot
// playing. Each iteration steps one frame of the game and renders it, then waits for the
// GPU (llvmpipe here: the rasterising is CPU work on its own threads) so the times are
// whole frames. Reported per frame:
//   draw_calls (all passes) / shadow_draws / gui_draws, renderers drawn and culled, triangles,
//   and the process's peak resident memory in MB.
// "Time" is the wall-clock time of a frame, "CPU" the main thread's share of it. Argument 0
// is the desktop ("PC", with the shadow map), 1 the "Mobile" level.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "bridge/OrvikBridge.h"
#include "game/GameManager.h"
#include "platform/gl/renderer.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/time.h"
#include "scene/NimboScene.h"

namespace {

constexpr int kW = 1280, kH = 720;

struct Game {
  std::unique_ptr<Scene> scene;
  NimboScene s;
  explicit Game(bool autoplay) {
    Log::quiet = true;
    Time::Reset();
    InputSystem::Reset();
    Random::Seed(7);
    Screen::SetSize(kW, kH);
    Prefs::SetBackend(std::make_unique<MemoryPrefs>());
    OrvikBridge::I = nullptr;
    scene = std::make_unique<Scene>();
    NimboSceneOptions opt;
    opt.fontDir = NIMBO_FONT_DIR;
    opt.autoplay = autoplay;
    s = BuildNimboScene(*scene, opt);
    FrameLoop::hooks().game = [](const std::string& a) { return NimboAction(a); };
  }
  ~Game() {
    scene.reset();
    Physics::Reset();
    Prefs::SetBackend(nullptr);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) FrameLoop::RunFrame(*scene, 1.0f / 60.0f);
  }
};

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void RenderFrames(benchmark::State& state, bool run) {
  // Argument 1: the "Mobile" quality level (no shadow map), as a phone would pick.
  Host::SetMobile(state.range(0) != 0);
  OffscreenGL gl;
  if (!gl.Create(kW, kH)) {
    state.SkipWithError("no offscreen GLES 3.0 context");
    return;
  }
  {
    GLRenderer renderer;
    renderer.Init();
    Game g(run);
    g.Step(30);
    if (run) {
      NimboAction("play");
      g.Step(180);  // 3 s into the run
    }
    // Warm the uploads.
    gl.Bind();
    renderer.Render(*g.scene, kW, kH);
    gl.Finish();
    double draws = 0, shadow = 0, gui = 0, drawn = 0, culled = 0, tris = 0;
    int64_t frames = 0;
    for (auto _ : state) {
      g.Step();
      gl.Bind();
      renderer.Render(*g.scene, kW, kH);
      gl.Finish();
      const RenderStats& s = renderer.stats();
      draws += s.drawCalls;
      shadow += s.shadowDrawCalls;
      gui += s.guiDrawCalls;
      drawn += s.meshRenderers;
      culled += s.culled;
      tris += static_cast<double>(s.triangles);
      ++frames;
    }
    double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["draw_calls"] = draws / n;
    state.counters["shadow_draws"] = shadow / n;
    state.counters["gui_draws"] = gui / n;
    state.counters["drawn"] = drawn / n;
    state.counters["culled"] = culled / n;
    state.counters["triangles"] = tris / n;
    state.counters["state"] = GameManager::I ? static_cast<double>(GameManager::I->State) : -1;
  }
  state.counters["peak_MB"] = PeakMb();
  Host::SetMobile(false);
}

void BM_RenderMenu(benchmark::State& state) { RenderFrames(state, false); }
void BM_RenderRun(benchmark::State& state) { RenderFrames(state, true); }

}  // namespace

BENCHMARK(BM_RenderMenu)->Unit(benchmark::kMillisecond)->Iterations(120)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderRun)->Unit(benchmark::kMillisecond)->Iterations(180)->Arg(0)->Arg(1);
