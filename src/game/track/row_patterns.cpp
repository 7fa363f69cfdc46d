// What the next row holds. Rows are spaced by the speed the runner will have there, so the
// time between rows shrinks from 1.2 s to 0.66 s as the difficulty rises; every 7 to 11 rows
// a snake of tokens gives the player a breather.
#include <cmath>

#include "engine/random.h"
#include "game/rules/game_manager.h"
#include "game/track/track_spawner.h"

namespace {
// Halves go to the even neighbour.
int RoundEven(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

void TrackSpawner::SpawnNextRow() {
  const float z = nextRowZ;
  GameManager* gm = GameManager::I;
  const float d = gm ? gm->DifficultyAt(z) : 0.0f;
  const float s = gm ? gm->SpeedAt(z) : 10.0f;
  const float gapTime = 1.2f - 0.54f * Clamp01(d);
  const float spacing = std::max(10.0f, gapTime * s);

  if (rowsSinceBreak < breakEvery) {
    SpawnPatternRow(z, d, gapTime);
    rowsSinceBreak += 1;
    nextRowZ += spacing;
  } else {
    SpawnTokenSnake(z, 1.8f * spacing);
    rowsSinceBreak = 0;
    nextRowZ += 2.0f * spacing;
    breakEvery = Random::Range(7, 12);
  }
}

// The draws happen in a fixed order (free lane, wall, pair, kinds, tokens), and each obstacle
// draws its wobble phase as it is spawned, so a seed replays the same street.
void TrackSpawner::SpawnPatternRow(float z, float d, float gapTime) {
  int free;
  if (gapTime < 0.9f) free = ClampInt(lastFree + Random::Range(-1, 2), -1, 1);  // fast: one lane at a time
  else free = Random::Range(-1, 2);
  const float dc = Clamp01(d);

  const float r0 = Random::value();
  if (r0 < 0.06f + (0.16f - 0.06f) * dc) {
    // A wall of barriers, with a jump arc of tokens over the lane the runner is likely in.
    for (int lane = -1; lane <= 1; ++lane) SpawnObstacle(ObstacleKind::Conflict, lane, z);
    SpawnTokenArc(lastFree, z, 5);
    return;
  }

  const int A = free == -1 ? 0 : -1;
  const int B = free == 1 ? 0 : 1;
  const float r1 = Random::value();
  const float r2 = Random::value();
  const float pairChance = 0.3f + 0.52f * dc;
  const float conflictShare = 0.5f - (0.16f - 0.06f) * dc;
  auto kindOf = [conflictShare](float r) { return r < conflictShare ? ObstacleKind::Conflict : ObstacleKind::Bug; };

  const bool pair = r1 < pairChance;
  if (pair) {
    SpawnObstacle(kindOf(r2), A, z);
    const float r3 = Random::value();
    SpawnObstacle(kindOf(r3), B, z);
  } else {
    const float r3 = Random::value();
    SpawnObstacle(kindOf(r2), r3 < 0.5f ? A : B, z);
  }

  const float r4 = Random::value();
  if (r4 < 0.62f) {
    SpawnTokenLine(free, z - 7.5f, 3 + Random::Range(0, 3));
  } else if (pair && r4 < 0.8f) {
    // Tokens over a barrier of this row, for those who jump instead of dodging.
    const float r5 = Random::value();
    const int target = r5 < 0.5f ? A : B;
    for (Obstacle* o : activeObstacles) {
      if (o->kind != ObstacleKind::Conflict) continue;
      const Vec3 p = o->node()->Position();
      if (std::fabs(p.z - z) < 0.1f && RoundEven(p.x / laneWidth) == target) {
        SpawnTokenArc(target, z, 3);
        break;
      }
    }
  }
  lastFree = free;
}

Obstacle* TrackSpawner::SpawnObstacle(ObstacleKind kind, int lane, float z) {
  auto& pool = kind == ObstacleKind::Bug ? bugPool : conflictPool;
  Obstacle* o;
  if (!pool.empty()) {
    o = pool.back();
    pool.pop_back();
  } else {
    o = MakeObstacle(kind);
  }
  o->node()->SetPosition({static_cast<float>(lane) * laneWidth, 0.0f, z});
  o->passed = false;
  o->seed = Random::value() * 10.0f;
  o->node()->SetActive(true);
  activeObstacles.push_back(o);
  return o;
}

Battery* TrackSpawner::SpawnToken(const Vec3& pos) {
  Battery* b;
  if (!tokenPool.empty()) {
    b = tokenPool.back();
    tokenPool.pop_back();
  } else {
    b = MakeToken();
  }
  b->node()->SetPosition(pos);
  b->node()->SetActive(true);
  activeTokens.push_back(b);
  return b;
}

void TrackSpawner::SpawnTokenLine(int lane, float startZ, int count) {
  const float x = static_cast<float>(lane) * laneWidth;
  for (int i = 0; i < count; ++i) SpawnToken({x, 0.9f, startZ + 1.8f * static_cast<float>(i)});
}

void TrackSpawner::SpawnTokenArc(int lane, float centerZ, int count) {
  const float x = static_cast<float>(lane) * laneWidth;
  for (int i = 0; i < count; ++i) {
    const float t = count == 1 ? 0.0f : -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(count - 1);
    SpawnToken({x, 1.0f + 0.95f * (1.0f - t * t), centerZ + 2.6f * t});
  }
}

void TrackSpawner::SpawnTokenSnake(float startZ, float length) {
  const int n = std::max(6, RoundEven(length / 2.2f));
  const float step = length / static_cast<float>(n);
  int lane = lastFree;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % 3 == 0) {
      const float r = Random::value();
      lane = ClampInt(lane + (r < 0.5f ? -1 : 1), -1, 1);
    }
    SpawnToken({static_cast<float>(lane) * laneWidth, 0.9f, startZ + step * static_cast<float>(i)});
  }
  // The next pattern row carries on from where the snake ended.
  lastFree = lane;
}
