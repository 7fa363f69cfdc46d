#pragma once
// What the sky group holds besides the backdrop band: the moon over the street ahead and the
// night's words written across the sky, ahead for the run and behind for the menu's view.
#include "engine/scene.h"
#include "scene/scene_assets.h"

struct SkyDressing {
  Node* moon = nullptr;
  Node* aheadText = nullptr;   // seen down the street while running
  Node* behindText = nullptr;  // seen from the menu's camera, which looks back at the cat
};

SkyDressing BuildSkyDressing(Node* sky, const SceneAssets& assets);
