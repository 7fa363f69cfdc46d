/*
 * Runs the cat. While the game is playing, each frame first reads input, then simulates; posing
 * the rig follows in every state. Input does not move the cat directly: it sets the goal lane, the
 * vertical speed or a queued jump, and Simulate turns these into a position. Overlaps come back
 * through OnTriggerEnter, which passes them to the game manager. The crash, stumble, revive and
 * reset methods set the flags, timers and squash that later frames act on.
 */
#include "game/cat/player_controller.h"

#include <cmath>

#include "engine/host.h"
#include "engine/time.h"
#include "game/camera/camera_follow.h"
#include "game/cat/input_helper.h"
#include "game/effects/fx.h"
#include "game/effects/haptic_cues.h"
#include "game/rules/game_manager.h"
#include "game/sound/audio_fx.h"
#include "game/track/track_components.h"
#include "game/track/track_spawner.h"

void PlayerController::Awake() {
  // The body only makes the engine report overlaps; all motion is set directly.
  body = node()->Get<Rigidbody>();
  if (!body) body = node()->Add<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  CaptureRestPose();
}

void PlayerController::Update() {
  float dt = Time::deltaTime();
  GameManager* gm = GameManager::I;
  GameState state = gm ? gm->State : GameState::Loading;
  if (gm && state == GameState::Playing) {
    ReadInput();
    Simulate(gm, dt);
  }

  // Invulnerability flicker: 12 Hz, 60 % on, always visible once it ends.
  if (invulnerable > 0.0f) {
    invulnerable -= dt;
    blinkT += dt;
    // Position within the current blink cycle, 0 to 1. A cycle lasts 1/12 s, about 83 ms: shown
    // for the first 50 ms, hidden for the other 33.
    float frac = 12.0f * blinkT - std::floor(12.0f * blinkT);
    bool show = invulnerable <= 0.0f || frac < 0.6f;
    if (show != visible) SetVisible(show);
  } else if (!visible) {
    SetVisible(true);
  }

  Animate(gm, state, dt);
}

void PlayerController::ReadInput() {
  if (InputHelper::LeftPressed()) Move(-1);
  if (InputHelper::RightPressed()) Move(+1);
  if (InputHelper::JumpPressed()) Jump();
  if (InputHelper::DropPressed() && !grounded) Drop();

  Vec2 p;
  if (InputHelper::PointerDown(p)) {
    pressing = true;
    swipeDone = false;
    pressPos = p;
  } else if (!pressing) {
    return;
  }
  Vec2 q;
  if (!InputHelper::PointerHeld(q)) {
    pressing = false;
    return;
  }
  // One press gives at most one swipe action; the finger must lift and press again for the next.
  if (swipeDone) return;
  Vec2 d = q - pressPos;
  // The threshold is a share of the screen height, so a swipe covers the same part of the screen
  // at any resolution.
  if (glm::length(d) < swipeThreshold * static_cast<float>(Screen::height)) return;
  swipeDone = true;
  if (std::fabs(d.x) > std::fabs(d.y)) {
    Move(d.x > 0 ? +1 : -1);
  } else if (d.y > 0) {
    Jump();
  } else if (!grounded) {
    Drop();
  }
}

void PlayerController::Move(int dir) {
  int next = ClampInt(lane + dir, -1, 1);
  if (next != lane) {
    lane = next;
    LastLaneChangeTime = Time::time();
    AudioFx::Play("swish", 0.22f);
    return;
  }
  // Pushing against the road edge.
  AudioFx::Play("bump", 0.25f);
  Squash({0.86f, 1.08f, 1.06f});
  if (GameManager::I && GameManager::I->cameraRig) GameManager::I->cameraRig->AddTrauma(0.12f);
}

void PlayerController::Jump() {
  // A jump asked for in the air is only remembered by its time; landing within jumpBuffer of it
  // jumps at once.
  if (grounded) DoJump();
  else jumpQueuedAt = Time::time();
}

void PlayerController::DoJump() {
  grounded = false;
  vy = jumpVelocity;
  // Set far in the past, so the request that caused this jump cannot fire again on landing.
  jumpQueuedAt = -10.0f;
  LastJumpTime = Time::time();
  Squash({0.78f, 1.3f, 0.78f});
  AudioFx::Play("jump", 0.45f);
}

void PlayerController::Drop() {
  if (grounded) return;
  // The smaller value wins, so a cat already falling faster than this is not slowed down.
  vy = std::min(vy, -1.25f * jumpVelocity);
}

void PlayerController::Simulate(GameManager* gm, float dt) {
  Vec3 p = node()->Position();
  float k = ExpFactor(laneSharpness, dt);
  float x = p.x + (static_cast<float>(lane) * laneWidth - p.x) * k;

  if (!grounded) {
    vy -= gravity * dt;
    jumpY += vy * dt;
    if (jumpY <= 0.0f) {
      // The landing state is settled before the queued jump is tried, because DoJump sets grounded
      // and vy again and its stretch replaces the landing squash.
      grounded = true;
      jumpY = 0.0f;
      vy = 0.0f;
      Squash({1.28f, 0.72f, 1.28f});
      AudioFx::Play("land", 0.4f);
      PlayHaptic(HapticCue::Land);
      if (Fx::I) Fx::I->Land({x, 0.05f, p.z});
      if (Time::time() - jumpQueuedAt <= jumpBuffer) DoJump();
    }
  }

  float z = p.z + gm->Speed() * dt;
  // Moved through the body, so that a long frame sweeps the whole path for contacts.
  Vec3 next{x, hoverHeight + jumpY, z};
  if (body) body->MovePosition(next);
  else node()->SetPosition(next);
}

void PlayerController::ResetRun() {
  vy = 0.0f;
  lane = 0;
  jumpY = 0.0f;
  grounded = true;
  pressing = false;
  crashed = false;
  depletedPose = false;
  invulnerable = 0.0f;
  squash = Vec3(1.0f);
  squashVel = Vec3(0.0f);
  SetVisible(true);
  node()->SetPosition({0.0f, hoverHeight, 0.0f});
  if (visual) {
    visual->localRotation = Identity();
    visual->localScale = Vec3(1.0f);
    visual->localPosition = Vec3(0.0f);
  }
  if (head) head->localRotation = Identity();
}

// Unlike ResetRun, this keeps the lane and the distance run; x snaps to the centre of that lane.
void PlayerController::Revive() {
  crashed = false;
  depletedPose = false;
  jumpY = 0.0f;
  vy = 0.0f;
  grounded = true;
  pressing = false;
  Vec3 p = node()->Position();
  node()->SetPosition({static_cast<float>(lane) * laneWidth, hoverHeight, p.z});
  if (visual) {
    visual->localRotation = Identity();
    visual->localPosition = Vec3(0.0f);
  }
  if (head) head->localRotation = Identity();
  invulnerable = 2.2f;
  Squash({0.8f, 1.3f, 0.8f});
}

void PlayerController::Stumble(float invulnerableTime) {
  invulnerable = invulnerableTime;
  Squash({1.3f, 0.7f, 1.3f});
}

void PlayerController::OnCrash(bool depleted) {
  depletedPose = depleted;
  crashed = true;
  crashT = 0.0f;
  // Forgets a finger still down, so it cannot finish a swipe later without a new press.
  pressing = false;
  SetVisible(true);
}

void PlayerController::Squash(const Vec3& s) {
  squash = s;
  // Dropping the spring's old speed makes the pose start exactly at s; Animate then springs it
  // back to rest.
  squashVel = Vec3(0.0f);
}

void PlayerController::SetVisible(bool on) {
  visible = on;
  for (Renderer* r : renderers)
    if (r) r->enabled = on;
}

void PlayerController::OnTriggerEnter(Collider* other) {
  GameManager* gm = GameManager::I;
  if (!gm || gm->State != GameState::Playing || !other) return;
  if (Battery* b = other->node()->GetInParent<Battery>()) {
    // The token's position is read before the token is released to the track.
    gm->CollectBattery(b->node()->Position());
    if (gm->track) gm->track->ReleaseToken(b);
    return;
  }
  // Only obstacles respect invulnerability; tokens are collected during it too.
  if (other->node()->GetInParent<Obstacle>() && invulnerable <= 0.0f) gm->Crash(other->ClosestPoint(node()->Position()));
}
