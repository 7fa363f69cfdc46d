#pragma once
// The scene's painted textures, each from a fixed seed.
#include "engine/render.h"
#include "game/cat/coats.h"

namespace paint {
struct Lettering;

// The street.
Texture* PaintAsphalt();
Texture* PaintPaving();
Texture* PaintDashes();
Texture* PaintCurb();
// The buildings.
Texture* PaintOffices();
Texture* PaintFlats();
// The obstacles and the cat.
Texture* PaintBugSkin();
Texture* PaintBarrier();
Texture* PaintFur(const char* name, const Color& base, const Color& stripe);
// A coat's fur in its pattern; a tabby is the cat's own fur in other colours.
Texture* PaintCoatFur(const char* name, const Color& ground, const Color& marks, CoatPattern pattern);
// The billboards.
Texture* PaintAdQuorvo(Lettering& L);
Texture* PaintAdNimbo(Lettering& L);
Texture* PaintAdMachine(Lettering& L);
Texture* PaintAdFriday(Lettering& L);
// The sky.
Texture* PaintSkyline();
}  // namespace paint
