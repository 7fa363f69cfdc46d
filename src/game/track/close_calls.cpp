// Close calls: a BUG slipped past by a late lane change, a barrier cleared by a late jump.
#include <cmath>

#include "engine/time.h"
#include "game/cat/player_controller.h"
#include "game/rules/game_manager.h"
#include "game/track/track_spawner.h"

void TrackSpawner::CheckCloseCall(Obstacle* o, float px, GameManager* gm) {
  if (!o || !gm || !gm->player) return;
  const Vec3 op = o->node()->Position();
  const float dx = std::fabs(op.x - px);
  const float t = Time::time();
  const PlayerController& p = *gm->player;
  const Vec3 at{px, 1.6f, op.z};
  if (o->kind == ObstacleKind::Bug) {
    // The neighbouring lane lies one lane width away; two lanes away never counts.
    if (dx < 1.2f * laneWidth && t - p.LastLaneChangeTime < 0.42f) gm->NearMiss(at);
  } else {
    // Only a barrier in the runner's own lane.
    if (dx < 0.6f * laneWidth && t - p.LastJumpTime < 0.3f) gm->PerfectJump(at);
  }
}
