#pragma once
// The placements of one pass's instanced draws: model matrices streamed once a frame, read
// by the mesh's vertex array in attributes 3 to 6 from a run's first placement on.
#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

#include "engine/math.h"

namespace gl {

class InstanceBuffer {
 public:
  void Create() { glGenBuffers(1, &vbo_); }
  void Destroy() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    Forget();
  }
  void Forget() {
    vbo_ = 0;
    cap_ = 0;
  }
  void Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = matrices.size() * sizeof(Mat4);
    // Orphan the old contents so the driver need not wait for last frame's draws.
    if (bytes > cap_) cap_ = std::max(bytes, cap_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cap_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), matrices.data());
  }
  // The placements of `items` (anything with a `model` matrix), in their order.
  template <typename Items>
  void UploadModels(const Items& items) {
    matrices.clear();
    for (const auto& it : items) matrices.push_back(it.model);
    Upload();
  }
  // Points the bound vertex array's placement attributes at matrix `first` on.
  void Bind(size_t first) const {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    for (int a = 0; a < 4; ++a)
      glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                            reinterpret_cast<void*>(first * sizeof(Mat4) + static_cast<size_t>(a) * 16));
  }

 private:
  std::vector<Mat4> matrices;  // this frame's; keeps its capacity
  GLuint vbo_ = 0;
  size_t cap_ = 0;
};

}  // namespace gl
