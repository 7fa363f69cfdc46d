/*
 * Turns the world's colour target into the finished picture with one full-screen triangle. One
 * shader text makes two programs: the plain one, which must link before anything is drawn, and one
 * with FXAA defined, which is built when a frame first asks for it. Start hands the plain program
 * to the driver and Finish collects it, so Run may only follow a Finish that returned true. Until
 * the FXAA program is ready, or if it fails to build, Run draws with the plain one.
 */
#include "platform/gl/post_pass.h"

#include <algorithm>

#include "platform/gl/frame_view.h"
#include "platform/gl/gpu_store.h"

namespace {

// The picture: antialiasing (FXAA: edges found by luma, blended along them), the glow added,
// a filmic shoulder, the night grade, the post volume's flash, and a little dither against
// banding in the dark sky.
const char* const kCompositeFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec2 vPos;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uTexel;        // of the scene target
uniform float uBloomGain;
uniform vec4 uTint;
uniform float uFlash;
uniform float uFlashVignette;
uniform vec2 uAspect;
uniform float uAspectInv2;   // 1 / dot(uAspect, uAspect)
uniform float uExposure;
out vec4 oColor;

float Luma(vec3 e) { return dot(e, vec3(0.299, 0.587, 0.114)); }
vec3 S(vec2 uv) { return texture(uScene, uv).rgb; }

#ifdef FXAA
// FXAA in its small form: the luma of the pixel and its four neighbours gives the edge's
// direction, two bilinear taps along it blend the edge (seven taps in all, five of them plain
// reads: a software rasteriser reads a texel for a quarter of what a filtered tap costs it).
// Most of the picture is flat and keeps its own pixel, so the blend is a branch: a software
// rasteriser runs it only for the groups of pixels where one of them is on an edge.
vec3 T(ivec2 p, ivec2 d, ivec2 last) { return texelFetch(uScene, clamp(p + d, ivec2(0), last), 0).rgb; }
vec3 Fxaa(vec2 uv, vec3 m) {
  ivec2 p = ivec2(gl_FragCoord.xy), last = textureSize(uScene, 0) - 1;
  vec3 l = T(p, ivec2(-1, 0), last), r = T(p, ivec2(1, 0), last);
  vec3 d = T(p, ivec2(0, -1), last), u = T(p, ivec2(0, 1), last);
  float lL = Luma(l), lR = Luma(r), lD = Luma(d), lU = Luma(u), lM = Luma(m);
  float lMin = min(lM, min(min(lL, lR), min(lD, lU)));
  float lMax = max(lM, max(max(lL, lR), max(lD, lU)));
  if (lMax - lMin < max(0.04, lMax * 0.125)) return m;
  // Across the edge the luma changes most: the blend goes along it.
  vec2 dir = vec2(lU - lD, lL - lR);
  float reduce = max((lL + lR + lD + lU) * (0.25 / 8.0), 1.0 / 128.0);
  float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcpMin, -4.0, 4.0) * uTexel;
  vec3 a = 0.5 * (S(uv - dir * (1.0 / 6.0)) + S(uv + dir * (1.0 / 6.0)));
  vec3 b = 0.5 * a + 0.125 * (l + r + d + u);
  // Where the blend leaves the neighbourhood's range the edge was thin: the narrow one.
  float lB = Luma(b);
  return (lB < lMin || lB > lMax) ? a : b;
}
#endif

vec3 Decode(vec3 e) { return 2.0 * e * e; }

// Identity up to the knee, then a smooth shoulder: the authored palette stays as it is and a
// bright colour rolls off instead of clipping. The shoulder scales the whole colour by what it
// does to the brightest channel, so the hue and saturation hold (an orange cat stays orange);
// only what glows well past white burns toward white.
vec3 Filmic(vec3 x) {
  const float k = 0.75;
  float m = max(x.r, max(x.g, x.b));
  // Below the knee the colour is its own answer (most of the night is there), and a group of
  // pixels that are all below it skips the rest.
  if (m <= k && m >= 0.0001) return x;
  float over = max(m - k, 0.0);
  float fm = min(m, k) + (1.0 - k) * over / (over + (1.0 - k));
  return mix(x * (fm / max(m, 0.0001)), vec3(fm), clamp(0.7 * m - 0.77, 0.0, 0.6));
}

void main() {
  // The pass runs at the scene target's own size, so its pixel is read as it is; every
  // filtered tap costs a software rasteriser dearly, and the "Mobile" level has no others.
  vec3 e = texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb;
#ifdef FXAA
  e = Fxaa(vUV, e);
#endif
  vec3 c = Decode(e);
  c += Decode(texture(uBloom, vUV).rgb) * uBloomGain;
  c = Filmic(c * uExposure);
  // The night grade, in as few instructions as a full-screen pass on a software rasteriser
  // can afford: a touch more colour and contrast, a deep-blue lift in the shadows.
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(l), c, 1.12) * (0.94 + 0.1 * l) + vec3(0.004, 0.008, 0.022) * max(1.0 - 3.0 * l, 0.0);
  // Darker corners, and the post volume's flash: a tint that is stronger toward the edges.
  vec2 q = vPos * uAspect;
  float r2 = min(dot(q, q) * uAspectInv2, 1.0);  // 0 at the centre, 1 in a corner
  c *= 1.0 - 0.22 * clamp(r2 * 1.6 - 0.6, 0.0, 1.0);
  // Most frames have no flash: the branch on a uniform is skipped by every pixel at once.
  if (uFlash > 0.0) {
    float edge = clamp(r2 * 1.9 - 0.5, 0.0, 1.0);
    float a = uFlash * clamp(0.18 * (1.0 - uFlashVignette) + 0.12 + uFlashVignette * edge, 0.0, 1.0) * uTint.a;
    c = mix(c, uTint.rgb, a);
  }
  // Half a step of noise breaks the bands of the slow gradients.
  c += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
  oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";



}  // namespace

// Uniform locations belong to one linked program, so each of the two keeps its own set. The
// sampler units are stored in the program too and are set once here: scene on unit 0, glow on unit
// 1, which Run's binds must match. This leaves `p` as the program in use.
void gl::PostPass::BindUniforms(Program& c, GLuint p) {
  c.id = p;
  c.texel = glGetUniformLocation(p, "uTexel");
  c.bloomGain = glGetUniformLocation(p, "uBloomGain");
  c.tint = glGetUniformLocation(p, "uTint");
  c.flash = glGetUniformLocation(p, "uFlash");
  c.vignette = glGetUniformLocation(p, "uFlashVignette");
  c.aspect = glGetUniformLocation(p, "uAspect");
  c.aspectInv2 = glGetUniformLocation(p, "uAspectInv2");
  c.exposure = glGetUniformLocation(p, "uExposure");
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uScene"), 0);
  glUniform1i(glGetUniformLocation(p, "uBloom"), 1);
}

void gl::PostPass::Start() { pending_ = StartLink(kFullScreenVS, kCompositeFS); }

// On failure the reason is in `log` and neither the black texture nor the triangle has been made.
// FinishLink empties `pending_` either way, so another try needs Start again.
bool gl::PostPass::Finish(std::string& log) {
  GLuint p = FinishLink(pending_, log);
  if (!p) return false;
  BindUniforms(plain_, p);
  black_ = SolidTexture(0);
  triangle_.Create();
  return true;
}

// `fxaa_.id` is the same GL name that `fxaaVariant_` owns, so it is deleted through the variant
// alone. Forget then zeroes the names, which makes a second call harmless.
void gl::PostPass::Destroy() {
  if (plain_.id) glDeleteProgram(plain_.id);
  fxaaVariant_.Destroy();
  if (black_) glDeleteTextures(1, &black_);
  triangle_.Destroy();
  Forget();
}

// Makes no GL calls, so it suits a context that is already lost. Resetting the variant also clears
// its `failed` flag, so FXAA may be tried again afterwards.
void gl::PostPass::Forget() {
  pending_ = PendingProgram{};
  plain_ = fxaa_ = Program{};
  fxaaVariant_ = ProgramVariant{};
  black_ = 0;
  triangle_.Forget();
}

// The texts and the define must stay the same as those Run passes to Ensure: once a link is
// pending, Ensure collects that one and ignores its own arguments.
void gl::PostPass::StartVariants() { fxaaVariant_.Start(kFullScreenVS, kCompositeFS, "#define FXAA 1\n"); }

// `out` must not draw into `scene.color`, which is sampled here, and the view's width and height
// must not be zero, as both are divided by.
void gl::PostPass::Run(const FrameView& v, const Target& scene, GLuint bloom, GLuint out, RenderStats& stats) {
  // The viewport has the scene's size because the shader fetches the texel at its own
  // gl_FragCoord; another size would crop the picture or read outside it.
  BeginFullScreen(out, scene.width, scene.height);
  // `v.antialias` is tested first, so a view without it never builds the variant. Ensure may run
  // BindUniforms, which switches programs, so glUseProgram has to come after it.
  const bool aa = v.antialias && fxaaVariant_.Ensure(kFullScreenVS, kCompositeFS, "#define FXAA 1\n", "gl-shader-fxaa",
                                                     "the antialiasing shader", [this](GLuint p) { BindUniforms(fxaa_, p); },
                                                     v.parallelCompile);
  const Program& c = aa ? fxaa_ : plain_;
  glUseProgram(c.id);
  // Unit 1 is bound first so that unit 0 is left active, as BeginFullScreen set it.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloom ? bloom : black_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene.color);
  // Only the FXAA code reads uTexel; where the plain program has no such uniform its location is
  // -1, which GL ignores.
  glUniform2f(c.texel, 1.0f / static_cast<float>(scene.width), 1.0f / static_cast<float>(scene.height));
  glUniform1f(c.bloomGain, v.bloomStrength * 0.8f);
  glUniform1f(c.exposure, v.exposure);
  glUniform1f(c.flash, v.flash);
  // The shader reads the tint and vignette only when uFlash is above 0, so old values may stay in
  // them. uFlash itself is set every frame, or a finished flash would linger.
  if (v.flash > 0.0f) {
    glUniform4f(c.tint, v.flashTint.r, v.flashTint.g, v.flashTint.b, v.flashTint.a);
    glUniform1f(c.vignette, v.flashVignette);
  }
  const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
  // The shorter side counts as 1: 1600x900 gives ax 1.78 and ay 1, and 900x1600 the reverse. The
  // inverse of 3.16 + 1 is about 0.24, so r2 in the shader is 1 in a corner, 0.76 at the middle of
  // the left or right edge and 0.24 at the middle of the top, whatever the scene's own scale.
  const float ax = std::max(aspect, 1.0f), ay = std::max(1.0f / aspect, 1.0f);
  glUniform2f(c.aspect, ax, ay);
  glUniform1f(c.aspectInv2, 1.0f / (ax * ax + ay * ay));
  triangle_.Draw(stats);
}
