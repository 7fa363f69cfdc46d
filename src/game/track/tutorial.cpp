// The first run's script: tokens, a BUG to dodge, a wall of barriers to jump, two BUGs to slip
// between, each with its hint span. After it the ordinary generator takes over at 205.
#include "game/track/track_spawner.h"

void TrackSpawner::BuildTutorial() {
  const float lw = laneWidth;
  for (int i = 0; i < 6; ++i) SpawnToken({0.0f, 0.9f, 22.0f + 1.8f * static_cast<float>(i)});
  hints.push_back({0.0f, 40.0f, "hint_tokens"});

  SpawnObstacle(ObstacleKind::Bug, 0, 75.0f);
  // The tokens lead out of the BUG's lane.
  for (int i = 0; i < 4; ++i) SpawnToken({-lw, 0.9f, 61.0f + 1.8f * static_cast<float>(i)});
  hints.push_back({48.0f, 76.0f, "hint_bug"});

  for (int lane = -1; lane <= 1; ++lane) SpawnObstacle(ObstacleKind::Conflict, lane, 118.0f);
  for (int lane = -1; lane <= 1; ++lane) SpawnTokenArc(lane, 118.0f, 3);
  hints.push_back({92.0f, 119.0f, "hint_conflict"});

  SpawnObstacle(ObstacleKind::Bug, -1, 160.0f);
  SpawnObstacle(ObstacleKind::Bug, 1, 160.0f);
  for (int i = 0; i < 4; ++i) SpawnToken({0.0f, 0.9f, 147.0f + 1.8f * static_cast<float>(i)});
  hints.push_back({136.0f, 161.0f, "hint_bug"});

  lastFree = 0;
  rowsSinceBreak = 0;
  TutorialEnd = 175.0f;
  nextRowZ = 205.0f;
}

std::string_view TrackSpawner::HintAt(float z) const {
  for (const auto& h : hints)
    if (h.from <= z && z <= h.to) return h.key;
  return {};
}
