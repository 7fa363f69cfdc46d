// Steady play allocates nothing: the bot plays the whole game for many frames after a warm-up
// while every heap allocation is counted.
//
// Two things may allocate in a frame of play and are not steady play: the end of a run (the
// save record is written) and a pool that grows because more objects are on the track at once
// than ever before (a new obstacle or token is built). Runs that end are left out; the pools
// are grown beforehand to more than the street ever holds at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../temp_dir.h"
#include "../world.h"
#include "counting.h"

namespace {
struct Hit {
  int frame;
  uint64_t allocations;
  GameState before, after;
};

size_t PooledObjects(const TrackSpawner& t) { return t.poolRoot ? t.poolRoot->children().size() : 0; }

// Takes many objects out of each pool far down the street and returns them at once.
void GrowPools(TrackSpawner& t) {
  const float far = 1e5f;
  for (int i = 0; i < 40; ++i) {
    t.SpawnObstacle(ObstacleKind::Bug, 0, far);
    t.SpawnObstacle(ObstacleKind::Conflict, 0, far);
  }
  std::vector<Battery*> taken;
  for (int i = 0; i < 160; ++i) taken.push_back(t.SpawnToken({0, 0.9f, far}));
  t.ClearAhead(far - 1.0f, 2.0f);
  for (Battery* b : taken) t.ReleaseToken(b);
}

void Report(const std::vector<Hit>& hits) {
  for (size_t i = 0; i < hits.size() && i < 20; ++i)
    std::printf("  frame %d: %llu allocations (%s -> %s)\n", hits[i].frame,
                static_cast<unsigned long long>(hits[i].allocations), GameStateName(hits[i].before),
                GameStateName(hits[i].after));
}
}  // namespace

// The track's own per-frame work (recycling, rows, judging, wobble, release) while the bot
// plays the whole game: the track is stepped by hand after each frame, with the count armed.
TEST(SteadyPlay, TrackUpdateAllocatesNothing) {
  World w("", true, true);
  TrackSpawner& t = w.track();
  t.enabled = false;
  w.Step(1800);
  GrowPools(t);
  std::vector<Hit> hits;
  hits.reserve(20000);
  int growth = 0, playing = 0;
  for (int f = 0; f < 12000; ++f) {
    w.Step();
    const size_t pooled = PooledObjects(t);
    const uint64_t start = AllocCount::Count();
    AllocCount::Arm(true);
    t.Update();
    AllocCount::Arm(false);
    const uint64_t n = AllocCount::Count() - start;
    playing += w.gm().State == GameState::Playing;
    growth += PooledObjects(t) != pooled;
    if (n) hits.push_back({f, n, w.gm().State, w.gm().State});
  }
  std::printf("track update: %d of 12000 frames playing, %d grew a pool, %zu allocated\n", playing, growth, hits.size());
  Report(hits);
  EXPECT_GE(playing, 10000);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(growth, 0);
}

// Whole frames of the game: every subsystem's Update, the overlap pass and the GUI pass.
TEST(SteadyPlay, AutoplayFramesAllocateNothing) {
  World w("", true, true);
  w.Step(1800);  // warm-up: the first run, the pools and every cache have grown
  TrackSpawner& t = w.track();
  GrowPools(t);
  std::vector<Hit> hits;
  hits.reserve(20000);
  int playing = 0, growth = 0, transitions = 0;
  for (int f = 0; f < 12000; ++f) {
    const GameState before = w.gm().State;
    const size_t pooled = PooledObjects(t);
    const uint64_t start = AllocCount::Count();
    AllocCount::Arm(true);
    w.Step();
    AllocCount::Arm(false);
    const uint64_t n = AllocCount::Count() - start;
    const GameState after = w.gm().State;
    if (before != after || before != GameState::Playing) {
      transitions += n > 0;
      continue;
    }
    ++playing;
    growth += PooledObjects(t) != pooled;
    if (n) hits.push_back({f, n, before, after});
  }
  std::printf("whole frames: %d steady frames of play, %d grew a pool, %d outside play allocated, %zu allocated\n", playing,
              growth, transitions, hits.size());
  Report(hits);
  EXPECT_GE(playing, 10000);
  EXPECT_EQ(growth, 0);
  EXPECT_TRUE(hits.empty()) << "set NIMBO_ALLOC_TRACE=1 to see who allocates";
}

// From the very first frame, with the pools as start-up built them and the save on a real
// folder: the tutorial run, the runs after it, every frame of play counted. No pool may grow
// (the pools hold the most a run can put on the track), and no frame of play may allocate,
// the one that completes the tutorial and stores the record at once included.
TEST(SteadyPlay, PoolsBuiltAtStartUpHoldEveryRun) {
  TempDir folder("alloc");
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  World w("", true, true, dir);
  TrackSpawner& t = w.track();
  const TrackSpawner::PoolSizes most = t.MostOnTrack();
  std::vector<Hit> hits;
  hits.reserve(40000);
  int playing = 0, tutorialFrames = 0, saves = 0, growth = 0;
  size_t peakBugs = 0, peakConflicts = 0, peakTokens = 0;
  for (int f = 0; f < 30000; ++f) {
    const GameState before = w.gm().State;
    const bool tutorialBefore = w.gm().Data.tutorialDone;
    const size_t pooled = PooledObjects(t);
    const uint64_t start = AllocCount::Count();
    AllocCount::Arm(true);
    w.Step();
    AllocCount::Arm(false);
    const uint64_t n = AllocCount::Count() - start;
    size_t bugs = 0, conflicts = 0;
    for (const Obstacle* o : t.activeObstacles) (o->kind == ObstacleKind::Bug ? bugs : conflicts) += 1;
    peakBugs = std::max(peakBugs, bugs);
    peakConflicts = std::max(peakConflicts, conflicts);
    peakTokens = std::max(peakTokens, t.activeTokens.size());
    const GameState after = w.gm().State;
    if (before != GameState::Playing || after != GameState::Playing) continue;
    saves += w.gm().Data.tutorialDone != tutorialBefore;
    ++playing;
    EXPECT_TRUE(t.PoolsFull()) << "a run started with its pools short";
    growth += PooledObjects(t) != pooled;
    tutorialFrames += !w.gm().Data.tutorialDone;
    if (n) hits.push_back({f, n, before, after});
  }
  std::printf("from start-up: %d frames of play (%d of the tutorial), %zu allocated, %d saved the record; peak on the track "
              "%zu BUGs, %zu barriers, %zu tokens (pools %d, %d, %d)\n",
              playing, tutorialFrames, hits.size(), saves, peakBugs, peakConflicts, peakTokens, most.bugs, most.conflicts,
              most.tokens);
  Report(hits);
  EXPECT_TRUE(w.gm().Data.tutorialDone);
  EXPECT_GT(tutorialFrames, 500);
  EXPECT_EQ(saves, 1);  // the tutorial's completion, in play
  // ... and the record it stored is on disk, written the crash-safe way.
  auto stored = SaveData::FromJson(FolderPrefs(dir).Load()[OrvikBridge::PrefsKey]);
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->tutorialDone);
  EXPECT_EQ(access((dir + "/prefs.json.tmp").c_str(), F_OK), -1);
  EXPECT_GE(w.gm().Data.runs, 3);
  EXPECT_GE(playing, 20000);
  EXPECT_EQ(growth, 0) << "a pool grew during play";
  EXPECT_LE(peakBugs, static_cast<size_t>(most.bugs));
  EXPECT_LE(peakConflicts, static_cast<size_t>(most.conflicts));
  EXPECT_LE(peakTokens, static_cast<size_t>(most.tokens));
  EXPECT_TRUE(hits.empty()) << "set NIMBO_ALLOC_TRACE=1 to see who allocates";
}

// A returning player's folder already holds a whole record: the store in play judges nothing
// afresh, writes the temporary file, keeps the previous copy as the backup and renames, all
// without a heap allocation.
TEST(SteadyPlay, StoringOverAnEarlierRecordAllocatesNothing) {
  TempDir folder("alloc");
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  {
    FolderPrefs first(dir);
    SaveData d;
    d.runs = 7;
    ASSERT_TRUE(first.Store({{OrvikBridge::PrefsKey, d.ToJson()}}));
  }
  World w("", true, false, dir);
  ASSERT_EQ(w.gm().Data.runs, 7);
  std::string text;
  text.reserve(SaveData::MaxJsonBytes);
  for (int i = 0; i < 3; ++i) {
    SaveData d = w.gm().Data;
    d.best = 1000000 + i;
    AllocScope scope;
    d.WriteJson(text);
    Prefs::SetString(OrvikBridge::PrefsKey, text);
    Prefs::Save();
    EXPECT_EQ(scope.Allocations(), 0u) << "store " << i;
  }
  FolderPrefs check(dir);
  auto main = SaveData::FromJson(check.Load()[OrvikBridge::PrefsKey]);
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->best, 1000002);
  ASSERT_EQ(check.Older().size(), 1u);
  auto backup = SaveData::FromJson(check.Older()[0].data.at(OrvikBridge::PrefsKey));
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->best, 1000001);
}
