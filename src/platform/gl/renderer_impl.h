#pragma once
// The renderer's inside, shared by its passes: one file per pass (shadow_pass.cpp,
// opaque_pass.cpp, transparent_pass.cpp, sprite_pass.cpp, bloom_pass.cpp, post_pass.cpp,
// gui_pass.cpp), the uploads and targets in resources.cpp and targets.cpp, the walk over the
// scene in collect.cpp, and the order of the frame in renderer.cpp.
#include <GLES3/gl3.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render.h"
#include "platform/gl/gl_common.h"
#include "platform/gl/render_scale.h"
#include "platform/gl/renderer.h"
#include "platform/gl/text_batch.h"

class ParticleEmitter;
class Node;

namespace gl {
GLuint Link(const char* vs, const char* fs, std::string& log, const char* defines = "");
// A program whose compiles and link are issued and not yet asked about. The driver (and a
// browser's GPU process, in parallel) works on it until FinishLink asks for the result.
struct PendingProgram {
  GLuint program = 0, vs = 0, fs = 0;
};
PendingProgram StartLink(const char* vs, const char* fs, const char* defines = "");
// The linked program, or 0 with the reason added to log.
GLuint FinishLink(PendingProgram& p, std::string& log);
}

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
    bool fade = false;  // near the lens or between the camera and what it follows
    Mat4 model{1.0f};
    float depth = 0;  // distance from the camera, for the transparent sort
  };
  struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, shadowMat, uvScale, tex, shadowMap, color, emission, rim, edgePx, lightDir, lightColor, ambient,
        fogColor, fogRange, camPos, unlit, fogOn, shadowOn, opaque;
  };
  struct SpriteProgram {
    GLuint id = 0;
    GLint viewProj, tex, mode, additive, fogColor, fogRange, camPos, fogOn;
  };
  // A colour texture with an optional depth buffer, drawn into through its framebuffer.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
  };

  // Every GL name the renderer holds. Forgetting the context is forgetting this struct.
  struct Gpu {
    MeshProgram mesh{};
    MeshProgram meshFade{};  // the same with the near-camera fade (its discard costs early depth)
    GLuint shadowProg = 0;
    GLint shadowViewProj = -1;
    SpriteProgram sprite{};
    GLuint guiProg = 0;
    GLint guiScreen = -1, guiTex = -1;
    GLuint bloomDownProg = 0;
    GLint bloomDownSrc = -1, bloomDownTexel = -1, bloomDownFromScene = -1;
    GLuint blurProg = 0;
    GLint blurSrc = -1, blurStep = -1;
    // The picture's pass, with and without the antialiasing filter.
    struct Composite {
      GLuint id = 0;
      GLint scene = -1, bloom = -1, texel = -1, bloomGain = -1, tint = -1, flash = -1, vignette = -1, aspect = -1,
            aspectInv2 = -1, exposure = -1;
    } composite, compositeAa;
    GLuint copyProg = 0;
    // The scene target read pixel for pixel, by the picture's pass at the target's own size.
    GLuint nearestSampler = 0;
    GLint copySrc = -1;

    std::vector<GpuMesh> meshes;
    std::vector<GpuTexture> textures;
    std::unordered_map<uint64_t, int> meshByContent;
    GLuint whiteTex = 0;
    GLuint blackTex = 0;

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

    Target scene;               // the 3D passes, at the render scale
    GLuint msFbo = 0, msColor = 0, msDepth = 0;  // the same multisampled, when asked for
    int msWidth = 0, msHeight = 0, msSamples = 0;
    Target resolved;            // the graded picture at the render scale, when it is below 1
    Target bloom[1], bloomTmp[1];  // the glow, at an eighth of the scene
  };

  uint32_t generation = 0;
  bool ok = false;
  RenderStats stats;
  GLRenderer* owner = nullptr;
  Gpu g;
  RenderScaleController scaler;
  float scaleInUse = 1.0f;
  // The extras the scale has dropped below its floor, this frame.
  bool shedAa = false, shedShadows = false;
  // This frame is the lean first one (GLRenderer::leanFirstFrame).
  bool leanInUse = false;
  uint32_t framesDrawn = 0;

  // Per-frame lists; they keep their capacity, so a steady frame allocates nothing.
  std::vector<Item> opaque, transparent, casters;
  std::vector<Mat4> instances;
  std::vector<uint32_t> quadIndices;
  std::vector<gl::SpriteVertex> sprites;
  std::vector<const ParticleEmitter*> emitters;
  std::vector<Mat4> emitterMatrices;
  std::vector<std::pair<int, int>> particleRanges;
  std::vector<uint8_t> scratch;
  TextBatch text;
  struct Group {
    size_t first, end;
    float nearest;
  };
  std::vector<Group> groups;

  Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
  Vec3 camPos{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};
  gl::Frustum frustum;
  gl::Frustum lightFrustum;
  bool shadowsOn = false;
  Mat4 lightViewProj{1.0f};
  Mat4 shadowMat{1.0f};
  // The near-camera fade: a tube from the camera toward its subject, and a ball at the lens.
  gl::FadeVolume fade;

  int Draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instanceCount = 1) {
    if (instanceCount == 1) glDrawElements(mode, count, type, offset);
    else glDrawElementsInstanced(mode, count, type, offset, instanceCount);
    ++stats.drawCalls;
    return 1;
  }
  void DrawFullScreen() {
    glBindVertexArray(g.postVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.postDrawCalls;
  }

  // resources.cpp
  // The programs. What the first frame draws with (lit meshes, sprites, the GUI, the picture)
  // is issued by StartShaders (or by Init when nothing was); the rest on first use, or, after
  // a lean first frame, all at once right after it, in the order frames want them.
  enum {
    kMeshProg, kSpriteProg, kGuiProg, kCompositeProg, kFirstPrograms,
    kFadeProg = kFirstPrograms, kShadowProg, kCompositeAaProg, kBloomDownProg, kBlurProg, kCopyProg, kPrograms
  };
  gl::PendingProgram pending[kPrograms];
  bool programFailed[kPrograms] = {};
  bool shadersStarted = false;
  // The driver says when a program is built (KHR_parallel_shader_compile), so a frame can ask
  // without waiting for it.
  bool parallelCompile = false;
  void StartShaders();
  bool Init();
  void Destroy();
  void Forget();
  void UploadMesh(GpuMesh& m, const Mesh& src);
  int EnsureMesh(const Mesh* m);
  GLuint EnsureTexture(const Texture* t);
  GLuint& ProgramName(int k);
  void StartProgram(int k);
  // Program k, issued now if it was not; with `wait` the frame waits for the driver to build
  // it, without it 0 until a frame's CollectPrograms has found it built.
  GLuint Program(int k, bool wait);
  // Once a frame: takes what the driver has finished (one program a frame where it cannot tell).
  void CollectPrograms();
  // Whether the optional passes may wait for their programs in this frame: after a lean first
  // frame they are left out until built, so no frame stalls on a compile.
  bool waitForPrograms = true;
  bool EnsureFadeProgram() { return Program(kFadeProg, true) != 0; }

  // targets.cpp
  bool EnsureTarget(Target& t, int width, int height, bool depth, bool linear);
  void DeleteTarget(Target& t);
  // The multisampled twin of the scene target; 0 when multisampling is off or unavailable.
  GLuint EnsureMultisample(int width, int height, int samples);

  // collect.cpp
  // groupFade: the fade amount of the group (FadeGroup) the node belongs to, 0 for none, -1
  // under a group that never fades.
  void Collect(const Node* n, const Mat4& parent, float groupFade = 0.0f);
  void SetupFade(const Camera& cam, float aspect);

  // shadow_pass.cpp
  void SetupShadows(const Camera& cam);
  void EnsureShadowTarget();
  void ShadowPass();

  // opaque_pass.cpp
  void BindInstances(size_t first);
  void UploadInstances();
  void MeshPassUniforms(const MeshProgram& p);
  void SetMaterial(const MeshProgram& p, const Material& m, bool receive);
  void OpaquePass(size_t base);

  // transparent_pass.cpp
  void TransparentPass(size_t base);

  // sprite_pass.cpp
  void EnsureQuadIndices(int quads);
  void UploadSprites();
  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Color32 col);
  void BuildParticles(std::vector<std::pair<int, int>>& ranges);
  void SpriteUniforms();
  void TextAndParticles();

  // bloom_pass.cpp: the glow of emissive surfaces, blurred at low resolution; how many glow
  // buffers it left (0 or 1).
  int BloomPass();

  // post_pass.cpp: tone map, grade, antialiasing and the flash into `out`, then (below full
  // scale) the upscale.
  void PostPass(GLuint out, int width, int height, int bloomLevels);

  // gui_pass.cpp
  void GuiPass(int width, int height);

  // renderer.cpp
  void Render(Scene& scene, int width, int height);
  float PickScale(int width, int height);
};
