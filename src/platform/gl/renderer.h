#pragma once
// The GLES 3.0 renderer, shared by the desktop and the browser. One call draws a whole frame
// of a scene into the framebuffer that is bound at the time:
//   1. the shadow map of the moonlight, on the desktop quality level only;
//   2. the opaque world, batched by mesh and material and drawn instanced, after frustum
//      culling (identical static meshes share one buffer, so the road pieces of every segment
//      and every single box on the shared cube batch together);
//   3. transparent meshes, back to front;
//   4. world text from the font atlases, all labels in one stream;
//   5. particles, one draw per emitter;
//   6. the post volume's full-screen flash;
//   7. the GUI draw list.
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
  int64_t triangles = 0;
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
  // Draws the scene as its main camera sees it into the bound framebuffer.
  void Render(Scene& scene, int width, int height);
  const RenderStats& stats() const;

  // Side of the square shadow map in texels.
  int shadowMapSize = 1024;
  // Half the side of the square the shadow map covers, in world units, and how far ahead of
  // the camera its centre sits.
  float shadowRadius = 32.0f;
  float shadowAhead = 20.0f;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the bound framebuffer as RGBA8, top row first (the order image files want).
void ReadPixelsTopDown(int width, int height, std::vector<uint8_t>& out);
