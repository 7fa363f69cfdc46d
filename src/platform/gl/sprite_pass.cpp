// World text and particles: camera-facing quads built on the CPU and streamed in one buffer;
// one draw per font atlas for all the labels, one per emitter for the particles.
#include <algorithm>

#include "engine/effects.h"
#include "platform/gl/renderer_impl.h"

using gl::SpriteVertex;

void GLRenderer::Impl::EnsureQuadIndices(int quads) {
  if (quads <= g.quadIboQuads) return;
  int n = std::max(quads, std::max(1024, g.quadIboQuads * 2));
  quadIndices.resize(static_cast<size_t>(n) * 6);
  for (int q = 0; q < n; ++q) {
    uint32_t b = static_cast<uint32_t>(q) * 4;
    uint32_t* o = &quadIndices[static_cast<size_t>(q) * 6];
    o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
  }
  glBindVertexArray(g.spriteVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * 4), quadIndices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.quadIboQuads = n;
}

void GLRenderer::Impl::UploadSprites() {
  glBindBuffer(GL_ARRAY_BUFFER, g.spriteVbo);
  size_t bytes = sprites.size() * sizeof(SpriteVertex);
  if (bytes > g.spriteCap) g.spriteCap = std::max(bytes, g.spriteCap * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.spriteCap), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprites.data());
}

void GLRenderer::Impl::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Color32 col) {
  sprites.push_back({a, {0, 0}, col});
  sprites.push_back({b, {0, 1}, col});
  sprites.push_back({c, {1, 1}, col});
  sprites.push_back({d, {1, 0}, col});
}

// Builds every particle quad; returns, per emitter, the first quad and the count through
// the ranges array (quads are 4 vertices each).
void GLRenderer::Impl::BuildParticles(std::vector<std::pair<int, int>>& ranges) {
  ranges.clear();
  for (size_t e = 0; e < emitters.size(); ++e) {
    const ParticleEmitter& pe = *emitters[e];
    const Mat4& m = emitterMatrices[e];
    int first = static_cast<int>(sprites.size() / 4);
    for (const Particle& p : pe.particles()) {
      if (!p.alive()) continue;
      float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
      float size = p.size * LerpUnclamped(1.0f, pe.endSizeFactor, t);
      if (size <= 0) continue;
      Color32 col = p.color;
      if (pe.fadeOut) col.a = static_cast<uint8_t>(static_cast<float>(col.a) * (1.0f - t) + 0.5f);
      if (col.a == 0) continue;
      Vec3 pos = pe.worldSpace ? p.position : TransformPoint(m, p.position);
      if (pe.stretch > 0) {
        Vec3 vel = pe.worldSpace ? p.velocity : TransformVector(m, p.velocity);
        Vec3 tail = pos - vel * pe.stretch;
        Vec3 axis = pos - tail;
        Vec3 toCam = camPos - pos;
        Vec3 side = glm::cross(axis, toCam);
        float len = glm::length(side);
        side = len > 1e-6f ? side * (0.5f * size / len) : camRight * (0.5f * size);
        // u runs from the tail (0) to the head (1), v across.
        sprites.push_back({tail - side, {0, 0}, col});
        sprites.push_back({tail + side, {0, 1}, col});
        sprites.push_back({pos + side, {1, 1}, col});
        sprites.push_back({pos - side, {1, 0}, col});
      } else {
        Vec3 r = camRight * (0.5f * size), u = camUp * (0.5f * size);
        AddQuad(pos - r - u, pos - r + u, pos + r + u, pos + r - u, col);
      }
    }
    ranges.emplace_back(first, static_cast<int>(sprites.size() / 4) - first);
  }
}

void GLRenderer::Impl::SpriteUniforms() {
  glUseProgram(g.sprite.id);
  glUniformMatrix4fv(g.sprite.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  const Color& f = RenderSettings::fogColor;
  glUniform3f(g.sprite.fogColor, f.r, f.g, f.b);
  glUniform2f(g.sprite.fogRange, RenderSettings::fogStart, RenderSettings::fogEnd);
  glUniform3f(g.sprite.camPos, camPos.x, camPos.y, camPos.z);
}

void GLRenderer::Impl::TextAndParticles() {
  sprites.clear();
  text.Build(sprites);
  int textQuads = static_cast<int>(sprites.size() / 4);
  BuildParticles(particleRanges);
  int total = static_cast<int>(sprites.size() / 4);
  if (total == 0) return;
  EnsureQuadIndices(total);
  UploadSprites();
  SpriteUniforms();
  glBindVertexArray(g.spriteVao);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  // Blended sprites cover the glow behind them (the target's alpha); additive ones add theirs.
  const auto alphaBlend = [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA); };
  // Text: one draw per atlas, usually one for all the world's labels.
  if (textQuads > 0) {
    alphaBlend();
    glUniform1i(g.sprite.mode, 0);
    glUniform1f(g.sprite.additive, 0.0f);
    for (const auto& run : text.runs()) {
      glUniform1f(g.sprite.fogOn, run.fog ? 1.0f : 0.0f);
      glBindTexture(GL_TEXTURE_2D, EnsureTexture(run.atlas));
      Draw(GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(run.firstQuad) * 24));
    }
  }
  glUniform1f(g.sprite.fogOn, 1.0f);
  for (size_t e = 0; e < emitters.size(); ++e) {
    auto [first, count] = particleRanges[e];
    if (count <= 0) continue;
    const ParticleEmitter& pe = *emitters[e];
    bool additive = pe.blend == BlendMode::Additive;
    if (additive) glBlendFunc(GL_ONE, GL_ONE);
    else alphaBlend();
    glUniform1f(g.sprite.additive, additive ? 1.0f : 0.0f);
    int mode = pe.texture ? 3 : (pe.stretch > 0 ? 2 : 1);
    glUniform1i(g.sprite.mode, mode);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(pe.texture));
    Draw(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 24));
    stats.particles += count;
  }
  glDepthMask(GL_TRUE);
}
