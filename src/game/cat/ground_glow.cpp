/*
 * Keeps a glow on the road beneath its parent node; halfway up the fade height it is 1.25 times
 * its built size and, by default, 0.65 as strong.
 */
#include "game/cat/ground_glow.h"

#include <algorithm>

void GroundGlow::Start() {
  if (material) full_ = material->color;
  size_ = node()->localScale;
}

void GroundGlow::LateUpdate() {
  Node* runner = node()->parent();
  if (!runner) return;
  const Vec3 p = runner->Position();
  const float up = std::clamp((p.y - rest) / fadeHeight, 0.0f, 1.0f);
  node()->SetPosition({p.x, height, p.z});
  node()->localScale = size_ * (1.0f + 0.5f * up);
  if (material) material->color = full_ * (1.0f - (1.0f - faintest) * up);
}
