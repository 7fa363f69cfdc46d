#pragma once
// Everything the scene hands the game instead of asset files: materials with their painted
// textures, the fonts, and the cat's rig.
#include <memory>
#include <vector>

#include "platform/render.h"

struct SceneAssets {
  Material *ground = nullptr, *sidewalk = nullptr, *stripe = nullptr, *edge = nullptr;
  Material *block = nullptr, *barrier = nullptr, *battery = nullptr;
  Material *building = nullptr, *window = nullptr, *window2 = nullptr;
  Material *billboard = nullptr, *billboardFrame = nullptr, *facadeB = nullptr;
  std::vector<Material*> ads;
  Material* backdrop = nullptr;
  Material *dark = nullptr, *eye = nullptr;
  Material *text = nullptr, *skyText = nullptr;
  Material *catFur = nullptr, *catDark = nullptr, *catEye = nullptr, *catNose = nullptr;
  Font* brandFont = nullptr;  // world labels
  Font* uiFont = nullptr;     // the interface
  Font* uiFontBold = nullptr;
};

// Builds the materials and paints their textures; loads the fonts from `fontDir`
// (DejaVuSans.ttf and DejaVuSans-Bold.ttf). A missing font leaves its field empty.
SceneAssets BuildSceneAssets(const std::string& fontDir);

struct CatRig {
  Node* visual = nullptr;
  Node* head = nullptr;
  std::vector<Node*> tailSegments;
  std::vector<Node*> paws;  // front paws first
  std::vector<Renderer*> renderers;
};

// Builds the cat of boxes under the runner's node, facing +z.
CatRig BuildCatRig(Node* runner, const SceneAssets& assets);
