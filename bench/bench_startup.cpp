// Start-up: from an empty scene to the first frame that shows the menu, with everything the
// game builds before it (the synthesised sounds, the track's ring and pools, the assets).
#include <benchmark/benchmark.h>

#include "engine/host.h"
#include "engine/loop.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/rules/game_manager.h"

static void BM_StartupToMenu(benchmark::State& state) {
  Log::quiet = true;
  for (auto _ : state) {
    Prefs::SetBackend(std::make_unique<MemoryPrefs>());
    OrvikBridge::I = nullptr;
    OrvikBridge::PauseChanged().Clear();
    Time::Reset();
    {
      Scene scene;
      NimboSceneOptions opt;
      opt.fontDir = NIMBO_FONT_DIR;
      NimboScene s = BuildNimboScene(scene, opt);
      FrameLoop::RunFrame(scene, 1.0f / 60);
      if (s.game->State != GameState::Menu) state.SkipWithError("did not reach the menu");
      state.PauseTiming();
    }
    Physics::Reset();
    Assets::Reset();
    state.ResumeTiming();
  }
  state.SetLabel("scene built and first frame run");
}
BENCHMARK(BM_StartupToMenu)->Unit(benchmark::kMillisecond)->Iterations(5);
