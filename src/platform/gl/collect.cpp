// The walk over the scene: what each pass will draw this frame, culled against the view (and
// the light's view for the shadow casters), and which small objects stand in the camera's way.
#include <algorithm>
#include <cmath>

#include "platform/effects.h"
#include "platform/gl/renderer_impl.h"
#include "platform/scene.h"

namespace {
// Objects up to this half size may dissolve; a street or a block of houses around the camera
// never does.
constexpr float kFadeMaxExtent = 2.5f;

float BoxDistance(const Vec3& p, const Vec3& c, const Vec3& e) {
  Vec3 d = glm::max(glm::abs(p - c) - e, Vec3(0.0f));
  return glm::length(d);
}
}  // namespace

void GLRenderer::Impl::SetupFade(const Camera& cam) {
  fadeNear = std::max(cam.fadeNear, 0.0f);
  fadeRadius = std::max(cam.fadeRadius, 0.0f);
  Vec3 toSubject = cam.fadeSubject - camPos;
  float dist = glm::length(toSubject);
  fadeLen = fadeRadius > 0 ? std::max(dist - cam.fadeMargin, 0.0f) : 0.0f;
  fadeAxis = dist > 1e-4f ? toSubject / dist : camFwd;
  fadeOn = fadeNear > 0 || fadeLen > 0;
}

// How far an object (a world box) has dissolved: 0 where it is out of the way, toward 1 as it
// nears the lens or the middle of the tube toward the subject.
static float FadeAmount(const Vec3& camPos, const Vec3& axis, float len, float radius, float nearR, const Vec3& c, const Vec3& e) {
  if (std::max(e.x, std::max(e.y, e.z)) > kFadeMaxExtent) return 0.0f;
  float amount = 0.0f;
  if (nearR > 0) {
    float d = BoxDistance(camPos, c, e);
    if (d < nearR) amount = 1.0f - d / nearR;
  }
  if (len > 0 && radius > 0) {
    // The distance from the box to the tube's axis is convex along the axis: a few steps of
    // ternary search find its least.
    float lo = 0.0f, hi = len;
    for (int i = 0; i < 14; ++i) {
      float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
      if (BoxDistance(camPos + axis * a, c, e) < BoxDistance(camPos + axis * b, c, e)) hi = b;
      else lo = a;
    }
    float t = 0.5f * (lo + hi);
    float d = BoxDistance(camPos + axis * t, c, e);
    if (d < radius) {
      // Deep in the tube it almost goes; near the subject's end it eases back in.
      float along = Clamp01((len - t) / 0.6f);
      amount = std::max(amount, 0.9f * (1.0f - d / radius) * along);
    }
  }
  return Clamp01(amount);
}

void GLRenderer::Impl::Collect(const Node* n, const Mat4& parent) {
  if (!n->activeSelf()) return;
  Mat4 world = parent * n->LocalMatrix();
  for (auto& c : n->components()) {
    Component* comp = c.get();
    if (!comp->enabled) continue;
    if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
      if (!mr->mesh || !mr->material) continue;
      int idx = EnsureMesh(mr->mesh);
      if (idx < 0) continue;
      Vec3 c0, e;
      gl::WorldBox(world, mr->mesh->bounds.center, mr->mesh->bounds.extents, c0, e);
      const bool unbounded = mr->mesh->bounds.extents == Vec3(0.0f);
      Item it;
      it.mesh = idx;
      it.mat = mr->material;
      it.receive = mr->receiveShadows;
      it.model = world;
      if (shadowsOn && mr->castShadows && mr->material->blend == BlendMode::Opaque &&
          (unbounded || lightFrustum.Visible(c0, e)))
        casters.push_back(it);
      if (!unbounded && !frustum.Visible(c0, e)) {
        ++stats.culled;
        continue;
      }
      // Near-to-far order for opaque runs, far-to-near for blending. A box around the
      // camera (the sky band, the buildings of the segment it stands in) counts by its far
      // side, so the sky band always comes last.
      it.depth = glm::length(c0 - camPos);
      if (glm::all(glm::lessThanEqual(glm::abs(camPos - c0), e))) it.depth += glm::length(e);
      if (fadeOn && !unbounded) {
        // The amount rides in the model matrix's bottom row, always 0 for a placement; the
        // vertex shader takes it out again.
        float f = FadeAmount(camPos, fadeAxis, fadeLen, fadeRadius, fadeNear, c0, e);
        if (f > 0.02f) {
          it.fade = true;
          it.model[0][3] = f;
        }
      }
      if (mr->material->blend == BlendMode::Opaque) opaque.push_back(it);
      else transparent.push_back(it);
    } else if (auto* tm = dynamic_cast<TextMesh*>(comp)) {
      text.Add(*tm, world, frustum, stats);
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(comp)) {
      emitters.push_back(pe);
      emitterMatrices.push_back(world);
    }
  }
  for (const Node* child : n->children()) Collect(child, world);
}
