#pragma once
// Puts the chosen coat on the cat: the cat's own materials take the coat's colours and fur,
// the rig stays as it is. On the menu the player looks through the coats (`Step`); one not yet
// earned shows as a silhouette, and the cat goes on wearing the last earned one it was shown
// in. Every other screen shows the coat worn. The choice is kept under its own key.
#include <array>

#include "engine/render.h"
#include "engine/scene.h"
#include "game/cat/coats.h"

class CatWardrobe : public Component {
 public:
  // The cat's materials, set with the scene; a missing one is left alone.
  Material *fur = nullptr, *cream = nullptr, *dark = nullptr, *eye = nullptr, *nose = nullptr;

  int worn = 0;   // always a coat the record has earned
  int shown = 0;  // on the menu: the coat looked at, earned or not

  // One coat on (+1) or back (-1) through the list, round at its ends; a coat that is earned
  // becomes the one worn, and is kept.
  void Step(int dir);
  bool ShownLocked() const;
  // What the cat looks like this frame: the coat, and whether as a silhouette.
  int LookCoat() const { return lookCoat_; }
  bool LookSilhouette() const { return lookSilhouette_; }

  void Update() override;

 private:
  struct Surface {
    Color color, emission;
    Texture* texture = nullptr;
  };
  struct Dress {
    Surface fur, cream, dark, eye, nose;
  };
  // The record's total, or 0 before one is read.
  int32_t Total() const;
  // Takes the materials as the scene made them, as the first coat.
  void Capture();
  // The kept choice, once the record is there.
  void ReadKept();
  void Wear(int coat, bool silhouette);
  Dress DressOf(int coat);

  Dress built_;  // the cat as the scene made it: the first coat
  std::array<Texture*, kCoatCount> furs_{};
  bool read_ = false;
  int lookCoat_ = -1;
  bool lookSilhouette_ = false;
};
