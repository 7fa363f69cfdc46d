// Flat-shaded boxes merged into one mesh: every face owns its four corners, so normals stay
// sharp and a face's texture coordinates can be tiled by its own size.
#include <algorithm>
#include <cmath>

#include "engine/host.h"
#include "game/track/track_spawner.h"

using MeshBuilder = TrackSpawner::MeshBuilder;

// Four corners per face; with this order (0, 1, 2) and (0, 2, 3) run clockwise seen from
// outside, which is front-facing in our left-handed world.
const Vec3 MeshBuilder::CubeV[24] = {
    {0.5f, -0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, 0.5f},   {0.5f, -0.5f, 0.5f},    // +x
    {-0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},  // -x
    {-0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, -0.5f},    // +y
    {-0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},   // -y
    {0.5f, -0.5f, 0.5f},   {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},   // +z
    {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},  {0.5f, -0.5f, -0.5f},   // -z
};

const Vec3 MeshBuilder::CubeN[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

const Vec2 MeshBuilder::FaceUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

MeshBuilder::MeshBuilder() {
  v.reserve(512);
  n.reserve(512);
  uv.reserve(512);
  tri.reserve(768);
}

void MeshBuilder::Clear() {
  v.clear();
  n.clear();
  uv.clear();
  tri.clear();
}

namespace {
// A well-mixed 32-bit hash (the finaliser of MurmurHash3).
uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}
}  // namespace

void MeshBuilder::AddBox(const Vec3& center, const Vec3& size, float tile, uint32_t pattern, const Vec2& step) {
  const size_t first = uv.size();
  AddBox(center, size, Identity(), tile);
  const int nu = std::max(1, static_cast<int>(std::lround(1.0f / std::max(step.x, 1e-3f))));
  const int nv = std::max(1, static_cast<int>(std::lround(1.0f / std::max(step.y, 1e-3f))));
  for (int f = 0; f < 6; ++f) {
    const uint32_t h = Mix32(pattern * 6u + static_cast<uint32_t>(f) + 0x9e3779b9u);
    const Vec2 shift(static_cast<float>(h % static_cast<uint32_t>(nu)) / static_cast<float>(nu),
                     static_cast<float>((h >> 10) % static_cast<uint32_t>(nv)) / static_cast<float>(nv));
    const bool mirror = (h >> 20) & 1u;
    Vec2* c = &uv[first + 4 * static_cast<size_t>(f)];
    const float su = c[2].x;  // the face's far corner: (su, sv)
    for (int k = 0; k < 4; ++k) c[k] = Vec2(mirror ? su - c[k].x : c[k].x, c[k].y) + shift;
  }
}

void MeshBuilder::AddBox(const Vec3& center, const Vec3& size, const Quat& rot, float tile) {
  for (int f = 0; f < 6; ++f) {
    const int base = static_cast<int>(v.size());
    const Vec3 normal = rot * CubeN[f];
    // A tiled texture repeats once every `tile` units along each side of the face.
    float su = 1.0f, sv = 1.0f;
    if (tile > 0.0f) {
      su = (f == 0 || f == 1) ? size.z / tile : size.x / tile;
      sv = (f == 2 || f == 3) ? size.z / tile : size.y / tile;
    }
    for (int k = 0; k < 4; ++k) {
      const Vec3& c = CubeV[4 * f + k];
      v.push_back(center + rot * Vec3(size.x * c.x, size.y * c.y, size.z * c.z));
      n.push_back(normal);
      uv.push_back(Vec2(FaceUV[k].x * su, FaceUV[k].y * sv));
    }
    tri.push_back(base);
    tri.push_back(base + 1);
    tri.push_back(base + 2);
    tri.push_back(base);
    tri.push_back(base + 2);
    tri.push_back(base + 3);
  }
}

void MeshBuilder::WriteTo(Mesh* mesh) const {
  if (!mesh) return;
  mesh->Clear();
  // 16-bit indices: whole boxes beyond the 65,535th vertex are left out rather than wrapped.
  size_t verts = v.size();
  size_t idx = tri.size();
  if (verts > 65535) {
    Log::WarnOnce("meshbuilder-16bit", "MeshBuilder: more than 65535 vertices in one mesh; extra boxes dropped");
    const size_t boxes = 65535 / 24;
    verts = boxes * 24;
    idx = boxes * 36;
  }
  mesh->vertices.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(verts));
  mesh->normals.assign(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(verts));
  mesh->uv.assign(uv.begin(), uv.begin() + static_cast<std::ptrdiff_t>(verts));
  mesh->indices.resize(idx);
  for (size_t i = 0; i < idx; ++i) mesh->indices[i] = static_cast<uint16_t>(tri[i]);
  mesh->RecalculateBounds();
  mesh->MarkChanged();
}

Mesh* MeshBuilder::ToMesh() const {
  Mesh* m = Assets::NewMesh("Combined");
  WriteTo(m);
  return m;
}

Mesh* MeshBuilder::CreateCube() {
  MeshBuilder b;
  b.AddBox(Vec3(0.0f), Vec3(1.0f));
  Mesh* m = b.ToMesh();
  m->name = "NimboCube";
  return m;
}
