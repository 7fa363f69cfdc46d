#include "scene/paintings.h"

#include <algorithm>
#include <cmath>

#include "scene/painter.h"

// The scene's textures: the street, its buildings, the obstacles, the cat's fur, the
// billboards and the skyline.
namespace paint {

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
        const float t = 1.0f - Hypot(dx, dy) / r;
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

Texture* PaintCoatFur(const char* name, const Color& ground, const Color& marks, CoatPattern pattern) {
  if (pattern == CoatPattern::Tabby) return PaintFur(name, ground, marks);
  Canvas cv(name, 32, 32);
  Dice d(37);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      bool mark = false;
      switch (pattern) {
        case CoatPattern::Solid:
          // A faint grain in the ground colour, so the coat still reads as fur.
          mark = ((x * 7 + y * 13) % 11) == 0;
          break;
        case CoatPattern::Spots: {
          // Rosettes on a staggered grid.
          float cx = std::fmod(fx + (y / 8 % 2) * 4.0f, 8.0f) - 4.0f, cy = std::fmod(fy, 8.0f) - 4.0f;
          float r2 = cx * cx + cy * cy;
          mark = r2 < 5.5f && r2 > 1.2f;
          break;
        }
        case CoatPattern::Patches:
          // Large soft islands, as a calico's.
          mark = std::sin(fx * 0.31f) + std::sin(fy * 0.27f + 1.3f) + std::sin((fx + fy) * 0.19f) > 0.9f;
          break;
        case CoatPattern::Bands:
          mark = (y % 10) < 3;
          break;
        case CoatPattern::Circuit:
          // Traces of a board, with a pad where two cross.
          mark = (x % 8 == 2) || (y % 11 == 5 && x % 16 < 11);
          break;
        case CoatPattern::Tabby:
          break;
      }
      cv.Set(x, y, mark ? marks : ground, pattern == CoatPattern::Circuit && mark ? 1.0f : 0.38f);
    }
  cv.Noise(d, 0.05f);
  return cv.Done(false, true);
}

Texture* PaintGlowPool() {
  const int n = 64;
  Canvas cv("CatGlowPool", n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float r = Hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / (n / 2.0f);
      const float a = Unit(1.0f - r);
      cv.Set(x, y, {1, 1, 1}, a * a * (3.0f - 2.0f * a));
    }
  return cv.Done(false, true);
}

// ---- the billboards ----

// 1.5 : 1 like the panel; the panel's face toward the street shows it upright.
constexpr int kAdW = 300, kAdH = 200;

static void Scanlines(Canvas& cv, float a) {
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

// The size at most `px` at which `text` fits in `room` pixels across.
static int Fit(Lettering& L, const char* text, int px, float room, bool code) {
  while (px > 9 && L.Width(text, px, code) > room) --px;
  return px;
}

Texture* PaintAdPoster(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  const float room = kAdW - 24.0f;
  cv.Gradient(bg0, bg1, 1);
  cv.Rect(0, kAdH - 40, kAdW, kAdH, accent, 1);
  L.Centered(cv, w.a, Fit(L, w.a, 20, room, true), kAdW * 0.5f, kAdH - 28, Shade(bg0, 0.6f), 1.0f, true);
  L.Centered(cv, w.b, Fit(L, w.b, 36, room, false), kAdW * 0.5f, 100, {1, 1, 1});
  L.Centered(cv, w.c, Fit(L, w.c, 18, room, true), kAdW * 0.5f, 62, Mix(accent, {1, 1, 1}, 0.5f), 1.0f, true);
  L.Centered(cv, w.d, Fit(L, w.d, 14, room, true), kAdW * 0.5f, 18, accent, 1.0f, true);
  Scanlines(cv, 0.1f);
  return cv.Done(false, true);
}

Texture* PaintAdTerminal(Lettering& L, const char* name, const Color& bg, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  const float room = kAdW - 32.0f;
  cv.Fill(bg, 1);
  // The window's title bar with its three lights.
  cv.Rect(0, kAdH - 30, kAdW, kAdH, Shade(bg, 2.2f), 1);
  const Color lights[] = {{1, 0.38f, 0.33f}, {1, 0.78f, 0.25f}, {0.35f, 0.85f, 0.4f}};
  for (int i = 0; i < 3; ++i) cv.Disc(18.0f + 18.0f * i, kAdH - 15.0f, 5, lights[i], 1);
  L.Centered(cv, w.a, 14, kAdW * 0.5f + 20, kAdH - 21, Mix(accent, {1, 1, 1}, 0.4f), 1.0f, true);
  L.Paint(cv, w.c, Fit(L, w.c, 17, room, true), 16, 128, Mix(accent, {1, 1, 1}, 0.6f), 1.0f, true);
  L.Paint(cv, w.d, Fit(L, w.d, 17, room, true), 16, 100, Shade(accent, 0.8f), 1.0f, true);
  const int big = Fit(L, w.b, 32, room - 22, true);
  L.Paint(cv, w.b, big, 16, 42, accent, 1.0f, true);
  const int end = 16 + static_cast<int>(L.Width(w.b, big, true));
  cv.Rect(end + 6, 40, end + 22, 68, accent, 1);  // the cursor
  return cv.Done(false, true);
}

Texture* PaintAdBadge(Lettering& L, const char* name, const Color& bg0, const Color& bg1, const Color& accent, const AdWords& w) {
  Canvas cv(name, kAdW, kAdH);
  const float room = kAdW - 128.0f - 10.0f;
  cv.Gradient(bg0, bg1, 1);
  cv.Disc(66, 108, 46, Shade(accent, 0.35f), 1);
  cv.Ring(66, 108, 46, 7, accent, 1);
  L.Centered(cv, w.a, Fit(L, w.a, 34, 70, true), 66, 96, {1, 1, 1}, 1.0f, true);
  L.Paint(cv, w.b, Fit(L, w.b, 28, room, false), 126, 118, accent);
  L.Paint(cv, w.c, Fit(L, w.c, 17, room, false), 128, 86, {1, 1, 1});
  L.Paint(cv, w.d, Fit(L, w.d, 14, room, true), 128, 60, Mix(accent, {1, 1, 1}, 0.5f), 1.0f, true);
  cv.Rect(0, 0, kAdW, 12, accent, 1);
  Scanlines(cv, 0.08f);
  return cv.Done(false, true);
}

// ---- the sky ----

// The panoramic band: u goes once around half the circle (it repeats), v from 12 below the
// road (0) to 118 above it (1); the horizon at the camera's height is near v = 0.125. The
// skyline is painted once, its towers in front of a sky left clear (alpha 0) for each
// district to fill with its own.
constexpr int kSkyW = 1024, kSkyH = 256;
constexpr float kHorizon = 0.125f * kSkyH;

Texture* PaintSkylineTowers() {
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
  return cv.t;
}

Texture* PaintSky(Texture* towersTex, Texture* intoTex, const SkyStyle& st, uint32_t seed) {
  const Canvas towers(towersTex), into(intoTex);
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
    if (towers.At(x, y)[3] == 0) Canvas::Put(into.At(x, y), {b * st.starTint.r, b * st.starTint.g, b * st.starTint.b}, 1);
  }
  intoTex->repeat = true;
  intoTex->mipmaps = true;
  intoTex->bilinear = true;
  intoTex->Apply(false);
  intoTex->BuildMipChain();
  return intoTex;
}

}  // namespace paint
