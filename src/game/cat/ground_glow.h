#pragma once
// The warm light the cat carries on the road under it: it stays on the road when the cat
// jumps, and fades and spreads the higher the cat is, as a lamp's pool would.
#include "engine/render.h"
#include "engine/scene.h"

class GroundGlow : public Component {
 public:
  Material* material = nullptr;  // its own; the colour at full strength is taken at the first frame
  float height = 0.03f;          // above the road, clear of the lane lines
  float rest = 0.6f;             // the runner's height when it runs
  float fadeHeight = 2.5f;       // above its rest the glow is at its faintest
  float faintest = 0.3f;

  void Start() override;
  void LateUpdate() override;

 private:
  Color full_;
  Vec3 size_{1.0f};
};
