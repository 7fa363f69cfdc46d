#pragma once
// Everything the scene hands the game instead of asset files: materials with their painted
// textures, the fonts, and the cat's rig.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "game/track/districts.h"

struct SceneAssets {
  Material *ground = nullptr, *sidewalk = nullptr, *stripe = nullptr, *edge = nullptr;
  Material *block = nullptr, *barrier = nullptr, *battery = nullptr;
  Material *building = nullptr, *window = nullptr, *window2 = nullptr;
  Material *billboard = nullptr, *billboardFrame = nullptr, *facadeB = nullptr;
  std::vector<Material*> ads;
  Material* backdrop = nullptr;
  std::vector<DistrictLook> districts;  // the city's districts, the first in the materials above
  Material *dark = nullptr, *eye = nullptr;
  Material *text = nullptr, *skyText = nullptr;
  Material *catFur = nullptr, *catDark = nullptr, *catEye = nullptr, *catNose = nullptr, *catCream = nullptr;
  Material* gate = nullptr;   // the record's gate across the road
  Material* catGlow = nullptr;  // the warm light on the road under the cat
  Mesh* cube = nullptr;       // the unit cube the cat is built of
  Font* brandFont = nullptr;  // world labels
  Font* uiFont = nullptr;     // the interface (its bold requests use the bold face)
  Font* uiFontBold = nullptr;
  // What the first frame does not show (the later districts' skies and posters) is painted
  // after it: one texture a job, each to run once, in order.
  std::vector<std::function<void()>> paintLater;
};

// Builds the materials and paints their textures; loads the fonts from `fontDir` or from
// where their Debian packages install them (Manrope for the interface, JetBrains Mono for the
// world's code texts), with DejaVu in their place when they are missing. With no font at all
// a font field stays empty and the advertisements fall back to pixel letters.
SceneAssets BuildSceneAssets(const std::string& fontDir);

struct CatRig {
  Node* visual = nullptr;
  Node* head = nullptr;
  std::vector<Node*> tailSegments;
  std::vector<Node*> paws;  // front paws first
  std::vector<Renderer*> renderers;
};

// Builds the cat of boxes under the runner's node, facing +z, its paws on the road when the
// runner floats at its usual 0.6.
CatRig BuildCatRig(Node* runner, const SceneAssets& assets);
