// Heap allocations in steady play, from the first frame on, with the pools as start-up built
// them: the bot plays the tutorial and the runs after it, and every frame in which the game
// stays in play is counted. Built by tools/bench-startup.sh against this tree and against the
// build before a change (it uses only what both have), so the two figures sit side by side.
// Prints one JSON line.
//
// A tree whose test world can keep its save in a real folder plays on one, as the game does:
// the memory store that stands in for it in tests grows a map entry at its first store, which
// no real store does.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "../../tests/temp_dir.h"  // this tree's, whichever tree the probe is built against
#include "counting.h"               // tests/alloc of the tree it is built against
#include "world.h"                  // tests/ of that tree

namespace {
template <class W>
std::unique_ptr<W> MakeWorld(const std::string& dir) {
  if constexpr (std::is_constructible_v<W, std::string, bool, bool, std::string>)
    return std::make_unique<W>(std::string(), true, true, dir);
  else
    return std::make_unique<W>(std::string(), true, true);
}
}  // namespace

int main() {
  const TempDir folder("probe");
  if (folder.path().empty()) return 1;
  std::unique_ptr<World> world = MakeWorld<World>(folder.path());
  World& w = *world;
  TrackSpawner& t = w.track();
  auto pooled = [&t] { return t.poolRoot ? t.poolRoot->children().size() : size_t{0}; };
  int steady = 0, allocatingFrames = 0, growths = 0, saves = 0;
  unsigned long long allocations = 0;
  for (int f = 0; f < 30000; ++f) {
    const GameState before = w.gm().State;
    const size_t objects = pooled();
    const bool tutorialBefore = w.gm().Data.tutorialDone;
    const uint64_t start = AllocCount::Count();
    AllocCount::Arm(true);
    w.Step();
    AllocCount::Arm(false);
    const uint64_t n = AllocCount::Count() - start;
    if (before != GameState::Playing || w.gm().State != GameState::Playing) continue;
    ++steady;
    growths += pooled() != objects;
    saves += w.gm().Data.tutorialDone != tutorialBefore;
    allocatingFrames += n > 0;
    allocations += n;
  }
  world.reset();
  std::printf("{\"steadyFrames\":%d,\"allocatingFrames\":%d,\"allocations\":%llu,\"poolGrowths\":%d,\"savesInPlay\":%d}\n", steady,
              allocatingFrames, allocations, growths, saves);
  return 0;
}
