#pragma once
// Runs of small meshes placed on the CPU and drawn as one mesh. A software GL (the browser's
// fallback on a weak or blocklisted GPU) pays every instance of an instanced draw as a draw of
// its own, and a frame of play has a couple of hundred small boxes: the cat, the tokens, the
// barriers, the BUGs and their eyes. Their few vertices are cheaper to move on the CPU: each
// one is placed by its item's model matrix (the normal by its cofactor, as the vertex stage
// would), streamed once a frame, and drawn with the placement attributes reading an identity.
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/draw_lists.h"
#include "platform/gl/instance_buffer.h"

struct RenderStats;

namespace gl {

class GpuStore;

class MergedMeshes {
 public:
  // A part of this frame's merged mesh, in indices.
  struct Range {
    GLsizei first = 0, count = 0;
  };

  // With room for `vertices` (a box has 24) before a frame has to grow the arrays.
  void Create(size_t vertices);
  void Destroy();
  void Forget();

  // A new frame: nothing merged yet.
  void Begin();
  // Appends the small meshes of `items[first, end)` (GpuMesh::isSmall), each placed by its
  // model matrix, and returns where they went; items with a larger mesh are passed over.
  Range Add(const std::vector<DrawItem>& items, size_t first, size_t end, const GpuStore& store);
  // Sends what was added since Begin.
  void Upload();
  // Binds the merged mesh, its placement attributes (3 to 6) reading an identity.
  void Bind() const;
  void Draw(RenderStats& stats, Range r) const;

 private:
  std::vector<float> vertices_;     // 8 floats a vertex, as the store lays them out
  std::vector<uint32_t> indices_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, identity_ = 0;
  size_t vboCap_ = 0, iboCap_ = 0;
};

// The draws of a pass whose vertex stage reads only where a placed mesh lands
// (kPlacedPositionVS: the shadow map, the cat's silhouette), of items sorted by mesh: the small
// meshes merged into one draw, each run of a larger mesh instanced.
class PlacedMeshes {
 public:
  struct Drawn {
    int draws = 0;
    int64_t triangles = 0;
  };
  // With room for `mergedVertices` of small meshes a frame.
  void Create(size_t mergedVertices) {
    instances_.Create();
    merged_.Create(mergedVertices);
  }
  void Destroy() {
    instances_.Destroy();
    merged_.Destroy();
  }
  void Forget() {
    instances_.Forget();
    merged_.Forget();
  }
  // Streams this frame's placements of `items` (it binds buffers: before the pass's state).
  void Upload(const std::vector<DrawItem>& items, const GpuStore& store);
  // Draws the same `items` with the bound program.
  Drawn Draw(const std::vector<DrawItem>& items, const GpuStore& store, RenderStats& stats) const;

 private:
  InstanceBuffer instances_;
  MergedMeshes merged_;
  MergedMeshes::Range small_;
};

}  // namespace gl
