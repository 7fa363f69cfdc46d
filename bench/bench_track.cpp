// The track's per-frame work while a run streams past, and one segment placement.
#include <benchmark/benchmark.h>

#include "../tests/world.h"

// The runner advances at the run's speed; each iteration is one frame of the track's update
// (recycling, top-up, judging, wobble, release, pulse), with nothing else of the game.
static void BM_TrackUpdate(benchmark::State& state) {
  World w("", true, false);
  TrackSpawner& t = w.track();
  GameManager& gm = w.gm();
  gm.StartRun();
  t.enabled = false;
  Node* runner = w.player().node();
  float z = 0.0f;
  for (auto _ : state) {
    z += gm.SpeedAt(z) / 60.0f;
    runner->SetPosition({0.0f, 0.6f, z});
    Time::Step(1.0f / 60.0f);
    t.Update();
  }
  state.counters["distance"] = z;
  state.counters["active"] = static_cast<double>(t.activeObstacles.size() + t.activeTokens.size());
}
BENCHMARK(BM_TrackUpdate)->Unit(benchmark::kMicrosecond);

// One recycled segment: its dressing rolled and its four meshes rewritten in place.
static void BM_PlaceSegment(benchmark::State& state) {
  World w("", true, false);
  TrackSpawner& t = w.track();
  size_t i = 0;
  float z = 180.0f;
  for (auto _ : state) {
    t.PlaceSegment(t.segments[i], z);
    i = (i + 1) % t.segments.size();
    z += t.segmentLength;
  }
}
BENCHMARK(BM_PlaceSegment)->Unit(benchmark::kMicrosecond);
