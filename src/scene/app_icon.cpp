#include "scene/app_icon.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "scene/scene_assets.h"

namespace {
// One face of a box as the icon's camera sees it: a parallelogram from `o` along `u` and `v`
// (x right, y up, z toward the viewer), with its material and its light.
struct Face {
  Vec3 o, u, v;
  const Material* mat = nullptr;
  float light = 1.0f;
};

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

Color Sample(const Material* m, float s, float t) {
  Color c = m->color;
  if (const Texture* tex = m->mainTexture; tex && tex->width > 0 && tex->height > 0 && !tex->pixels.empty()) {
    s = s * m->textureScale.x;
    t = t * m->textureScale.y;
    s -= std::floor(s);
    t -= std::floor(t);
    int x = std::min(tex->width - 1, static_cast<int>(s * static_cast<float>(tex->width)));
    int y = std::min(tex->height - 1, static_cast<int>(t * static_cast<float>(tex->height)));
    const uint8_t* p = &tex->pixels[(static_cast<size_t>(y) * tex->width + x) * 4];
    // The texture's alpha is its glow: how much of the emission shows there.
    c = c * Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
  }
  return c;
}

// The faces of the head's boxes seen from the icon's camera.
std::vector<Face> HeadFaces() {
  Scene scene;
  SceneAssets assets = BuildSceneAssets("");
  Node* runner = scene.CreateNode("Runner");
  CatRig rig = BuildCatRig(runner, assets);
  std::vector<Face> faces;
  if (!rig.head) return faces;
  // A little from above and from the cat's right, the way the menu's camera first meets it.
  const Mat4 view = glm::mat4_cast(Euler(16.0f, 0.0f, 0.0f)) * glm::mat4_cast(Euler(0.0f, -24.0f, 0.0f));
  const Vec3 toLight = glm::normalize(Vec3(-0.45f, 0.7f, 0.55f));
  for (Renderer* r : rig.renderers) {
    Node* n = r ? r->node() : nullptr;
    if (!n || !r->material) continue;
    bool inHead = false;
    for (Node* p = n; p; p = p->parent()) inHead = inHead || p == rig.head;
    if (!inHead) continue;
    Mat4 m = view * n->WorldMatrix();
    Vec3 c = TransformPoint(m, Vec3(0.0f));
    Vec3 ax[3] = {TransformPoint(m, {0.5f, 0, 0}) - c, TransformPoint(m, {0, 0.5f, 0}) - c, TransformPoint(m, {0, 0, 0.5f}) - c};
    for (int a = 0; a < 3; ++a)
      for (float side : {-1.0f, 1.0f}) {
        Vec3 normal = ax[a] * side;
        if (normal.z <= 1e-6f) continue;  // faces away
        Vec3 e1 = ax[(a + 1) % 3], e2 = ax[(a + 2) % 3];
        Face f;
        f.o = c + normal - e1 - e2;
        f.u = e1 * 2.0f;
        f.v = e2 * 2.0f;
        f.mat = r->material;
        f.light = 0.5f + 0.42f * std::max(0.0f, glm::dot(glm::normalize(normal), toLight));
        faces.push_back(f);
      }
  }
  return faces;
}
}  // namespace

std::vector<uint8_t> PaintAppIcon(int size) {
  size = std::max(8, size);
  static const std::vector<Face> faces = HeadFaces();
  // Fit the head into the badge.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const Face& f : faces)
    for (Vec3 p : {f.o, f.o + f.u, f.o + f.v, f.o + f.u + f.v}) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  const float span = std::max(x1 - x0, y1 - y0);
  // Badge units (2 across) per world unit: the head fills 72 % of the badge, a little above
  // its middle so the lanes show under it.
  const float scale = span > 0 ? 1.44f / span : 1.0f;
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2 - 0.08f / scale;

  // Each pixel takes the mean of a grid of samples, so small sizes stay clean.
  const int ss = size <= 64 ? 6 : (size <= 256 ? 4 : 3);
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  const Color top{0.2f, 0.07f, 0.32f}, bottom{0.03f, 0.05f, 0.12f}, rim{1.0f, 0.6f, 0.15f};
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          // Badge coordinates: (0, 0) at the centre, 1 at the edges, y up.
          float bx = ((px + (sx + 0.5f) / ss) / size) * 2 - 1;
          float by = 1 - ((py + (sy + 0.5f) / ss) / size) * 2;
          // A rounded square, a hair inside the edge.
          const float half = 0.94f, round = 0.3f;
          float qx = std::fabs(bx) - (half - round), qy = std::fabs(by) - (half - round);
          float d = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f)) +
                    std::min(std::max(qx, qy), 0.0f) - round;
          if (d > 0) continue;
          float k = Clamp01((by + 1) / 2);
          Color c = Mix(bottom, top, k);
          // Two lane lines running toward the horizon under the cat.
          if (by < -0.2f) {
            float t = (-0.2f - by) / 0.75f;
            for (float lane : {-1.0f, 1.0f}) {
              float lx = lane * (0.08f + 0.5f * t);
              if (std::fabs(bx - lx) < 0.012f + 0.03f * t) c = Mix(c, Color(0.35f, 0.88f, 1.0f), 0.55f * t);
            }
          }
          // The orange rim of the badge.
          if (d > -0.05f) c = rim;
          // The head, nearest face first.
          float hx = bx / scale + cx, hy = by / scale + cy;
          float bestZ = -1e9f;
          for (const Face& f : faces) {
            float det = f.u.x * f.v.y - f.u.y * f.v.x;
            if (std::fabs(det) < 1e-9f) continue;
            float qx2 = hx - f.o.x, qy2 = hy - f.o.y;
            float s = (qx2 * f.v.y - qy2 * f.v.x) / det;
            float t = (f.u.x * qy2 - f.u.y * qx2) / det;
            if (s < 0 || s > 1 || t < 0 || t > 1) continue;
            float z = f.o.z + s * f.u.z + t * f.v.z;
            if (z <= bestZ) continue;
            bestZ = z;
            Color albedo = Sample(f.mat, s, t);
            Color m = albedo * f.light;
            Color e = f.mat->emission * Color(albedo.r, albedo.g, albedo.b, 1.0f) * (albedo.a * 0.5f);
            c = Color(std::min(1.0f, m.r + e.r), std::min(1.0f, m.g + e.g), std::min(1.0f, m.b + e.b), 1.0f);
          }
          r += c.r, g += c.g, b += c.b, a += 1;
        }
      const float n = static_cast<float>(ss * ss);
      uint8_t* p = &out[(static_cast<size_t>(py) * size + px) * 4];
      // The colour is the mean of the covered samples; the coverage is the alpha.
      float cov = a / n;
      p[0] = static_cast<uint8_t>(std::lround(255 * (a > 0 ? r / a : 0)));
      p[1] = static_cast<uint8_t>(std::lround(255 * (a > 0 ? g / a : 0)));
      p[2] = static_cast<uint8_t>(std::lround(255 * (a > 0 ? b / a : 0)));
      p[3] = static_cast<uint8_t>(std::lround(255 * cov));
    }
  return out;
}
