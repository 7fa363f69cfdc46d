#include "platform/gl/gpu_store.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/mipmaps.h"
#include "engine/host.h"

namespace {

// Renderer handles stored in meshes and textures: a renderer generation in the top 8 bits and
// an index + 1 below, so a handle left by an earlier renderer (tests make several) or by a
// lost context reads as "not uploaded" instead of naming someone else's buffer. 32 bits, for
// the browser too.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

uint32_t gGenerationCounter = 0;

int Decode(uintptr_t handle, uint32_t generation) {
  auto h = static_cast<uint32_t>(handle);
  if (h == 0 || (h >> kIndexBits) != generation) return -1;
  return static_cast<int>(h & kIndexMask) - 1;
}

uintptr_t Encode(int index, uint32_t generation) {
  return static_cast<uintptr_t>((generation << kIndexBits) | (static_cast<uint32_t>(index + 1) & kIndexMask));
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t ContentHash(const Mesh& m) {
  uint64_t h = 1469598103934665603ull;
  size_t counts[4] = {m.vertices.size(), m.normals.size(), m.uv.size(), m.indices.size()};
  h = Fnv(h, counts, sizeof counts);
  h = Fnv(h, m.vertices.data(), m.vertices.size() * sizeof(Vec3));
  h = Fnv(h, m.normals.data(), m.normals.size() * sizeof(Vec3));
  h = Fnv(h, m.uv.data(), m.uv.size() * sizeof(Vec2));
  h = Fnv(h, m.indices.data(), m.indices.size() * sizeof(uint16_t));
  return h;
}

}  // namespace

void gl::GpuStore::Init() {
  // A new generation: whatever meshes and textures carry from before (another renderer, a
  // lost context) reads as not uploaded and is uploaded again.
  generation_ = (++gGenerationCounter) & 0xFF;
  if (generation_ == 0) generation_ = (++gGenerationCounter) & 0xFF;
  whiteTex_ = SolidTexture(255);
}

void gl::GpuStore::Destroy() {
  for (auto& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& t : textures_) glDeleteTextures(1, &t.id);
  if (whiteTex_) glDeleteTextures(1, &whiteTex_);
  Forget();
}

void gl::GpuStore::Forget() {
  // The generation moves on at the next Init, so every mesh, texture and font atlas uploads
  // again from its CPU copy.
  meshes_.clear();
  textures_.clear();
  meshByContent_.clear();
  whiteTex_ = 0;
}

GLuint gl::SolidTexture(uint8_t v) {
  uint8_t px[16];
  std::memset(px, v, sizeof px);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}


void gl::PointMeshAttributes() {
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
}

void gl::GpuStore::UploadMesh(GpuMesh& gm, const Mesh& m) {
  const int nv = static_cast<int>(m.vertices.size());
  const int ni = static_cast<int>(m.indices.size());
  bool relayout = false;
  if (!gm.vao) {
    glGenVertexArrays(1, &gm.vao);
    glGenBuffers(1, &gm.vbo);
    glGenBuffers(1, &gm.ibo);
    relayout = true;
  }
  glBindVertexArray(gm.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
  if (nv > gm.vertexCap) {
    // Dynamic meshes get headroom so that the next rewrites fit in place.
    gm.vertexCap = gm.dynamic ? std::max(nv, gm.vertexCap + gm.vertexCap / 2) : nv;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gm.vertexCap) * 32, nullptr, gm.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    relayout = true;
  }
  // One vertex after the other, position, normal and uv together: every mesh then has the same
  // layout, which a software GL turns into one vertex program for all of them (separate arrays
  // at offsets that follow each mesh's size made it build one per size).
  const bool normals = m.normals.size() == m.vertices.size(), uvs = m.uv.size() == m.vertices.size();
  const size_t count = static_cast<size_t>(nv);
  scratch_.resize(count * 32);
  float* out = reinterpret_cast<float*>(scratch_.data());
  for (size_t i = 0; i < count; ++i, out += 8) {
    const Vec3& v = m.vertices[i];
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
    // No normals (the backdrop): straight up, which unlit materials ignore anyway.
    const Vec3 n = normals ? m.normals[i] : Vec3(0, 1, 0);
    out[3] = n.x, out[4] = n.y, out[5] = n.z;
    const Vec2 t = uvs ? m.uv[i] : Vec2(0, 0);
    out[6] = t.x, out[7] = t.y;
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 32), scratch_.data());
  if (relayout) {
    PointMeshAttributes();
    for (int a = 3; a < 7; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
  if (ni > gm.indexCap) {
    gm.indexCap = gm.dynamic ? std::max(ni, gm.indexCap + gm.indexCap / 2) : ni;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gm.indexCap) * 2, nullptr, gm.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ni * sizeof(uint16_t), m.indices.data());
  gm.indexCount = ni;
  if (nv <= GpuMesh::kSmallMesh) {
    const float* f = reinterpret_cast<const float*>(scratch_.data());
    gm.small.assign(f, f + count * 8);
    gm.smallIndices.assign(m.indices.begin(), m.indices.end());
  } else {
    gm.small.clear();
    gm.smallIndices.clear();
  }
  glBindVertexArray(0);
}

// The buffer index of a mesh, uploading it first when it changed; -1 when there is nothing
// to draw.
int gl::GpuStore::EnsureMesh(const Mesh* m) {
  int idx = Decode(m->gpu, generation_);
  if (idx >= 0 && m->gpuVersion == m->version) return meshes_[idx].indexCount > 0 ? idx : -1;
  if (m->vertices.empty() || m->indices.size() < 3) {
    if (idx >= 0 && meshes_[idx].dynamic) meshes_[idx].indexCount = 0;
    m->gpuVersion = m->version;
    if (idx < 0) {
      m->gpu = 0;
      m->gpuVersion = 0;
    }
    return -1;
  }
  const size_t nv = m->vertices.size();
  for (uint16_t i : m->indices)
    if (i >= nv) {
      Log::WarnOnce("gl-mesh-" + m->name, "mesh \"" + m->name + "\" has an index past its vertices; it is not drawn");
      return -1;
    }
  if (m->dynamic) {
    if (idx < 0 || !meshes_[idx].dynamic) {
      idx = static_cast<int>(meshes_.size());
      meshes_.emplace_back();
      meshes_.back().dynamic = true;
    }
    UploadMesh(meshes_[idx], *m);
  } else {
    // Identical static meshes share a buffer: every segment's road, sidewalks and frame,
    // every obstacle's eyes, and the unit cubes of whoever made one.
    uint64_t h = ContentHash(*m);
    auto it = meshByContent_.find(h);
    if (it != meshByContent_.end()) {
      idx = it->second;
    } else {
      idx = static_cast<int>(meshes_.size());
      meshes_.emplace_back();
      UploadMesh(meshes_[idx], *m);
      meshByContent_.emplace(h, idx);
    }
  }
  m->gpu = Encode(idx, generation_);
  m->gpuVersion = m->version;
  return idx;
}

GLuint gl::GpuStore::EnsureTexture(const Texture* t) {
  if (!t) return whiteTex_;
  int idx = Decode(t->gpu, generation_);
  if (idx >= 0 && t->gpuVersion == t->version) return textures_[idx].id;
  const bool hasPixels = t->width > 0 && t->height > 0 && t->pixels.size() >= static_cast<size_t>(t->width) * t->height * 4;
  if (!hasPixels) return idx >= 0 ? textures_[idx].id : whiteTex_;
  if (idx < 0) {
    idx = static_cast<int>(textures_.size());
    textures_.emplace_back();
    glGenTextures(1, &textures_[idx].id);
  }
  GpuTexture& gt = textures_[idx];
  glBindTexture(GL_TEXTURE_2D, gt.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (t->mipmaps) {
    // The chain is made on the CPU: see mipmaps.h.
    gl::UploadWithMipmaps(*t);
    gt.width = t->width;
    gt.height = t->height;
  } else if (gt.width == t->width && gt.height == t->height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    gt.width = t->width;
    gt.height = t->height;
  }
  GLint mag = t->bilinear ? GL_LINEAR : GL_NEAREST;
  GLint min = t->mipmaps ? (t->bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  t->gpu = Encode(idx, generation_);
  t->gpuVersion = t->version;
  // The CPU copy stays, even of a texture that is not kept readable: a lost context (a
  // browser tab that gave its GPU away) uploads every texture again from it. The painted
  // textures are small; all of them together are about a megabyte.
  return gt.id;
}
