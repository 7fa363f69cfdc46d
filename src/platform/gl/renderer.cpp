#include "platform/gl/renderer.h"
#include "platform/gl/mipmaps.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/effects.h"
#include "platform/gl/gl_common.h"
#include "platform/gl/shaders.h"
#include "platform/gl/text_batch.h"
#include "platform/gui.h"
#include "platform/host.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace {

// Renderer handles stored in meshes and textures: a renderer generation in the top 8 bits and
// an index + 1 below, so a handle left by an earlier renderer (tests make several) reads as
// "not uploaded" instead of naming someone else's buffer. 32 bits, for the browser too.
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

GLuint Compile(GLenum type, const char* src, std::string& log) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& log) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

using gl::Frustum;
using gl::SpriteVertex;
static_assert(sizeof(GuiVertex) == 20);

}  // namespace

struct GLRenderer::Impl {
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    int vertexCap = 0, indexCap = 0;
    int indexCount = 0;
    bool dynamic = false;
  };
  struct GpuTexture {
    GLuint id = 0;
    int width = 0, height = 0;
  };
  struct Item {
    int mesh = -1;
    const Material* mat = nullptr;
    bool receive = true;
    Mat4 model{1.0f};
    float depth = 0;  // distance from the camera, for the transparent sort
  };
  struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, shadowMat, uvScale, tex, shadowMap, color, emission, lightDir, lightColor, ambient, fogColor, fogRange,
        camPos, unlit, fogOn, shadowOn, opaque, shadowTexel;
  };
  struct SpriteProgram {
    GLuint id = 0;
    GLint viewProj, tex, mode, additive, fogColor, fogRange, camPos, fogOn;
  };

  uint32_t generation = 0;
  bool ok = false;
  RenderStats stats;
  GLRenderer* owner = nullptr;

  MeshProgram mesh;
  GLuint shadowProg = 0;
  GLint shadowViewProj = -1;
  SpriteProgram sprite;
  GLuint guiProg = 0;
  GLint guiScreen = -1, guiTex = -1;
  GLuint postProg = 0;
  GLint postTint = -1, postWeight = -1, postVignette = -1, postAspect = -1;

  std::vector<GpuMesh> meshes;
  std::vector<GpuTexture> textures;
  std::unordered_map<uint64_t, int> meshByContent;
  GLuint whiteTex = 0;

  GLuint instanceVbo = 0;
  size_t instanceCap = 0;
  GLuint spriteVao = 0, spriteVbo = 0, quadIbo = 0;
  size_t spriteCap = 0;
  int quadIboQuads = 0;
  GLuint guiVao = 0, guiVbo = 0, guiIbo = 0;
  size_t guiVboCap = 0, guiIboCap = 0;
  GLuint postVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;

  // Per-frame lists; they keep their capacity, so a steady frame allocates nothing.
  std::vector<Item> opaque, transparent, casters;
  std::vector<Mat4> instances;
  std::vector<uint32_t> quadIndices;
  std::vector<SpriteVertex> sprites;
  std::vector<const ParticleEmitter*> emitters;
  std::vector<Mat4> emitterMatrices;
  std::vector<uint8_t> scratch;
  TextBatch text;

  Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
  Vec3 camPos{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};
  Frustum frustum;
  Frustum lightFrustum;
  bool shadowsOn = false;
  Mat4 lightViewProj{1.0f};
  Mat4 shadowMat{1.0f};

  int Draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instanceCount = 1) {
    if (instanceCount == 1) glDrawElements(mode, count, type, offset);
    else glDrawElementsInstanced(mode, count, type, offset, instanceCount);
    ++stats.drawCalls;
    return 1;
  }

  bool Init() {
    generation = (++gGenerationCounter) & 0xFF;
    if (generation == 0) generation = (++gGenerationCounter) & 0xFF;
    std::string log;
    mesh.id = Link(shaders::kMeshVS, shaders::kMeshFS, log);
    shadowProg = Link(shaders::kShadowVS, shaders::kShadowFS, log);
    sprite.id = Link(shaders::kSpriteVS, shaders::kSpriteFS, log);
    guiProg = Link(shaders::kGuiVS, shaders::kGuiFS, log);
    postProg = Link(shaders::kPostVS, shaders::kPostFS, log);
    if (!mesh.id || !shadowProg || !sprite.id || !guiProg || !postProg) {
      Log::WarnOnce("gl-shaders", "the renderer's shaders did not build: " + log);
      return false;
    }
    GLuint p = mesh.id;
    mesh.viewProj = glGetUniformLocation(p, "uViewProj");
    mesh.shadowMat = glGetUniformLocation(p, "uShadowMat");
    mesh.uvScale = glGetUniformLocation(p, "uUVScale");
    mesh.tex = glGetUniformLocation(p, "uTex");
    mesh.shadowMap = glGetUniformLocation(p, "uShadowMap");
    mesh.color = glGetUniformLocation(p, "uColor");
    mesh.emission = glGetUniformLocation(p, "uEmission");
    mesh.lightDir = glGetUniformLocation(p, "uLightDir");
    mesh.lightColor = glGetUniformLocation(p, "uLightColor");
    mesh.ambient = glGetUniformLocation(p, "uAmbient");
    mesh.fogColor = glGetUniformLocation(p, "uFogColor");
    mesh.fogRange = glGetUniformLocation(p, "uFogRange");
    mesh.camPos = glGetUniformLocation(p, "uCamPos");
    mesh.unlit = glGetUniformLocation(p, "uUnlit");
    mesh.fogOn = glGetUniformLocation(p, "uFogOn");
    mesh.shadowOn = glGetUniformLocation(p, "uShadowOn");
    mesh.opaque = glGetUniformLocation(p, "uOpaque");
    mesh.shadowTexel = glGetUniformLocation(p, "uShadowTexel");
    glUseProgram(p);
    glUniform1i(mesh.tex, 0);
    glUniform1i(mesh.shadowMap, 1);
    shadowViewProj = glGetUniformLocation(shadowProg, "uViewProj");
    p = sprite.id;
    sprite.viewProj = glGetUniformLocation(p, "uViewProj");
    sprite.tex = glGetUniformLocation(p, "uTex");
    sprite.mode = glGetUniformLocation(p, "uMode");
    sprite.additive = glGetUniformLocation(p, "uAdditive");
    sprite.fogColor = glGetUniformLocation(p, "uFogColor");
    sprite.fogRange = glGetUniformLocation(p, "uFogRange");
    sprite.camPos = glGetUniformLocation(p, "uCamPos");
    sprite.fogOn = glGetUniformLocation(p, "uFogOn");
    glUseProgram(p);
    glUniform1i(sprite.tex, 0);
    guiScreen = glGetUniformLocation(guiProg, "uScreen");
    guiTex = glGetUniformLocation(guiProg, "uTex");
    glUseProgram(guiProg);
    glUniform1i(guiTex, 0);
    postTint = glGetUniformLocation(postProg, "uTint");
    postWeight = glGetUniformLocation(postProg, "uWeight");
    postVignette = glGetUniformLocation(postProg, "uVignette");
    postAspect = glGetUniformLocation(postProg, "uAspect");
    glUseProgram(0);

    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenBuffers(1, &instanceVbo);

    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteVbo);
    glGenBuffers(1, &quadIbo);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), reinterpret_cast<void*>(20));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);

    glGenVertexArrays(1, &guiVao);
    glGenBuffers(1, &guiVbo);
    glGenBuffers(1, &guiIbo);
    glBindVertexArray(guiVao);
    glBindBuffer(GL_ARRAY_BUFFER, guiVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GuiVertex), reinterpret_cast<void*>(16));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, guiIbo);

    glGenVertexArrays(1, &postVao);
    glBindVertexArray(0);
    ok = true;
    return true;
  }

  void Destroy() {
    if (!ok) return;
    for (auto& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& t : textures) glDeleteTextures(1, &t.id);
    GLuint bufs[] = {instanceVbo, spriteVbo, quadIbo, guiVbo, guiIbo};
    glDeleteBuffers(5, bufs);
    GLuint vaos[] = {spriteVao, guiVao, postVao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &whiteTex);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    for (GLuint p : {mesh.id, shadowProg, sprite.id, guiProg, postProg}) glDeleteProgram(p);
    ok = false;
  }

  // ---- uploads ----

  void UploadMesh(GpuMesh& g, const Mesh& m) {
    const int nv = static_cast<int>(m.vertices.size());
    const int ni = static_cast<int>(m.indices.size());
    bool relayout = false;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      relayout = true;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (nv > g.vertexCap) {
      // Dynamic meshes get headroom so that the next rewrites fit in place.
      g.vertexCap = g.dynamic ? std::max(nv, g.vertexCap + g.vertexCap / 2) : nv;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertexCap) * 32, nullptr, g.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
      relayout = true;
    }
    const size_t cap = static_cast<size_t>(g.vertexCap);
    glBufferSubData(GL_ARRAY_BUFFER, 0, nv * sizeof(Vec3), m.vertices.data());
    if (m.normals.size() == m.vertices.size()) {
      glBufferSubData(GL_ARRAY_BUFFER, cap * 12, nv * sizeof(Vec3), m.normals.data());
    } else {
      // No normals (the backdrop): straight up, which unlit materials ignore anyway.
      scratch.resize(nv * sizeof(Vec3));
      auto* n = reinterpret_cast<float*>(scratch.data());
      for (int i = 0; i < nv; ++i) n[i * 3] = 0, n[i * 3 + 1] = 1, n[i * 3 + 2] = 0;
      glBufferSubData(GL_ARRAY_BUFFER, cap * 12, nv * sizeof(Vec3), scratch.data());
    }
    if (m.uv.size() == m.vertices.size()) {
      glBufferSubData(GL_ARRAY_BUFFER, cap * 24, nv * sizeof(Vec2), m.uv.data());
    } else {
      scratch.assign(nv * sizeof(Vec2), 0);
      glBufferSubData(GL_ARRAY_BUFFER, cap * 24, nv * sizeof(Vec2), scratch.data());
    }
    if (relayout) {
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<void*>(0));
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<void*>(cap * 12));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8, reinterpret_cast<void*>(cap * 24));
      for (int a = 3; a < 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
      }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (ni > g.indexCap) {
      g.indexCap = g.dynamic ? std::max(ni, g.indexCap + g.indexCap / 2) : ni;
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indexCap) * 2, nullptr, g.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ni * sizeof(uint16_t), m.indices.data());
    g.indexCount = ni;
    glBindVertexArray(0);
  }

  // The buffer index of a mesh, uploading it first when it changed; -1 when there is nothing
  // to draw.
  int EnsureMesh(const Mesh* m) {
    int idx = Decode(m->gpu, generation);
    if (idx >= 0 && m->gpuVersion == m->version) return meshes[idx].indexCount > 0 ? idx : -1;
    if (m->vertices.empty() || m->indices.size() < 3) {
      if (idx >= 0 && meshes[idx].dynamic) meshes[idx].indexCount = 0;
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
      if (idx < 0 || !meshes[idx].dynamic) {
        idx = static_cast<int>(meshes.size());
        meshes.emplace_back();
        meshes.back().dynamic = true;
      }
      UploadMesh(meshes[idx], *m);
    } else {
      // Identical static meshes share a buffer: every segment's road, sidewalks and frame,
      // every obstacle's eyes, and the unit cubes of whoever made one.
      uint64_t h = ContentHash(*m);
      auto it = meshByContent.find(h);
      if (it != meshByContent.end()) {
        idx = it->second;
      } else {
        idx = static_cast<int>(meshes.size());
        meshes.emplace_back();
        UploadMesh(meshes[idx], *m);
        meshByContent.emplace(h, idx);
      }
    }
    m->gpu = Encode(idx, generation);
    m->gpuVersion = m->version;
    return idx;
  }

  GLuint EnsureTexture(const Texture* t) {
    if (!t) return whiteTex;
    int idx = Decode(t->gpu, generation);
    if (idx >= 0 && t->gpuVersion == t->version) return textures[idx].id;
    const bool hasPixels = t->width > 0 && t->height > 0 && t->pixels.size() >= static_cast<size_t>(t->width) * t->height * 4;
    if (!hasPixels) return idx >= 0 ? textures[idx].id : whiteTex;
    if (idx < 0) {
      idx = static_cast<int>(textures.size());
      textures.emplace_back();
      glGenTextures(1, &textures[idx].id);
    }
    GpuTexture& g = textures[idx];
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->mipmaps) {
      gl::UploadWithMipmaps(t->pixels.data(), t->width, t->height);
      g.width = t->width;
      g.height = t->height;
    } else if (g.width == t->width && g.height == t->height) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
      g.width = t->width;
      g.height = t->height;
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
    if (!t->readable) {
      // Uploaded for good: the CPU copy is no longer needed. Render data is owned mutably by
      // the asset store; only the renderer sees it through const.
      auto& px = const_cast<Texture*>(t)->pixels;
      px.clear();
      px.shrink_to_fit();
    }
    return g.id;
  }

  GLuint FontTexture(const Texture* t) { return EnsureTexture(t); }

  // ---- the frame ----

  void Collect(const Node* n, const Mat4& parent) {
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

  void SetupShadows(const Camera& cam) {
    DirectionalLight* light = DirectionalLight::main();
    shadowsOn = QualitySettings::ShadowsEnabled() && light && light->IsActiveAndEnabled() && owner->shadowMapSize > 0;
    if (!shadowsOn) return;
    Vec3 L = glm::normalize(light->node()->Forward());
    // The map covers a square of the street around a point ahead of the camera; that point
    // is snapped to whole texels so the shadows do not crawl as the camera moves.
    Vec3 focus = cam.node()->Position() + camFwd * owner->shadowAhead;
    focus.y = 0;
    Vec3 up = std::fabs(L.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float R = owner->shadowRadius;
    Mat4 lv = glm::lookAt(Vec3(0.0f) - L * 100.0f, Vec3(0.0f), up);
    Vec3 f = TransformPoint(lv, focus);
    float texel = 2.0f * R / static_cast<float>(owner->shadowMapSize);
    f.x = std::floor(f.x / texel) * texel;
    f.y = std::floor(f.y / texel) * texel;
    Mat4 lp = glm::ortho(f.x - R, f.x + R, f.y - R, f.y + R, -f.z - 120.0f, -f.z + 120.0f);
    lightViewProj = lp * lv;
    lightFrustum.From(lightViewProj);
    Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    shadowMat = bias * lightViewProj;
  }

  void EnsureShadowTarget() {
    int size = owner->shadowMapSize;
    if (shadowFbo && shadowSize == size) return;
    if (!shadowTex) glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::WarnOnce("gl-shadow-fbo", "the shadow map's framebuffer is incomplete");
    shadowSize = size;
  }

  void BindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int a = 0; a < 4; ++a)
      glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(first * sizeof(Mat4) + a * 16));
  }

  void UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = instances.size() * sizeof(Mat4);
    if (bytes > instanceCap) {
      instanceCap = std::max(bytes, instanceCap * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCap), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old contents so the driver need not wait for last frame's draws.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCap), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  void ShadowPass(GLint target) {
    EnsureShadowTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Both faces cast: the scene's thin boxes (barriers, paws) need no care with winding, and
    // the slope-scaled offset keeps the casters' own faces free of acne.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProg);
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    size_t i = 0;
    while (i < casters.size()) {
      size_t j = i + 1;
      while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
      const GpuMesh& g = meshes[casters[i].mesh];
      glBindVertexArray(g.vao);
      BindInstances(i);
      Draw(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(j - i));
      ++stats.shadowDrawCalls;
      stats.triangles += static_cast<int64_t>(g.indexCount / 3) * static_cast<int64_t>(j - i);
      i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }

  void SetMaterial(const Material& m, bool receive) {
    glUniform4f(mesh.color, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform3f(mesh.emission, m.emission.r, m.emission.g, m.emission.b);
    glUniform2f(mesh.uvScale, m.textureScale.x, m.textureScale.y);
    glUniform1f(mesh.unlit, m.unlit ? 1.0f : 0.0f);
    glUniform1f(mesh.fogOn, m.fog ? 1.0f : 0.0f);
    glUniform1f(mesh.shadowOn, shadowsOn && receive && !m.unlit ? 1.0f : 0.0f);
    glUniform1f(mesh.opaque, m.blend == BlendMode::Opaque ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.mainTexture));
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
  }

  void MeshPassUniforms() {
    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(mesh.shadowMat, 1, GL_FALSE, &shadowMat[0][0]);
    DirectionalLight* light = DirectionalLight::main();
    if (light && light->IsActiveAndEnabled()) {
      Vec3 toLight = -glm::normalize(light->node()->Forward());
      glUniform3f(mesh.lightDir, toLight.x, toLight.y, toLight.z);
      Color c = light->color * light->intensity;
      glUniform3f(mesh.lightColor, c.r, c.g, c.b);
    } else {
      glUniform3f(mesh.lightDir, 0, 1, 0);
      glUniform3f(mesh.lightColor, 0, 0, 0);
    }
    const Color& a = RenderSettings::ambient;
    glUniform3f(mesh.ambient, a.r, a.g, a.b);
    const Color& f = RenderSettings::fogColor;
    glUniform3f(mesh.fogColor, f.r, f.g, f.b);
    glUniform2f(mesh.fogRange, RenderSettings::fogStart, RenderSettings::fogEnd);
    glUniform3f(mesh.camPos, camPos.x, camPos.y, camPos.z);
    float texel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    glUniform2f(mesh.shadowTexel, texel, texel);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
  }

  struct Group {
    size_t first, end;
    float nearest;
  };
  std::vector<Group> groups;

  void OpaquePass(size_t base) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Runs of one mesh and material become instanced draws; the runs go near to far, so the
    // depth test spares the fragments of what stands behind (the city behind the cat, the
    // sky band behind everything).
    groups.clear();
    for (size_t i = 0; i < opaque.size();) {
      const Item& first = opaque[i];
      size_t j = i;
      float nearest = first.depth;
      while (j < opaque.size() && opaque[j].mat == first.mat && opaque[j].mesh == first.mesh && opaque[j].receive == first.receive) {
        nearest = std::min(nearest, opaque[j].depth);
        ++j;
      }
      groups.push_back({i, j, nearest});
      i = j;
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.nearest < b.nearest; });
    const Material* current = nullptr;
    bool currentReceive = false;
    for (const Group& gr : groups) {
      const Item& first = opaque[gr.first];
      if (first.mat != current || first.receive != currentReceive) {
        SetMaterial(*first.mat, first.receive);
        current = first.mat;
        currentReceive = first.receive;
      }
      const GpuMesh& g = meshes[first.mesh];
      const auto count = static_cast<GLsizei>(gr.end - gr.first);
      glBindVertexArray(g.vao);
      BindInstances(base + gr.first);
      Draw(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
      stats.meshRenderers += count;
      stats.triangles += static_cast<int64_t>(g.indexCount / 3) * count;
    }
  }

  void TransparentPass(size_t base) {
    if (transparent.empty()) return;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (size_t i = 0; i < transparent.size(); ++i) {
      const Item& it = transparent[i];
      if (it.mat->blend == BlendMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      SetMaterial(*it.mat, it.receive);
      const GpuMesh& g = meshes[it.mesh];
      glBindVertexArray(g.vao);
      BindInstances(base + i);
      Draw(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
      ++stats.meshRenderers;
      stats.triangles += g.indexCount / 3;
    }
    glDepthMask(GL_TRUE);
  }

  void EnsureQuadIndices(int quads) {
    if (quads <= quadIboQuads) return;
    int n = std::max(quads, std::max(1024, quadIboQuads * 2));
    quadIndices.resize(static_cast<size_t>(n) * 6);
    for (int q = 0; q < n; ++q) {
      uint32_t b = static_cast<uint32_t>(q) * 4;
      uint32_t* o = &quadIndices[static_cast<size_t>(q) * 6];
      o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
    }
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * 4), quadIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    quadIboQuads = n;
  }

  void UploadSprites() {
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    size_t bytes = sprites.size() * sizeof(SpriteVertex);
    if (bytes > spriteCap) spriteCap = std::max(bytes, spriteCap * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteCap), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprites.data());
  }

  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Color32 col) {
    sprites.push_back({a, {0, 0}, col});
    sprites.push_back({b, {0, 1}, col});
    sprites.push_back({c, {1, 1}, col});
    sprites.push_back({d, {1, 0}, col});
  }

  // Builds every particle quad; returns, per emitter, the first quad and the count through
  // the ranges array (quads are 4 vertices each).
  void BuildParticles(std::vector<std::pair<int, int>>& ranges) {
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

  std::vector<std::pair<int, int>> particleRanges;

  void SpriteUniforms() {
    glUseProgram(sprite.id);
    glUniformMatrix4fv(sprite.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    const Color& f = RenderSettings::fogColor;
    glUniform3f(sprite.fogColor, f.r, f.g, f.b);
    glUniform2f(sprite.fogRange, RenderSettings::fogStart, RenderSettings::fogEnd);
    glUniform3f(sprite.camPos, camPos.x, camPos.y, camPos.z);
  }

  void TextAndParticles() {
    sprites.clear();
    text.Build(sprites);
    int textQuads = static_cast<int>(sprites.size() / 4);
    BuildParticles(particleRanges);
    int total = static_cast<int>(sprites.size() / 4);
    if (total == 0) return;
    EnsureQuadIndices(total);
    UploadSprites();
    SpriteUniforms();
    glBindVertexArray(spriteVao);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    // Text: one draw per atlas, usually one for all the world's labels.
    if (textQuads > 0) {
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1i(sprite.mode, 0);
      glUniform1f(sprite.additive, 0.0f);
      for (const auto& run : text.runs()) {
        glUniform1f(sprite.fogOn, run.fog ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, FontTexture(run.atlas));
        Draw(GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(run.firstQuad) * 24));
      }
    }
    glUniform1f(sprite.fogOn, 1.0f);
    for (size_t e = 0; e < emitters.size(); ++e) {
      auto [first, count] = particleRanges[e];
      if (count <= 0) continue;
      const ParticleEmitter& pe = *emitters[e];
      bool additive = pe.blend == BlendMode::Additive;
      if (additive) glBlendFunc(GL_ONE, GL_ONE);
      else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1f(sprite.additive, additive ? 1.0f : 0.0f);
      int mode = pe.texture ? 3 : (pe.stretch > 0 ? 2 : 1);
      glUniform1i(sprite.mode, mode);
      glBindTexture(GL_TEXTURE_2D, EnsureTexture(pe.texture));
      Draw(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 24));
      stats.particles += count;
    }
    glDepthMask(GL_TRUE);
  }

  void PostPass(int width, int height) {
    PostVolume* v = PostVolume::main();
    if (!v || !v->IsActiveAndEnabled() || v->weight <= 0.001f) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(postProg);
    glUniform4f(postTint, v->tint.r, v->tint.g, v->tint.b, v->tint.a);
    glUniform1f(postWeight, Clamp01(v->weight));
    glUniform1f(postVignette, Clamp01(v->vignette));
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    glUniform2f(postAspect, std::max(aspect, 1.0f), std::max(1.0f / aspect, 1.0f));
    glBindVertexArray(postVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  void GuiPass(int width, int height) {
    const GuiDrawList& dl = Gui::DrawList();
    if (dl.batches.empty() || dl.vertices.empty() || dl.indices.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(guiProg);
    glUniform2f(guiScreen, static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    glBindVertexArray(guiVao);
    glBindBuffer(GL_ARRAY_BUFFER, guiVbo);
    size_t vb = dl.vertices.size() * sizeof(GuiVertex);
    if (vb > guiVboCap) guiVboCap = std::max(vb, guiVboCap * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(guiVboCap), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), dl.vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, guiIbo);
    size_t ib = dl.indices.size() * sizeof(uint32_t);
    if (ib > guiIboCap) guiIboCap = std::max(ib, guiIboCap * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(guiIboCap), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), dl.indices.data());
    glActiveTexture(GL_TEXTURE0);
    const uint32_t maxIndex = static_cast<uint32_t>(dl.indices.size());
    size_t i = 0;
    while (i < dl.batches.size()) {
      // Neighbouring batches of one texture whose index ranges touch go in one draw.
      const GuiBatch& b = dl.batches[i];
      uint32_t first = b.firstIndex, end = b.firstIndex + b.indexCount;
      size_t j = i + 1;
      while (j < dl.batches.size() && dl.batches[j].texture == b.texture && dl.batches[j].firstIndex == end) {
        end += dl.batches[j].indexCount;
        ++j;
      }
      end = std::min(end, maxIndex);
      if (end > first) {
        glBindTexture(GL_TEXTURE_2D, EnsureTexture(b.texture));
        Draw(GL_TRIANGLES, static_cast<GLsizei>(end - first), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * 4));
        ++stats.guiDrawCalls;
      }
      i = j;
    }
  }

  void Render(Scene& scene, int width, int height) {
    stats = RenderStats{};
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    width = std::max(width, 1);
    height = std::max(height, 1);
    Camera* cam = Camera::main();
    const bool haveCamera = ok && cam && cam->IsActiveAndEnabled();
    Color bg = haveCamera ? cam->background : Color::Black();

    opaque.clear();
    transparent.clear();
    casters.clear();
    instances.clear();
    emitters.clear();
    emitterMatrices.clear();
    text.Begin();

    if (haveCamera) {
      const Node* cn = cam->node();
      camPos = cn->Position();
      Quat r = cn->Rotation();
      camRight = Rotate(r, {1, 0, 0});
      camUp = Rotate(r, {0, 1, 0});
      camFwd = Rotate(r, {0, 0, 1});
      view = cam->ViewMatrix();
      float aspect = static_cast<float>(width) / static_cast<float>(height);
      proj = glm::perspective(cam->fieldOfView * kDeg2Rad, aspect, cam->nearClip, cam->farClip);
      viewProj = proj * view;
      frustum.From(viewProj);
      SetupShadows(*cam);
      Collect(scene.root(), Mat4(1.0f));

      // Batches: one draw per run of equal mesh and material (and shadow receiving); the
      // transparent ones far to near.
      std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        if (a.mat != b.mat) return a.mat < b.mat;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.receive < b.receive;
      });
      std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
      std::sort(casters.begin(), casters.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
      for (auto& it : casters) instances.push_back(it.model);
      for (auto& it : opaque) instances.push_back(it.model);
      for (auto& it : transparent) instances.push_back(it.model);
      UploadInstances();
      if (shadowsOn && !casters.empty()) ShadowPass(target);
      else if (shadowsOn) EnsureShadowTarget();
    }

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (haveCamera) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      // The world is left-handed and its triangles face the viewer when their corners run
      // clockwise; the view matrix keeps that orientation on screen.
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      glEnable(GL_CULL_FACE);
      MeshPassUniforms();
      OpaquePass(casters.size());
      TransparentPass(casters.size() + opaque.size());
      TextAndParticles();
      PostPass(width, height);
    }
    GuiPass(width, height);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    text.End();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) Log::WarnOnce("gl-error", "GL error " + std::to_string(err) + " during a frame");
  }
};

GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
GLRenderer::~GLRenderer() { impl_->Destroy(); }
bool GLRenderer::Init() { return impl_->Init(); }
void GLRenderer::Render(Scene& scene, int width, int height) { impl_->Render(scene, width, height); }
const RenderStats& GLRenderer::stats() const { return impl_->stats; }

void ReadPixelsTopDown(int width, int height, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = out.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}
