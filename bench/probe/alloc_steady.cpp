// Heap allocations in steady play, from the first frame on, with the pools as start-up built
// them: the bot plays the tutorial and the runs after it, and every frame in which the game
// stays in play is counted. Built by tools/bench-startup.sh against this tree and against the
// build before a change (it uses only what both have), so the two figures sit side by side.
// Prints one JSON line.
#include <cstdio>

#include "counting.h"  // tests/alloc of the tree it is built against
#include "world.h"     // tests/ of that tree

int main() {
  World w("", true, true);
  TrackSpawner& t = w.track();
  auto pooled = [&t] { return t.poolRoot ? t.poolRoot->children().size() : size_t{0}; };
  int steady = 0, allocatingFrames = 0, growths = 0, saves = 0;
  unsigned long long allocations = 0;
  for (int f = 0; f < 30000; ++f) {
    const GameState before = w.gm().State;
    const size_t objects = pooled();
    const int stores = w.prefs->stores;
    const uint64_t start = AllocCount::Count();
    AllocCount::Arm(true);
    w.Step();
    AllocCount::Arm(false);
    const uint64_t n = AllocCount::Count() - start;
    if (before != GameState::Playing || w.gm().State != GameState::Playing) continue;
    ++steady;
    growths += pooled() != objects;
    saves += w.prefs->stores != stores;
    allocatingFrames += n > 0;
    allocations += n;
  }
  std::printf("{\"steadyFrames\":%d,\"allocatingFrames\":%d,\"allocations\":%llu,\"poolGrowths\":%d,\"savesInPlay\":%d}\n", steady,
              allocatingFrames, allocations, growths, saves);
  return 0;
}
