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

// The smaller levels of every texture the first frame uploads (the sky, the street's and the
// buildings' surfaces, the four posters, the barrier, the cat's fur and its pool of light),
// made on the CPU before the upload.
static void BM_FirstFrameMipChains(benchmark::State& state) {
  const int sizes[][2] = {{1024, 256}, {256, 256}, {128, 128}, {128, 128}, {128, 128}, {300, 200}, {300, 200},
                          {300, 200},  {300, 200}, {128, 64},  {64, 64},   {32, 32},   {4, 64},    {8, 32}};
  std::vector<Texture> textures;
  uint32_t seed = 7;
  for (const auto& sz : sizes) {
    Texture& t = textures.emplace_back(sz[0], sz[1]);
    for (auto& b : t.pixels) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  }
  for (auto _ : state)
    for (Texture& t : textures) {
      t.BuildMipChain();
      benchmark::DoNotOptimize(t.mipChain.data());
    }
  state.SetLabel("14 textures, 0.63 M texels");
}
BENCHMARK(BM_FirstFrameMipChains)->Unit(benchmark::kMillisecond);
