#include "platform/gl/frame_view.h"

#include <algorithm>
#include <cmath>

#include "engine/effects.h"
#include "platform/gl/render_scale.h"
#include "platform/gl/renderer.h"
#include "engine/gui.h"
#include "engine/host.h"
#include "engine/render.h"

namespace {

using gl::FrameView;

// Below this scale the filter goes before the scale falls further: the upscale of a smaller
// target softens its edges already, and the filter's time buys more pixels than it shows.
constexpr float kFilterBelowScale = 0.75f;

// The scale of the world's target, and the extras dropped below the scale's floor.
float PickScale(const GLRenderer& s, RenderScaleController& scaler, FrameView& v) {
  v.shedAa = v.shedShadows = false;
  if (s.renderScaleOverride > 0.0f) return std::clamp(s.renderScaleOverride, 0.05f, 1.0f);
  // What this quality level can drop, what is missed least first: the filter, at its own
  // scale, then, below the floor, the shadows (the most a lit pixel pays for that is not the
  // surface itself).
  const bool aa = s.antialias && v.pc;
  const bool shadows = v.pc && s.shadowMapSize > 0;
  scaler.detailSteps = (aa ? 1 : 0) + (shadows ? 1 : 0);
  scaler.firstDetailAt = aa ? kFilterBelowScale : 0.0f;
  scaler.detailHeld = !s.mayDropDetail;
  scaler.SetFloor(std::max(RenderScaleController::FloorFor(v.width, v.height), std::min(s.scaleFloor, 1.0f)));
  const int shed = scaler.shed();
  v.shedAa = aa && shed >= 1;
  v.shedShadows = shadows && shed >= (aa ? 2 : 1);
  return scaler.scale();
}

void ReadCamera(const Camera& cam, FrameView& v) {
  v.camera = true;
  v.background = cam.background;
  const Node* cn = cam.node();
  v.camPos = cn->Position();
  Quat r = cn->Rotation();
  v.camRight = Rotate(r, {1, 0, 0});
  v.camUp = Rotate(r, {0, 1, 0});
  v.camFwd = Rotate(r, {0, 0, 1});
  v.view = cam.ViewMatrix();
  const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
  v.proj = glm::perspective(cam.fieldOfView * kDeg2Rad, aspect, cam.nearClip, cam.farClip);
  v.viewProj = v.proj * v.view;
  v.frustum.From(v.viewProj);

  gl::FadeVolume& fade = v.fade;
  fade.eye = v.camPos;
  fade.nearR = std::max(cam.fadeNear, 0.0f);
  fade.radius = std::max(cam.fadeRadius, 0.0f);
  Vec3 toSubject = cam.fadeSubject - v.camPos;
  float dist = glm::length(toSubject);
  fade.len = fade.radius > 0 ? std::max(dist - cam.fadeMargin, 0.0f) : 0.0f;
  fade.axis = dist > 1e-4f ? toSubject / dist : v.camFwd;
  fade.subject = cam.fadeSubject;
  fade.keep = fade.radius > 0 ? 0.5f * cam.fadeMargin : 0.0f;
  fade.cover = std::max(cam.fadeCover, 0.0f);
  fade.tanHalf = std::tan(0.5f * cam.fieldOfView * kDeg2Rad);
  fade.aspect = aspect;
}

// The shadow map covers a square of the street around a point ahead of the camera; that point
// is snapped to whole texels so the shadows do not crawl as the camera moves.
void ShadowProjection(const GLRenderer& s, const DirectionalLight& light, FrameView& v) {
  Vec3 L = glm::normalize(light.node()->Forward());
  Vec3 focus = v.camPos + v.camFwd * s.shadowAhead;
  focus.y = 0;
  Vec3 up = std::fabs(L.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const float R = s.shadowRadius;
  Mat4 lv = glm::lookAt(Vec3(0.0f) - L * 100.0f, Vec3(0.0f), up);
  Vec3 f = TransformPoint(lv, focus);
  float texel = 2.0f * R / static_cast<float>(s.shadowMapSize);
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  Mat4 lp = glm::ortho(f.x - R, f.x + R, f.y - R, f.y + R, -f.z - 120.0f, -f.z + 120.0f);
  v.lightViewProj = lp * lv;
  v.lightFrustum.From(v.lightViewProj);
  Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  v.shadowMat = bias * v.lightViewProj;
}

}  // namespace

FrameView gl::BuildFrameView(const GLRenderer& s, RenderScaleController& scaler, int width, int height) {
  FrameView v;
  v.width = std::max(width, 1);
  v.height = std::max(height, 1);
  v.pc = QualitySettings::ShadowsEnabled();
  const float scale = PickScale(s, scaler, v);
  v.targetWidth = std::max(1, static_cast<int>(std::lround(v.width * scale)));
  v.targetHeight = std::max(1, static_cast<int>(std::lround(v.height * scale)));
  // The antialiasing filter is the desktop level's: on "Mobile" its taps would cost more than
  // the sharper target they could buy back. Nor below the floor of the render scale, when
  // frames are still slow there.
  v.antialias = s.antialias && !v.shedAa && v.pc;
  v.msaaSamples = s.msaaSamples;
  v.parallelCompile = s.parallelCompile;
  v.bloomStrength = s.bloomStrength;
  v.outlines = s.outlines;
  v.shadowMapSize = s.shadowMapSize;

  Camera* cam = Camera::main();
  if (cam && cam->IsActiveAndEnabled()) ReadCamera(*cam, v);

  DirectionalLight* light = DirectionalLight::main();
  const bool lit = light && light->IsActiveAndEnabled();
  if (lit) {
    v.toLight = -glm::normalize(light->node()->Forward());
    v.lightColor = light->color * light->intensity;
  }
  v.shadows = v.camera && !v.shedShadows && v.pc && lit && s.shadowMapSize > 0;
  if (v.shadows) ShadowProjection(s, *light, v);

  v.ambient = RenderSettings::ambient;
  v.fogColor = RenderSettings::fogColor;
  v.fogStart = RenderSettings::fogStart;
  v.fogEnd = RenderSettings::fogEnd;

  PostVolume* pv = PostVolume::main();
  if (pv && pv->IsActiveAndEnabled() && pv->weight > 0.001f) {
    v.flash = Clamp01(pv->weight);
    v.flashTint = pv->tint;
    v.flashVignette = Clamp01(pv->vignette);
  }

  v.gui = &Gui::DrawList();
  return v;
}
