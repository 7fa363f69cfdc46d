#pragma once
// The painter's tools: a canvas over a texture's pixels, a private dice, and lettering.
// Every texture of the scene is painted with them, pixel by pixel, from fixed seeds: the street
// looks the same on every start and in every test. The alpha channel of an opaque surface's
// texture is its glow mask (the renderer multiplies the material's emission by it): lit
// windows, lane dashes and the cat's fur glow a little, walls and asphalt do not.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render.h"

namespace paint {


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
// The length of (x, y) as the desktop's C library works out hypotf (in double, rounded once at
// the end), in a few instructions: the browser's hypotf is a slow routine of its own.
PAINT_INLINE float Hypot(float x, float y) {
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}
PAINT_INLINE uint8_t Byte(float v) { return static_cast<uint8_t>(Unit(v) * 255.0f + 0.5f); }

inline Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A texture being painted. y runs up from the bottom row, as the texture stores it.
struct Canvas {
  Texture* t;
  int w, h;
  uint8_t* px;  // the texture's pixels, RGBA8
  Canvas(const char* name, int width, int height)
      : t(Assets::NewTexture(name, width, height)), w(width), h(height), px(t->pixels.data()) {}
  // Over a texture already made, to paint it further.
  explicit Canvas(Texture* tex) : t(tex), w(tex->width), h(tex->height), px(tex->pixels.data()) {}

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

  float Width(const std::string& s, int px, bool code = false);
  static float Scale(int px) { return std::max(1.0f, std::round(static_cast<float>(px) / 9.0f)); }

  // Paints s with its baseline at y (texture rows, up) starting at x.
  void Paint(Canvas& cv, const std::string& s, int px, float x, float y, const Color& c, float glow = 1.0f, bool code = false);
  void Centered(Canvas& cv, const std::string& s, int px, float cx, float y, const Color& c, float glow = 1.0f, bool code = false) {
    Paint(cv, s, px, cx - Width(s, px, code) * 0.5f, y, c, glow, code);
  }
};

Material* NewMat(const char* name, const Color& color, Texture* tex = nullptr, const Color& emission = Color::Clear());

}  // namespace paint
