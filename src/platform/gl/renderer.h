#pragma once
// The GLES 3.0 renderer, shared by the desktop and the browser. One call draws a whole frame
// of a scene into the framebuffer that is bound at the time:
//   1. the shadow map of the moonlight, on the desktop quality level only;
//   then, into an offscreen target of the render scale's size:
//   2. the opaque world, batched by mesh and material and drawn instanced, after frustum
//      culling (identical static meshes share one buffer, so the road pieces of every segment
//      and every single box on the shared cube batch together);
//   3. what fades near the lens, back to front, each thing blended by what is left of it;
//      then transparent meshes, back to front;
//   4. world text from the font atlases, all labels in one stream;
//   5. particles, one draw per emitter;
//   then the post-processing, from that target to the picture:
//   6. the bloom of what glows, at an eighth of the target;
//   7. one pass of antialiasing, tone map, night grade and the post volume's flash, and, when
//      the scale is below 1, the upscale to the full buffer;
//   and last, at full resolution so that texts stay sharp:
//   8. the GUI draw list.
// It needs nothing but a current GLES 3 context (WebGL2 in the browser).
#include <cstdint>
#include <memory>
#include <vector>

class Scene;
class Camera;

struct RenderStats {
  int drawCalls = 0;        // every draw call of the frame, all passes
  int shadowDrawCalls = 0;  // of which in the shadow pass
  int guiDrawCalls = 0;     // of which for the GUI
  int meshRenderers = 0;    // mesh renderers drawn (after culling)
  int culled = 0;           // mesh renderers outside the view
  int textLabels = 0;
  int particles = 0;
  int postDrawCalls = 0;    // of which for the bloom and the post-processing
  int64_t triangles = 0;
  int targetWidth = 0, targetHeight = 0;  // the 3D passes' target
  int detailShed = 0;                     // extras dropped below the render scale's floor
  bool meshKinds = false;  // the world was drawn with the mesh shader's kinds, not the program for all
  // With GLRenderer::timePasses: milliseconds of each pass, each ended by a glFinish.
  float shadowMs = 0, opaqueMs = 0, transparentMs = 0, spriteMs = 0, bloomMs = 0, postMs = 0, guiMs = 0;
};

class GLRenderer {
 public:
  GLRenderer();
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  // Builds the shaders and buffers; needs a current context. False (with a warning on
  // standard error) when that fails, and Render then only clears.
  bool Init();
  // Optional, before Init in the same context: hands the shaders to the driver and returns at
  // once, so that they compile while the program does other work; Init then only collects them.
  void StartShaders();
  // Draws the scene as its main camera sees it into the bound framebuffer.
  void Render(Scene& scene, int width, int height);
  const RenderStats& stats() const;

  // The adaptive render scale. The backend reports the measured interval between frames once
  // a frame; the scale of the 3D target follows it between 1 and a floor that depends on the
  // buffer's size.
  void NoteFrameTime(float seconds);
  // 0: adaptive; otherwise a fixed scale in (0, 1].
  float renderScaleOverride = 0.0f;
  // The scale in use (of the last frame drawn, or the next when none was).
  float renderScale() const;
  // Below its floor the adaptive scale drops extras, one step each: the antialiasing filter
  // (where the quality level has it), then the shadows. How many are dropped; 0 with a fixed
  // scale.
  int detailShed() const;
  // Which of them are dropped now (both false with a fixed scale).
  bool antialiasShed() const;
  bool shadowsShed() const;
  // A backend with a last resort of its own that costs the look less than the detail (the
  // browser's drawing-buffer density: the world's pixels are the same at the floor) clears
  // this while it still has that to give; what is already dropped still comes back.
  bool mayDropDetail = true;
  // A floor of the backend's own above the buffer's (0: none): the scale goes no lower while
  // that backend still has a cheaper thing to give (the browser's drawing-buffer density, which
  // costs the GUI's sharpness before the world's).
  float scaleFloor = 0.0f;
  // The context is gone (a lost WebGL context): forgets every GL name without a GL call and
  // marks every mesh, texture, font atlas, target and shader for rebuilding. The next Init()
  // in a new context and Render() build them again from the CPU-side data.
  void DropGpuResources();

  // The post-processing's knobs: how strongly what glows blooms, and the antialiasing filter.
  float bloomStrength = 1.0f;
  bool antialias = true;
  // The two-tone line around the outlined things' silhouette (measuring tools turn it off to
  // find the silhouette itself).
  bool outlines = true;
  // Multisampling of the 3D target (0: none). Off by default: on a software rasteriser it costs
  // far more than the post filter (the render benchmark measures both).
  int msaaSamples = 0;

  // The first frame after Init as lean as it can be, so that it reaches the screen soonest: the
  // GUI alone, over the night; the next frame draws the world, which comes up out of the night
  // over `fadeInFrames` frames (0: at once). Off by default: a screenshot of the first frame
  // shows the full picture.
  bool leanFirstFrame = false;
  int fadeInFrames = 12;
  // The driver compiles programs behind our back and says when one is done without waiting
  // (KHR_parallel_shader_compile, which the backend has switched on): the programs handed over
  // after a lean first frame are then collected on the first frame that finds them done, and
  // until then the frames draw with what they have, rather than wait.
  bool parallelCompile = false;

  // Benchmarks only: a glFinish after every pass, and the time of each in stats().
  bool timePasses = false;

  // Side of the square shadow map in texels.
  int shadowMapSize = 1024;
  // Half the side of the square the shadow map covers, in world units, and how far ahead of
  // the camera its centre sits.
  float shadowRadius = 32.0f;
  float shadowAhead = 20.0f;

 private:
  struct Impl;  // the passes and the frame's order, in renderer.cpp
  std::unique_ptr<Impl> impl_;
};

// Whether the current context offers an extension ("GL_KHR_parallel_shader_compile"). In a
// native context whatever is offered is on; a browser's must be switched on by name first.
bool GLHasExtension(const char* name);

// Reads the bound framebuffer as RGBA8, top row first (the order image files want).
void ReadPixelsTopDown(int width, int height, std::vector<uint8_t>& out);
