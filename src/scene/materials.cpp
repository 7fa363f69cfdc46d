#include "scene/scene_assets.h"

#include "game/track/track_spawner.h"
#include "scene/districts.h"
#include "scene/fonts.h"
#include "scene/painter.h"
#include "scene/paintings.h"

// The scene's materials: what each surface of the street, the city, the obstacles and the cat
// is made of, with the textures painted for it.
using namespace paint;

SceneAssets BuildSceneAssets(const std::string& fontDir) {
  SceneAssets a;
  const SceneFaces faces = FindSceneFaces(fontDir);
  const std::string& regular = faces.regular;
  const std::string& bold = faces.bold;
  const std::string& code = faces.code;
  if (!regular.empty()) {
    a.uiFont = Font::LoadShared(regular, "Interface", bold);
    a.uiFontBold = a.uiFont;
  }
  // World labels are code all through: "BUG" on a body, the conflict marker, the sky's commit.
  if (!code.empty()) a.brandFont = Font::LoadShared(code, "Code");
  // The painting fonts are private: their glyphs at poster sizes need not sit in any atlas
  // that the game draws from. Their faces are the ones just read, not read again.
  // Shared with the paintings done after the first frame.
  auto lettering = std::make_shared<Lettering>();
  if (!bold.empty())
    lettering->font = a.uiFont && a.uiFont->HasBold() ? Font::WithFace(*a.uiFont, true, "Painter") : Font::Load(bold, "Painter");
  if (!code.empty())
    lettering->mono = a.brandFont ? Font::WithFace(*a.brandFont, false, "PainterCode") : Font::Load(code, "PainterCode");

  // The puddles' sheen (the asphalt's glow mask) catches a cool city light.
  a.ground = NewMat("Road", Color::White(), PaintAsphalt(), {0.22f, 0.3f, 0.5f});
  a.sidewalk = NewMat("Sidewalk", Color::White(), PaintPaving());
  a.stripe = NewMat("LaneLine", Color::White(), PaintDashes(), {0.95f, 0.92f, 0.8f});
  a.stripe->textureScale = {1, 10};
  a.edge = NewMat("Curb", Color::White(), PaintCurb(), {0.25f, 0.3f, 0.4f});
  a.edge->textureScale = {1, 15};

  // Lit windows shine past white into the bloom; the walls between them stay dark.
  Texture* offices = PaintOffices();
  Texture* flats = PaintFlats();
  a.building = NewMat("FacadeA", Color::White(), offices, {1.3f, 1.3f, 1.3f});
  a.facadeB = NewMat("FacadeB", Color::White(), flats, {1.4f, 1.3f, 1.2f});
  // The code strips on the sidewalks: the city's two syntax colours, glowing.
  a.window = NewMat("CodeA", {0.35f, 1.0f, 0.55f}, nullptr, {0.4f, 1.25f, 0.62f});
  a.window2 = NewMat("CodeB", {1.0f, 0.6f, 0.15f}, nullptr, {1.2f, 0.7f, 0.16f});

  a.billboard = NewMat("Billboard", {0.1f, 0.1f, 0.16f}, nullptr, {0.05f, 0.05f, 0.1f});
  // The frame is a neon tube: it pulses (the track does that) well past white into the bloom.
  a.billboardFrame = NewMat("BillboardFrame", {1.0f, 0.6f, 0.15f}, nullptr, {1.7f, 0.95f, 0.22f});
  Texture* ads[] = {PaintAdQuorvo(*lettering), PaintAdMachine(*lettering), PaintAdNimbo(*lettering), PaintAdFriday(*lettering)};
  for (Texture* t : ads) {
    // Screens light themselves.
    Material* m = NewMat(t->name.c_str(), Color::White(), t, {0.3f, 0.3f, 0.3f});
    m->unlit = true;
    a.ads.push_back(m);
  }

  // The sky and the skyline behind the city: the first district's (BuildDistricts paints it).
  a.backdrop = NewMat("Backdrop", Color::White());
  a.backdrop->unlit = true;
  a.backdrop->fog = false;
  BuildDistricts(a, lettering, offices, flats);

  a.block = NewMat("Bug", Color::White(), PaintBugSkin(), {0.75f, 0.2f, 0.3f});
  // The BUG's eyes stare out of the dark.
  a.eye = NewMat("BugEye", {1, 1, 1}, nullptr, {1.6f, 1.55f, 1.4f});
  a.dark = NewMat("Dark", {0.06f, 0.06f, 0.08f});
  // Lit enough to read, never as bright as the cat in front of it.
  a.barrier = NewMat("Barrier", Color::White(), PaintBarrier(), {0.34f, 0.24f, 0.06f});
  // Tokens glow cyan, not white: the bloom keeps their colour.
  a.battery = NewMat("Token", {0.35f, 0.9f, 1.0f}, nullptr, {0.3f, 1.0f, 1.3f});

  a.text = NewMat("WorldText", Color::White());
  a.text->unlit = true;
  a.text->blend = BlendMode::Alpha;
  a.skyText = NewMat("SkyText", {0.35f, 1.0f, 0.55f});
  a.skyText->unlit = true;
  a.skyText->blend = BlendMode::Alpha;
  a.skyText->fog = false;
  if (a.brandFont) a.text->mainTexture = a.skyText->mainTexture = a.brandFont->texture();

  // The cat is the brightest warm thing in a cool night: a light ginger coat with dark tabby
  // stripes, and a cool rim of light around its outline that parts it from the road.
  a.catFur = NewMat("CatFur", Color::White(), PaintFur("CatFur", {1.0f, 0.56f, 0.2f}, {0.5f, 0.19f, 0.05f}), {0.55f, 0.55f, 0.55f});
  a.catDark = NewMat("CatDark", {0.16f, 0.08f, 0.05f});
  a.catCream = NewMat("CatCream", {1.0f, 0.93f, 0.82f}, nullptr, {0.38f, 0.34f, 0.28f});
  const Color catRim{0.55f, 0.78f, 1.0f, 1.0f};
  for (Material* m : {a.catFur, a.catDark, a.catCream}) m->rim = catRim;
  a.catEye = NewMat("CatEye", {0.55f, 1.0f, 0.45f}, nullptr, {0.4f, 0.9f, 0.35f});
  a.catNose = NewMat("CatNose", {1.0f, 0.52f, 0.62f}, nullptr, {0.2f, 0.08f, 0.1f});
  // The record's gate: a warm gold line that glows well past the bloom's threshold.
  a.gate = NewMat("RecordGate", {1.0f, 0.85f, 0.3f}, nullptr, {2.2f, 1.6f, 0.45f});
  a.gate->fog = false;
  // A warm pool of light that the cat carries along the cool street, added to the road.
  a.catGlow = NewMat("CatGlow", {1.0f, 0.58f, 0.26f, 0.8f}, PaintGlowPool());
  a.catGlow->unlit = true;
  a.catGlow->blend = BlendMode::Additive;
  a.catGlow->doubleSided = true;
  a.cube = TrackSpawner::MeshBuilder::CreateCube();
  return a;
}
