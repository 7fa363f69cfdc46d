#pragma once
// The immediate-mode GUI. Each frame the GUI pass turns labels, boxes, buttons and textures
// into one draw list of textured, coloured triangles in screen pixels (origin top-left,
// y down), which a renderer draws over the 3D frame and the headless backend records.
#include <cstdint>
#include <vector>

#include "platform/math.h"

class Texture;

struct GuiVertex {
  float x, y;  // pixels, origin top-left
  float u, v;
  Color32 color;
};

struct GuiBatch {
  const Texture* texture = nullptr;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct GuiDrawList {
  std::vector<GuiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<GuiBatch> batches;
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
};

struct Gui {
  static void BeginFrame();
  static void EndFrame();
  // The finished draw list of the last GUI pass.
  static const GuiDrawList& DrawList();
};
