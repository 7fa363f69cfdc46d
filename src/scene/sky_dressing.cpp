#include "scene/sky_dressing.h"

#include <cmath>

#include "engine/render.h"
#include "scene/painter.h"

namespace {
// A flat disc in the node's x-y plane, facing -z (towards a runner coming up the street).
Mesh* Disc(const char* name, float radius, int sides) {
  Mesh* m = Assets::NewMesh(name);
  m->vertices.push_back({0, 0, 0});
  m->uv.push_back({0.5f, 0.5f});
  for (int k = 0; k < sides; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(sides);
    m->vertices.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    m->uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  m->normals.assign(m->vertices.size(), Vec3(0, 0, -1));
  // Clockwise seen from -z: the rim is walked against the angle.
  for (int k = 0; k < sides; ++k) {
    m->indices.push_back(0);
    m->indices.push_back(static_cast<uint16_t>(1 + (k + 1) % sides));
    m->indices.push_back(static_cast<uint16_t>(1 + k));
  }
  m->RecalculateBounds();
  return m;
}

// A soft glow: white, its alpha falling from the middle to nothing at the rim.
Texture* PaintHalo() {
  const int n = 64;
  Texture* t = Assets::NewTexture("MoonHalo", n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float r = paint::Hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / (n / 2.0f);
      const float a = Clamp01(1.0f - r);
      t->SetPixel(x, y, 255, 255, 255, static_cast<uint8_t>(255.0f * a * a));
    }
  t->Apply();
  return t;
}

// A pale full moon with a few darker seas.
Texture* PaintMoon() {
  const int n = 128;
  Texture* t = Assets::NewTexture("Moon", n, n);
  struct Sea {
    float x, y, r, k;
  };
  const Sea seas[] = {{0.38f, 0.62f, 0.16f, 0.8f}, {0.6f, 0.68f, 0.11f, 0.84f}, {0.55f, 0.42f, 0.19f, 0.82f},
                      {0.3f, 0.36f, 0.08f, 0.88f}, {0.7f, 0.3f, 0.06f, 0.86f}};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      float k = 1.0f;
      for (const Sea& s : seas)
        if (paint::Hypot(u - s.x, v - s.y) < s.r) k = std::min(k, s.k);
      // Darker towards the limb.
      k *= 1.0f - 0.18f * Clamp01(paint::Hypot(u - 0.5f, v - 0.5f) * 2.0f);
      const auto c = static_cast<uint8_t>(255.0f * k);
      t->SetPixel(x, y, c, c, static_cast<uint8_t>(c * 0.93f), 255);
    }
  t->Apply();
  return t;
}

Material* SkyMat(const char* name, Color c, BlendMode blend) {
  Material* m = Assets::NewMaterial(name);
  m->color = c;
  m->emission = c * 0.35f;
  m->unlit = true;
  m->fog = false;  // the sky stands beyond the night's haze
  m->blend = blend;
  return m;
}

Node* SkyText(Node* sky, const SceneAssets& a, const char* name, const char* text, Vec3 pos, float yaw, float size, Color color) {
  if (!a.brandFont) return nullptr;
  Node* n = sky->CreateChild(name);
  n->localPosition = pos;
  n->localRotation = AngleAxis(yaw, {0, 1, 0});
  auto* t = n->Add<TextMesh>();
  t->font = a.brandFont;
  t->text = text;
  t->fontSize = 64;
  t->characterSize = size;
  t->anchor = TextAnchor::MiddleCenter;
  t->alignment = TextAlignment::Center;
  t->color = color;
  t->material = a.skyText ? a.skyText : a.brandFont->material;
  t->castShadows = false;
  t->receiveShadows = false;
  return n;
}
}  // namespace

SkyDressing BuildSkyDressing(Node* sky, const SceneAssets& a) {
  SkyDressing d;
  if (!sky) return d;

  // A full moon high over the street behind the cat, where the menu's camera looks, with a
  // soft halo behind it.
  d.moon = sky->CreateChild("Moon");
  d.moon->localPosition = {30.0f, 78.0f, -196.0f};
  d.moon->localRotation = AngleAxis(205.0f, {0, 1, 0});  // face the menu's camera
  auto* halo = d.moon->CreateChild("Halo")->Add<MeshRenderer>();
  halo->node()->localPosition = {0, 0, 0.5f};
  halo->mesh = Disc("MoonHalo", 24.0f, 40);
  halo->material = SkyMat("MoonHalo", {0.6f, 0.7f, 1.0f, 0.5f}, BlendMode::Alpha);
  halo->material->mainTexture = PaintHalo();
  auto* disc = d.moon->Add<MeshRenderer>();
  disc->mesh = Disc("Moon", 10.0f, 40);
  disc->material = SkyMat("Moon", {0.96f, 0.94f, 0.84f, 1.0f}, BlendMode::Opaque);
  disc->material->mainTexture = PaintMoon();
  for (Renderer* r : {static_cast<Renderer*>(halo), static_cast<Renderer*>(disc)}) {
    r->castShadows = false;
    r->receiveShadows = false;
  }

  // The hour it is now, behind the cat; down the street ahead, low in the gap between the
  // towers, the release that waits at the end of the night.
  const Color glow{0.55f, 1.0f, 0.7f, 0.85f};
  d.behindText = SkyText(sky, a, "SkyTextBehind", "03:47\ngit commit -m \"last fix, really\"", {-24.0f, 70.0f, -200.0f},
                         205.0f, 0.75f, glow);
  d.aheadText = SkyText(sky, a, "SkyTextAhead", "RELEASE\n09:00", {0.0f, 22.0f, 200.0f}, 0.0f, 0.75f, glow);
  return d;
}
