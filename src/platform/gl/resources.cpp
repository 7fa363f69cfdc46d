// The renderer's GPU objects: shaders, buffers, the uploads of meshes and textures, and the
// forgetting of all of them when the context is lost.
#include <algorithm>
#include <cstring>

#include "engine/gui.h"
#include "engine/host.h"
#include "platform/gl/mipmaps.h"
#include "platform/gl/renderer_impl.h"
#include "platform/gl/shaders.h"

namespace {

// Renderer handles stored in meshes and textures: a renderer generation in the top 8 bits and
// an index + 1 below, so a handle left by an earlier renderer (tests make several) or by a
// lost context reads as "not uploaded" instead of naming someone else's buffer. 32 bits, for
// the browser too.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

uint32_t gGenerationCounter = 0;

int Decode(uintptr_t handle, uint32_t generation) {
  auto h = static_cast<uint32_t>(handle);
  if (h == 0 || (h >> kIndexBits) != generation) return -1;
  return static_cast<int>(h & kIndexMask) - 1;
}

uintptr_t Encode(int index, uint32_t generation) {
  return static_cast<uintptr_t>((generation << kIndexBits) | (static_cast<uint32_t>(index + 1) & kIndexMask));
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t ContentHash(const Mesh& m) {
  uint64_t h = 1469598103934665603ull;
  size_t counts[4] = {m.vertices.size(), m.normals.size(), m.uv.size(), m.indices.size()};
  h = Fnv(h, counts, sizeof counts);
  h = Fnv(h, m.vertices.data(), m.vertices.size() * sizeof(Vec3));
  h = Fnv(h, m.normals.data(), m.normals.size() * sizeof(Vec3));
  h = Fnv(h, m.uv.data(), m.uv.size() * sizeof(Vec2));
  h = Fnv(h, m.indices.data(), m.indices.size() * sizeof(uint16_t));
  return h;
}

// The shader texts start with their #version line; defines go right after it.
GLuint StartCompile(GLenum type, const char* src, const char* defines) {
  GLuint s = glCreateShader(type);
  const char* nl = std::strchr(src, '\n');
  const char* rest = nl ? nl + 1 : src;
  const char* parts[3] = {src, defines, rest};
  GLint lengths[3] = {static_cast<GLint>(rest - src), static_cast<GLint>(std::strlen(defines)), -1};
  glShaderSource(s, 3, parts, lengths);
  glCompileShader(s);
  return s;
}

void CompileLog(GLuint s, std::string& log) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  char buf[2048];
  glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
  log += buf;
}

}  // namespace

// Nothing here asks the driver anything: each question (a compile status) would wait for the
// answer, and in a browser that is a round trip to the GPU process that ends its parallel work.
gl::PendingProgram gl::StartLink(const char* vs, const char* fs, const char* defines) {
  PendingProgram p;
  p.vs = StartCompile(GL_VERTEX_SHADER, vs, defines);
  p.fs = StartCompile(GL_FRAGMENT_SHADER, fs, defines);
  p.program = glCreateProgram();
  glAttachShader(p.program, p.vs);
  glAttachShader(p.program, p.fs);
  glLinkProgram(p.program);
  return p;
}

// A link fails when a shader did not compile, so the link status is the one question asked;
// the compile logs are read only to say why it failed.
GLuint gl::FinishLink(PendingProgram& p, std::string& log) {
  GLuint program = p.program;
  GLint ok = 0;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok && program) {
    const size_t before = log.size();
    CompileLog(p.vs, log);
    CompileLog(p.fs, log);
    if (log.size() == before) {
      char buf[2048];
      glGetProgramInfoLog(program, sizeof buf, nullptr, buf);
      log += buf;
    }
    glDeleteProgram(program);
    program = 0;
  }
  // Attached shaders go when their program does.
  if (p.vs) glDeleteShader(p.vs);
  if (p.fs) glDeleteShader(p.fs);
  p = PendingProgram{};
  return program;
}

GLuint gl::Link(const char* vs, const char* fs, std::string& log, const char* defines) {
  PendingProgram p = StartLink(vs, fs, defines);
  return FinishLink(p, log);
}

static_assert(sizeof(GuiVertex) == 20);

namespace {
void MeshUniforms(GLRenderer::Impl::MeshProgram& m) {
  GLuint p = m.id;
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
  m.fogRange = glGetUniformLocation(p, "uFogRange");
  m.camPos = glGetUniformLocation(p, "uCamPos");
  m.unlit = glGetUniformLocation(p, "uUnlit");
  m.fogOn = glGetUniformLocation(p, "uFogOn");
  m.shadowOn = glGetUniformLocation(p, "uShadowOn");
  m.opaque = glGetUniformLocation(p, "uOpaque");
  glUseProgram(p);
  glUniform1i(m.tex, 0);
  glUniform1i(m.shadowMap, 1);
}

void CompositeUniforms(GLRenderer::Impl::Gpu::Composite& c) {
  GLuint p = c.id;
  c.scene = glGetUniformLocation(p, "uScene");
  c.bloom = glGetUniformLocation(p, "uBloom");
  c.texel = glGetUniformLocation(p, "uTexel");
  c.bloomGain = glGetUniformLocation(p, "uBloomGain");
  c.tint = glGetUniformLocation(p, "uTint");
  c.flash = glGetUniformLocation(p, "uFlash");
  c.vignette = glGetUniformLocation(p, "uFlashVignette");
  c.aspect = glGetUniformLocation(p, "uAspect");
  c.aspectInv2 = glGetUniformLocation(p, "uAspectInv2");
  c.exposure = glGetUniformLocation(p, "uExposure");
  glUseProgram(p);
  glUniform1i(c.scene, 0);
  glUniform1i(c.bloom, 1);
}

GLuint SolidTexture(uint8_t v) {
  uint8_t px[16];
  std::memset(px, v, sizeof px);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}
}  // namespace

namespace {
struct ProgramText {
  const char *vs, *fs, *defines;
};
// In the order of the enum in renderer_impl.h.
const ProgramText kProgramTexts[] = {
    {shaders::kMeshVS, shaders::kMeshFS, ""},
    {shaders::kSpriteVS, shaders::kSpriteFS, ""},
    {shaders::kGuiVS, shaders::kGuiFS, ""},
    {shaders::kFullScreenVS, shaders::kCompositeFS, ""},
    {shaders::kMeshVS, shaders::kMeshFS, "#define NEAR_FADE 1\n"},
    {shaders::kShadowVS, shaders::kShadowFS, ""},
    {shaders::kFullScreenVS, shaders::kCompositeFS, "#define FXAA 1\n"},
    {shaders::kFullScreenVS, shaders::kBloomDownFS, ""},
    {shaders::kFullScreenVS, shaders::kBlurFS, ""},
    {shaders::kFullScreenVS, shaders::kCopyFS, ""},
};
static_assert(sizeof kProgramTexts / sizeof kProgramTexts[0] == GLRenderer::Impl::kPrograms);
const char* const kProgramJobs[] = {"the lit meshes'", "the sprites'", "the GUI's", "the picture's",
                                    "the near-camera fade's", "the shadow map's", "the antialiasing", "the bloom's",
                                    "the blur's", "the upscale's"};

// Not in the GLES 3.0 header.
constexpr GLenum kCompletionStatus = 0x91B1;

bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    // A browser names them without the "GL_".
    if (e && (std::strcmp(e, name) == 0 || (std::strncmp(e, "GL_", 3) == 0 && std::strcmp(e + 3, name) == 0))) return true;
  }
  return false;
}
}  // namespace

GLuint& GLRenderer::Impl::ProgramName(int k) {
  switch (k) {
    case kMeshProg: return g.mesh.id;
    case kSpriteProg: return g.sprite.id;
    case kGuiProg: return g.guiProg;
    case kCompositeProg: return g.composite.id;
    case kFadeProg: return g.meshFade.id;
    case kShadowProg: return g.shadowProg;
    case kCompositeAaProg: return g.compositeAa.id;
    case kBloomDownProg: return g.bloomDownProg;
    case kBlurProg: return g.blurProg;
    default: return g.copyProg;
  }
}

void GLRenderer::Impl::StartProgram(int k) {
  if (pending[k].program || ProgramName(k) || programFailed[k]) return;
  const ProgramText& t = kProgramTexts[k];
  pending[k] = gl::StartLink(t.vs, t.fs, t.defines);
}

void GLRenderer::Impl::StartShaders() {
  if (shadersStarted) return;
  for (int k = 0; k < kFirstPrograms; ++k) StartProgram(k);
  // Sent now, not at the next question: a browser keeps GL calls in its command buffer until
  // then, and the GPU process would have nothing to work on meanwhile.
  glFlush();
  shadersStarted = true;
}

GLuint GLRenderer::Impl::Program(int k, bool wait) {
  GLuint& id = ProgramName(k);
  if (id || programFailed[k]) return id;
  if (!pending[k].program) {
    StartProgram(k);
    if (!wait) {
      glFlush();
      return 0;
    }
  }
  if (!wait) return 0;
  std::string log;
  id = gl::FinishLink(pending[k], log);
  if (!id) {
    programFailed[k] = true;
    Log::WarnOnce("gl-shader-" + std::to_string(k), std::string(kProgramJobs[k]) + " shader did not build: " + log);
    return 0;
  }
  switch (k) {
    case kFadeProg: MeshUniforms(g.meshFade); break;
    case kShadowProg: g.shadowViewProj = glGetUniformLocation(g.shadowProg, "uViewProj"); break;
    case kCompositeAaProg: CompositeUniforms(g.compositeAa); break;
    case kBloomDownProg:
      g.bloomDownSrc = glGetUniformLocation(id, "uSrc");
      g.bloomDownTexel = glGetUniformLocation(id, "uTexel");
      g.bloomDownFromScene = glGetUniformLocation(id, "uFromScene");
      glUseProgram(id);
      glUniform1i(g.bloomDownSrc, 0);
      break;
    case kBlurProg:
      g.blurSrc = glGetUniformLocation(id, "uSrc");
      g.blurStep = glGetUniformLocation(id, "uStep");
      glUseProgram(id);
      glUniform1i(g.blurSrc, 0);
      break;
    case kCopyProg:
      g.copySrc = glGetUniformLocation(id, "uSrc");
      glUseProgram(id);
      glUniform1i(g.copySrc, 0);
      break;
    default: break;
  }
  return id;
}

void GLRenderer::Impl::CollectPrograms() {
  for (int k = kFirstPrograms; k < kPrograms; ++k) {
    if (!pending[k].program) continue;
    GLint done = 1;
    if (parallelCompile) glGetProgramiv(pending[k].program, kCompletionStatus, &done);
    if (!done) return;  // in order: the next are no further along
    Program(k, true);
    if (!parallelCompile) return;
  }
}

bool GLRenderer::Impl::Init() {
  if (ok) Destroy();
  parallelCompile = HasExtension("KHR_parallel_shader_compile");
  StartShaders();
  shadersStarted = false;
  // A new generation: whatever meshes and textures carry from before (another renderer, a
  // lost context) reads as not uploaded and is uploaded again.
  generation = (++gGenerationCounter) & 0xFF;
  if (generation == 0) generation = (++gGenerationCounter) & 0xFF;
  std::string log;
  for (int k = 0; k < kFirstPrograms; ++k) ProgramName(k) = gl::FinishLink(pending[k], log);
  if (!g.mesh.id || !g.sprite.id || !g.guiProg || !g.composite.id) {
    Log::WarnOnce("gl-shaders", "the renderer's shaders did not build: " + log);
    for (GLuint p : {g.mesh.id, g.sprite.id, g.guiProg, g.composite.id})
      if (p) glDeleteProgram(p);
    g = Gpu{};
    return false;
  }
  for (bool& f : programFailed) f = false;
  waitForPrograms = !owner->leanFirstFrame;
  framesDrawn = 0;
  MeshUniforms(g.mesh);
  GLuint p = g.sprite.id;
  g.sprite.viewProj = glGetUniformLocation(p, "uViewProj");
  g.sprite.tex = glGetUniformLocation(p, "uTex");
  g.sprite.mode = glGetUniformLocation(p, "uMode");
  g.sprite.additive = glGetUniformLocation(p, "uAdditive");
  g.sprite.fogColor = glGetUniformLocation(p, "uFogColor");
  g.sprite.fogRange = glGetUniformLocation(p, "uFogRange");
  g.sprite.camPos = glGetUniformLocation(p, "uCamPos");
  g.sprite.fogOn = glGetUniformLocation(p, "uFogOn");
  glUseProgram(p);
  glUniform1i(g.sprite.tex, 0);
  g.guiScreen = glGetUniformLocation(g.guiProg, "uScreen");
  g.guiTex = glGetUniformLocation(g.guiProg, "uTex");
  glUseProgram(g.guiProg);
  glUniform1i(g.guiTex, 0);
  CompositeUniforms(g.composite);
  glUseProgram(0);
  glGenSamplers(1, &g.nearestSampler);
  glSamplerParameteri(g.nearestSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(g.nearestSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(g.nearestSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g.nearestSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  g.whiteTex = SolidTexture(255);
  g.blackTex = SolidTexture(0);

  glGenBuffers(1, &g.instanceVbo);

  glGenVertexArrays(1, &g.spriteVao);
  glGenBuffers(1, &g.spriteVbo);
  glGenBuffers(1, &g.quadIbo);
  glBindVertexArray(g.spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.spriteVbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  using gl::SpriteVertex;
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), reinterpret_cast<void*>(20));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);

  glGenVertexArrays(1, &g.guiVao);
  glGenBuffers(1, &g.guiVbo);
  glGenBuffers(1, &g.guiIbo);
  glBindVertexArray(g.guiVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.guiVbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GuiVertex), reinterpret_cast<void*>(16));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.guiIbo);

  glGenVertexArrays(1, &g.postVao);
  glBindVertexArray(0);
  ok = true;
  return true;
}

void GLRenderer::Impl::Destroy() {
  if (!ok) return;
  for (auto& m : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& t : g.textures) glDeleteTextures(1, &t.id);
  GLuint bufs[] = {g.instanceVbo, g.spriteVbo, g.quadIbo, g.guiVbo, g.guiIbo};
  glDeleteBuffers(5, bufs);
  GLuint vaos[] = {g.spriteVao, g.guiVao, g.postVao};
  glDeleteVertexArrays(3, vaos);
  GLuint texs[] = {g.whiteTex, g.blackTex};
  glDeleteTextures(2, texs);
  if (g.shadowTex) glDeleteTextures(1, &g.shadowTex);
  if (g.shadowFbo) glDeleteFramebuffers(1, &g.shadowFbo);
  DeleteTarget(g.scene);
  if (g.msFbo) glDeleteFramebuffers(1, &g.msFbo);
  GLuint ms[] = {g.msColor, g.msDepth};
  glDeleteRenderbuffers(2, ms);
  DeleteTarget(g.resolved);
  for (Target& t : g.bloom) DeleteTarget(t);
  for (Target& t : g.bloomTmp) DeleteTarget(t);
  for (int k = 0; k < kPrograms; ++k) {
    if (ProgramName(k)) glDeleteProgram(ProgramName(k));
    // Still with the driver: gone without asking how it went.
    gl::PendingProgram& p = pending[k];
    for (GLuint sh : {p.vs, p.fs})
      if (sh) glDeleteShader(sh);
    if (p.program) glDeleteProgram(p.program);
    p = gl::PendingProgram{};
  }
  if (g.nearestSampler) glDeleteSamplers(1, &g.nearestSampler);
  g = Gpu{};
  ok = false;
}

void GLRenderer::Impl::Forget() {
  // No GL call: the names died with the context. The generation moves on at the next Init,
  // so every mesh, texture and font atlas uploads again from its CPU copy.
  g = Gpu{};
  ok = false;
  // Whatever was handed to the driver died with it too.
  for (gl::PendingProgram& p : pending) p = gl::PendingProgram{};
  shadersStarted = false;
}

// ---- uploads ----

void GLRenderer::Impl::UploadMesh(GpuMesh& gm, const Mesh& m) {
  const int nv = static_cast<int>(m.vertices.size());
  const int ni = static_cast<int>(m.indices.size());
  bool relayout = false;
  if (!gm.vao) {
    glGenVertexArrays(1, &gm.vao);
    glGenBuffers(1, &gm.vbo);
    glGenBuffers(1, &gm.ibo);
    relayout = true;
  }
  glBindVertexArray(gm.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
  if (nv > gm.vertexCap) {
    // Dynamic meshes get headroom so that the next rewrites fit in place.
    gm.vertexCap = gm.dynamic ? std::max(nv, gm.vertexCap + gm.vertexCap / 2) : nv;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gm.vertexCap) * 32, nullptr, gm.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    relayout = true;
  }
  // One vertex after the other, position, normal and uv together: every mesh then has the same
  // layout, which a software GL turns into one vertex program for all of them (separate arrays
  // at offsets that follow each mesh's size made it build one per size).
  const bool normals = m.normals.size() == m.vertices.size(), uvs = m.uv.size() == m.vertices.size();
  const size_t count = static_cast<size_t>(nv);
  scratch.resize(count * 32);
  float* out = reinterpret_cast<float*>(scratch.data());
  for (size_t i = 0; i < count; ++i, out += 8) {
    const Vec3& v = m.vertices[i];
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
    // No normals (the backdrop): straight up, which unlit materials ignore anyway.
    const Vec3 n = normals ? m.normals[i] : Vec3(0, 1, 0);
    out[3] = n.x, out[4] = n.y, out[5] = n.z;
    const Vec2 t = uvs ? m.uv[i] : Vec2(0, 0);
    out[6] = t.x, out[7] = t.y;
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 32), scratch.data());
  if (relayout) {
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    for (int a = 3; a < 7; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
  if (ni > gm.indexCap) {
    gm.indexCap = gm.dynamic ? std::max(ni, gm.indexCap + gm.indexCap / 2) : ni;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gm.indexCap) * 2, nullptr, gm.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ni * sizeof(uint16_t), m.indices.data());
  gm.indexCount = ni;
  glBindVertexArray(0);
}

// The buffer index of a mesh, uploading it first when it changed; -1 when there is nothing
// to draw.
int GLRenderer::Impl::EnsureMesh(const Mesh* m) {
  int idx = Decode(m->gpu, generation);
  if (idx >= 0 && m->gpuVersion == m->version) return g.meshes[idx].indexCount > 0 ? idx : -1;
  if (m->vertices.empty() || m->indices.size() < 3) {
    if (idx >= 0 && g.meshes[idx].dynamic) g.meshes[idx].indexCount = 0;
    m->gpuVersion = m->version;
    if (idx < 0) {
      m->gpu = 0;
      m->gpuVersion = 0;
    }
    return -1;
  }
  const size_t nv = m->vertices.size();
  for (uint16_t i : m->indices)
    if (i >= nv) {
      Log::WarnOnce("gl-mesh-" + m->name, "mesh \"" + m->name + "\" has an index past its vertices; it is not drawn");
      return -1;
    }
  if (m->dynamic) {
    if (idx < 0 || !g.meshes[idx].dynamic) {
      idx = static_cast<int>(g.meshes.size());
      g.meshes.emplace_back();
      g.meshes.back().dynamic = true;
    }
    UploadMesh(g.meshes[idx], *m);
  } else {
    // Identical static meshes share a buffer: every segment's road, sidewalks and frame,
    // every obstacle's eyes, and the unit cubes of whoever made one.
    uint64_t h = ContentHash(*m);
    auto it = g.meshByContent.find(h);
    if (it != g.meshByContent.end()) {
      idx = it->second;
    } else {
      idx = static_cast<int>(g.meshes.size());
      g.meshes.emplace_back();
      UploadMesh(g.meshes[idx], *m);
      g.meshByContent.emplace(h, idx);
    }
  }
  m->gpu = Encode(idx, generation);
  m->gpuVersion = m->version;
  return idx;
}

GLuint GLRenderer::Impl::EnsureTexture(const Texture* t) {
  if (!t) return g.whiteTex;
  int idx = Decode(t->gpu, generation);
  if (idx >= 0 && t->gpuVersion == t->version) return g.textures[idx].id;
  const bool hasPixels = t->width > 0 && t->height > 0 && t->pixels.size() >= static_cast<size_t>(t->width) * t->height * 4;
  if (!hasPixels) return idx >= 0 ? g.textures[idx].id : g.whiteTex;
  if (idx < 0) {
    idx = static_cast<int>(g.textures.size());
    g.textures.emplace_back();
    glGenTextures(1, &g.textures[idx].id);
  }
  GpuTexture& gt = g.textures[idx];
  glBindTexture(GL_TEXTURE_2D, gt.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (t->mipmaps) {
    // The chain is made on the CPU: see mipmaps.h.
    gl::UploadWithMipmaps(*t);
    gt.width = t->width;
    gt.height = t->height;
  } else if (gt.width == t->width && gt.height == t->height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    gt.width = t->width;
    gt.height = t->height;
  }
  GLint mag = t->bilinear ? GL_LINEAR : GL_NEAREST;
  GLint min = t->mipmaps ? (t->bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  t->gpu = Encode(idx, generation);
  t->gpuVersion = t->version;
  // The CPU copy stays, even of a texture that is not kept readable: a lost context (a
  // browser tab that gave its GPU away) uploads every texture again from it. The painted
  // textures are small; all of them together are about a megabyte.
  return gt.id;
}
