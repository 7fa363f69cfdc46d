#include "game/cat/auto_pilot.h"

#include <cmath>
#include <limits>

#include "engine/time.h"
#include "game/cat/player_controller.h"
#include "game/rules/game_manager.h"
#include "game/track/track_spawner.h"

namespace {
int LaneOf(float x, float laneWidth) { return ClampInt(static_cast<int>(std::lround(x / laneWidth)), -1, 1); }
}  // namespace

void AutoPilot::Tap(Key k) {
  Keyboard* kb = Keyboard::current();
  if (!kb || heldCount_ >= static_cast<int>(held_.size())) return;
  kb->Press(k);
  held_[static_cast<size_t>(heldCount_++)] = k;
}

void AutoPilot::ReleaseAll() {
  Keyboard* kb = Keyboard::current();
  for (int i = 0; i < heldCount_; ++i)
    if (kb) kb->Release(held_[static_cast<size_t>(i)]);
  heldCount_ = 0;
}

float AutoPilot::Roll() {
  // xorshift32
  dice_ ^= dice_ << 13;
  dice_ ^= dice_ >> 17;
  dice_ ^= dice_ << 5;
  return static_cast<float>(dice_ >> 8) / 16777216.0f;
}

void AutoPilot::Update() {
  // Last frame's keys go up first, so a key wanted again this frame is a fresh press.
  ReleaseAll();
  GameManager* gm = GameManager::I;
  if (!gm) return;
  switch (gm->State) {
    case GameState::Menu:
      overTimer_ += Time::unscaledDeltaTime();
      if (overTimer_ >= gameOverPause) {
        overTimer_ = 0.0f;
        gm->StartRun();  // the play button
      }
      break;
    case GameState::GameOver:
      overTimer_ += Time::unscaledDeltaTime();
      if (overTimer_ >= gameOverPause) {
        overTimer_ = 0.0f;
        ++gameOvers;
        if (reviveEvery > 0 && !gm->Revived && gameOvers % reviveEvery == 0) gm->Revive();
        else gm->Restart();  // "again"
      }
      break;
    case GameState::Playing:
      overTimer_ = 0.0f;
      Drive();
      break;
    default:
      overTimer_ = 0.0f;
      break;
  }
}

void AutoPilot::Drive() {
  GameManager* gm = GameManager::I;
  PlayerController* p = gm->player;
  TrackSpawner* t = gm->track;
  if (!p || !t) return;
  const float lw = t->laneWidth;
  const Vec3 pos = p->node()->Position();
  const float pz = pos.z;
  const float speed = std::max(1.0f, gm->Speed());
  constexpr float kInf = std::numeric_limits<float>::max();

  // The nearest row the runner has not cleared yet, and the one after it. A row is cleared
  // once the runner's back is past the deepest obstacle (a BUG is 1.2 deep, the cat 1.0).
  float z0 = kInf;
  for (const Obstacle* o : t->activeObstacles) {
    const float z = o->node()->Position().z;
    if (z > pz - 1.15f && z < z0) z0 = z;
  }
  float z1 = kInf;
  int block0[3] = {0, 0, 0}, block1[3] = {0, 0, 0};  // 0 free, 1 barrier, 2 BUG
  for (const Obstacle* o : t->activeObstacles) {
    const Vec3 op = o->node()->Position();
    if (op.z > z0 + 0.5f && op.z < z1) z1 = op.z;
  }
  for (const Obstacle* o : t->activeObstacles) {
    const Vec3 op = o->node()->Position();
    const int l = LaneOf(op.x, lw) + 1;
    const int k = o->kind == ObstacleKind::Bug ? 2 : 1;
    if (std::fabs(op.z - z0) < 0.5f) block0[l] = std::max(block0[l], k);
    else if (std::fabs(op.z - z1) < 0.5f) block1[l] = std::max(block1[l], k);
  }

  // Tokens ahead, the nearer the more they count.
  float tokens[3] = {0, 0, 0};
  const float horizon = std::min(z0 + 3.0f, pz + 1.5f * speed);
  for (const Battery* b : t->activeTokens) {
    const Vec3 bp = b->node()->Position();
    if (bp.z < pz + 0.2f || bp.z > horizon) continue;
    tokens[LaneOf(bp.x, lw) + 1] += 1.0f / (1.0f + (bp.z - pz) / (0.5f * speed));
  }

  const float ahead = z0 - pz;
  if (z0 != rowZ_) {
    rowZ_ = z0;
    lapse_ = z0 < kInf && Roll() < lapseChance + (lapseChanceHard - lapseChance) * gm->Difficulty();
  }
  if (lapse_) return;
  const bool rowNear = ahead < 0.45f * speed + 3.0f;
  const bool anyFree = block0[0] == 0 || block0[1] == 0 || block0[2] == 0;
  int best = p->lane;
  float bestScore = -std::numeric_limits<float>::max();
  for (int lane = -1; lane <= 1; ++lane) {
    const int i = lane + 1;
    const int steps = std::abs(lane - p->lane);
    float s = tokens[i] - 0.3f * static_cast<float>(steps);
    if (rowNear) {
      if (block0[i] == 2) continue;
      if (block0[i] == 1) {
        if (anyFree) continue;
        s -= 1.0f;
      }
      // Crossing a BUG's lane close to it is not worth the risk.
      if (steps == 2 && block0[1] == 2 && ahead < 0.25f * speed + 2.5f) continue;
    } else {
      if (block0[i] == 0) s += 0.6f;
      if (block0[i] == 2) s -= 0.6f;
    }
    if (block1[i] == 0) s += 0.3f;
    if (s > bestScore) {
      bestScore = s;
      best = lane;
    }
  }
  targetLane = best;
  if (best < p->lane) Tap(Key::Left);
  else if (best > p->lane) Tap(Key::Right);

  // Jump a barrier in the lane the cat is in or heading for, about 0.3 s before it, which puts
  // the top of the jump over the barrier.
  const int xLane = LaneOf(pos.x, lw) + 1;
  const float jumpAt = std::max(1.6f, 0.3f * speed);
  if (ahead > 0.3f && ahead <= jumpAt && (block0[xLane] == 1 || block0[p->lane + 1] == 1)) Tap(Key::Space);
}
