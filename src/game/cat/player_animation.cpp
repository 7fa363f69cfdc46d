#include <cmath>

#include "game/cat/player_controller.h"
#include "game/rules/game_manager.h"

// The cat has no clips: every frame the rig is posed by formula from the run state.

void PlayerController::CaptureRestPose() {
  pawRest.assign(paws.size(), Vec3(0.0f));
  for (size_t j = 0; j < paws.size(); ++j)
    if (paws[j]) pawRest[j] = paws[j]->localPosition;
  tailRest.assign(tailSegments.size(), Identity());
  for (size_t i = 0; i < tailSegments.size(); ++i)
    if (tailSegments[i]) tailRest[i] = tailSegments[i]->localRotation;
}

void PlayerController::Animate(GameManager* gm, GameState state, float dt) {
  if (!visual) return;

  // Squash and stretch: a stiff, damped spring back to rest; in the air it stretches with
  // the vertical speed.
  Vec3 target{1.0f};
  if (!grounded) {
    float a = 0.12f * Clamp01(std::fabs(vy) / jumpVelocity);
    target = {1.0f - 0.5f * a, 1.0f + a, 1.0f - 0.5f * a};
  }
  float damp = std::exp(-13.0f * dt);
  squashVel = (squashVel + (target - squash) * (260.0f * dt)) * damp;
  squash += squashVel * dt;

  if (crashed) {
    AnimateCrash(dt);
    return;
  }

  float s01 = gm ? gm->Speed01() : 0.0f;
  bool playing = state == GameState::Playing;
  idleT += dt;
  // 2.1 strides a second at the start speed, 3.4 at full speed.
  if (playing) runPhase += 2.0f * kPi * (2.1f + 1.3f * Clamp01(s01)) * dt;

  float bob = playing && grounded ? 0.1f * std::fabs(std::sin(runPhase)) : 0.015f * std::sin(2.2f * idleT);
  visual->localPosition = {0.0f, bob, 0.0f};
  float breathe = playing ? 1.0f : 1.0f + 0.02f * std::sin(2.2f * idleT);
  visual->localScale = {squash.x, squash.y * breathe, squash.z};

  // Pitch with the stride and the vertical speed; lean into a lane change while sliding.
  float pitch = playing ? 2.0f * std::sin(2.0f * runPhase) - 1.6f * vy : 0.0f;
  float roll = -9.0f * (static_cast<float>(lane) * laneWidth - node()->Position().x);
  visual->localRotation = Slerp(visual->localRotation, Euler(pitch, 0.0f, roll), 1.0f - std::exp(-18.0f * dt));

  if (!paws.empty() && !pawRest.empty()) {
    float k = ExpFactor(12.0f, dt);
    for (size_t j = 0; j < paws.size() && j < pawRest.size(); ++j) {
      Node* paw = paws[j];
      if (!paw) continue;
      const Vec3& rest = pawRest[j];
      bool front = j < 2;
      if (grounded && playing) {
        // Front paws step together, the hind pair half a cycle later; odd paws lead a little.
        float phi = runPhase + (front ? 0.0f : kPi) + (j % 2 == 1 ? 0.5f : 0.0f);
        paw->localPosition = rest + Vec3(0.0f, 0.16f * std::max(std::sin(phi), 0.0f), 0.17f * std::cos(phi));
      } else if (grounded) {
        paw->localPosition += (rest - paw->localPosition) * k;
      } else {
        // Stretched out in the air: front paws reach ahead, hind paws back.
        Vec3 reach = rest + Vec3(0.0f, -0.04f, front ? 0.14f : -0.14f);
        paw->localPosition += (reach - paw->localPosition) * k;
      }
    }
  }

  if (!tailSegments.empty() && !tailRest.empty()) {
    for (size_t i = 0; i < tailSegments.size() && i < tailRest.size(); ++i) {
      Node* seg = tailSegments[i];
      if (!seg) continue;
      float fi = static_cast<float>(i);
      float w = std::sin((playing ? 9.0f : 3.2f) * idleT - 0.7f * fi);
      float tp = playing ? -1.5f * vy - 8.0f : 6.0f * std::sin(1.3f * idleT - 0.5f * fi);
      float yaw = (playing ? 14.0f : 22.0f) * w;
      seg->localRotation = tailRest[i] * Euler(tp, yaw, 0.0f);
    }
  }

  if (head) {
    Quat goal = playing ? Euler(3.0f * std::sin(2.0f * runPhase), 0.0f, 0.0f)
                        : Euler(5.0f * std::sin(0.9f * idleT), 18.0f * std::sin(0.55f * idleT), 4.0f * std::sin(0.7f * idleT));
    head->localRotation = Slerp(head->localRotation, goal, 1.0f - std::exp(-8.0f * dt));
  }
}

void PlayerController::AnimateCrash(float dt) {
  crashT += dt;
  if (depletedPose) {
    // Out of energy: slumps forward, flattens and sinks.
    float k = 1.0f - std::exp(-6.0f * dt);
    visual->localRotation = Slerp(visual->localRotation, Euler(18.0f, 0.0f, 0.0f), k);
    visual->localScale += (Vec3(1.15f, 0.8f, 1.1f) - visual->localScale) * k;
    visual->localPosition += (Vec3(0.0f, -0.12f, 0.0f) - visual->localPosition) * k;
    if (head) head->localRotation = Slerp(head->localRotation, Euler(25.0f, 0.0f, 0.0f), k);
    return;
  }
  // Hit: knocked up and back, then over onto its side.
  float hop = 0.9f * std::max(std::sin(std::min(5.0f * crashT, kPi)), 0.0f);
  visual->localPosition = {0.0f, hop, -std::min(2.5f * crashT, 1.2f)};
  visual->localRotation = Slerp(visual->localRotation, Euler(-25.0f, 20.0f, 75.0f), 1.0f - std::exp(-7.0f * dt));
  visual->localScale = squash;
}
