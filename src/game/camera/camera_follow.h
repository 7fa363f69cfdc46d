#pragma once
// The camera rig: menu pose, chase pose, game-over pose, shake and field-of-view kicks.
#include "engine/render.h"

class CameraFollow : public Component {
 public:
  Node* target = nullptr;
  Vec3 offset{0.0f, 4.2f, -7.5f};
  float lookAhead = 8.0f;
  float smooth = 6.0f;
  float fovBoost = 12.0f;
  float menuDistance = 4.4f;
  float menuHeight = 1.0f;
  float menuYaw = 155.0f;
  float transitionTime = 0.9f;
  Camera* cam = nullptr;
  float trauma = 0.0f;
  float kickFov = 0.0f;
  float runBlend = 0.0f;
  float overBlend = 0.0f;
  float smoothX = 0.0f, smoothY = 0.0f;
  float seed = 17.3f;

  void AddTrauma(float amount);
  void KickFov(float degrees);

  void Awake() override;
  void LateUpdate() override;
};
