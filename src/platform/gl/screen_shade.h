#pragma once
// The GUI's bands of shade (GuiShade) as the geometry of a pass that covers the whole
// picture: strips across the target, each vertex carrying what the shade makes of a pixel
// there (times w, plus rgb), in between as the GUI's quad would have blended it. Below full
// scale the scale-up lays the shade on the picture as it writes it, and the cat's line, drawn
// over the picture after, is shaded alike, so the frame shows what the GUI's quads would have
// made of it without blending a quad the size of the screen (at full scale the GUI draws its
// quads). Unshaded, it is the one triangle of any full-screen pass.
#include <GLES3/gl3.h>

#include <vector>

#include "engine/gui.h"

struct RenderStats;

namespace gl {

// The vertex stage of a pass drawn with a ScreenShade: vUV and vPos as kFullScreenVS gives
// them, and vShade.
inline const char* kShadedScreenVS = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aShade;
out vec2 vUV;
out vec2 vPos;
out vec4 vShade;
void main() {
  vUV = aPos * 0.5 + 0.5;
  vPos = aPos;
  vShade = aShade;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

class ScreenShade {
 public:
  void Create();
  void Destroy();
  void Forget();
  // The strips of `shades` (none: nullptr) over a picture `height` pixels high.
  void Build(const std::vector<GuiShade>* shades, int height);
  bool HasBands() const { return count_ > 3; }
  // The strips (or, when `shaded` is false or there is no band, the one triangle).
  void Draw(RenderStats& stats, bool shaded = true) const;

 private:
  struct Shade {
    float r, g, b, w;
  };
  void Strip(float y0, float y1, Shade s0, Shade s1);
  void Band(const GuiShade& band);
  std::vector<float> vertices_;  // this frame's; keeps its capacity
  std::vector<float> rows_;      // one band's breaks, in pixels
  std::vector<Shade> shades_;    // and its shade at each
  std::vector<const GuiShade*> order_;
  float height_ = 1;
  GLuint vao_ = 0, vbo_ = 0;
  size_t cap_ = 0;
  GLsizei count_ = 0;
};

}  // namespace gl
