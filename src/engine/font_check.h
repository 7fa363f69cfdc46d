#pragma once
// A TrueType file is checked before stb_truetype sees it. stb_truetype trusts every offset and
// count in the file and is never told its length, so a truncated or hostile font would make it
// read past the end. The check walks exactly what the font code will later read (the table
// directory, head, maxp, hhea, hmtx, loca, every glyph outline, the Unicode cmap subtable, and
// the kerning in GPOS or kern) and accepts the font only when all of it lies inside the data.
//
// It also mends what is harmless to mend: the binary-search hints of a format 4 cmap are
// rewritten from its segment count, so a font with wrong hints still maps characters.
#include <cstddef>
#include <string>

struct FontCheck {
  bool ok = false;
  std::string why;      // what is wrong, when not ok
  int fontStart = 0;    // where the first font of the file starts (collections hold several)
  int numGlyphs = 0;    // glyph indices at or above this must not be handed to the font code
  bool gposOk = false;  // GPOS kerning is present and whole; else it must be switched off
  bool kernOk = false;  // the same for the older kern table
};

FontCheck CheckFont(unsigned char* data, size_t size);

// Fonts larger than this are not read (the game's faces are under 1 MiB).
constexpr size_t kFontMaxBytes = 64u << 20;
