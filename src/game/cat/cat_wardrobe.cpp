#include "game/cat/cat_wardrobe.h"

#include "game/rules/game_manager.h"
#include "scene/paintings.h"

namespace {
void Put(Material* m, const Color& color, const Color& emission, Texture* tex) {
  if (!m) return;
  m->color = color;
  m->emission = emission;
  m->mainTexture = tex;
}
}  // namespace

void CatWardrobe::Capture() {
  auto take = [](Material* m) {
    Surface s;
    if (m) s = {m->color, m->emission, m->mainTexture};
    return s;
  };
  built_ = {take(fur), take(cream), take(dark), take(eye), take(nose)};
  furs_[0] = built_.fur.texture;
  lookCoat_ = 0;
}

int32_t CatWardrobe::Total() const {
  GameManager* gm = GameManager::I;
  return gm ? gm->Data.totalBatteries : 0;
}

bool CatWardrobe::ShownLocked() const { return !CoatUnlocked(shown, Total()); }

void CatWardrobe::Step(int dir) {
  ReadKept();
  shown = ((shown + dir) % kCoatCount + kCoatCount) % kCoatCount;
  if (CoatUnlocked(shown, Total()) && shown != worn) {
    worn = shown;
    CoatChoice::Save(worn);
  }
}

CatWardrobe::Dress CatWardrobe::DressOf(int coat) {
  if (coat == 0) return built_;
  const CoatLook& k = Coats()[static_cast<size_t>(coat)].look;
  if (!furs_[static_cast<size_t>(coat)]) {
    // Painted when first worn or looked at, on the menu, never during a run.
    furs_[static_cast<size_t>(coat)] = paint::PaintCoatFur("CoatFur", k.fur, k.marks, k.pattern);
  }
  Dress d = built_;
  d.fur.texture = furs_[static_cast<size_t>(coat)];
  d.cream.color = k.cream;
  // The pale parts glow as the built cat's do, in their own colour: a dark coat's muzzle stays dark.
  d.cream.emission = Color(k.cream.r * 0.38f, k.cream.g * 0.38f, k.cream.b * 0.38f, 1.0f);
  d.dark.color = k.dark;
  d.eye.color = k.eye;
  d.eye.emission = k.eyeGlow;
  d.nose.color = k.nose;
  return d;
}

void CatWardrobe::Wear(int coat, bool silhouette) {
  if (coat == lookCoat_ && silhouette == lookSilhouette_) return;
  lookCoat_ = coat;
  lookSilhouette_ = silhouette;
  if (silhouette) {
    // A shape against the street with the price beside it: no colour, no glow, no fur; only
    // the rim of light around it.
    const Color shade{0.015f, 0.015f, 0.02f, 1.0f};
    for (Material* m : {fur, cream, dark, eye, nose}) Put(m, shade, Color::Clear(), nullptr);
    return;
  }
  Dress d = DressOf(coat);
  Put(fur, d.fur.color, d.fur.emission, d.fur.texture);
  Put(cream, d.cream.color, d.cream.emission, d.cream.texture);
  Put(dark, d.dark.color, d.dark.emission, d.dark.texture);
  Put(eye, d.eye.color, d.eye.emission, d.eye.texture);
  Put(nose, d.nose.color, d.nose.emission, d.nose.texture);
}

void CatWardrobe::ReadKept() {
  GameManager* gm = GameManager::I;
  if (read_ || !gm || gm->State == GameState::Loading) return;
  Capture();
  // The record is read by now: a kept coat the record has not earned (a record started
  // afresh) gives way to the first.
  read_ = true;
  int kept = CoatChoice::Load();
  worn = CoatUnlocked(kept, Total()) ? kept : 0;
  shown = worn;
}

void CatWardrobe::Update() {
  GameManager* gm = GameManager::I;
  if (!gm || gm->State == GameState::Loading) return;
  ReadKept();
  if (gm->State == GameState::Menu) {
    Wear(shown, !CoatUnlocked(shown, Total()));
  } else {
    shown = worn;
    Wear(worn, false);
  }
}
