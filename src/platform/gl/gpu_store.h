#pragma once
// The scene's meshes and textures on the GPU, which every pass draws from: uploaded on first
// use and again when they change, identical static meshes sharing one buffer. Meshes and
// textures keep a handle tagged with the store's generation, so one left by an earlier
// renderer (tests make several) or by a lost context reads as "not uploaded" instead of
// naming someone else's buffer.
#include <GLES3/gl3.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render.h"

namespace gl {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  int vertexCap = 0, indexCap = 0;
  int indexCount = 0;
  bool dynamic = false;
  // A mesh of at most kSmallMesh vertices (a box, an eye, a frame) keeps its vertices as
  // uploaded (position, normal, uv: 8 floats each) and its indices, so that a run of them can
  // be placed on the CPU and drawn as one (MergedMeshes). Empty for a larger mesh.
  static constexpr int kSmallMesh = 64;
  std::vector<float> small;
  std::vector<uint16_t> smallIndices;
  bool isSmall() const { return !smallIndices.empty(); }
};

class GpuStore {
 public:
  // A new generation, and the white texture for what has none.
  void Init();
  void Destroy();
  // The context is gone: forgets every name without a GL call.
  void Forget();

  // The buffer index of a mesh, uploading it first when it changed; -1 when there is nothing
  // to draw.
  int EnsureMesh(const Mesh* m);
  const GpuMesh& mesh(int index) const { return meshes_[static_cast<size_t>(index)]; }
  // The texture's name, uploading it first when it changed (bound to the active unit then);
  // the white texture for none.
  GLuint EnsureTexture(const Texture* t);

 private:
  struct GpuTexture {
    GLuint id = 0;
    int width = 0, height = 0;
  };
  void UploadMesh(GpuMesh& m, const Mesh& src);

  uint32_t generation_ = 0;
  std::vector<GpuMesh> meshes_;
  std::vector<GpuTexture> textures_;
  std::unordered_map<uint64_t, int> meshByContent_;
  GLuint whiteTex_ = 0;
  std::vector<uint8_t> scratch_;
};

// Points attributes 0 to 2 of the bound vertex array at the bound buffer, laid out as every
// mesh is: one vertex after the other, position, normal and uv together (32 bytes).
void PointMeshAttributes();

// A 2x2 texture of one grey level, for inputs that are not there.
GLuint SolidTexture(uint8_t v);

}  // namespace gl
