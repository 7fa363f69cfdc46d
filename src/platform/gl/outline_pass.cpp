#include "platform/gl/outline_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/frame_view.h"
#include "platform/gl/gpu_store.h"

namespace {

// The silhouette: 1 wherever an outlined mesh covers the pixel (its vertex stage is
// kPlacedPositionVS).
const char* const kMaskFS = R"(#version 300 es
precision highp float;
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// The line, at the drawing buffer's pixels: the mask read bilinearly (its 0.5 level is the
// silhouette, smooth even from a small mask), and looked at up to `uOuter` pixels around along
// the 4 diagonals: a diagonal step of r pixels is r across and r up, so it meets a box's edge
// as soon as a straight step would (the straight four drew the line no differently, and a
// software rasteriser pays every step at every pixel of the rectangle). A pixel of the
// silhouette with the outside within `uInner` pixels is the warm light; one outside with the
// silhouette within `uOuter` is the dark line, its last pixel soft.
const char* const kLineFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vShade;  // the GUI's bands of shade, which the line lies under as the picture does
uniform sampler2D uMask;
uniform vec2 uTexel;   // one pixel of the drawing buffer, in texture units
uniform vec4 uRect;    // the part of the mask drawn this frame, (x0, y0, x1, y1)
uniform float uInner, uOuter;
out vec4 oColor;
float At(vec2 uv) {
  if (uv.x < uRect.x || uv.y < uRect.y || uv.x > uRect.z || uv.y > uRect.w) return 0.0;
  return texture(uMask, uv).r;
}
const vec2 kDir[4] = vec2[4](vec2(1, 1), vec2(-1, 1), vec2(1, -1), vec2(-1, -1));
void main() {
  bool inside = At(vUV) >= 0.5;
  float reach = inside ? uInner : uOuter;
  float near = 1e3;
  for (int d = 0; d < 4; ++d) {
    for (float r = 1.0; r <= reach; r += 1.0) {
      bool other = (At(vUV + kDir[d] * r * uTexel) >= 0.5) != inside;
      if (other) { near = min(near, r); break; }
    }
  }
  if (near > reach) discard;
  if (inside) {
    oColor = vec4(1.0, 0.80, 0.52, 1.0);
  } else {
    float a = near >= uOuter ? 0.6 : 1.0;
    oColor = vec4(0.025, 0.02, 0.035, a);
  }
  oColor.rgb = oColor.rgb * vShade.w + vShade.rgb;
}
)";

}  // namespace

void gl::OutlinePass::Start() {
  pendingMask_ = StartLink(kPlacedPositionVS, kMaskFS);
  pendingLine_ = StartLink(kShadedScreenVS, kLineFS);
}

bool gl::OutlinePass::Finish(std::string& log) {
  mask_ = FinishLink(pendingMask_, log);
  line_ = FinishLink(pendingLine_, log);
  if (!mask_ || !line_) return false;
  maskViewProj_ = glGetUniformLocation(mask_, "uViewProj");
  glUseProgram(line_);
  glUniform1i(glGetUniformLocation(line_, "uMask"), 0);
  texel_ = glGetUniformLocation(line_, "uTexel");
  rect_ = glGetUniformLocation(line_, "uRect");
  inner_ = glGetUniformLocation(line_, "uInner");
  outer_ = glGetUniformLocation(line_, "uOuter");
  placed_.Create(1024);  // the cat: 33 boxes
  return true;
}

void gl::OutlinePass::Destroy() {
  if (mask_) glDeleteProgram(mask_);
  if (line_) glDeleteProgram(line_);
  placed_.Destroy();
  target_.Destroy();
  Forget();
}

void gl::OutlinePass::Forget() {
  pendingMask_ = pendingLine_ = PendingProgram{};
  mask_ = line_ = 0;
  placed_.Forget();
  target_.Forget();
}

void gl::OutlinePass::DrawMask(const FrameView& v, const DrawLists& lists, const GpuStore& store, RenderStats& stats) {
  px1_ = px0_;
  if (!v.camera || !v.outlines || lists.outlined.empty() || !mask_) return;
  // The silhouette's rectangle on screen, from the corners of the outlined meshes' boxes; none
  // when any corner is behind the lens (the cat is never there in play).
  if (lists.outlineBehind) return;
  const float x0 = lists.outlineRect.x, y0 = lists.outlineRect.y, x1 = lists.outlineRect.z, y1 = lists.outlineRect.w;
  // The line's widths grow with the picture, as a line of the GUI would.
  const float unit = static_cast<float>(std::min(v.width, v.height)) / 360.0f;
  const float inner = std::max(3.0f, std::round(unit) + 1.0f);
  const float outer = inner + 1.0f;
  // In pixels of the drawing buffer, with room for the dark line; nothing when off screen.
  const float pad = outer + 2.0f;
  const int px0 = std::max(0, static_cast<int>(std::floor((x0 * 0.5f + 0.5f) * v.width - pad)));
  const int py0 = std::max(0, static_cast<int>(std::floor((y0 * 0.5f + 0.5f) * v.height - pad)));
  const int px1 = std::min(v.width, static_cast<int>(std::ceil((x1 * 0.5f + 0.5f) * v.width + pad)));
  const int py1 = std::min(v.height, static_cast<int>(std::ceil((y1 * 0.5f + 0.5f) * v.height + pad)));
  if (px1 <= px0 || py1 <= py0) return;
  if (!target_.Ensure(v.targetWidth, v.targetHeight, false, true, v.mayWait)) return;

  // The mask, cleared and drawn within the rectangle only.
  const float sx = static_cast<float>(target_.width) / static_cast<float>(v.width);
  const float sy = static_cast<float>(target_.height) / static_cast<float>(v.height);
  const int mx0 = static_cast<int>(std::floor(px0 * sx)), my0 = static_cast<int>(std::floor(py0 * sy));
  const int mx1 = std::min(target_.width, static_cast<int>(std::ceil(px1 * sx)) + 1);
  const int my1 = std::min(target_.height, static_cast<int>(std::ceil(py1 * sy)) + 1);
  BeginFullScreen(target_.fbo, target_.width, target_.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(mx0, my0, mx1 - mx0, my1 - my0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(mask_);
  glUniformMatrix4fv(maskViewProj_, 1, GL_FALSE, &v.viewProj[0][0]);
  // The cat's boxes are all one cube: one draw.
  placed_.Upload(lists.outlined, store);
  placed_.Draw(lists.outlined, store, stats);
  glDisable(GL_SCISSOR_TEST);
  px0_ = px0, py0_ = py0, px1_ = px1, py1_ = py1;
  mx0_ = mx0, my0_ = my0, mx1_ = mx1, my1_ = my1;
  inner_px_ = inner, outer_px_ = outer;
}

void gl::OutlinePass::Trace(const FrameView& v, const ScreenShade& shade, bool shaded, GLuint out, RenderStats& stats) {
  if (px1_ <= px0_ || py1_ <= py0_) return;
  const int px0 = px0_, py0 = py0_, px1 = px1_, py1 = py1_, mx0 = mx0_, my0 = my0_, mx1 = mx1_, my1 = my1_;
  const float inner = inner_px_, outer = outer_px_;
  // The line over the picture, within the rectangle.
  BeginFullScreen(out, v.width, v.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(px0, py0, px1 - px0, py1 - py0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(line_);
  glUniform2f(texel_, 1.0f / static_cast<float>(v.width), 1.0f / static_cast<float>(v.height));
  glUniform4f(rect_, (static_cast<float>(mx0) + 0.5f) / target_.width, (static_cast<float>(my0) + 0.5f) / target_.height,
              (static_cast<float>(mx1) - 0.5f) / target_.width, (static_cast<float>(my1) - 0.5f) / target_.height);
  glUniform1f(inner_, inner);
  glUniform1f(outer_, outer);
  glBindTexture(GL_TEXTURE_2D, target_.color);
  shade.Draw(stats, shaded);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}
