// Start-up: from an empty scene to the first frame that shows the menu, with everything the
// game builds before it (the synthesised sounds, the track's ring and pools, the assets).
#include <benchmark/benchmark.h>

#include "game/GameManager.h"
#include "platform/loop.h"
#include "platform/host.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "scene/NimboScene.h"
#include "bridge/OrvikBridge.h"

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
