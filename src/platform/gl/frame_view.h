#pragma once
// What a frame is drawn from, read once at its top from the scene and the settings: the
// camera, the light and its shadow map's projection, the fog, the post volume, the quality
// level and what the render scale has shed, and the GUI's draw list. The passes read this and
// nothing else of the scene's state.
#include "platform/gl/gl_common.h"
#include "engine/math.h"

class GLRenderer;
class RenderScaleController;
struct GuiDrawList;

namespace gl {

struct FrameView {
  int width = 1, height = 1;              // the drawing buffer
  int targetWidth = 1, targetHeight = 1;  // the world's target, at the render scale

  // The camera; without one the world's passes only clear to black.
  bool camera = false;
  Color background = Color::Black();
  Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
  Vec3 camPos{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};
  Frustum frustum;
  // The near-camera fade: a tube from the camera toward its subject, and a ball at the lens.
  FadeVolume fade;

  // The moonlight: toward it, and its colour times its intensity (black without one).
  Vec3 toLight{0, 1, 0};
  Color lightColor{0, 0, 0, 1};
  // The shadow map: whether this frame has one, its size, the light's view of the square it
  // covers, and that view mapped to the map's texture coordinates.
  bool shadows = false;
  int shadowMapSize = 0;
  Mat4 lightViewProj{1.0f}, shadowMat{1.0f};
  Frustum lightFrustum;

  Color ambient{0, 0, 0, 1};
  Color fogColor{0, 0, 0, 1};
  float fogStart = 0, fogEnd = 0;

  // The post volume's flash: 0 for none, then its tint and how much of it is at the edges.
  float flash = 0;
  Color flashTint{0, 0, 0, 0};
  float flashVignette = 0;
  float bloomStrength = 1;
  // The picture's exposure: below 1 while the world comes up out of the night after a lean
  // first frame.
  float exposure = 1;
  // The line around the outlined things (the cat).
  bool outlines = true;

  // The desktop quality level ("PC"): the shadow map, the antialiasing filter, the finer glow.
  bool pc = true;
  bool antialias = false;  // the post filter, after what the scale shed
  int msaaSamples = 0;
  // The extras the render scale dropped below its floor this frame.
  bool shedAa = false, shedShadows = false;
  // Whether the frame may wait for the GPU to answer a question (the world's first frame after
  // a lean one may not: in a browser every answer waits for all the work sent before it).
  bool mayWait = true;
  // The driver says when a program is done without waiting (GLRenderer::parallelCompile): one
  // handed over ahead and not done yet is left out of this frame.
  bool parallelCompile = false;

  const GuiDrawList* gui = nullptr;
};

// Reads the scene's camera, light, fog and post volume, the quality level and the GUI's list
// into the view of a `width` x `height` frame, with the renderer's settings; the render scale
// (which `scaler` picks unless the settings fix it) sizes the world's target and says what is
// shed.
FrameView BuildFrameView(const GLRenderer& settings, RenderScaleController& scaler, int width, int height);

}  // namespace gl
