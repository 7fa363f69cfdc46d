#pragma once
// The scene's painted textures, each from a fixed seed.
#include "engine/render.h"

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
// The billboards.
Texture* PaintAdQuorvo(Lettering& L);
Texture* PaintAdNimbo(Lettering& L);
Texture* PaintAdMachine(Lettering& L);
Texture* PaintAdFriday(Lettering& L);
// The sky.
Texture* PaintSkyline();
}  // namespace paint
