// The walk over the scene: what each pass will draw this frame, culled against the view (and
// the light's view for the shadow casters), and which small objects stand in the camera's way.
#include <algorithm>
#include <cmath>

#include "engine/effects.h"
#include "engine/scene.h"
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::SetupFade(const Camera& cam, float aspect) {
  fade.eye = camPos;
  fade.nearR = std::max(cam.fadeNear, 0.0f);
  fade.radius = std::max(cam.fadeRadius, 0.0f);
  Vec3 toSubject = cam.fadeSubject - camPos;
  float dist = glm::length(toSubject);
  fade.len = fade.radius > 0 ? std::max(dist - cam.fadeMargin, 0.0f) : 0.0f;
  fade.axis = dist > 1e-4f ? toSubject / dist : camFwd;
  fade.subject = cam.fadeSubject;
  fade.keep = fade.radius > 0 ? 0.5f * cam.fadeMargin : 0.0f;
  fade.cover = std::max(cam.fadeCover, 0.0f);
  fade.tanHalf = std::tan(0.5f * cam.fieldOfView * kDeg2Rad);
  fade.aspect = aspect;
}

void GLRenderer::Impl::Collect(const Node* n, const Mat4& parent, float groupFade) {
  if (!n->activeSelf()) return;
  Mat4 world = parent * n->LocalMatrix();
  if (fade.on() && groupFade >= 0.0f) {
    if (auto* g = n->Get<FadeGroup>(); g && g->enabled) {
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
      const float f = fade.on() && !unbounded && groupFade >= 0.0f ? std::max(groupFade, fade.Amount(c0, e)) : 0.0f;
      // A thing more than half dissolved leaves no shadow behind.
      if (shadowsOn && mr->castShadows && mr->material->blend == BlendMode::Opaque && f < 0.5f &&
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
      // The amount rides in the model matrix's bottom row, always 0 for a placement; the
      // vertex shader takes it out again.
      if (f > 0.02f && EnsureFadeProgram()) {
        it.fade = true;
        it.model[0][3] = f;
      }
      if (mr->material->blend == BlendMode::Opaque) opaque.push_back(it);
      else transparent.push_back(it);
    } else if (auto* tm = dynamic_cast<TextMesh*>(comp)) {
      text.Add(*tm, world, frustum, stats, fade.on() && groupFade >= 0.0f ? &fade : nullptr, groupFade);
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(comp)) {
      emitters.push_back(pe);
      emitterMatrices.push_back(world);
    }
  }
  for (const Node* child : n->children()) Collect(child, world, groupFade);
}
