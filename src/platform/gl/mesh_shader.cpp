/*
 * Builds the lit mesh program in one general form and four specialised ones from the same two
 * sources, and feeds them their uniforms. Start and a successful Finish come before any draw; the
 * general program then serves until StartKinds and FinishKinds have the others ready. Within a
 * pass, BeginPass records the frame and the shadow map, Use picks and binds a program, sending it
 * those values on its first use, and SetMaterial then sets the material's values on the program
 * Use returned.
 */
#include "platform/gl/mesh_shader.h"

#include <algorithm>

#include "platform/gl/frame_view.h"
#include "platform/gl/gpu_store.h"
#include "engine/host.h"
#include "engine/render.h"

namespace {

// Instanced meshes: the model matrix comes per instance in attributes 3 to 6.
const char* const kMeshVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform vec2 uUVScale;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec2 vFaceUV;
out vec4 vShadow;
#if defined(KIND_LIT) || defined(KIND_RIM)
// Every lit mesh is made of flat faces (boxes, planes) with a vertex of its own for each face,
// so the light on a face is the same at its corners and in between: worked out here, once a
// vertex, it is what each pixel would have found.
uniform vec3 uLightDir;
uniform vec3 uAmbient;
out vec4 vLight;  // the sky's ambient light, and how squarely the moon meets the face
#endif
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // The cofactor matrix turns normals correctly under non-uniform scale (boxes are scaled
  // unit cubes) without an inverse per vertex.
  mat3 a = mat3(m);
  mat3 cof = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  vNormal = cof * aNormal;
#if defined(KIND_LIT) || defined(KIND_RIM)
  vec3 n = normalize(vNormal);
  vLight = vec4(uAmbient * (0.8 + 0.2 * n.y), max(dot(n, uLightDir), 0.0));
#endif
  vUV = aUV * uUVScale;
  vFaceUV = aUV;
  vShadow = uShadowMat * w;
  gl_Position = uViewProj * w;
}
)";


// The general program works the light out per pixel, while the lit and rim kinds read it from
// vLight. Fog dims the glow along with the colour, so distant lights bloom less. A colour c is
// written as sqrt(c / 2): 0.5 stays 0.5 and 2 becomes 1, so whatever reads the target has to
// square and double it. Alpha holds the glow's share for opaque materials and the surface's own
// alpha for the rest.
const char* const kMeshFS = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec2 vFaceUV;
in vec4 vShadow;
#if defined(KIND_LIT) || defined(KIND_RIM)
in vec4 vLight;
#endif
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uRim;          // the rim light's colour times its strength
uniform float uEdgePx;      // the width of a rim-lit box's edge line, in target pixels
uniform vec3 uLightDir;     // towards the light
uniform vec3 uLightColor;   // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogLine;      // the fog at a distance d is d * x + y, clamped
uniform vec3 uCamPos;
uniform float uUnlit;
uniform float uFogOn;
uniform float uShadowOn;
uniform float uOpaque;
out vec4 oColor;

// Each kind of material has a program of its own, with what it does not need left out (one
// software rasteriser runs both sides of a branch, even one on a uniform, where another skips
// a side that no pixel of a group takes); the one without a kind does everything by its
// uniforms, for the first frames while the others compile.
#if defined(KIND_UNLIT)
#define IS_UNLIT true
#define HAS_RIM false
#elif defined(KIND_RIM)
#define IS_UNLIT false
#define HAS_RIM true
#elif defined(KIND_LIT)
#define IS_UNLIT false
#define HAS_RIM false
#else
#define IS_UNLIT (uUnlit > 0.5)
#define HAS_RIM (uRim != vec3(0.0))
#endif

// One comparison tap: the map's own filter compares the four texels around it and blends the
// answers, which is the soft edge a 1024 map over the street needs (four taps cost a software
// rasteriser a third of the lit world's time and showed no softer).
float Shadow(vec4 s) {
  vec3 p = s.xyz / s.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}

void main() {
  vec4 texel = texture(uTex, vUV);
  vec4 tex = texel * uColor;
  vec3 c = tex.rgb;
  // The main texture tints the emission and its alpha masks it, so a painted texture is its
  // own emission map: lit windows glow, the walls between them stay dark. Opaque surfaces
  // have no other use for alpha; a plain or untextured one glows all over.
  vec3 glow = uEmission * texel.rgb * texel.a;
  c += glow;
  if (!IS_UNLIT) {
#if defined(KIND_LIT) || defined(KIND_RIM)
    float nl = vLight.w;
    vec3 ambient = vLight.rgb;
#else
    vec3 n = normalize(vNormal);
    float nl = max(dot(n, uLightDir), 0.0);
    // A little more of the night sky from above than from below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
#endif
    // The map is read only where the light falls: a face turned away is dark whatever it says.
#ifdef NO_SHADOW
    float sh = 1.0;
#else
    float sh = uShadowOn > 0.5 && nl > 0.0 ? Shadow(vShadow) : 1.0;
#endif
    c = tex.rgb * (ambient + uLightColor * (nl * sh)) + glow;
    if (HAS_RIM) {
      vec3 n = normalize(vNormal);
      // The rim: light that grazes the silhouette, so a dark shape reads against the dark.
      vec3 v = normalize(uCamPos - vWorld);
      float edge = 1.0 - max(dot(n, v), 0.0);
      vec3 rim = uRim * (0.6 * edge * edge * edge);
      // And whatever the light and the view, a thin line of it along every edge of the box
      // (each face spans its texture once): seen straight from behind, the cat's back is
      // still drawn round in light against a yellow barrier.
      // A face only a few lines across (a tail's tip, far away) keeps its own colour.
      vec2 perPx = max(fwidth(vFaceUV), vec2(1e-5));
      vec2 toEdge = min(vFaceUV, 1.0 - vFaceUV) / perPx;
      float line = 1.0 - smoothstep(0.35 * uEdgePx, uEdgePx, min(toEdge.x, toEdge.y));
      float across = 1.0 / max(perPx.x, perPx.y);
      rim += uRim * (0.55 * line * smoothstep(1.5 * uEdgePx, 4.0 * uEdgePx, across));
      // Only a little of the rim blooms: it outlines, it does not haze.
      c += rim;
      glow += 0.35 * rim;
    }
  }
  {
    // Linear from the fog's start to its end, as one multiply-add on the distance, and none
    // where the material takes no fog: no branch and no divide for every pixel of the world.
    float f = clamp(distance(vWorld, uCamPos) * uFogLine.x + uFogLine.y, 0.0, 1.0) * uFogOn;
    c = mix(c, uFogColor, f);
    glow *= 1.0 - f;
  }
  // The target keeps colours up to 2 with a square-root curve (finer steps in the dark, where
  // the night is), and in alpha the share of the colour that glows, which the bloom takes.
  vec3 enc = sqrt(clamp(c, 0.0, 2.0) * 0.5);
  float share = clamp(dot(glow, vec3(0.3, 0.5, 0.2)) / max(dot(c, vec3(0.3, 0.5, 0.2)), 0.0001), 0.0, 1.0);
  oColor = vec4(enc, uOpaque > 0.5 ? share : tex.a);
}
)";


}  // namespace

namespace {

// Looks up every uniform in every program. One that a program does not use gets location -1, which
// GL ignores when it is set, so the same calls serve all kinds: uUnlit, for example, is read only
// by the general program.
void BindUniforms(gl::MeshShader::Program& m, GLuint p) {
  m.id = p;
  m.viewProj = glGetUniformLocation(p, "uViewProj");
  m.shadowMat = glGetUniformLocation(p, "uShadowMat");
  m.uvScale = glGetUniformLocation(p, "uUVScale");
  m.tex = glGetUniformLocation(p, "uTex");
  m.shadowMap = glGetUniformLocation(p, "uShadowMap");
  m.color = glGetUniformLocation(p, "uColor");
  m.emission = glGetUniformLocation(p, "uEmission");
  m.rim = glGetUniformLocation(p, "uRim");
  m.edgePx = glGetUniformLocation(p, "uEdgePx");
  m.lightDir = glGetUniformLocation(p, "uLightDir");
  m.lightColor = glGetUniformLocation(p, "uLightColor");
  m.ambient = glGetUniformLocation(p, "uAmbient");
  m.fogColor = glGetUniformLocation(p, "uFogColor");
  m.fogLine = glGetUniformLocation(p, "uFogLine");
  m.camPos = glGetUniformLocation(p, "uCamPos");
  m.unlit = glGetUniformLocation(p, "uUnlit");
  m.fogOn = glGetUniformLocation(p, "uFogOn");
  m.shadowOn = glGetUniformLocation(p, "uShadowOn");
  m.opaque = glGetUniformLocation(p, "uOpaque");
  // glUniform acts on the current program, so p has to be bound first. It stays bound afterwards,
  // which FinishKinds allows for.
  glUseProgram(p);
  // Sampler units are kept in the program, so setting them once is enough. They must differ, since
  // GL refuses a draw whose samplers of different types share a unit, and must match the units
  // SetMaterial and FrameUniforms bind to.
  glUniform1i(m.tex, 0);
  glUniform1i(m.shadowMap, 1);
}

}  // namespace

void gl::MeshShader::Start() { pending_[kAll] = StartLink(kMeshVS, kMeshFS); }

bool gl::MeshShader::Finish(std::string& log) {
  GLuint p = FinishLink(pending_[kAll], log);
  // On failure programs_[kAll] keeps its zero id, and there is nothing to draw with.
  if (!p) return false;
  BindUniforms(programs_[kAll], p);
  return true;
}

// Works once: later calls return at once, even after a failed build, until Forget clears the flag.
void gl::MeshShader::StartKinds() {
  if (kindsStarted_) return;
  kindsStarted_ = true;
  pending_[kLit] = StartLink(kMeshVS, kMeshFS, "#define KIND_LIT 1\n");
  // Only the plain lit kind has a version without the shadow lookup; a rim-lit draw that receives
  // no shadow relies on uShadowOn being 0.
  pending_[kLitUnshadowed] = StartLink(kMeshVS, kMeshFS, "#define KIND_LIT 1\n#define NO_SHADOW 1\n");
  pending_[kRim] = StartLink(kMeshVS, kMeshFS, "#define KIND_RIM 1\n");
  pending_[kUnlit] = StartLink(kMeshVS, kMeshFS, "#define KIND_UNLIT 1\n");
}

// Can be called every frame: it does nothing before StartKinds, after a failure or once the kinds
// are in place, and otherwise tries again until all are linked.
void gl::MeshShader::FinishKinds(bool parallel) {
  if (!kindsStarted_ || kindsFailed_ || programs_[kLit].id) return;
  // All four are checked before any is collected, so the kinds come into use together. Use depends
  // on this, as it tests only the id of kLit.
  for (int k = kLit; k < kKinds; ++k)
    if (!LinkReady(pending_[k], parallel)) return;
  std::string log;
  // The entry for kAll stays 0, so the clean-up below cannot delete the general program.
  GLuint ids[kKinds] = {};
  bool built = true;
  // Goes on after a failure, so that each pending link is collected and its id is known to the
  // clean-up.
  for (int k = kLit; k < kKinds; ++k) {
    ids[k] = FinishLink(pending_[k], log);
    built = built && ids[k];
  }
  if (!built) {
    // One failed kind discards them all, since a partial set would let Use pick a program with id
    // 0.
    for (GLuint id : ids)
      if (id) glDeleteProgram(id);
    // Without this flag the next call would try to collect the same links again, because kLit
    // still has no id.
    kindsFailed_ = true;
    Log::WarnOnce("gl-shader-kinds", "the mesh shader's kinds did not build, drawing with the one for all: " + log);
    return;
  }
  for (int k = kLit; k < kKinds; ++k) BindUniforms(programs_[k], ids[k]);
  // BindUniforms left the last kind bound, so the remembered program no longer holds. Zero matches
  // no program and makes the next Use bind its own.
  current_ = 0;
}

void gl::MeshShader::Destroy() {
  for (const Program& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  // Kinds handed over and never collected.
  for (PendingProgram& p : pending_) p.Destroy();
  Forget();
}

// Drops the names without deleting anything, so live programs must be deleted first, as Destroy
// does. Clearing the flags lets StartKinds run again, and BeginPass has to come before the next
// Use.
void gl::MeshShader::Forget() {
  for (PendingProgram& p : pending_) p = PendingProgram{};
  for (Program& p : programs_) p = Program{};
  kindsStarted_ = kindsFailed_ = false;
  view_ = nullptr;
  current_ = 0;
}

void gl::MeshShader::BeginPass(const FrameView& v, const ShadowInput& shadow) {
  // Only the pointer is kept, so the view must stay alive and in place until the pass's last Use;
  // the shadow input is copied.
  view_ = &v;
  shadow_ = shadow;
  // Uniform values live in each program, so every program needs the new frame's, but one that the
  // pass never uses is never sent them.
  for (bool& f : fresh_) f = true;
  // Other code may have bound its own program since the last pass.
  current_ = 0;
}

// The reference is to the entry in programs_, whose locations SetMaterial needs. The choice is
// made anew for each call, so a material can change kind between draws.
const gl::MeshShader::Program& gl::MeshShader::Use(const Material& m, bool shadowed) {
  Kind k = kAll;
  if (programs_[kLit].id) {
    // The rim's alpha is its strength, and these are the products SetMaterial sends: a red rim
    // with alpha 0 counts as no rim and takes the cheaper kind.
    const bool rim = m.rim.r * m.rim.a != 0.0f || m.rim.g * m.rim.a != 0.0f || m.rim.b * m.rim.a != 0.0f;
    // Unlit wins over a rim, and a rim over the question of shadows: an unlit material with a rim
    // colour draws with kUnlit, which has no rim code.
    k = m.unlit ? kUnlit : rim ? kRim : shadowed ? kLit : kLitUnshadowed;
  }
  const Program& p = programs_[k];
  // FrameUniforms binds the program itself, so only a program that already has its values may need
  // the plain bind. Skipping that bind is right only while nothing else changes the program
  // between two calls of a pass.
  if (fresh_[k]) {
    FrameUniforms(p, *view_, shadow_);
    fresh_[k] = false;
  } else if (current_ != p.id) {
    glUseProgram(p.id);
  }
  current_ = p.id;
  return p;
}

void gl::MeshShader::FrameUniforms(const Program& p, const FrameView& v, const ShadowInput& shadow) {
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
  glUniformMatrix4fv(p.shadowMat, 1, GL_FALSE, &v.shadowMat[0][0]);
  glUniform3f(p.lightDir, v.toLight.x, v.toLight.y, v.toLight.z);
  glUniform3f(p.lightColor, v.lightColor.r, v.lightColor.g, v.lightColor.b);
  glUniform3f(p.ambient, v.ambient.r, v.ambient.g, v.ambient.b);
  glUniform3f(p.fogColor, v.fogColor.r, v.fogColor.g, v.fogColor.b);
  // The factor (d - start) / (end - start) written as d * x + y: a fog from 20 to 120 gives x =
  // 0.01 and y = -0.2, so distance 70 gets 0.5. The lower limit avoids a division by zero when
  // start and end meet, and turns the fog into a near step there.
  const float fogPerUnit = 1.0f / std::max(v.fogEnd - v.fogStart, 0.001f);
  glUniform2f(p.fogLine, fogPerUnit, -v.fogStart * fogPerUnit);
  glUniform3f(p.camPos, v.camPos.x, v.camPos.y, v.camPos.z);
  // About 1.5 pixels of a 720-line picture, so the line looks alike at every size.
  glUniform1f(p.edgePx, std::max(1.2f, 1.5f * static_cast<float>(v.targetHeight) / 720.0f));
  // The map goes on unit 1, and unit 0 is made active again so that later texture binds do not
  // replace it. With no map this frame the name is 0, and uShadowOn must keep the shader from
  // reading it.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow.map);
  glActiveTexture(GL_TEXTURE0);
}

// Sets uniforms on whichever program is current, so p must be the one Use has just returned.
// Nothing is cached: each call sends everything.
void gl::MeshShader::SetMaterial(const Program& p, const Material& m, bool receive, bool shadows, GpuStore& store) {
  glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
  glUniform3f(p.emission, m.emission.r, m.emission.g, m.emission.b);
  glUniform3f(p.rim, m.rim.r * m.rim.a, m.rim.g * m.rim.a, m.rim.b * m.rim.a);
  glUniform2f(p.uvScale, m.textureScale.x, m.textureScale.y);
  glUniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
  glUniform1f(p.fogOn, m.fog ? 1.0f : 0.0f);
  // Needs a map this frame, a draw that receives shadows and a lit material; otherwise the light
  // counts as unshadowed.
  glUniform1f(p.shadowOn, shadows && receive && !m.unlit ? 1.0f : 0.0f);
  // Decides what the shader writes to alpha: a blended material needs its own alpha there for the
  // blending, so it cannot pass on a glow share.
  glUniform1f(p.opaque, m.blend == BlendMode::Opaque ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, store.EnsureTexture(m.mainTexture));
  // Culling is set either way, because the last material's setting would otherwise carry over to
  // this one.
  if (m.doubleSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
}
