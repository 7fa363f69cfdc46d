#pragma once
// The components of the pooled track objects.
#include "game/GameState.h"
#include "platform/scene.h"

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
