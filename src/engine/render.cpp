/*
 * Holds the CPU side of rendering: mesh bounds, texture pixels and their smaller levels, material
 * colours, and the camera's matrices. Assets owns what it creates and hands out raw pointers,
 * which stay valid as its lists grow but die at Reset, except for the white texture. Version
 * counters tie the data together: writing pixels changes no version until Apply is called, and a
 * mip chain is stamped with the version it was built from. The first camera and the first light to
 * wake become the main ones.
 */
#include "engine/render.h"

#include <algorithm>

#include <cmath>
#include <limits>

#include "engine/host.h"

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  indices.clear();
  bounds = {};
  MarkChanged();
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Starts inside out so that the first vertex replaces both corners. The upper corner uses -max()
  // because min() for a float is the smallest positive value, not the most negative.
  Vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
  for (auto& v : vertices) {
    mn = glm::min(mn, v);
    mx = glm::max(mx, v);
  }
  bounds = Bounds::FromMinMax(mn, mx);
}

void Texture::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Writes outside the texture are dropped, so shapes may be painted over its edges.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  size_t i = (static_cast<size_t>(y) * width + x) * 4;
  pixels[i] = r;
  pixels[i + 1] = g;
  pixels[i + 2] = b;
  pixels[i + 3] = a;
}

void Texture::MipLevel(const uint8_t* src, int w, int h, uint8_t* dst, int& dw, int& dh) {
  dw = std::max(1, w / 2);
  dh = std::max(1, h / 2);
  // The source texels a destination texel covers: two, or three at an odd last column/row,
  // so that no source texel is left out.
  auto span = [](int i, int n, int dn, int& a, int& b) {
    // For a width of 5 halved to 2, texel 0 covers columns 0 to 1 and texel 1 covers 2 to 4. A
    // single column or row covers just itself.
    a = n == 1 ? 0 : 2 * i;
    b = n == 1 ? 0 : (i == dn - 1 ? n - 1 : 2 * i + 1);
  };
  for (int y = 0; y < dh; ++y) {
    int y0, y1;
    span(y, h, dh, y0, y1);
    int x = 0;
    // The usual texel, under a 2x2 block: a rounded quarter of the sum, as the general loop
    // below gives it, at a fraction of the cost (the start-up halves about a million painted
    // texels).
    if (y1 == y0 + 1 && w > 1) {
      const int blocks = w % 2 == 1 ? dw - 1 : dw;  // an odd width's last texel spans three
      const uint8_t* r0 = src + static_cast<size_t>(y0) * w * 4;
      const uint8_t* r1 = r0 + static_cast<size_t>(w) * 4;
      uint8_t* d = dst + static_cast<size_t>(y) * dw * 4;
      for (; x < blocks; ++x, r0 += 8, r1 += 8, d += 4)
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((r0[c] + r0[c + 4] + r1[c] + r1[c + 4] + 2u) >> 2);
    }
    // Carries on from where the fast path stopped: nothing is left for an even width, one texel
    // for an odd one. The whole row is done here when it covers one or three source rows, or when
    // the source is one texel wide.
    for (; x < dw; ++x) {
      int x0, x1;
      span(x, w, dw, x0, x1);
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx, ++n) {
          const uint8_t* p = src + (static_cast<size_t>(sy) * w + sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      uint8_t* d = dst + (static_cast<size_t>(y) * dw + x) * 4;
      // Adding half the count before dividing rounds to nearest; a corner texel over a 3x3 block
      // has n = 9 and adds 4.
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

// Must halve exactly as MipLevel does, since BuildMipChain sizes its buffer from this sum. A 5x3
// texture has levels 2x1 and 1x1, so 8 + 4 = 12 bytes; a 1x1 texture has none.
size_t Texture::MipChainBytes(int w, int h) {
  size_t bytes = 0;
  while (w > 1 || h > 1) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    bytes += static_cast<size_t>(w) * h * 4;
  }
  return bytes;
}

void Texture::BuildMipChain() const {
  // Cleared first, so that returning early on missing pixels does not leave an old chain marked as
  // current.
  mipChainVersion = 0;
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * 4) return;
  mipChain.resize(MipChainBytes(width, height));
  const uint8_t* src = pixels.data();
  uint8_t* dst = mipChain.data();
  int w = width, h = height;
  while (w > 1 || h > 1) {
    int nw, nh;
    MipLevel(src, w, h, dst, nw, nh);
    // Each level is made from the one just written. Both pointers then lie in mipChain, which is
    // sized before the loop and must not be resized within it.
    src = dst;
    dst += static_cast<size_t>(nw) * nh * 4;
    w = nw;
    h = nh;
  }
  mipChainVersion = version;
}

Texture* Texture::White() {
  static Texture* white = [] {
    auto* t = Assets::NewTexture("White", 4, 4);
    for (auto& p : t->pixels) p = 255;
    t->Apply(true);
    return t;
  }();
  return white;
}

void Material::SetColor(const std::string& property, const Color& c) {
  if (property == "_Color") color = c;
  else if (property == "_EmissionColor") emission = c;
}

Color Material::GetColor(const std::string& property) const {
  if (property == "_Color") return color;
  if (property == "_EmissionColor") return emission;
  // An unknown name reads as clear, while SetColor ignores it.
  return Color::Clear();
}

namespace {
struct Store {
  std::vector<std::unique_ptr<Mesh>> meshes;
  std::vector<std::unique_ptr<Texture>> textures;
  std::vector<std::unique_ptr<Material>> materials;
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

Mesh* Assets::NewMesh(const std::string& name) {
  auto m = std::make_unique<Mesh>();
  m->name = name;
  store().meshes.push_back(std::move(m));
  return store().meshes.back().get();
}

Texture* Assets::NewTexture(const std::string& name, int w, int h) {
  auto t = std::make_unique<Texture>(w, h);
  t->name = name;
  store().textures.push_back(std::move(t));
  return store().textures.back().get();
}

Material* Assets::NewMaterial(const std::string& name) {
  auto m = std::make_unique<Material>();
  m->name = name;
  store().materials.push_back(std::move(m));
  return store().materials.back().get();
}

Material* Assets::CopyMaterial(const Material& from) {
  // The copy keeps the name and the mainTexture pointer, so both materials share one texture.
  auto m = std::make_unique<Material>(from);
  store().materials.push_back(std::move(m));
  return store().materials.back().get();
}

void Assets::Reset() {
  // The white texture stays: it is made once per process.
  auto& s = store();
  // Fetched before the loop because the first call to White adds the texture to this same store.
  Texture* white = Texture::White();
  std::unique_ptr<Texture> keep;
  for (auto& t : s.textures)
    if (t.get() == white) keep = std::move(t);
  s.meshes.clear();
  s.textures.clear();
  s.materials.clear();
  if (keep) s.textures.push_back(std::move(keep));
}

void TextMesh::Awake() {
  castShadows = false;
  receiveShadows = false;
}

namespace {
Camera* gMainCamera = nullptr;
DirectionalLight* gMainLight = nullptr;
}  // namespace

void Camera::Awake() {
  if (!gMainCamera) gMainCamera = this;
}
// Clears the main camera only if it is this one. No other camera is promoted: main() stays null
// until another one wakes.
void Camera::OnDestroy() {
  if (gMainCamera == this) gMainCamera = nullptr;
}
Camera* Camera::main() { return gMainCamera; }

// The world is left-handed with +z ahead of the camera; GL's clip space wants a right-handed
// view looking down -z, so the view matrix flips z.
Mat4 Camera::ViewMatrix() const {
  // Unit scale keeps the node's own scale out of the view.
  Mat4 world = TRS(node()->Position(), node()->Rotation(), Vec3(1.0f));
  Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
  // With the camera unrotated at the origin, a point at z = 5 lands at view z = -5.
  return flip * glm::inverse(world);
}

// A screen with no height counts as square, which avoids dividing by zero.
float Camera::aspect() const { return Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 1.0f; }

Mat4 Camera::ProjectionMatrix() const { return glm::perspective(fieldOfView * kDeg2Rad, aspect(), nearClip, farClip); }

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
  Vec4 clip = ProjectionMatrix() * view;
  float depth = -view.z;  // distance in front of the camera
  // In the plane of the lens w is near zero and the division would blow up, so the point is given
  // as pixel (0, 0) with its depth.
  if (std::fabs(clip.w) < 1e-6f) return {0, 0, depth};
  Vec3 ndc = Vec3(clip) / clip.w;
  // Maps -1..1 to pixels: x = 0 on an 800-pixel-wide screen gives 400. Behind the camera w is
  // negative and mirrors x and y, so check the sign of z before using them.
  return {(ndc.x * 0.5f + 0.5f) * Screen::width, (ndc.y * 0.5f + 0.5f) * Screen::height, depth};
}

void DirectionalLight::Awake() {
  if (!gMainLight) gMainLight = this;
}
void DirectionalLight::OnDestroy() {
  if (gMainLight == this) gMainLight = nullptr;
}
DirectionalLight* DirectionalLight::main() { return gMainLight; }
