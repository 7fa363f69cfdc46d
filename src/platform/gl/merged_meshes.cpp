#include "platform/gl/merged_meshes.h"

#include <algorithm>

#include "platform/gl/gpu_store.h"
#include "platform/gl/program.h"

void gl::MergedMeshes::Create(size_t vertices) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glGenBuffers(1, &identity_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  PointMeshAttributes();
  // The placement attributes read one identity matrix as the instanced draws read theirs: the
  // same vertex layout, so the driver needs no other pipeline for these draws (a software GL
  // compiles one for each layout a program meets, in the frame that meets it).
  glBindBuffer(GL_ARRAY_BUFFER, identity_);
  const Mat4 one(1.0f);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Mat4), &one, GL_STATIC_DRAW);
  for (GLuint a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(3 + a);
    glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(static_cast<size_t>(a) * 16));
    glVertexAttribDivisor(3 + a, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  // Room from the start for what a frame of play merges, so a frame never grows these.
  vertices_.reserve(vertices * 8);
  indices_.reserve(vertices * 3 / 2);
}

void gl::MergedMeshes::Destroy() {
  GLuint bufs[] = {vbo_, ibo_, identity_};
  glDeleteBuffers(3, bufs);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  Forget();
}

void gl::MergedMeshes::Forget() {
  vao_ = vbo_ = ibo_ = identity_ = 0;
  vboCap_ = iboCap_ = 0;
}

void gl::MergedMeshes::Begin() {
  vertices_.clear();
  indices_.clear();
}

gl::MergedMeshes::Range gl::MergedMeshes::Add(const std::vector<DrawItem>& items, size_t first, size_t end,
                                              const GpuStore& store) {
  Range r;
  r.first = static_cast<GLsizei>(indices_.size());
  for (size_t i = first; i < end; ++i) {
    const GpuMesh& gm = store.mesh(items[i].mesh);
    if (!gm.isSmall()) continue;
    const Mat4& m = items[i].model;
    // The normal through the cofactor of the model's 3x3, as the mesh shader turns it (boxes
    // are scaled unit cubes): the columns' cross products, unnormalised.
    const Vec3 a0(m[0]), a1(m[1]), a2(m[2]);
    const Vec3 c0 = glm::cross(a1, a2), c1 = glm::cross(a2, a0), c2 = glm::cross(a0, a1);
    const auto base = static_cast<uint32_t>(vertices_.size() / 8);
    const size_t n = gm.small.size() / 8;
    vertices_.resize(vertices_.size() + n * 8);
    float* out = vertices_.data() + static_cast<size_t>(base) * 8;
    const float* src = gm.small.data();
    for (size_t k = 0; k < n; ++k, src += 8, out += 8) {
      const float x = src[0], y = src[1], z = src[2], nx = src[3], ny = src[4], nz = src[5];
      out[0] = m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0];
      out[1] = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
      out[2] = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
      out[3] = c0.x * nx + c1.x * ny + c2.x * nz;
      out[4] = c0.y * nx + c1.y * ny + c2.y * nz;
      out[5] = c0.z * nx + c1.z * ny + c2.z * nz;
      out[6] = src[6];
      out[7] = src[7];
    }
    const size_t at = indices_.size();
    indices_.resize(at + gm.smallIndices.size());
    uint32_t* idx = indices_.data() + at;
    for (uint16_t i16 : gm.smallIndices) *idx++ = base + i16;
  }
  r.count = static_cast<GLsizei>(indices_.size()) - r.first;
  return r;
}

void gl::MergedMeshes::Upload() {
  if (indices_.empty()) return;
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t vb = vertices_.size() * sizeof(float);
  // Orphaned each frame, so the driver need not wait for the last frame's draws.
  if (vb > vboCap_) vboCap_ = std::max(vb, vboCap_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCap_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), vertices_.data());
  glBindVertexArray(vao_);
  const size_t ib = indices_.size() * sizeof(uint32_t);
  if (ib > iboCap_) iboCap_ = std::max(ib, iboCap_ * 2);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboCap_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), indices_.data());
}

void gl::MergedMeshes::Bind() const { glBindVertexArray(vao_); }

void gl::MergedMeshes::Draw(RenderStats& stats, Range r) const {
  if (r.count <= 0) return;
  DrawElements(stats, GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
               reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(uint32_t)));
}

void gl::PlacedMeshes::Upload(const std::vector<DrawItem>& items, const GpuStore& store) {
  instances_.UploadModels(items);
  merged_.Begin();
  small_ = merged_.Add(items, 0, items.size(), store);
  merged_.Upload();
}

gl::PlacedMeshes::Drawn gl::PlacedMeshes::Draw(const std::vector<DrawItem>& items, const GpuStore& store,
                                               RenderStats& stats) const {
  Drawn d;
  if (small_.count > 0) {
    merged_.Bind();
    merged_.Draw(stats, small_);
    ++d.draws;
    d.triangles += small_.count / 3;
  }
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i + 1;
    while (j < items.size() && items[j].mesh == items[i].mesh) ++j;
    const GpuMesh& gm = store.mesh(items[i].mesh);
    if (!gm.isSmall()) {
      glBindVertexArray(gm.vao);
      instances_.Bind(i);
      DrawElements(stats, GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(j - i));
      ++d.draws;
      d.triangles += static_cast<int64_t>(gm.indexCount / 3) * static_cast<int64_t>(j - i);
    }
    i = j;
  }
  return d;
}
