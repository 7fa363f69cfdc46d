#include "scene/SceneAssets.h"

// Scaffolding until the painted assets land: flat colours, no fonts, a box for a cat.
namespace {
Material* Flat(const char* name, Color c, Color emission = Color::Clear()) {
  Material* m = Assets::NewMaterial(name);
  m->color = c;
  m->emission = emission;
  return m;
}
}  // namespace

SceneAssets BuildSceneAssets(const std::string&) {
  SceneAssets a;
  a.ground = Flat("Road", {0.12f, 0.13f, 0.18f});
  a.sidewalk = Flat("Sidewalk", {0.25f, 0.26f, 0.32f});
  a.stripe = Flat("LaneLine", {0.9f, 0.9f, 0.8f});
  a.edge = Flat("Curb", {0.6f, 0.6f, 0.65f});
  a.block = Flat("Bug", {0.85f, 0.2f, 0.25f});
  a.barrier = Flat("Barrier", {1.0f, 0.75f, 0.2f});
  a.battery = Flat("Token", {0.35f, 0.88f, 1.0f}, {0.35f, 0.88f, 1.0f});
  a.building = Flat("FacadeA", {0.15f, 0.16f, 0.25f});
  a.facadeB = Flat("FacadeB", {0.2f, 0.14f, 0.24f});
  a.window = Flat("CodeA", {0.35f, 1.0f, 0.55f}, {0.2f, 0.7f, 0.35f});
  a.window2 = Flat("CodeB", {1.0f, 0.6f, 0.15f}, {0.7f, 0.4f, 0.1f});
  a.billboard = Flat("Billboard", {0.1f, 0.1f, 0.15f});
  a.billboardFrame = Flat("BillboardFrame", {1.0f, 0.6f, 0.15f}, {1.0f, 0.6f, 0.15f});
  a.backdrop = Flat("Backdrop", {0.08f, 0.09f, 0.2f});
  a.backdrop->unlit = true;
  a.dark = Flat("Dark", {0.05f, 0.05f, 0.07f});
  a.eye = Flat("Eye", {1, 1, 1});
  a.text = Flat("WorldText", {1, 1, 1});
  a.text->unlit = true;
  a.text->blend = BlendMode::Alpha;
  a.skyText = Flat("SkyText", {0.35f, 1.0f, 0.55f});
  a.skyText->unlit = true;
  a.skyText->blend = BlendMode::Alpha;
  a.catFur = Flat("CatFur", {0.95f, 0.6f, 0.25f});
  a.catDark = Flat("CatDark", {0.2f, 0.12f, 0.08f});
  a.catEye = Flat("CatEye", {0.5f, 1.0f, 0.6f}, {0.3f, 0.8f, 0.4f});
  a.catNose = Flat("CatNose", {1.0f, 0.5f, 0.6f});
  return a;
}

CatRig BuildCatRig(Node* runner, const SceneAssets&) {
  CatRig rig;
  rig.visual = runner->CreateChild("Visual");
  rig.head = rig.visual->CreateChild("Head");
  rig.head->localPosition = {0, 0.35f, 0.45f};
  return rig;
}
