#pragma once
// The walk over the scene: what each pass will draw this frame, culled against the view (and
// the light's view for the shadow casters), and which small objects stand in the camera's way.
// The lists keep their capacity, so a steady frame allocates nothing.
#include <vector>

#include "platform/gl/frame_view.h"
#include "platform/gl/text_batch.h"
#include "engine/math.h"

class Material;
class Node;
class ParticleEmitter;
struct RenderStats;

namespace gl {

class GpuStore;

struct DrawItem {
  int mesh = -1;  // in the GpuStore
  const Material* mat = nullptr;
  bool receive = true;
  bool fade = false;   // near the lens or between the camera and what it follows
  float alpha = 1.0f;  // what is left of it when it fades
  Mat4 model{1.0f};
  float depth = 0;  // distance from the camera, for the transparent sort
};

struct DrawLists {
  // `faded`: opaque things that fade near the lens, drawn see-through after the opaque world.
  std::vector<DrawItem> opaque, faded, transparent, casters;
  // The opaque meshes under an outlined group, also in the lists above, and the rectangle on
  // screen their boxes cover (x0, y0, x1, y1 in clip space, the corners of each mesh's own
  // box projected; valid when there are any), unless a corner is behind the lens.
  std::vector<DrawItem> outlined;
  Vec4 outlineRect{0.0f};
  bool outlineBehind = false;
  std::vector<const ParticleEmitter*> emitters;
  std::vector<Mat4> emitterMatrices;
  TextBatch text;

  void Begin();
  // Everything under the scene's root the view sees, then sorted for batching: the opaque
  // by material and mesh, the faded and the transparent far to near, the casters by mesh.
  void Collect(const Node* root, const FrameView& view, GpuStore& store, RenderStats& stats);
  void End() { text.End(); }

 private:
  // groupFade: the fade amount of the group (FadeGroup) the node belongs to, 0 for none, -1
  // under a group that never fades; outline: under an outlined group.
  void Walk(const Node* n, const Mat4& parent, float groupFade, bool outline);
  // Widens the outline's rectangle by a mesh's box under `model`.
  void OutlineCorners(const Mat4& model, const Vec3& center, const Vec3& extents);
  const FrameView* view_ = nullptr;
  GpuStore* store_ = nullptr;
  RenderStats* stats_ = nullptr;
};

}  // namespace gl
