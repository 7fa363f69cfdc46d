#pragma once
// The cat: lanes, jumps, dives and swipes, contacts with tokens and obstacles, and the rig and
// crash animation.
#include <vector>

#include "engine/physics.h"
#include "engine/render.h"
#include "game/rules/game_state.h"

class GameManager;

class PlayerController : public Component {
 public:
  // Tunables.
  float laneWidth = 2.5f;
  float laneSharpness = 15.0f;
  float hoverHeight = 0.6f;
  float jumpVelocity = 10.0f;
  float gravity = 32.0f;
  float jumpBuffer = 0.14f;
  float swipeThreshold = 0.035f;

  // Motion and control state.
  int lane = 0;
  float jumpY = 0.0f;
  float vy = 0.0f;
  bool grounded = true;
  float jumpQueuedAt = -10.0f;
  bool pressing = false;
  bool swipeDone = false;
  Vec2 pressPos{0.0f};
  float invulnerable = 0.0f;
  float blinkT = 0.0f;
  bool visible = true;
  float LastLaneChangeTime = -10.0f;
  float LastJumpTime = -10.0f;

  bool Invulnerable() const { return invulnerable > 0.0f; }
  bool Grounded() const { return grounded; }

  // Scene references: the cat's renderers (entries may be empty), body and head nodes.
  std::vector<Renderer*> renderers;
  Node* visual = nullptr;
  Node* head = nullptr;

  // Rig animation: the tail chain and the paws, front paws first.
  std::vector<Node*> tailSegments;
  std::vector<Node*> paws;
  float runPhase = 0.0f;
  float idleT = 0.0f;
  Vec3 squash{1.0f};
  Vec3 squashVel{0.0f};
  std::vector<Vec3> pawRest;
  std::vector<Quat> tailRest;

  // Crash animation.
  bool crashed = false;
  bool depletedPose = false;
  float crashT = 0.0f;

  void ResetRun();
  void Revive();
  void Stumble(float invulnerableTime);
  void OnCrash(bool depleted);
  void Squash(const Vec3& s);
  void SetVisible(bool on);
  void Move(int dir);
  void Jump();
  void DoJump();
  void Drop();
  void ReadInput();
  void Simulate(GameManager* gm, float dt);
  // Rig animation (its own source file): the rest pose is captured once at creation.
  void CaptureRestPose();
  void Animate(GameManager* gm, GameState state, float dt);
  void AnimateCrash(float dt);

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;

  Rigidbody* body = nullptr;
};
