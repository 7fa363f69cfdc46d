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
// The districts' billboards, in three layouts that each district fills with its own words
// and colours: a poster under a kicker band, a terminal window, a badge beside a slogan.
struct AdWords {
  const char* a;  // the kicker, the window's title, or the badge's symbol
  const char* b;  // the headline
  const char* c;  // the lines under it
  const char* d;
};
Texture* PaintAdPoster(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w);
Texture* PaintAdTerminal(Lettering& L, const char* name, const Color& bg, const Color& accent, const AdWords& w);
Texture* PaintAdBadge(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w);
// The sky. One district's night: the gradient from the horizon up, the stars, and the glow over
// the horizon ahead, where the release sign stands.
struct SkyStyle {
  Color low, mid, high;  // at the horizon, a little above it, at the top of the band
  Color glow;            // over the horizon ahead (and behind: the band repeats); alpha its strength
  float glowWidth;       // its half width, in texels of the 1024 around half the circle
  int stars;
  Color starTint;
};
// The skyline's towers in front of a sky left clear (alpha 0), painted once for every sky.
Texture* PaintSkylineTowers();
// A district's sky behind the towers into `into`, a texture of the same size or the towers'
// own; every pixel ends opaque. Returns `into`.
Texture* PaintSky(Texture* towers, Texture* into, const SkyStyle& st, uint32_t seed);
}  // namespace paint
