/*
 * Stretches the input target over an output with one texture read per pixel. Two programs share
 * the fragment text: the plain one copies, and the one built with SHADED also multiplies by
 * vShade.w and adds vShade.rgb. Start begins both links, Finish collects them and has to succeed
 * before Run, and Run reads whatever was last drawn into the input target.
 */
#include "platform/gl/scale_up_pass.h"

#include "platform/gl/frame_view.h"

namespace {

// The upscale of the graded picture to the drawing buffer.
const char* const kCopyFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
out vec4 oColor;
#ifdef SHADED
in vec4 vShade;
#endif
void main() {
  oColor = vec4(texture(uSrc, vUV).rgb, 1.0);
#ifdef SHADED
  oColor.rgb = oColor.rgb * vShade.w + vShade.rgb;
#endif
}
)";

}  // namespace

void gl::ScaleUpPass::Start() {
  pending_ = StartLink(kFullScreenVS, kCopyFS);
  pendingShaded_ = StartLink(kShadedScreenVS, kCopyFS, "#define SHADED 1\n");
}

bool gl::ScaleUpPass::Finish(std::string& log) {
  program_ = FinishLink(pending_, log);
  shaded_ = FinishLink(pendingShaded_, log);
  if (!program_ || !shaded_) return false;
  // A sampler uniform is stored in its program, so unit 0 is set once for both and Run has only
  // the texture to bind.
  for (GLuint p : {program_, shaded_}) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uSrc"), 0);
  }
  triangle_.Create();
  return true;
}

void gl::ScaleUpPass::Destroy() {
  if (program_) glDeleteProgram(program_);
  if (shaded_) glDeleteProgram(shaded_);
  triangle_.Destroy();
  input_.Destroy();
  Forget();
}

void gl::ScaleUpPass::Forget() {
  pending_ = pendingShaded_ = PendingProgram{};
  program_ = shaded_ = 0;
  triangle_.Forget();
  input_.Forget();
}

void gl::ScaleUpPass::Run(const FrameView& v, const ScreenShade& shade, GLuint out, RenderStats& stats) {
  BeginFullScreen(out, v.width, v.height);
  // Program and geometry are chosen by the same test: the shaded vertex stage reads the strips'
  // attributes, the plain one makes its triangle from gl_VertexID.
  glUseProgram(shade.HasBands() ? shaded_ : program_);
  glBindTexture(GL_TEXTURE_2D, input_.color);
  if (shade.HasBands()) shade.Draw(stats);
  else triangle_.Draw(stats);
}
