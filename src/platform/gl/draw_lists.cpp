#include "platform/gl/draw_lists.h"

#include <algorithm>
#include <cmath>

#include "engine/effects.h"
#include "platform/gl/gpu_store.h"
#include "platform/gl/renderer.h"
#include "engine/scene.h"

void gl::DrawLists::Begin() {
  opaque.clear();
  faded.clear();
  transparent.clear();
  casters.clear();
  outlined.clear();
  emitters.clear();
  emitterMatrices.clear();
  text.Begin();
}

void gl::DrawLists::Collect(const Node* root, const FrameView& view, GpuStore& store, RenderStats& stats) {
  view_ = &view;
  store_ = &store;
  stats_ = &stats;
  Walk(root, Mat4(1.0f), 0.0f, false);
  // Batches: one draw per run of equal mesh and material (and shadow receiving); the faded
  // and the transparent ones far to near.
  std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.mat != b.mat) return a.mat < b.mat;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.receive < b.receive;
  });
  std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  std::sort(faded.begin(), faded.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
  std::sort(outlined.begin(), outlined.end(), [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
}

void gl::DrawLists::OutlineCorners(const Mat4& model, const Vec3& center, const Vec3& extents) {
  // A mesh's own box turned with it, not the world box around that: a turned box's world box
  // reaches past its corners, and every pixel of the rectangle is traced at the screen's size.
  const Mat4 m = view_->viewProj * model;
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = center + Vec3((i & 1) ? extents.x : -extents.x, (i & 2) ? extents.y : -extents.y,
                                 (i & 4) ? extents.z : -extents.z);
    const Vec4 c = m * Vec4(p, 1.0f);
    if (c.w <= 1e-3f) {
      outlineBehind = true;
      return;
    }
    const float x = c.x / c.w, y = c.y / c.w;
    outlineRect = Vec4(std::min(outlineRect.x, x), std::min(outlineRect.y, y), std::max(outlineRect.z, x),
                       std::max(outlineRect.w, y));
  }
}

void gl::DrawLists::Walk(const Node* n, const Mat4& parent, float groupFade, bool outline) {
  if (!n->activeSelf()) return;
  const FrameView& v = *view_;
  const FadeVolume& fade = v.fade;
  Mat4 world = parent * n->LocalMatrix();
  const FadeGroup* g = n->Get<FadeGroup>();
  if (g && !g->enabled) g = nullptr;
  if (g && g->outline) outline = true;
  if (g && fade.on() && groupFade >= 0.0f) {
    {
      if (g->never) {
        groupFade = -1.0f;
      } else {
        Vec3 c0, e;
        gl::WorldBox(world, g->center, 0.5f * g->size, c0, e);
        groupFade = std::max(groupFade, fade.Amount(c0, e, true));
      }
    }
  }
  for (auto& c : n->components()) {
    Component* comp = c.get();
    if (!comp->enabled) continue;
    if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
      if (!mr->mesh || !mr->material) continue;
      int idx = store_->EnsureMesh(mr->mesh);
      if (idx < 0) continue;
      Vec3 c0, e;
      gl::WorldBox(world, mr->mesh->bounds.center, mr->mesh->bounds.extents, c0, e);
      const bool unbounded = mr->mesh->bounds.extents == Vec3(0.0f);
      DrawItem it;
      it.mesh = idx;
      it.mat = mr->material;
      it.receive = mr->receiveShadows;
      it.model = world;
      const float f = fade.on() && !unbounded && groupFade >= 0.0f ? std::max(groupFade, fade.Amount(c0, e)) : 0.0f;
      // A thing more than half dissolved leaves no shadow behind.
      if (v.shadows && mr->castShadows && mr->material->blend == BlendMode::Opaque && f < 0.5f &&
          (unbounded || v.lightFrustum.Visible(c0, e)))
        casters.push_back(it);
      if (!unbounded && !v.frustum.Visible(c0, e)) {
        ++stats_->culled;
        continue;
      }
      // Near-to-far order for opaque runs, far-to-near for blending. A box around the
      // camera (the sky band, the buildings of the segment it stands in) counts by its far
      // side, so the sky band always comes last.
      it.depth = glm::length(c0 - v.camPos);
      if (glm::all(glm::lessThanEqual(glm::abs(v.camPos - c0), e))) it.depth += glm::length(e);
      if (f > 0.02f) {
        it.fade = true;
        it.alpha = 1.0f - f;
      }
      // A see-through thing (a halo, a glow) keeps to its own blending as it is.
      if (mr->material->blend != BlendMode::Opaque) transparent.push_back(it);
      else if (it.fade) faded.push_back(it);
      else opaque.push_back(it);
      if (outline && mr->material->blend == BlendMode::Opaque) {
        if (outlined.empty()) outlineRect = Vec4(1, 1, -1, -1), outlineBehind = false;
        OutlineCorners(world, mr->mesh->bounds.center, mr->mesh->bounds.extents);
        outlined.push_back(it);
      }
    } else if (auto* tm = dynamic_cast<TextMesh*>(comp)) {
      text.Add(*tm, world, v.frustum, *stats_, fade.on() && groupFade >= 0.0f ? &fade : nullptr, groupFade);
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(comp)) {
      emitters.push_back(pe);
      emitterMatrices.push_back(world);
    }
  }
  for (const Node* child : n->children()) Walk(child, world, groupFade, outline);
}
