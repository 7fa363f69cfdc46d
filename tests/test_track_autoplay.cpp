// The bot over a long session: it plays, and the pools keep their invariants throughout.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "game/cat/auto_pilot.h"
#include "world.h"

namespace {
// Every pooled object is either active and in exactly one active list, or inactive and in
// exactly one pool of its own kind; every one is a child of "Pool".
void CheckPools(const TrackSpawner& t, size_t& obstacles, size_t& tokens, std::set<const Node*>& everSeen) {
  std::multiset<const Obstacle*> seenO;
  for (auto* o : t.bugPool) {
    EXPECT_EQ(o->kind, ObstacleKind::Bug);
    EXPECT_FALSE(o->node()->activeSelf());
    seenO.insert(o);
  }
  for (auto* o : t.conflictPool) {
    EXPECT_EQ(o->kind, ObstacleKind::Conflict);
    EXPECT_FALSE(o->node()->activeSelf());
    seenO.insert(o);
  }
  for (auto* o : t.activeObstacles) {
    EXPECT_TRUE(o->node()->activeSelf());
    seenO.insert(o);
  }
  std::multiset<const Battery*> seenT;
  for (auto* b : t.tokenPool) {
    EXPECT_FALSE(b->node()->activeSelf());
    seenT.insert(b);
  }
  for (auto* b : t.activeTokens) seenT.insert(b);

  size_t o = 0, k = 0;
  for (Node* c : t.poolRoot->children()) {
    if (auto* ob = c->Get<Obstacle>()) {
      ++o;
      EXPECT_EQ(seenO.count(ob), 1u) << "obstacle in " << seenO.count(ob) << " lists";
    } else if (auto* b = c->Get<Battery>()) {
      ++k;
      // A token just taken is hidden before it is back in its pool, never in two lists.
      EXPECT_EQ(seenT.count(b), 1u) << "token in " << seenT.count(b) << " lists";
    }
  }
  // Nothing pooled is ever destroyed: every object seen so far is still under "Pool".
  std::set<const Node*> now(t.poolRoot->children().begin(), t.poolRoot->children().end());
  for (const Node* n : everSeen) EXPECT_EQ(now.count(n), 1u) << "a pooled object vanished";
  everSeen.insert(now.begin(), now.end());
  EXPECT_EQ(o, seenO.size());
  EXPECT_EQ(k, seenT.size());
  EXPECT_GE(o, obstacles) << "pools never shrink";
  EXPECT_GE(k, tokens);
  obstacles = o;
  tokens = k;
}
}  // namespace

TEST(AutoPilot, LongSessionKeepsThePoolsWhole) {
  World w("", true, true);
  auto& t = w.track();
  std::vector<float> distances;
  w.gm().onRunEnded = [&](const GameManager& gm) { distances.push_back(gm.Distance); };
  size_t obstacles = 0, tokens = 0;
  std::set<const Node*> everSeen;
  const size_t segments = t.segments.size();
  for (int f = 0; f < 30000; ++f) {
    w.Step();
    if (f % 30 == 0) {
      CheckPools(t, obstacles, tokens, everSeen);
      ASSERT_EQ(t.segments.size(), segments);
    }
    if (::testing::Test::HasFailure()) break;
  }
  float best = 0;
  for (float d : distances) best = std::max(best, d);
  std::printf("runs %zu, best %.0f, pooled obstacles %zu, tokens %zu, state %d, distance %.0f\n", distances.size(), best,
              obstacles, tokens, int(w.gm().State), w.gm().Distance);
  // The bot plays: it gets somewhere, and the session ends runs and starts new ones.
  EXPECT_GE(distances.size(), 1u);
  EXPECT_GT(std::max(best, w.gm().Distance), 2000.0f);
}
