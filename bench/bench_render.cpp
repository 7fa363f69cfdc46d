// Rendering the real game offscreen at 1280x720 and 1920x1080: the menu; the first run (the
// tutorial) 3 s in; and a later run a minute in, at a third of full speed with the full mix of
// rows, both with the bot playing. Each iteration steps one frame of the game and renders it, then
// waits for the GPU (llvmpipe here: the rasterising is CPU work on its own threads) so the
// times are whole frames. Reported per frame:
//   draw_calls (all passes, the mean) and max_draw_calls (the worst frame) / shadow_draws /
//   gui_draws, renderers drawn and culled, triangles;
//   proc_cpu_ms: the CPU time of every thread of the process (llvmpipe's too) per frame;
//   peak_MB: the process's peak resident memory so far (run one case alone with
//   --benchmark_filter for its own peak).
//   scale: the render scale (fixed at 1, so the figures compare with the build before the
//   offscreen target; BM_RenderScaled fixes it lower, to show what the adaptive scale buys);
//   BM_RenderPasses only: the milliseconds of each pass, each ended by a glFinish (so the sum
//   is a little over a frame's time): shadow_ms, opaque_ms, transparent_ms, sprite_ms (world
//   text and particles), bloom_ms, post_ms (the grade, antialiasing and upscale), gui_ms.
// "Time" is the wall-clock time of a frame, "CPU" the main thread's share of it. Argument 0
// is the desktop ("PC", with the shadow map), 1 the "Mobile" level; argument 1 the height of
// the 16:9 frame. tools/bench-render.sh runs this beside the build before, for a table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"
#include "platform/gl/renderer.h"
#include "platform/sdl/sdl_backend.h"

namespace {

int kW = 1280, kH = 720;

struct Game {
  std::unique_ptr<Scene> scene;
  NimboScene s;
  explicit Game(bool autoplay, bool tutorialDone = false) {
    Log::quiet = true;
    Time::Reset();
    InputSystem::Reset();
    Random::Seed(7);
    Screen::SetSize(kW, kH);
    auto prefs = std::make_unique<MemoryPrefs>();
    if (tutorialDone) prefs->data[OrvikBridge::PrefsKey] = R"({"tutorialDone":true})";
    Prefs::SetBackend(std::move(prefs));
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

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

enum class Moment { Menu, Tutorial, LateRun };

void RenderFrames(benchmark::State& state, Moment moment, bool passes = false, float scale = 1.0f, int msaa = -1) {
  const bool run = moment != Moment::Menu;
  // Argument 1: the "Mobile" quality level (no shadow map), as a phone would pick.
  Host::SetMobile(state.range(0) != 0);
  kH = static_cast<int>(state.range(1));
  kW = kH * 16 / 9;
  OffscreenGL gl;
  if (!gl.Create(kW, kH)) {
    state.SkipWithError("no offscreen GLES 3.0 context");
    return;
  }
  {
    GLRenderer renderer;
    renderer.renderScaleOverride = scale;
    renderer.timePasses = passes;
    if (msaa >= 0) {
      // The antialiasing by multisampling instead of the post filter, for the comparison.
      renderer.msaaSamples = msaa;
      renderer.antialias = msaa == 0;
    }
    renderer.Init();
    Game g(run, moment == Moment::LateRun);
    g.Step(30);
    if (run) {
      NimboAction("play");
      g.Step(moment == Moment::LateRun ? 3600 : 180);  // a minute or 3 s into the run
    }
    // Warm the uploads.
    gl.Bind();
    renderer.Render(*g.scene, kW, kH);
    gl.Finish();
    double draws = 0, shadow = 0, gui = 0, drawn = 0, culled = 0, tris = 0;
    int maxDraws = 0;
    int64_t frames = 0;
    double ms[7] = {0, 0, 0, 0, 0, 0, 0};
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
      g.Step();
      gl.Bind();
      renderer.Render(*g.scene, kW, kH);
      gl.Finish();
      const RenderStats& s = renderer.stats();
      draws += s.drawCalls;
      maxDraws = std::max(maxDraws, s.drawCalls);
      shadow += s.shadowDrawCalls;
      gui += s.guiDrawCalls;
      drawn += s.meshRenderers;
      culled += s.culled;
      tris += static_cast<double>(s.triangles);
      const float each[7] = {s.shadowMs, s.opaqueMs, s.transparentMs, s.spriteMs, s.bloomMs, s.postMs, s.guiMs};
      for (int i = 0; i < 7; ++i) ms[i] += each[i];
      ++frames;
    }
    double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["proc_cpu_ms"] = (ProcessCpuMs() - cpu0) / n;
    state.counters["draw_calls"] = draws / n;
    state.counters["max_draw_calls"] = maxDraws;
    state.counters["shadow_draws"] = shadow / n;
    state.counters["gui_draws"] = gui / n;
    state.counters["drawn"] = drawn / n;
    state.counters["culled"] = culled / n;
    state.counters["triangles"] = tris / n;
    state.counters["state"] = GameManager::I ? static_cast<double>(GameManager::I->State) : -1;
    state.counters["speed01"] = GameManager::I ? GameManager::I->Speed01() : 0;
    state.counters["scale"] = renderer.renderScale();
    if (passes) {
      const char* names[7] = {"shadow_ms", "opaque_ms", "transparent_ms", "sprite_ms", "bloom_ms", "post_ms", "gui_ms"};
      for (int i = 0; i < 7; ++i) state.counters[names[i]] = ms[i] / n;
    }
  }
  state.counters["peak_MB"] = PeakMb();
  Host::SetMobile(false);
}

void BM_RenderMenu(benchmark::State& state) { RenderFrames(state, Moment::Menu); }
void BM_RenderRun(benchmark::State& state) { RenderFrames(state, Moment::Tutorial); }
void BM_RenderLateRun(benchmark::State& state) { RenderFrames(state, Moment::LateRun); }
void BM_RenderPasses(benchmark::State& state) { RenderFrames(state, Moment::LateRun, true); }
// The antialiasing's cost: the post filter (FXAA, argument 2 = 0) against 4x multisampling
// of the 3D target with the filter off (argument 2 = 4), "PC" level, a run a minute in.
void BM_RenderAntialias(benchmark::State& state) {
  RenderFrames(state, Moment::LateRun, false, 1.0f, static_cast<int>(state.range(2)));
}
// What the adaptive scale buys: a run a minute in at a fixed scale (argument 2, in percent).
void BM_RenderScaled(benchmark::State& state) {
  RenderFrames(state, Moment::LateRun, false, static_cast<float>(state.range(2)) / 100.0f);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int quality : {0, 1})
    for (int height : {720, 1080}) b->Args({quality, height});
}

}  // namespace

BENCHMARK(BM_RenderMenu)->Unit(benchmark::kMillisecond)->Iterations(120)->Apply(Sizes);
BENCHMARK(BM_RenderRun)->Unit(benchmark::kMillisecond)->Iterations(180)->Apply(Sizes);
BENCHMARK(BM_RenderLateRun)->Unit(benchmark::kMillisecond)->Iterations(300)->Apply(Sizes);
BENCHMARK(BM_RenderPasses)->Unit(benchmark::kMillisecond)->Iterations(120)->Apply(Sizes);
BENCHMARK(BM_RenderAntialias)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->Args({0, 720, 0})
    ->Args({0, 720, 4})
    ->Args({0, 1080, 0})
    ->Args({0, 1080, 4});
BENCHMARK(BM_RenderScaled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->Args({0, 1080, 75})
    ->Args({0, 1080, 50})
    ->Args({1, 1080, 75})
    ->Args({1, 1080, 50});
