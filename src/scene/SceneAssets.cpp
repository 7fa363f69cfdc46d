#include "scene/SceneAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "track/TrackSpawner.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

// Every texture is painted here, pixel by pixel, from a fixed seed: the street looks the same
// on every start and in every test. The alpha channel of an opaque surface's texture is its
// glow mask (the renderer multiplies the material's emission by it): lit windows, lane dashes
// and the cat's fur glow a little, walls and asphalt do not.
namespace {

// The painting runs a few hundred thousand pixel operations on every start. The browser build
// is made for size, which would leave every little helper below a call of its own per pixel
// (and the first, quick tier of the browser's compiler makes each call dear), so the per-pixel
// steps are always inlined. The arithmetic is the same as a plain Clamp01 and Mix would do,
// in the same order, so the pictures come out the same to the bit.
#define PAINT_INLINE inline __attribute__((always_inline))

// A small deterministic generator, private to the painting so the game's own random stream
// is left alone.
struct Dice {
  uint32_t s;
  explicit Dice(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  PAINT_INLINE uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  PAINT_INLINE float U() { return static_cast<float>(Next() & 0xFFFFFF) / static_cast<float>(0xFFFFFF); }
  PAINT_INLINE float Range(float a, float b) { return a + (b - a) * U(); }
  int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<uint32_t>(b - a + 1)); }
};

PAINT_INLINE float Unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
PAINT_INLINE uint8_t Byte(float v) { return static_cast<uint8_t>(Unit(v) * 255.0f + 0.5f); }

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A texture being painted. y runs up from the bottom row, as the texture stores it.
struct Canvas {
  Texture* t;
  int w, h;
  uint8_t* px;  // the texture's pixels, RGBA8
  Canvas(const char* name, int width, int height)
      : t(Assets::NewTexture(name, width, height)), w(width), h(height), px(t->pixels.data()) {}

  PAINT_INLINE bool Inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(w) && static_cast<unsigned>(y) < static_cast<unsigned>(h);
  }
  PAINT_INLINE uint8_t* At(int x, int y) const { return px + (static_cast<size_t>(y) * w + x) * 4; }
  PAINT_INLINE static void Put(uint8_t* p, const Color& c, float glow) {
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(glow);
  }
  // Lays colour over the pixel at p with coverage a; the glow mask takes the larger.
  PAINT_INLINE static void Over(uint8_t* p, const Color& c, float a, float glow) {
    const float k = Unit(a);
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f, m = p[3] / 255.0f;
    const float lit = glow * k;
    p[0] = Byte(r + (c.r - r) * k);
    p[1] = Byte(g + (c.g - g) * k);
    p[2] = Byte(b + (c.b - b) * k);
    p[3] = Byte(m < lit ? lit : m);
  }

  void Set(int x, int y, const Color& c, float glow) {
    if (Inside(x, y)) Put(At(x, y), c, glow);
  }
  Color Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
  // Lays colour over what is there with coverage a; the glow mask takes the larger.
  void Blend(int x, int y, const Color& c, float a, float glow) {
    if (Inside(x, y) && a > 0) Over(At(x, y), c, a, glow);
  }
  void Fill(const Color& c, float glow) { Rect(0, 0, w, h, c, glow); }
  // Cuts [x0, x1) x [y0, y1) to the canvas; false when nothing is left.
  bool Clip(int& x0, int& y0, int& x1, int& y1) const {
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > w ? w : x1;
    y1 = y1 > h ? h : y1;
    return x0 < x1 && y0 < y1;
  }
  // [x0, x1) x [y0, y1); every pixel takes the same four bytes.
  void Rect(int x0, int y0, int x1, int y1, const Color& c, float glow) {
    if (!Clip(x0, y0, x1, y1)) return;
    uint8_t v[4];
    Put(v, c, glow);
    uint32_t word;
    std::memcpy(&word, v, 4);
    for (int y = y0; y < y1; ++y) {
      uint8_t* p = At(x0, y);
      for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, &word, 4);
    }
  }
  // One colour laid over at one coverage maps every byte of a channel to one byte, so a
  // rectangle's blend is a table of 256 a channel, made once and kept for the rectangles after
  // it with the same paint (the scanlines of a poster, the courses of a brick wall).
  struct BlendTable {
    float r = -1, g = -1, b = -1, a = -1, glow = -1;
    uint8_t v[4][256];
  } table;
  void BlendRect(int x0, int y0, int x1, int y1, const Color& c, float a, float glow) {
    if (!(a > 0)) return;
    if (!Clip(x0, y0, x1, y1)) return;
    BlendTable& tb = table;
    if (tb.r != c.r || tb.g != c.g || tb.b != c.b || tb.a != a || tb.glow != glow) {
      tb.r = c.r, tb.g = c.g, tb.b = c.b, tb.a = a, tb.glow = glow;
      for (int i = 0; i < 256; ++i) {
        uint8_t p[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        Over(p, c, a, glow);
        for (int ch = 0; ch < 4; ++ch) tb.v[ch][i] = p[ch];
      }
    }
    for (int y = y0; y < y1; ++y) {
      uint8_t* p = At(x0, y);
      for (int x = x0; x < x1; ++x, p += 4) {
        p[0] = tb.v[0][p[0]];
        p[1] = tb.v[1][p[1]];
        p[2] = tb.v[2][p[2]];
        p[3] = tb.v[3][p[3]];
      }
    }
  }
  void Gradient(const Color& bottom, const Color& top, float glow) {
    for (int y = 0; y < h; ++y)
      Rect(0, y, w, y + 1, Mix(bottom, top, h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f), glow);
  }
  void Noise(Dice& d, float amount) {
    for (int y = 0; y < h; ++y) NoiseRow(At(0, y), w, d, amount);
  }
  // A row at a time, out of line: the size-optimised build comes out smaller so than with the
  // whole loop in Noise.
  __attribute__((noinline)) static void NoiseRow(uint8_t* p, int n, Dice& d, float amount) {
    for (int i = 0; i < n; ++i, p += 4) {
      const float k = 1.0f + d.Range(-amount, amount);
      const float m = p[3] / 255.0f;
      p[0] = Byte(p[0] / 255.0f * k);
      p[1] = Byte(p[1] / 255.0f * k);
      p[2] = Byte(p[2] / 255.0f * k);
      p[3] = Byte(m);
    }
  }
  void Disc(float cx, float cy, float r, const Color& c, float glow) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
      for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
        float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
        Blend(x, y, c, Unit(r - d + 0.5f), glow);
      }
  }
  void Ring(float cx, float cy, float r, float width, const Color& c, float glow) {
    for (int y = static_cast<int>(cy - r - width); y <= static_cast<int>(cy + r + width); ++y)
      for (int x = static_cast<int>(cx - r - width); x <= static_cast<int>(cx + r + width); ++x) {
        float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
        Blend(x, y, c, Unit(width * 0.5f - std::fabs(d - r) + 0.5f), glow);
      }
  }
  Texture* Done(bool repeat, bool mipmaps, bool bilinear = true) {
    t->repeat = repeat;
    t->mipmaps = mipmaps;
    t->bilinear = bilinear;
    // Painted once and uploaded once: the renderer may drop the CPU copy after that.
    t->Apply(false);
    // The levels below are made here, beside the window's opening, not in the first frame.
    if (mipmaps) t->BuildMipChain();
    return t;
  }
};

// Text painted into textures: antialiased glyphs from the label font's rasteriser when the
// font file is there, blocky pixel letters otherwise.
struct Lettering {
  std::unique_ptr<Font> font;  // headlines
  std::unique_ptr<Font> mono;  // code on the posters; the headline face without it

  Font* Face(bool code) const { return code && mono ? mono.get() : font.get(); }

  float Width(const std::string& s, int px, bool code = false) {
    Font* font = Face(code);
    if (!font) return static_cast<float>(stb_easy_font_width(const_cast<char*>(s.c_str()))) * Scale(px);
    font->RequestCharacters(s, px, false);
    float pen = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
      uint32_t cp = Font::NextCodepoint(s, i);
      Font::Glyph g;
      if (!font->GetGlyph(cp, px, false, g)) continue;
      if (prev) pen += font->Kerning(prev, cp, px, false);
      pen += g.advance;
      prev = cp;
    }
    return pen;
  }
  static float Scale(int px) { return std::max(1.0f, std::round(static_cast<float>(px) / 9.0f)); }

  // Paints s with its baseline at y (texture rows, up) starting at x.
  void Paint(Canvas& cv, const std::string& s, int px, float x, float y, const Color& c, float glow = 1.0f, bool code = false) {
    Font* font = Face(code);
    if (!font) {
      // stb_easy_font's quads run y down from the top of the line, about 7 units tall.
      static char buf[60000];
      std::string copy = s;
      unsigned char col[4] = {255, 255, 255, 255};
      int quads = stb_easy_font_print(0, 0, copy.data(), col, buf, sizeof buf);
      float k = Scale(px);
      for (int q = 0; q < quads; ++q) {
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
          size_t idx = (static_cast<size_t>(ay + j) * as + ax + k) * 4 + 3;
          if (idx >= atlas->pixels.size()) continue;
          cv.Blend(gx + k, gy + j, c, atlas->pixels[idx] / 255.0f, glow);
        }
      pen += g.advance;
    }
  }
  void Centered(Canvas& cv, const std::string& s, int px, float cx, float y, const Color& c, float glow = 1.0f, bool code = false) {
    Paint(cv, s, px, cx - Width(s, px, code) * 0.5f, y, c, glow, code);
  }
};

Material* NewMat(const char* name, const Color& color, Texture* tex = nullptr, const Color& emission = Color::Clear()) {
  Material* m = Assets::NewMaterial(name);
  m->color = color;
  m->mainTexture = tex;
  m->emission = emission;
  return m;
}

// ---- the street ----

// Wet asphalt at night: a dark blue-black with broad uneven patches, two worn tyre tracks in
// each lane, fine grit, and puddles that catch the city's light (their glow mask is the
// sheen; the material's cool emission lights them faintly).
Texture* PaintAsphalt() {
  const int n = 256;
  Canvas cv("Asphalt", n, n);
  Dice d(11);
  cv.Fill({0.1f, 0.11f, 0.145f}, 0);
  // Broad variation: soft blobs a little lighter or darker, so no two stretches match.
  for (int i = 0; i < 26; ++i) {
    const float cx = d.Range(0, n), cy = d.Range(0, n), r = d.Range(14, 46);
    const bool lighter = d.U() < 0.5f;
    const Color tone = lighter ? Color{0.15f, 0.16f, 0.2f} : Color{0.07f, 0.075f, 0.1f};
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
        // Well outside the blob its weight is 0 anyway; the square test spares the root there.
        const float dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy > r * r * 1.0625f) continue;
        const float t = 1.0f - std::hypot(dx, dy) / r;
        if (t > 0) cv.Blend((x + n) % n, (y + n) % n, tone, 0.35f * t * t, 0);
      }
  }
  // Repairs: darker patches with straight edges.
  for (int i = 0; i < 4; ++i) {
    int x = d.Int(0, n - 60), y = d.Int(0, n - 60), w = d.Int(20, 56), h = d.Int(16, 44);
    cv.BlendRect(x, y, x + w, y + h, {0.06f, 0.065f, 0.085f}, 0.5f, 0);
  }
  cv.Noise(d, 0.18f);
  for (int i = 0; i < 900; ++i) {
    const float b = d.Range(0.2f, 0.34f);
    cv.Set(d.Int(0, n - 1), d.Int(0, n - 1), {b, b * 1.02f, b * 1.15f}, 0);
  }
  // Puddles: smooth, bluish, with the sheen in the glow mask.
  for (int i = 0; i < 5; ++i) {
    const float cx = d.Range(0, n), cy = d.Range(0, n), rx = d.Range(5, 14), ry = d.Range(18, 44);
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
      for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
        const float q = ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry);
        if (q >= 1) continue;
        const float t = Clamp01((1.0f - q) * 1.5f);
        cv.Blend((x + n) % n, (y + n) % n, {0.12f, 0.14f, 0.2f}, 0.55f * t, 0.3f * t);
      }
  }
  return cv.Done(true, true);
}

Texture* PaintPaving() {
  Canvas cv("Paving", 128, 128);
  Dice d(12);
  const int slab = 32;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      float k = d.Range(0.9f, 1.08f);
      cv.Rect(sx * slab, sy * slab, sx * slab + slab, sy * slab + slab, Shade({0.3f, 0.31f, 0.38f}, k), 0);
    }
  cv.Noise(d, 0.08f);
  for (int i = 0; i < 128; ++i) {
    for (int g = 0; g < 4; ++g) {
      cv.Set(i, g * slab, {0.18f, 0.18f, 0.23f}, 0);
      cv.Set(g * slab, i, {0.18f, 0.18f, 0.23f}, 0);
    }
  }
  return cv.Done(true, true);
}

// Lane dashes run along v; the material repeats the texture ten times along a segment.
Texture* PaintDashes() {
  Canvas cv("LaneDashes", 4, 64);
  for (int y = 0; y < 64; ++y) {
    bool dash = y >= 4 && y < 42;
    Color c = dash ? Color{0.94f, 0.92f, 0.8f} : Color{0.19f, 0.2f, 0.24f};
    for (int x = 0; x < 4; ++x) cv.Set(x, y, c, dash ? 1.0f : 0.0f);
  }
  return cv.Done(true, true);
}

Texture* PaintCurb() {
  Canvas cv("Curb", 8, 32);
  Dice d(13);
  cv.Fill({0.62f, 0.63f, 0.7f}, 0.1f);
  cv.Noise(d, 0.06f);
  cv.Rect(0, 0, 8, 2, {0.3f, 0.3f, 0.36f}, 0);
  return cv.Done(true, true);
}

// The facades: ten by ten units of wall, repeated up every building, and every building
// starts at the texture's left and bottom edge. So the pattern changes across the tile and up
// it, with lit rooms in runs the way a building is lived in, and the two kinds are drawn
// quite differently. The bottom of the tile lies below the street (buildings reach 3 below
// the road), so the lowest floor painted here is the one at street level.

// Offices: dark glass in ribbons, cool light, whole rows of a floor lit or dark together.
Texture* PaintOffices() {
  Canvas cv("FacadeA", 128, 128);
  Dice d(61);
  cv.Fill({0.1f, 0.115f, 0.17f}, 0);
  cv.Noise(d, 0.05f);
  const Color lit[] = {{0.72f, 0.88f, 1.0f}, {0.85f, 0.95f, 1.0f}, {0.55f, 1.0f, 0.8f}, {1.0f, 0.92f, 0.75f}};
  // Floors of 2.5 units (32 px), ribbons of glass 20 px high with mullions every 8 px.
  for (int floor = 0; floor < 4; ++floor) {
    const int y0 = floor * 32 + 8, y1 = y0 + 18;
    cv.Rect(0, y0 - 2, 128, y0, {0.2f, 0.22f, 0.3f}, 0.05f);  // the slab's edge
    int x = 0;
    while (x < 128) {
      // A room: a run of panes lit (or not) together.
      const int run = d.Int(2, 6) * 8;
      const bool on = d.U() < (floor == 0 ? 0.2f : 0.45f);
      const Color c = lit[d.Int(0, 3)];
      const float k = d.Range(0.55f, 0.95f);
      for (int xx = x; xx < std::min(128, x + run); ++xx)
        for (int y = y0; y < y1; ++y) {
          if (xx % 8 == 0) {
            cv.Set(xx, y, {0.05f, 0.06f, 0.09f}, 0);  // mullion
            continue;
          }
          if (on) {
            const float g = 0.85f + 0.15f * static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
            cv.Set(xx, y, Shade(c, k * g), 1.0f);
          } else {
            // Dark glass that shows a little of the sky.
            const float g = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
            cv.Set(xx, y, Mix({0.04f, 0.05f, 0.09f}, {0.12f, 0.15f, 0.24f}, g * g), 0.1f);
          }
        }
      x += run;
    }
  }
  return cv.Done(true, true);
}

// Flats: warm brick, small windows five across and four up, each room its own: lamps, blinds,
// the blue of a screen, a plant on the sill; balconies on some floors.
Texture* PaintFlats() {
  Canvas cv("FacadeB", 128, 128);
  Dice d(62);
  cv.Fill({0.24f, 0.12f, 0.13f}, 0);
  // Brick courses.
  for (int y = 0; y < 128; y += 4) cv.BlendRect(0, y, 128, y + 1, {0.12f, 0.06f, 0.07f}, 0.5f, 0);
  cv.Noise(d, 0.1f);
  const Color warm[] = {{1.0f, 0.72f, 0.38f}, {1.0f, 0.84f, 0.56f}, {1.0f, 0.58f, 0.42f}, {0.98f, 0.66f, 0.82f}};
  const Color screen{0.42f, 0.62f, 1.0f};
  for (int row = 0; row < 4; ++row) {
    const int y0 = row * 32;
    const bool balcony = row > 0 && d.U() < 0.5f;
    for (int col = 0; col < 5; ++col) {
      const int x0 = col * 128 / 5 + 5 + d.Int(-1, 1), x1 = x0 + d.Int(11, 15), wy0 = y0 + 10, wy1 = y0 + 26;
      cv.Rect(x0 - 1, wy0 - 2, x1 + 1, wy0, {0.5f, 0.42f, 0.4f}, 0);  // the sill
      const float roll = d.U();
      if (roll < 0.46f) {
        const Color c = d.U() < 0.15f ? screen : warm[d.Int(0, 3)];
        const float k = d.Range(0.6f, 1.0f);
        for (int y = wy0; y < wy1; ++y) {
          const float g = 0.75f + 0.25f * static_cast<float>(y - wy0) / static_cast<float>(wy1 - wy0);
          for (int x = x0; x < x1; ++x) cv.Set(x, y, Shade(c, k * g), 1.0f);
        }
        // A blind half drawn, or a cross of glazing bars.
        if (d.U() < 0.35f) cv.Rect(x0, wy0 + (wy1 - wy0) / 2, x1, wy1, Shade(c, 0.4f), 0.5f);
        else {
          cv.Rect((x0 + x1) / 2, wy0, (x0 + x1) / 2 + 1, wy1, {0.15f, 0.08f, 0.08f}, 0);
          cv.Rect(x0, (wy0 + wy1) / 2, x1, (wy0 + wy1) / 2 + 1, {0.15f, 0.08f, 0.08f}, 0);
        }
      } else {
        cv.Rect(x0, wy0, x1, wy1, {0.05f, 0.05f, 0.08f}, 0.08f);
        cv.Rect(x0, wy1 - 4, x0 + 3, wy1, {0.14f, 0.16f, 0.25f}, 0.1f);  // a glint of the sky
      }
    }
    if (balcony) {
      cv.Rect(0, y0 + 6, 128, y0 + 10, {0.1f, 0.08f, 0.1f}, 0);
      for (int x = 2; x < 128; x += 5) cv.Rect(x, y0 + 10, x + 1, y0 + 16, {0.12f, 0.1f, 0.12f}, 0);
    }
  }
  return cv.Done(true, true);
}

Texture* PaintBugSkin() {
  Canvas cv("BugSkin", 32, 32);
  Dice d(21);
  cv.Fill({0.86f, 0.17f, 0.3f}, 0.25f);
  for (int i = 0; i < 40; ++i) {
    int x = d.Int(0, 30), y = d.Int(0, 30);
    cv.Rect(x, y, x + d.Int(1, 3), y + 1, d.U() < 0.5f ? Color{0.62f, 0.08f, 0.2f} : Color{1.0f, 0.42f, 0.5f}, 0.35f);
  }
  // A glitch band across every face.
  int gy = d.Int(6, 24);
  for (int x = 0; x < 32; ++x) cv.Set(x, gy, x % 5 < 3 ? Color{1, 0.55f, 0.62f} : Color{0.5f, 0.05f, 0.15f}, 0.6f);
  return cv.Done(false, false, false);
}

Texture* PaintBarrier() {
  Canvas cv("Barrier", 128, 64);
  const Color yellow{1.0f, 0.74f, 0.2f}, black{0.08f, 0.07f, 0.06f};
  cv.Fill(yellow, 0.35f);
  for (int y = 0; y < 64; ++y) {
    if (y >= 13 && y < 51) continue;
    for (int x = 0; x < 128; ++x) {
      bool stripe = ((x + y) / 10) % 2 == 0;
      cv.Set(x, y, stripe ? black : yellow, stripe ? 0.0f : 0.45f);
    }
  }
  cv.Rect(0, 12, 128, 14, black, 0);
  cv.Rect(0, 50, 128, 52, black, 0);
  return cv.Done(false, true);
}

Texture* PaintFur(const char* name, const Color& base, const Color& stripe) {
  Canvas cv(name, 32, 32);
  Dice d(31);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Tabby stripes across every face, a little wavy.
      float s = std::sin((static_cast<float>(x) + 2.0f * std::sin(y * 0.4f)) * 0.9f);
      cv.Set(x, y, s > 0.55f ? stripe : base, 0.38f);
    }
  cv.Noise(d, 0.05f);
  return cv.Done(false, true);
}

// ---- the billboards ----

// 1.5 : 1 like the panel; the panel's face toward the street shows it upright.
constexpr int kAdW = 300, kAdH = 200;

void Scanlines(Canvas& cv, float a) {
  for (int y = 0; y < cv.h; y += 3) cv.BlendRect(0, y, cv.w, y + 1, {0, 0, 0}, a, 0);
}

Texture* PaintAdQuorvo(Lettering& L) {
  Canvas cv("AdQuorvo", kAdW, kAdH);
  cv.Gradient({0.06f, 0.02f, 0.12f}, {0.24f, 0.06f, 0.34f}, 1);
  const Color orange{1.0f, 0.6f, 0.15f};
  cv.Ring(56, 118, 30, 8, orange, 1);
  cv.Disc(56, 118, 9, {1, 0.85f, 0.55f}, 1);
  L.Paint(cv, "Quorvo", 42, 100, 106, orange);
  L.Paint(cv, "ship it tonight", 19, 102, 78, {1, 0.9f, 0.8f}, 1.0f, true);
  cv.Rect(0, 0, kAdW, 34, {1.0f, 0.6f, 0.15f}, 1);
  L.Centered(cv, "RELEASE AT 09:00", 18, kAdW * 0.5f, 10, {0.12f, 0.04f, 0.1f}, 1.0f, true);
  Scanlines(cv, 0.12f);
  return cv.Done(false, true);
}

Texture* PaintAdNimbo(Lettering& L) {
  Canvas cv("AdNimbo", kAdW, kAdH);
  cv.Gradient({0.02f, 0.1f, 0.12f}, {0.04f, 0.2f, 0.2f}, 1);
  const Color green{0.35f, 1.0f, 0.55f};
  // A cat's head: a square face, two ears, two eyes.
  const Color fur{0.96f, 0.58f, 0.24f};
  cv.Rect(26, 70, 96, 132, fur, 1);
  for (int i = 0; i < 22; ++i) {
    cv.Rect(26 + i / 2, 132 + i, 48 - i / 2, 133 + i, fur, 1);
    cv.Rect(74 + i / 2, 132 + i, 96 - i / 2, 133 + i, fur, 1);
  }
  cv.Rect(40, 104, 52, 116, green, 1);
  cv.Rect(70, 104, 82, 116, green, 1);
  cv.Rect(44, 105, 48, 115, {0.05f, 0.05f, 0.05f}, 1);
  cv.Rect(74, 105, 78, 115, {0.05f, 0.05f, 0.05f}, 1);
  cv.Rect(56, 90, 66, 96, {1, 0.55f, 0.65f}, 1);
  L.Paint(cv, "NIMBO", 42, 112, 104, green);
  L.Paint(cv, "run. dodge.", 19, 114, 76, {0.85f, 1, 0.9f});
  L.Paint(cv, "deploy.", 19, 114, 54, {0.85f, 1, 0.9f});
  L.Centered(cv, "// the cat that ships", 17, kAdW * 0.5f, 22, {0.5f, 0.75f, 0.6f}, 1.0f, true);
  Scanlines(cv, 0.1f);
  return cv.Done(false, true);
}

Texture* PaintAdMachine(Lettering& L) {
  Canvas cv("AdWorksOnMyMachine", kAdW, kAdH);
  cv.Fill({0.09f, 0.1f, 0.14f}, 1);
  // An editor: a gutter of line numbers and faint code behind the joke.
  cv.Rect(0, 0, 30, kAdH, {0.13f, 0.14f, 0.19f}, 1);
  Dice d(41);
  const Color code[] = {{0.55f, 0.65f, 1.0f}, {0.8f, 0.5f, 0.9f}, {0.5f, 0.8f, 0.55f}, {0.9f, 0.75f, 0.45f}};
  for (int line = 0; line < 12; ++line) {
    int y = kAdH - 14 - line * 16;
    L.Paint(cv, std::to_string(line + 1), 11, 8, static_cast<float>(y), {0.4f, 0.42f, 0.5f}, 1.0f, true);
    int x = 40 + 12 * d.Int(0, 3);
    for (int w = 0; w < 3; ++w) {
      int len = d.Int(14, 60);
      cv.BlendRect(x, y, x + len, y + 6, code[d.Int(0, 3)], 0.35f, 1);
      x += len + 8;
    }
  }
  cv.BlendRect(34, 58, kAdW - 6, 148, {0.05f, 0.05f, 0.08f}, 0.8f, 1);
  L.Centered(cv, "It works on", 34, kAdW * 0.5f + 14, 112, {1, 1, 1});
  L.Centered(cv, "my machine", 34, kAdW * 0.5f + 14, 74, {1, 0.6f, 0.15f});
  L.Centered(cv, "so we ship your machine", 15, kAdW * 0.5f + 14, 22, {0.5f, 0.8f, 0.55f}, 1.0f, true);
  return cv.Done(false, true);
}

Texture* PaintAdFriday(Lettering& L) {
  Canvas cv("AdFridayPush", kAdW, kAdH);
  cv.Gradient({0.35f, 0.02f, 0.05f}, {0.12f, 0.01f, 0.04f}, 1);
  const Color warn{1.0f, 0.78f, 0.2f};
  for (int x = 0; x < kAdW; ++x)
    for (int y = kAdH - 18; y < kAdH; ++y)
      if (((x + y) / 12) % 2 == 0) cv.Set(x, y, warn, 1);
  L.Centered(cv, "FRIDAY 17:59", 24, kAdW * 0.5f, 138, warn, 1.0f, true);
  L.Centered(cv, "git push --force", 30, kAdW * 0.5f, 90, {1, 1, 1}, 1.0f, true);
  L.Centered(cv, "what could go wrong?", 18, kAdW * 0.5f, 46, {1, 0.6f, 0.55f});
  L.Centered(cv, "Quorvo CI", 14, kAdW * 0.5f, 14, {1, 0.6f, 0.15f});
  return cv.Done(false, true);
}

// ---- the districts' billboards ----
// Three layouts that every district after the first fills with its own jokes and colours: a
// poster with a kicker band, a terminal window, and a badge beside a slogan.

struct AdWords {
  const char* a;  // kicker, window title, or the badge's symbol
  const char* b;  // the headline
  const char* c;  // the lines under it
  const char* d;
};

Texture* PaintAdPoster(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  cv.Gradient(bg0, bg1, 1);
  cv.Rect(0, kAdH - 40, kAdW, kAdH, accent, 1);
  L.Centered(cv, w.a, 20, kAdW * 0.5f, kAdH - 28, Shade(bg0, 0.6f), 1.0f, true);
  L.Centered(cv, w.b, 36, kAdW * 0.5f, 100, {1, 1, 1});
  L.Centered(cv, w.c, 18, kAdW * 0.5f, 62, Mix(accent, {1, 1, 1}, 0.5f), 1.0f, true);
  L.Centered(cv, w.d, 14, kAdW * 0.5f, 18, accent, 1.0f, true);
  Scanlines(cv, 0.1f);
  return cv.Done(false, true);
}

Texture* PaintAdTerminal(Lettering& L, const char* name, const Color& bg, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  cv.Fill(bg, 1);
  // The window's title bar with its three lights.
  cv.Rect(0, kAdH - 30, kAdW, kAdH, Shade(bg, 2.2f), 1);
  const Color lights[] = {{1, 0.38f, 0.33f}, {1, 0.78f, 0.25f}, {0.35f, 0.85f, 0.4f}};
  for (int i = 0; i < 3; ++i) cv.Disc(18.0f + 18.0f * i, kAdH - 15.0f, 5, lights[i], 1);
  L.Centered(cv, w.a, 14, kAdW * 0.5f + 20, kAdH - 21, Mix(accent, {1, 1, 1}, 0.4f), 1.0f, true);
  L.Paint(cv, w.c, 17, 16, 128, Mix(accent, {1, 1, 1}, 0.6f), 1.0f, true);
  L.Paint(cv, w.d, 17, 16, 100, Shade(accent, 0.8f), 1.0f, true);
  L.Paint(cv, w.b, 32, 16, 42, accent, 1.0f, true);
  cv.Rect(16 + static_cast<int>(L.Width(w.b, 32, true)) + 6, 40, 16 + static_cast<int>(L.Width(w.b, 32, true)) + 22, 68, accent, 1);  // the cursor
  return cv.Done(false, true);
}

Texture* PaintAdBadge(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  cv.Gradient(bg0, bg1, 1);
  cv.Disc(66, 108, 46, Shade(accent, 0.35f), 1);
  cv.Ring(66, 108, 46, 7, accent, 1);
  L.Centered(cv, w.a, 34, 66, 96, {1, 1, 1}, 1.0f, true);
  L.Paint(cv, w.b, 28, 126, 118, accent);
  L.Paint(cv, w.c, 17, 128, 86, {1, 1, 1});
  L.Paint(cv, w.d, 14, 128, 60, Mix(accent, {1, 1, 1}, 0.5f), 1.0f, true);
  cv.Rect(0, 0, kAdW, 12, accent, 1);
  Scanlines(cv, 0.08f);
  return cv.Done(false, true);
}

// ---- the sky ----

// One district's night: the gradient from the horizon up, the stars, and the glow over the
// horizon ahead, where the release sign stands.
struct SkyStyle {
  Color low, mid, high;  // at the horizon, a little above it, at the top of the band
  Color glow;            // over the horizon ahead (and behind: the band repeats)
  float glowWidth;       // its half width, in texels of the 1024 around half the circle
  int stars;
  Color starTint;
};

// The panoramic band: u goes once around half the circle (it repeats), v from 12 below the
// road (0) to 118 above it (1); the horizon at the camera's height is near v = 0.125. The
// skyline is painted once, its towers in front of a sky left clear (alpha 0) for each
// district to fill with its own.
constexpr int kSkyW = 1024, kSkyH = 256;
constexpr float kHorizon = 0.125f * kSkyH;

Canvas PaintSkylineTowers() {
  Canvas cv("Skyline", kSkyW, kSkyH);
  Dice d(51);
  cv.Fill({0, 0, 0}, 0);
  auto layer = [&](const Color& body, float minH, float maxH, float windows, int minW, int maxW) {
    int x = d.Int(-20, 0);
    while (x < kSkyW) {
      int w = d.Int(minW, maxW);
      int top = static_cast<int>(kHorizon + d.Range(minH, maxH) * kSkyH);
      // The tower wraps around: both ends of the texture meet.
      for (int xx = x; xx < x + w; ++xx) {
        int px = ((xx % kSkyW) + kSkyW) % kSkyW;
        cv.Rect(px, 0, px + 1, top, body, 1);
      }
      for (int wy = static_cast<int>(kHorizon) + 2; wy < top - 2; wy += 4)
        for (int wx = x + 2; wx < x + w - 2; wx += 3)
          if (d.U() < windows) {
            Color c = d.U() < 0.7f ? Color{1, 0.8f, 0.5f} : Color{0.55f, 0.85f, 1};
            cv.Set(((wx % kSkyW) + kSkyW) % kSkyW, wy, Shade(c, d.Range(0.5f, 0.9f)), 1);
          }
      if (top - kHorizon > 0.2f * kSkyH && d.U() < 0.6f) {
        // A red light on the tallest roofs.
        int px = ((x + w / 2) % kSkyW + kSkyW) % kSkyW;
        cv.Set(px, top, {1, 0.2f, 0.15f}, 1);
        cv.Set(px, top + 1, {1, 0.3f, 0.2f}, 1);
      }
      x += w + d.Int(0, 6);
    }
  };
  layer({0.07f, 0.06f, 0.14f}, 0.05f, 0.3f, 0.05f, 14, 40);
  layer({0.03f, 0.03f, 0.07f}, 0.02f, 0.17f, 0.12f, 10, 34);
  // The Quorvo tower, with its brand light on top, twice around the band.
  for (int k = 0; k < 2; ++k) {
    int x0 = 300 + k * 512, top = static_cast<int>(kHorizon + 0.42f * kSkyH);
    cv.Rect(x0, 0, x0 + 26, top, {0.04f, 0.035f, 0.08f}, 1);
    cv.Rect(x0 + 11, top, x0 + 15, top + 16, {0.04f, 0.035f, 0.08f}, 1);
    cv.Disc(x0 + 13, top + 18, 3, {1, 0.6f, 0.15f}, 1);
    for (int y = static_cast<int>(kHorizon) + 6; y < top - 4; y += 6) cv.Rect(x0 + 3, y, x0 + 23, y + 1, {1, 0.6f, 0.15f}, 1);
  }
  return cv;
}

// Fills the clear sky of `towers` with a district's night into the texture of `into` (which
// may be `towers` itself). Every pixel ends opaque.
void PaintSky(const Canvas& towers, Canvas& into, const SkyStyle& st, uint32_t seed) {
  // The sky's colour a row: the fog's below the horizon, then the district's gradient.
  static Color rowColor[kSkyH];
  for (int y = 0; y < kSkyH; ++y) {
    const float t = Clamp01((y - kHorizon) / (kSkyH - kHorizon));
    rowColor[y] = y < kHorizon ? RenderSettings::fogColor : Mix(Mix(st.low, st.mid, Clamp01(t * 3.0f)), st.high, Clamp01(t * 1.4f));
  }
  // The glow: strongest on the horizon ahead (u = 0.5, the texture's middle, and so also behind
  // at the seam), fading up the sky and to the sides.
  static float across[kSkyW];
  for (int x = 0; x < kSkyW; ++x) {
    const float dx = (x + 0.5f - kSkyW * 0.5f) / st.glowWidth;
    across[x] = std::exp(-dx * dx);
  }
  for (int y = 0; y < kSkyH; ++y) {
    const float up = y < kHorizon ? 0.0f : std::exp(-(y - kHorizon) / 38.0f);
    const Color c = rowColor[y];
    const uint8_t* src = towers.At(0, y);
    uint8_t* dst = into.At(0, y);
    for (int x = 0; x < kSkyW; ++x, src += 4, dst += 4) {
      if (src[3] != 0) {
        if (dst != src) std::memcpy(dst, src, 4);
        dst[3] = 255;
        continue;
      }
      const float g = up * across[x] * st.glow.a;
      Canvas::Put(dst, {c.r + st.glow.r * g, c.g + st.glow.g * g, c.b + st.glow.b * g}, 1);
    }
  }
  Dice d(seed);
  for (int i = 0; i < st.stars; ++i) {
    const int x = d.Int(0, kSkyW - 1), y = d.Int(static_cast<int>(kHorizon + 60), kSkyH - 1);
    const float b = d.Range(0.35f, 1.0f);
    if (towers.At(x, y)[3] == 0) into.Set(x, y, {b * st.starTint.r, b * st.starTint.g, b * st.starTint.b}, 1);
  }
}

// ---- the districts ----

struct DistrictStyle {
  const char* name;
  Color officeGlow, flatsGlow;  // the lit windows' emission (the painted colours times it)
  Color walls;                  // the facades' own colour under the light
  Color code, code2;            // the sidewalk's syntax colours
  Color frame;                  // the billboards' neon
  SkyStyle sky;
  // The three billboards: a poster, a terminal and a badge.
  Color adBg0, adBg1, adAccent;
  AdWords poster, terminal, badge;
};

// The first district is the street as it always was (its own four billboards); after it the
// run passes through five more before the city comes round again.
const DistrictStyle kDistricts[] = {
    {"Downtown", {1.3f, 1.3f, 1.3f}, {1.4f, 1.3f, 1.2f}, {1, 1, 1}, {0.35f, 1.0f, 0.55f}, {1.0f, 0.6f, 0.15f}, {1.0f, 0.6f, 0.15f},
     {{0.16f, 0.09f, 0.26f}, {0.05f, 0.05f, 0.15f}, {0.01f, 0.012f, 0.04f}, {0.5f, 0.22f, 0.12f, 0.8f}, 150, 420, {1, 1, 1}},
     {}, {}, {}, {}, {}, {}},
    {"Neon Market", {1.5f, 0.55f, 1.4f}, {1.2f, 0.6f, 1.5f}, {1.0f, 0.85f, 1.1f}, {0.2f, 0.95f, 1.0f}, {1.0f, 0.3f, 0.75f},
     {1.0f, 0.25f, 0.7f},
     {{0.32f, 0.06f, 0.3f}, {0.12f, 0.03f, 0.18f}, {0.02f, 0.01f, 0.05f}, {1.0f, 0.25f, 0.6f, 0.85f}, 170, 260, {1.0f, 0.8f, 1.0f}},
     {0.2f, 0.02f, 0.22f}, {0.45f, 0.05f, 0.4f}, {0.2f, 0.95f, 1.0f},
     {"NIGHT MARKET", "404 Noodles", "not found? still hungry", "open till the build is green"},
     {"ramen.sh", "soup ready", "$ brew install ramen", "==> pouring broth..."},
     {"{ }", "Tabs & Spaces", "a bar for both", "no fights after 2 a.m."}},
    {"Server Farm", {0.5f, 1.5f, 0.75f}, {0.7f, 1.4f, 0.6f}, {0.85f, 1.05f, 0.95f}, {0.5f, 1.0f, 0.3f}, {1.0f, 0.8f, 0.2f},
     {0.3f, 1.0f, 0.45f},
     {{0.04f, 0.2f, 0.16f}, {0.02f, 0.08f, 0.09f}, {0.005f, 0.02f, 0.025f}, {0.25f, 1.0f, 0.55f, 0.7f}, 210, 520, {0.75f, 1.0f, 0.85f}},
     {0.01f, 0.08f, 0.05f}, {0.02f, 0.16f, 0.1f}, {0.4f, 1.0f, 0.5f},
     {"COLD AISLE", "Keep it cool", "fans at 100 % since 2019", "// do not unplug"},
     {"uptime.log", "don't touch it", "$ uptime", "up 9999 days, 1 user"},
     {"99.9", "Five nines", "(we rounded up)", "status: mostly green"}},
    {"Old Town", {1.6f, 1.05f, 0.45f}, {1.6f, 0.95f, 0.5f}, {1.15f, 0.95f, 0.8f}, {1.0f, 0.82f, 0.3f}, {1.0f, 0.42f, 0.25f},
     {1.0f, 0.75f, 0.25f},
     {{0.3f, 0.14f, 0.08f}, {0.1f, 0.05f, 0.07f}, {0.02f, 0.012f, 0.02f}, {1.0f, 0.55f, 0.2f, 0.9f}, 240, 160, {1.0f, 0.92f, 0.75f}},
     {0.2f, 0.09f, 0.04f}, {0.38f, 0.18f, 0.06f}, {1.0f, 0.75f, 0.3f},
     {"EST. 1998", "Legacy Tours", "see the goto that still runs", "tickets: cash or COBOL"},
     {"readme.txt", "it is later", "// TODO: fix later", "// later: 2003"},
     {"$", "COBOL & Co", "still paying the bills", "since before you were born"}},
    {"Harbour", {0.6f, 1.05f, 1.7f}, {0.75f, 1.1f, 1.6f}, {0.85f, 0.95f, 1.2f}, {0.45f, 0.75f, 1.0f}, {0.9f, 0.95f, 1.0f},
     {0.35f, 0.8f, 1.0f},
     {{0.06f, 0.12f, 0.28f}, {0.02f, 0.05f, 0.14f}, {0.005f, 0.01f, 0.04f}, {0.35f, 0.7f, 1.0f, 0.75f}, 190, 700, {0.85f, 0.92f, 1.0f}},
     {0.02f, 0.06f, 0.16f}, {0.04f, 0.14f, 0.3f}, {0.45f, 0.85f, 1.0f},
     {"THE DOCKS", "Pull requests", "welcome at every pier", "// review in 3 to 5 business years"},
     {"deploy.yml", "all aboard", "$ kubectl apply -f ship", "pods: 42/42 running"},
     {">_", "Container Port", "ships daily", "it worked in the box"}},
    {"Release Row", {1.6f, 0.5f, 0.45f}, {1.5f, 0.55f, 0.8f}, {1.1f, 0.85f, 0.9f}, {1.0f, 0.3f, 0.3f}, {0.75f, 0.45f, 1.0f},
     {1.0f, 0.22f, 0.2f},
     {{0.34f, 0.06f, 0.08f}, {0.12f, 0.02f, 0.08f}, {0.02f, 0.005f, 0.03f}, {1.0f, 0.3f, 0.2f, 1.0f}, 150, 320, {1.0f, 0.85f, 0.85f}},
     {0.22f, 0.02f, 0.05f}, {0.42f, 0.04f, 0.08f}, {1.0f, 0.35f, 0.3f},
     {"T-MINUS 5 HOURS", "Code Freeze", "everything is fine", "// the Deploy button is near"},
     {"release.sh", "no rollbacks", "$ git tag v1.0", "$ git push --tags"},
     {"!", "Hotfix Bar", "open all night", "shots of espresso, no tests"}},
};

void BuildDistricts(SceneAssets& a, Lettering& L, Texture* offices, Texture* flats) {
  Canvas towers = PaintSkylineTowers();
  const int n = static_cast<int>(sizeof kDistricts / sizeof kDistricts[0]);
  a.districts.resize(static_cast<size_t>(n));
  // The first district's sky goes last, into the towers' own texture, which the others copy.
  for (int i = n; i-- > 0;) {
    const DistrictStyle& st = kDistricts[i];
    DistrictLook& look = a.districts[static_cast<size_t>(i)];
    const std::string tag = std::string(" ") + st.name;
    if (i == 0) {
      PaintSky(towers, towers, st.sky, 52);
      a.backdrop->mainTexture = towers.Done(true, true);
      look.backdrop = a.backdrop;
      look.building = a.building;
      look.facadeB = a.facadeB;
      look.code = a.window;
      look.code2 = a.window2;
      look.frame = a.billboardFrame;
      look.ads = a.ads;
      continue;
    }
    Canvas sky(("Skyline" + tag).c_str(), kSkyW, kSkyH);
    PaintSky(towers, sky, st.sky, 52u + static_cast<uint32_t>(i));
    look.backdrop = NewMat(("Backdrop" + tag).c_str(), Color::White(), sky.Done(true, true));
    look.backdrop->unlit = true;
    look.backdrop->fog = false;
    look.building = NewMat(("FacadeA" + tag).c_str(), st.walls, offices, st.officeGlow);
    look.facadeB = NewMat(("FacadeB" + tag).c_str(), st.walls, flats, st.flatsGlow);
    look.code = NewMat(("CodeA" + tag).c_str(), st.code, nullptr, Shade(st.code, 1.25f));
    look.code2 = NewMat(("CodeB" + tag).c_str(), st.code2, nullptr, Shade(st.code2, 1.2f));
    look.frame = NewMat(("BillboardFrame" + tag).c_str(), st.frame, nullptr, Shade(st.frame, 1.7f));
    Texture* ads[] = {PaintAdPoster(L, ("AdPoster" + tag).c_str(), st.adBg0, st.adBg1, st.adAccent, st.poster),
                      PaintAdTerminal(L, ("AdTerminal" + tag).c_str(), Shade(st.adBg0, 0.5f), st.adAccent, st.terminal),
                      PaintAdBadge(L, ("AdBadge" + tag).c_str(), st.adBg1, st.adBg0, st.adAccent, st.badge)};
    for (Texture* t : ads) {
      Material* m = NewMat(t->name.c_str(), Color::White(), t, {0.3f, 0.3f, 0.3f});
      m->unlit = true;
      look.ads.push_back(m);
    }
  }
}

}  // namespace

namespace {
// The game's faces: a geometric sans for the interface, its extra-bold for titles, numbers
// and buttons, and a monospace for the city's code. Each is looked for in the font folder
// first (the browser's packed subsets, --font-dir), then where its Debian package puts it;
// one found nowhere falls back to DejaVu, which every install has.
struct FaceFile {
  const char* file;
  const char* packageDir;
};
constexpr FaceFile kUiRegular{"Manrope-SemiBold.ttf", "/usr/share/fonts/truetype/manrope"};
constexpr FaceFile kUiBold{"Manrope-ExtraBold.ttf", "/usr/share/fonts/truetype/manrope"};
constexpr FaceFile kCode{"JetBrainsMono-Bold.ttf", "/usr/share/fonts/truetype/jetbrains-mono"};
constexpr FaceFile kFallbackRegular{"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu"};
constexpr FaceFile kFallbackBold{"DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu"};

bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string FindFace(const std::string& fontDir, const FaceFile& face, const FaceFile& fallback) {
  for (const FaceFile* f : {&face, &fallback}) {
    if (!fontDir.empty() && Readable(fontDir + "/" + f->file)) return fontDir + "/" + f->file;
    if (Readable(std::string(f->packageDir) + "/" + f->file)) return std::string(f->packageDir) + "/" + f->file;
  }
  return {};
}
}  // namespace

SceneAssets BuildSceneAssets(const std::string& fontDir) {
  SceneAssets a;
  const std::string regular = FindFace(fontDir, kUiRegular, kFallbackRegular);
  const std::string bold = FindFace(fontDir, kUiBold, kFallbackBold);
  const std::string code = FindFace(fontDir, kCode, kFallbackBold);
  if (!regular.empty()) {
    a.uiFont = Font::LoadShared(regular, "Interface", bold);
    a.uiFontBold = a.uiFont;
  }
  // World labels are code all through: "BUG" on a body, the conflict marker, the sky's commit.
  if (!code.empty()) a.brandFont = Font::LoadShared(code, "Code");
  // The painting fonts are private: their glyphs at poster sizes need not sit in any atlas
  // that the game draws from. Their faces are the ones just read, not read again.
  Lettering lettering;
  if (!bold.empty())
    lettering.font = a.uiFont && a.uiFont->HasBold() ? Font::WithFace(*a.uiFont, true, "Painter") : Font::Load(bold, "Painter");
  if (!code.empty())
    lettering.mono = a.brandFont ? Font::WithFace(*a.brandFont, false, "PainterCode") : Font::Load(code, "PainterCode");

  // The puddles' sheen (the asphalt's glow mask) catches a cool city light.
  a.ground = NewMat("Road", Color::White(), PaintAsphalt(), {0.22f, 0.3f, 0.5f});
  a.sidewalk = NewMat("Sidewalk", Color::White(), PaintPaving());
  a.stripe = NewMat("LaneLine", Color::White(), PaintDashes(), {0.95f, 0.92f, 0.8f});
  a.stripe->textureScale = {1, 10};
  a.edge = NewMat("Curb", Color::White(), PaintCurb(), {0.25f, 0.3f, 0.4f});
  a.edge->textureScale = {1, 15};

  // Lit windows shine past white into the bloom; the walls between them stay dark.
  Texture* officesTex = PaintOffices();
  Texture* flatsTex = PaintFlats();
  a.building = NewMat("FacadeA", Color::White(), officesTex, {1.3f, 1.3f, 1.3f});
  a.facadeB = NewMat("FacadeB", Color::White(), flatsTex, {1.4f, 1.3f, 1.2f});
  // The code strips on the sidewalks: the city's two syntax colours, glowing.
  a.window = NewMat("CodeA", {0.35f, 1.0f, 0.55f}, nullptr, {0.4f, 1.25f, 0.62f});
  a.window2 = NewMat("CodeB", {1.0f, 0.6f, 0.15f}, nullptr, {1.2f, 0.7f, 0.16f});

  a.billboard = NewMat("Billboard", {0.1f, 0.1f, 0.16f}, nullptr, {0.05f, 0.05f, 0.1f});
  // The frame is a neon tube: it pulses (the track does that) well past white into the bloom.
  a.billboardFrame = NewMat("BillboardFrame", {1.0f, 0.6f, 0.15f}, nullptr, {1.7f, 0.95f, 0.22f});
  Texture* ads[] = {PaintAdQuorvo(lettering), PaintAdMachine(lettering), PaintAdNimbo(lettering), PaintAdFriday(lettering)};
  for (Texture* t : ads) {
    // Screens light themselves.
    Material* m = NewMat(t->name.c_str(), Color::White(), t, {0.3f, 0.3f, 0.3f});
    m->unlit = true;
    a.ads.push_back(m);
  }

  a.backdrop = NewMat("Backdrop", Color::White(), nullptr);
  a.backdrop->unlit = true;
  a.backdrop->fog = false;
  BuildDistricts(a, lettering, officesTex, flatsTex);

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
  for (Material* m : {a.catFur, a.catDark, a.catCream}) m->SetColor("_RimColor", catRim);
  a.catEye = NewMat("CatEye", {0.55f, 1.0f, 0.45f}, nullptr, {0.4f, 0.9f, 0.35f});
  a.catNose = NewMat("CatNose", {1.0f, 0.52f, 0.62f}, nullptr, {0.2f, 0.08f, 0.1f});
  a.cube = TrackSpawner::MeshBuilder::CreateCube();
  return a;
}

namespace {
struct CatBuilder {
  const SceneAssets& a;
  CatRig& rig;
  // A box of the cat: a node scaled to size showing the unit cube.
  Node* Box(Node* parent, const char* name, Vec3 pos, Vec3 size, Material* mat, const Quat& rot = Identity()) {
    Node* n = parent->CreateChild(name);
    n->localPosition = pos;
    n->localRotation = rot;
    n->localScale = size;
    if (a.cube && mat) {
      auto* r = n->Add<MeshRenderer>();
      r->mesh = a.cube;
      r->material = mat;
      r->castShadows = true;
      r->receiveShadows = true;
      rig.renderers.push_back(r);
    }
    return n;
  }
};
}  // namespace

CatRig BuildCatRig(Node* runner, const SceneAssets& a) {
  CatRig rig;
  CatBuilder b{a, rig};
  // The runner floats 0.6 above the road; the body hangs around that point and the paws
  // reach down to the road. The cat looks along +z.
  rig.visual = runner->CreateChild("Visual");
  Node* v = rig.visual;
  // The camera's subject: its paws and tail never dissolve, however they lie after a crash.
  v->Add<FadeGroup>()->never = true;
  b.Box(v, "Torso", {0, -0.07f, -0.02f}, {0.42f, 0.36f, 0.78f}, a.catFur);
  b.Box(v, "Belly", {0, -0.245f, 0.0f}, {0.32f, 0.06f, 0.6f}, a.catCream);
  b.Box(v, "Chest", {0, -0.08f, 0.37f}, {0.28f, 0.26f, 0.06f}, a.catCream);

  rig.head = v->CreateChild("Head");
  Node* h = rig.head;
  h->localPosition = {0, 0.17f, 0.42f};
  b.Box(h, "Skull", {0, 0.06f, 0.1f}, {0.44f, 0.36f, 0.36f}, a.catFur);
  b.Box(h, "Muzzle", {0, -0.05f, 0.285f}, {0.24f, 0.13f, 0.05f}, a.catCream);
  b.Box(h, "Nose", {0, 0.01f, 0.31f}, {0.07f, 0.05f, 0.03f}, a.catNose);
  for (float s : {-1.0f, 1.0f}) {
    b.Box(h, "Eye", {0.1f * s, 0.1f, 0.285f}, {0.11f, 0.1f, 0.02f}, a.catEye);
    b.Box(h, "Pupil", {0.1f * s, 0.1f, 0.297f}, {0.035f, 0.085f, 0.01f}, a.catDark);
    // Ears: a wide base and a narrow tip, leaning out.
    Quat lean = AngleAxis(-14.0f * s, {0, 0, 1});
    Node* ear = h->CreateChild("Ear");
    ear->localPosition = {0.14f * s, 0.25f, 0.04f};
    ear->localRotation = lean;
    b.Box(ear, "EarBase", {0, 0.03f, 0}, {0.15f, 0.08f, 0.07f}, a.catFur);
    b.Box(ear, "EarTip", {0, 0.1f, 0}, {0.08f, 0.08f, 0.07f}, a.catFur);
    b.Box(ear, "EarInner", {0, 0.05f, 0.037f}, {0.07f, 0.08f, 0.01f}, a.catNose);
    for (float t : {-1.0f, 1.0f})
      b.Box(h, "Whisker", {0.2f * s, -0.035f + 0.025f * t, 0.3f}, {0.16f, 0.008f, 0.008f}, a.catDark,
            AngleAxis(8.0f * s * t, {0, 0, 1}));
  }

  // The tail: five segments, each a child of the one before, curling up from the rump.
  Node* parent = v;
  Vec3 at{0, 0.03f, -0.4f};
  for (int i = 0; i < 5; ++i) {
    Node* seg = parent->CreateChild("Tail");
    seg->localPosition = at;
    seg->localRotation = Euler(i == 0 ? 38.0f : 13.0f, 0, 0);
    b.Box(seg, "TailBox", {0, 0, -0.08f}, {0.09f - 0.006f * i, 0.09f - 0.006f * i, 0.18f}, i == 4 ? a.catDark : a.catFur);
    rig.tailSegments.push_back(seg);
    parent = seg;
    at = {0, 0, -0.16f};
  }

  // Paws, front pair first: a leg and a cream foot each, the foot's sole on the road.
  const Vec3 pawAt[4] = {{-0.13f, -0.3f, 0.26f}, {0.13f, -0.3f, 0.26f}, {-0.13f, -0.3f, -0.28f}, {0.13f, -0.3f, -0.28f}};
  for (const Vec3& p : pawAt) {
    Node* paw = v->CreateChild("Paw");
    paw->localPosition = p;
    b.Box(paw, "Leg", {0, -0.08f, 0}, {0.11f, 0.28f, 0.11f}, a.catFur);
    b.Box(paw, "Foot", {0, -0.25f, 0.02f}, {0.13f, 0.07f, 0.15f}, a.catCream);
    rig.paws.push_back(paw);
  }
  return rig;
}
