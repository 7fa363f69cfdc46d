#pragma once
// The components of the pooled track objects.
#include "engine/scene.h"
#include "game/rules/game_state.h"

class Obstacle : public Component {
 public:
  ObstacleKind kind = ObstacleKind::Conflict;
  Node* wiggle = nullptr;  // the node that wobbles (BUGs only)
  bool passed = false;
  float seed = 0.0f;
};

// A token marker; it has no fields.
class Battery : public Component {};

// Turns its node about a local axis, on the scaled clock.
class Spin : public Component {
 public:
  Vec3 axis{0, 1, 0};
  float speed = 180.0f;  // degrees per second
  void Update() override;
};
