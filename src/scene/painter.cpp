/*
 * Measures and draws strings into a canvas, and makes materials with their colour, texture and
 * emission set. Measuring and drawing advance the pen by the same steps, which is what lets
 * Centered and the posters' Fit trust a width before anything is painted. Both switch to
 * stb_easy_font's block letters when Face gives no font.
 */
#include "scene/painter.h"

#include <algorithm>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace paint {

float Lettering::Width(const std::string& s, int px, bool code) {
  Font* font = Face(code);
  // Block letters grow by whole factors only: px 42 gives round(42 / 9) = 5, so a line about 35
  // pixels tall.
  if (!font) return static_cast<float>(stb_easy_font_width(const_cast<char*>(s.c_str()))) * Scale(px);
  font->RequestCharacters(s, px, false);
  float pen = 0;
  uint32_t prev = 0;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = Font::NextCodepoint(s, i);
    Font::Glyph g;
    // NextCodepoint has already moved i on, so a missing glyph is skipped without stalling the
    // loop; prev stays, and kerning joins the glyphs on either side.
    if (!font->GetGlyph(cp, px, false, g)) continue;
    if (prev) pen += font->Kerning(prev, cp, px, false);
    pen += g.advance;
    prev = cp;
  }
  return pen;
}

void Lettering::Paint(Canvas& cv, const std::string& s, int px, float x, float y, const Color& c, float glow, bool code) {
  Font* font = Face(code);
  if (!font) {
    // stb_easy_font's quads run y down from the top of the line, about 7 units tall.
    static char buf[60000];
    std::string copy = s;
    unsigned char col[4] = {255, 255, 255, 255};
    int quads = stb_easy_font_print(0, 0, copy.data(), col, buf, sizeof buf);
    float k = Scale(px);
    for (int q = 0; q < quads; ++q) {
      // A quad is four 16-byte vertices, 64 bytes in all; floats 0 and 1 are one corner, 8 and 9
      // the opposite one.
      const float* v = reinterpret_cast<const float*>(buf + q * 64);
      float x0 = v[0], y0 = v[1], x1 = v[8], y1 = v[9];
      for (int yy = static_cast<int>(y0 * k); yy < static_cast<int>(y1 * k); ++yy)
        for (int xx = static_cast<int>(x0 * k); xx < static_cast<int>(x1 * k); ++xx)
          cv.Blend(static_cast<int>(x) + xx, static_cast<int>(y + 7 * k) - yy, c, 1.0f, glow);
    }
    return;
  }
  font->RequestCharacters(s, px, false);
  const Texture* atlas = font->texture();
  const int as = atlas->width;
  float pen = x;
  uint32_t prev = 0;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = Font::NextCodepoint(s, i);
    Font::Glyph g;
    if (!font->GetGlyph(cp, px, false, g)) continue;
    if (prev) pen += font->Kerning(prev, cp, px, false);
    prev = cp;
    int gx = static_cast<int>(std::lround(pen + g.offset.x));
    int gy = static_cast<int>(std::lround(y + g.offset.y));
    int ax = static_cast<int>(std::lround(g.uvMin.x * as));
    int ay = static_cast<int>(std::lround(g.uvMin.y * atlas->height));
    for (int j = 0; j < static_cast<int>(g.size.y); ++j)
      for (int k = 0; k < static_cast<int>(g.size.x); ++k) {
        // The glyph's coverage is the atlas's alpha, byte 3 of each RGBA pixel.
        size_t idx = (static_cast<size_t>(ay + j) * as + ax + k) * 4 + 3;
        if (idx >= atlas->pixels.size()) continue;
        cv.Blend(gx + k, gy + j, c, atlas->pixels[idx] / 255.0f, glow);
      }
    pen += g.advance;
  }
}

// Unlit, blend, fog and the rest stay as NewMaterial left them, for the caller to change.
Material* NewMat(const char* name, const Color& color, Texture* tex, const Color& emission) {
  Material* m = Assets::NewMaterial(name);
  m->color = color;
  m->mainTexture = tex;
  m->emission = emission;
  return m;
}

}  // namespace paint
