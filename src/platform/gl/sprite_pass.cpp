/*
 * Draws text and particles as blended quads in the world, all from one vertex buffer that is
 * refilled on each run. Run has the text append its quads first, BuildParticles adds the emitters'
 * quads behind them and notes each emitter's range, and one upload then serves the draws. Four
 * vertices make a quad, and a shared index buffer, grown when needed, turns quad numbers into
 * triangles. Start and Finish must come before Run. Text is drawn before particles, and sprites
 * are not sorted by depth.
 */
#include "platform/gl/sprite_pass.h"

#include <algorithm>

#include "engine/effects.h"
#include "platform/gl/gpu_store.h"
#include "platform/gl/opaque_pass.h"

namespace {

// World-space sprites: text glyphs, particles and streaks, already transformed on the CPU.
const char* const kSpriteVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";


// uMode: 0 a glyph (coverage in the atlas' alpha), 1 a soft round dot (white-hot at the centre
// when additive), 2 a streak (soft across, fading toward its tail), 3 a texture times the colour.
const char* const kSpriteFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uMode;
uniform float uAdditive;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCamPos;
uniform float uFogOn;
out vec4 oColor;
void main() {
  vec4 c = vColor;
  if (uMode == 0) {
    c.a *= texture(uTex, vUV).a;
  } else if (uMode == 1) {
    vec2 d = vUV * 2.0 - 1.0;
    float r = dot(d, d);
    c.a *= clamp(1.0 - r, 0.0, 1.0) * clamp(1.0 - r, 0.0, 1.0);
    // Glowing dots burn white at the heart, so a red spark still reads against a red BUG.
    if (uAdditive > 0.5) c.rgb = mix(c.rgb, vec3(1.0), 0.65 * (1.0 - smoothstep(0.0, 0.3, r)));
  } else if (uMode == 2) {
    float across = 1.0 - abs(vUV.y * 2.0 - 1.0);
    c.a *= smoothstep(0.0, 0.7, across) * vUV.x;
  } else {
    c *= texture(uTex, vUV);
  }
  if (c.a <= 0.002) discard;
  if (uFogOn > 0.5) {
    float d = distance(vWorld, uCamPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    if (uAdditive > 0.5) c.rgb *= 1.0 - f;
    else c.rgb = mix(c.rgb, uFogColor, f);
  }
  // Into the scene target's curve; additive sprites are premultiplied and add their
  // strength to the glow.
  if (uAdditive > 0.5) c.rgb *= c.a;
  oColor = vec4(sqrt(clamp(c.rgb, 0.0, 2.0) * 0.5), c.a);
}
)";


}  // namespace

void gl::SpritePass::Start() { pending_ = StartLink(kSpriteVS, kSpriteFS); }

// Once the program links, this also creates the vertex array and both buffers, which stay without
// storage until the first Run that has something to draw.
bool gl::SpritePass::Finish(std::string& log) {
  program_ = FinishLink(pending_, log);
  if (!program_) return false;
  GLuint p = program_;
  viewProj_ = glGetUniformLocation(p, "uViewProj");
  tex_ = glGetUniformLocation(p, "uTex");
  mode_ = glGetUniformLocation(p, "uMode");
  additive_ = glGetUniformLocation(p, "uAdditive");
  fogColor_ = glGetUniformLocation(p, "uFogColor");
  fogRange_ = glGetUniformLocation(p, "uFogRange");
  camPos_ = glGetUniformLocation(p, "uCamPos");
  fogOn_ = glGetUniformLocation(p, "uFogOn");
  glUseProgram(p);
  glUniform1i(tex_, 0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &quadIbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // The byte offsets follow SpriteVertex: three position floats take 12 bytes, two UV floats bring
  // it to 20, and four colour bytes follow, normalised so that 255 reads as 1.0. A change to that
  // struct has to be made here as well.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), reinterpret_cast<void*>(20));
  // The element buffer binding is stored in the vertex array, so it must be made while vao_ is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
  glBindVertexArray(0);
  return true;
}

void gl::SpritePass::Destroy() {
  if (program_) glDeleteProgram(program_);
  GLuint bufs[] = {vbo_, quadIbo_};
  // glDeleteBuffers ignores zero names, so this needs no test even if Finish failed before making
  // the buffers.
  glDeleteBuffers(2, bufs);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  Forget();
}

void gl::SpritePass::Forget() {
  pending_ = PendingProgram{};
  program_ = 0;
  vao_ = vbo_ = quadIbo_ = 0;
  // The capacities go with the buffers: a new buffer has no storage, and a stale quadIboQuads_
  // would make EnsureQuadIndices skip filling it.
  vboCap_ = 0;
  quadIboQuads_ = 0;
}

void gl::SpritePass::EnsureQuadIndices(int quads) {
  if (quads <= quadIboQuads_) return;
  // Starts at 1024 quads and at least doubles, so a slowly growing count does not rebuild the
  // indices each frame: 1500 quads after 1024 makes room for 2048. The pattern depends only on the
  // quad's number, so the contents stay valid between frames.
  int n = std::max(quads, std::max(1024, quadIboQuads_ * 2));
  quadIndices_.resize(static_cast<size_t>(n) * 6);
  for (int q = 0; q < n; ++q) {
    uint32_t b = static_cast<uint32_t>(q) * 4;
    uint32_t* o = &quadIndices_[static_cast<size_t>(q) * 6];
    // Two triangles that share the diagonal from the first corner to the third: quad 2 has
    // vertices 8 to 11 and gives 8, 9, 10 and 8, 10, 11.
    o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
  }
  // Binding an element buffer changes whichever vertex array is bound, so vao_ is bound first and
  // released after.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices_.size() * 4), quadIndices_.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  quadIboQuads_ = n;
}

void gl::SpritePass::Upload() {
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = sprites_.size() * sizeof(SpriteVertex);
  if (bytes > vboCap_) vboCap_ = std::max(bytes, vboCap_ * 2);
  // Fresh storage of the full capacity each time lets the driver keep the old block for draws
  // still in flight. The buffer's name stays the same, so the attribute pointers set in Finish
  // still hold.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCap_), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprites_.data());
}

// The corners must go round the quad, since the indices cut it from a to c; crossed corners would
// fold it. The UVs put u along a to d and v along a to b.
void gl::SpritePass::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Color32 col) {
  sprites_.push_back({a, {0, 0}, col});
  sprites_.push_back({b, {0, 1}, col});
  sprites_.push_back({c, {1, 1}, col});
  sprites_.push_back({d, {1, 0}, col});
}

void gl::SpritePass::BuildParticles(const FrameView& v, const DrawLists& lists) {
  particleRanges_.clear();
  const std::vector<const ParticleEmitter*>& emitters = lists.emitters;
  for (size_t e = 0; e < emitters.size(); ++e) {
    const ParticleEmitter& pe = *emitters[e];
    const Mat4& m = lists.emitterMatrices[e];
    int first = static_cast<int>(sprites_.size() / 4);
    for (const Particle& p : pe.particles()) {
      if (!p.alive()) continue;
      // A particle without a lifetime counts as at its end: it takes the end size, and if the
      // emitter fades out it is skipped.
      float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
      float size = p.size * LerpUnclamped(1.0f, pe.endSizeFactor, t);
      if (size <= 0) continue;
      Color32 col = p.color;
      // The added half rounds to the nearest step: an alpha of 200 at a quarter of its life
      // becomes 150, and the last trace reaches 0 and is dropped below.
      if (pe.fadeOut) col.a = static_cast<uint8_t>(static_cast<float>(col.a) * (1.0f - t) + 0.5f);
      if (col.a == 0) continue;
      // A local particle's position goes through the emitter's matrix but its size does not, so
      // scaling the emitter spreads the particles without enlarging them.
      Vec3 pos = pe.worldSpace ? p.position : TransformPoint(m, p.position);
      if (pe.stretch > 0) {
        Vec3 vel = pe.worldSpace ? p.velocity : TransformVector(m, p.velocity);
        // The streak reaches back over the distance covered in `stretch` seconds, taking velocity
        // as units per second: a speed of 10 with a stretch of 0.05 leaves a tail 0.5 long.
        Vec3 tail = pos - vel * pe.stretch;
        Vec3 axis = pos - tail;
        Vec3 toCam = v.camPos - pos;
        Vec3 side = glm::cross(axis, toCam);
        float len = glm::length(side);
        // The cross product is at right angles to both the motion and the view, which turns the
        // streak's flat side to the camera. It shrinks to nothing when the particle stands still
        // or flies straight along the view line, so the camera's right is used there instead of
        // dividing by almost zero.
        side = len > 1e-6f ? side * (0.5f * size / len) : v.camRight * (0.5f * size);
        // u runs from the tail (0) to the head (1), v across.
        sprites_.push_back({tail - side, {0, 0}, col});
        sprites_.push_back({tail + side, {0, 1}, col});
        sprites_.push_back({pos + side, {1, 1}, col});
        sprites_.push_back({pos - side, {1, 0}, col});
      } else {
        Vec3 r = v.camRight * (0.5f * size), u = v.camUp * (0.5f * size);
        AddQuad(pos - r - u, pos - r + u, pos + r + u, pos + r - u, col);
      }
    }
    // Added even when the emitter gave no quads, so that entry e here stays in step with emitter e
    // in Run.
    particleRanges_.emplace_back(first, static_cast<int>(sprites_.size() / 4) - first);
  }
}

void gl::SpritePass::Run(const FrameView& v, DrawLists& lists, GLuint fbo, GpuStore& store, RenderStats& stats) {
  if (!v.camera) return;
  // Cleared before the text is built, so that the text's quad numbers count from the start of the
  // buffer.
  sprites_.clear();
  lists.text.Build(sprites_);
  const int textQuads = static_cast<int>(sprites_.size() / 4);
  BuildParticles(v, lists);
  const int total = static_cast<int>(sprites_.size() / 4);
  if (total == 0) return;
  // Must come before vao_ is bound for drawing, because it leaves no vertex array bound when it
  // grows the indices.
  EnsureQuadIndices(total);
  Upload();
  WorldState(fbo, v);
  glUseProgram(program_);
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &v.viewProj[0][0]);
  glUniform3f(fogColor_, v.fogColor.r, v.fogColor.g, v.fogColor.b);
  glUniform2f(fogRange_, v.fogStart, v.fogEnd);
  glUniform3f(camPos_, v.camPos.x, v.camPos.y, v.camPos.z);
  glBindVertexArray(vao_);
  glEnable(GL_BLEND);
  // Sprites do not write depth, so the clear part of one quad cannot hide another drawn after it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  // Blended sprites cover the glow behind them (the target's alpha); additive ones add theirs.
  const auto alphaBlend = [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA); };
  // Text: one draw per atlas, usually one for all the world's labels.
  if (textQuads > 0) {
    // The target's alpha is only scaled down: a glow share of 0.8 behind a glyph of alpha 0.25
    // becomes 0.6.
    alphaBlend();
    glUniform1i(mode_, 0);
    glUniform1f(additive_, 0.0f);
    for (const auto& run : lists.text.runs()) {
      glUniform1f(fogOn_, run.fog ? 1.0f : 0.0f);
      glBindTexture(GL_TEXTURE_2D, store.EnsureTexture(run.atlas));
      // The index offset is in bytes: six 4-byte indices make 24 per quad, so a run that begins at
      // quad 10 starts at byte 240.
      DrawElements(stats, GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(run.firstQuad) * 24));
    }
  }
  // Fog is set per run for text, so it has to be put back on here for the particles.
  glUniform1f(fogOn_, 1.0f);
  for (size_t e = 0; e < lists.emitters.size(); ++e) {
    auto [first, count] = particleRanges_[e];
    if (count <= 0) continue;
    const ParticleEmitter& pe = *lists.emitters[e];
    bool additive = pe.blend == BlendMode::Additive;
    // The shader has already multiplied additive colour by its alpha, so both factors are one; a
    // source alpha factor would apply it twice.
    if (additive) glBlendFunc(GL_ONE, GL_ONE);
    else alphaBlend();
    glUniform1f(additive_, additive ? 1.0f : 0.0f);
    // A texture wins over stretch: a stretched emitter with a texture keeps the streak's shape but
    // is shaded from the texture, without the soft sides and fading tail.
    int mode = pe.texture ? 3 : (pe.stretch > 0 ? 2 : 1);
    glUniform1i(mode_, mode);
    glBindTexture(GL_TEXTURE_2D, store.EnsureTexture(pe.texture));
    DrawElements(stats, GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 24));
    stats.particles += count;
  }
  // Depth writing is put back because a later depth clear would otherwise do nothing.
  glDepthMask(GL_TRUE);
}
