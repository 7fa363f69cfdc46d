// The panoramic band behind the city, and the world text that follows the label font's atlas.
#include <cmath>

#include "game/track/track_spawner.h"

void TrackSpawner::BuildBackdrop() {
  if (!backdropMat || !sky || backdrop) return;
  Mesh* m = Assets::NewMesh("Backdrop");
  constexpr int kColumns = 49;
  constexpr float kRadius = 210.0f, kBottom = -12.0f, kTop = 118.0f;
  m->vertices.resize(2 * kColumns);
  m->uv.resize(2 * kColumns);
  for (int i = 0; i < kColumns; ++i) {
    // From behind the runner round to behind again: the seam's two columns meet at -z.
    const float theta = -kPi + 2.0f * kPi * static_cast<float>(i) / 48.0f;
    const float x = kRadius * std::sin(theta), z = kRadius * std::cos(theta);
    const float u = theta / kPi + 0.5f;  // -0.5 to 1.5: a repeating skyline shows twice
    m->vertices[2 * i] = {x, kBottom, z};
    m->vertices[2 * i + 1] = {x, kTop, z};
    m->uv[2 * i] = {u, 0.0f};
    m->uv[2 * i + 1] = {u, 1.0f};
  }
  // Wound to face the axis: the band is seen from inside.
  for (int n = 0; n <= 94; n += 2) {
    for (int k : {n, n + 1, n + 2, n + 1, n + 3, n + 2}) m->indices.push_back(static_cast<uint16_t>(k));
  }
  m->bounds = Bounds{Vec3(0.0f), Vec3(300.0f)};
  m->MarkChanged();

  backdrop = sky->CreateChild("Backdrop");
  auto* r = backdrop->Add<MeshRenderer>();
  r->mesh = m;
  r->material = backdropMat;
  r->castShadows = false;
  r->receiveShadows = false;
}

void TrackSpawner::SyncFontTexture() {
  if (!brandFont || !brandFont->material) return;
  Texture* atlas = brandFont->material->mainTexture;
  if (textMat) textMat->mainTexture = atlas;
  if (skyTextMat) skyTextMat->mainTexture = atlas;
}

void TrackSpawner::OnFontRebuilt(Font* f) {
  if (f && f == brandFont) SyncFontTexture();
}
