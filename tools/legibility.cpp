// How well the game's texts read over the world: plays the game with the bot for a while,
// renders every few frames offscreen, and for every text drawn measures the contrast between
// the text's colour and the pixels around its glyphs (WCAG relative luminance; the glyphs'
// places come from the GUI's draw list, their ink from the font atlas). A text reads in a
// frame when nine in ten of the pixels within a few pixels of its ink differ from it by 3:1 or
// more. Prints one row per text: how many frames showed it and in what share of them it read.
// Frames in which a text has faded below half its opacity (a toast or popup leaving) do not
// count for it.
//
// The run starts on the menu (the bot waits there two seconds, as at every game over), pauses
// for a second every 30 s, takes a hit every 20 s, and starts with a record of 160 and the
// tutorial ahead, so the menu's best line, the hints and both game-over panels show.
//
// Usage: nimbo_legibility [--size WxH] [--lang CODE] [--mobile] [--seconds S] [--every N]
//                         [--min-share P]
// With --min-share, exits 1 when any text read in less than P percent of its frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "game/screens/ui_manager.h"
#include "measure_support.h"

using measure::Luminance;
using measure::Ratio;

namespace {

// A text's name in the table: its style and its words, with numbers as "#" so a score that
// counts up stays one row.
std::string Pattern(const std::string& text) {
  std::string out;
  bool inNumber = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      if (!inNumber) out += '#';
      inNumber = true;
      continue;
    }
    inNumber = false;
    out += ch == '\n' ? ' ' : ch;
  }
  return out;
}

struct Row {
  std::string style;
  int px = 0;
  int frames = 0, legible = 0;
  float worst = 1e9f;
};

using Args = measure::RunArgs;

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i)
    if (!measure::ParseRunFlag(argc, argv, i, a)) return false;
  return true;
}

// The contrast that nine in ten of the pixels around the record's glyphs reach, or a negative
// number when the text has no glyphs on screen.
float TextContrast(const GuiRecord& rec, const std::vector<uint8_t>& frame, int W, int H, std::vector<float>& ink,
                   std::vector<uint8_t>& near, std::vector<float>& ratios) {
  const GuiDrawList& list = Gui::DrawList();
  if (rec.glyphVertexCount < 4 || rec.glyphVertex + rec.glyphVertexCount > list.vertices.size()) return -1;
  Font* font = rec.style && rec.style->font ? rec.style->font : Gui::skin().font;
  if (!font) return -1;
  const Texture& atlas = *font->texture();
  if (atlas.pixels.empty()) return -1;
  // Pixels this far from the ink count as its surround: a few pixels, more for big text.
  const int reach = std::max(2, static_cast<int>(std::lround(rec.pixelSize * 0.08f)));
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (uint32_t v = rec.glyphVertex; v < rec.glyphVertex + rec.glyphVertexCount; ++v) {
    x0 = std::min(x0, list.vertices[v].x);
    y0 = std::min(y0, list.vertices[v].y);
    x1 = std::max(x1, list.vertices[v].x);
    y1 = std::max(y1, list.vertices[v].y);
  }
  const int bx0 = std::max(0, static_cast<int>(std::floor(x0)) - reach), by0 = std::max(0, static_cast<int>(std::floor(y0)) - reach);
  const int bx1 = std::min(W, static_cast<int>(std::ceil(x1)) + reach), by1 = std::min(H, static_cast<int>(std::ceil(y1)) + reach);
  const int bw = bx1 - bx0, bh = by1 - by0;
  if (bw <= 0 || bh <= 0) return -1;
  ink.assign(static_cast<size_t>(bw) * bh, 0.0f);
  // The ink: each glyph quad's atlas coverage, sampled at the pixel centres it covers.
  for (uint32_t q = rec.glyphVertex; q + 3 < rec.glyphVertex + rec.glyphVertexCount; q += 4) {
    const GuiVertex& tl = list.vertices[q];
    const GuiVertex& br = list.vertices[q + 2];
    const float qw = br.x - tl.x, qh = br.y - tl.y;
    if (qw <= 0 || qh <= 0) continue;
    for (int y = std::max(by0, static_cast<int>(std::floor(tl.y))); y < std::min(by1, static_cast<int>(std::ceil(br.y))); ++y)
      for (int x = std::max(bx0, static_cast<int>(std::floor(tl.x))); x < std::min(bx1, static_cast<int>(std::ceil(br.x))); ++x) {
        const float fx = (x + 0.5f - tl.x) / qw, fy = (y + 0.5f - tl.y) / qh;
        if (fx < 0 || fx > 1 || fy < 0 || fy > 1) continue;
        const float u = tl.u + (br.u - tl.u) * fx, vv = tl.v + (br.v - tl.v) * fy;
        const int tx = std::clamp(static_cast<int>(u * atlas.width), 0, atlas.width - 1);
        const int ty = std::clamp(static_cast<int>(vv * atlas.height), 0, atlas.height - 1);
        const float a = atlas.pixels[(static_cast<size_t>(ty) * atlas.width + tx) * 4 + 3] / 255.0f;
        float& m = ink[static_cast<size_t>(y - by0) * bw + (x - bx0)];
        m = std::max(m, a);
      }
  }
  // Near the ink: a square reach around every inked pixel, as two passes of a running max.
  near.assign(static_cast<size_t>(bw) * bh, 0);
  std::vector<uint8_t> rows(static_cast<size_t>(bw) * bh, 0);
  for (int y = 0; y < bh; ++y) {
    int last = -1000000;
    for (int x = 0; x < bw; ++x) {
      if (ink[static_cast<size_t>(y) * bw + x] >= 0.5f) last = x;
      if (x - last <= reach) rows[static_cast<size_t>(y) * bw + x] = 1;
    }
    last = 1000000;
    for (int x = bw - 1; x >= 0; --x) {
      if (ink[static_cast<size_t>(y) * bw + x] >= 0.5f) last = x;
      if (last - x <= reach) rows[static_cast<size_t>(y) * bw + x] = 1;
    }
  }
  for (int x = 0; x < bw; ++x) {
    int last = -1000000;
    for (int y = 0; y < bh; ++y) {
      if (rows[static_cast<size_t>(y) * bw + x]) last = y;
      if (y - last <= reach) near[static_cast<size_t>(y) * bw + x] = 1;
    }
    last = 1000000;
    for (int y = bh - 1; y >= 0; --y) {
      if (rows[static_cast<size_t>(y) * bw + x]) last = y;
      if (last - y <= reach) near[static_cast<size_t>(y) * bw + x] = 1;
    }
  }
  const Color& tc = rec.textColor;
  ratios.clear();
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const size_t i = static_cast<size_t>(y) * bw + x;
      if (!near[i] || ink[i] > 0.1f) continue;
      const uint8_t* p = frame.data() + (static_cast<size_t>(by0 + y) * W + (bx0 + x)) * 4;
      const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
      // A see-through text shows the surround through it.
      const float a = std::clamp(tc.a, 0.0f, 1.0f);
      const float lt = Luminance(a * tc.r + (1 - a) * r, a * tc.g + (1 - a) * g, a * tc.b + (1 - a) * b);
      ratios.push_back(Ratio(lt, Luminance(r, g, b)));
    }
  if (ratios.empty()) return -1;
  const size_t k = ratios.size() / 10;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(k), ratios.end());
  return ratios[k];
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr, "usage: nimbo_legibility [--size WxH] [--lang CODE] [--mobile] [--seconds S] [--every N] [--min-share P]\n");
    return 2;
  }
  measure::MeasuredGame game;
  if (!game.Start("nimbo_legibility", args.w, args.h, args.lang, args.mobile)) return 1;
  NimboScene& world = game.world;

  const UIManager& ui = *world.ui;
  const std::pair<const GuiStyle*, const char*> styles[] = {
      {&ui.titleSt, "title"}, {&ui.brandSt, "brand"}, {&ui.textSt, "text"},   {&ui.smallSt, "small"}, {&ui.hudSt, "hud"},
      {&ui.scoreSt, "score"}, {&ui.comboSt, "combo"}, {&ui.btnSt, "button"},  {&ui.toastSt, "toast"}, {&ui.hintSt, "hint"},
      {&ui.popupSt, "popup"}, {&ui.cornerSt, "corner"}, {&ui.iconBtnSt, "icon"}};
  auto styleName = [&](const GuiStyle* st) -> const char* {
    for (const auto& [p, n] : styles)
      if (p == st) return n;
    return "other";
  };

  Gui::record = true;
  std::map<std::string, Row> rows;
  std::vector<uint8_t> frame;
  std::vector<float> ink, ratios;
  std::vector<uint8_t> near;
  const int frames = static_cast<int>(args.seconds * 60.0f);
  int samples = 0;
  for (int f = 0; f < frames; ++f) {
    game.Step(f);
    if (f % args.every != 0) continue;
    game.Draw(frame);
    ++samples;
    for (const GuiRecord& rec : Gui::Records()) {
      if (rec.kind != GuiRecord::Kind::Label && rec.kind != GuiRecord::Kind::Button) continue;
      // A text on its way out (a toast or a popup in its last moments) is not meant to be read.
      if (rec.text.empty() || rec.textColor.a < 0.5f) continue;
      // Drop shadows are the text's own dark copies.
      if (rec.textColor.r == 0 && rec.textColor.g == 0 && rec.textColor.b == 0) continue;
      const float c = TextContrast(rec, frame, args.w, args.h, ink, near, ratios);
      if (c < 0) continue;
      const std::string key = std::string(styleName(rec.style)) + "\t" + Pattern(rec.text);
      Row& row = rows[key];
      row.style = styleName(rec.style);
      row.px = std::max(row.px, rec.pixelSize);
      ++row.frames;
      if (c >= 3.0f) ++row.legible;
      row.worst = std::min(row.worst, c);
    }
  }

  const std::string size = std::to_string(args.w) + "x" + std::to_string(args.h);
  const Texture* atlas = Gui::skin().font ? Gui::skin().font->texture() : nullptr;
  std::printf("# %d frames sampled of %d (every %d), %s, %s%s; interface atlas %dx%d, %d glyphs\n", samples, frames, args.every,
              size.c_str(), args.lang.c_str(), args.mobile ? ", mobile" : "", atlas ? atlas->width : 0, atlas ? atlas->height : 0,
              Gui::skin().font ? Gui::skin().font->glyphCount() : 0);
  std::printf("%-44s %-7s %4s %-10s %-4s %6s %7s %6s\n", "text", "style", "px", "size", "lang", "frames", "share", "worst");
  bool ok = true;
  for (const auto& [key, row] : rows) {
    std::string text = key.substr(key.find('\t') + 1);
    // Cut by characters, not bytes.
    std::string cut;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < 42; ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
      cut += text[i];
    }
    while (cut.size() < text.size() && (static_cast<unsigned char>(text[cut.size()]) & 0xC0) == 0x80) cut += text[cut.size()];
    if (cut.size() < text.size()) cut += "…";
    const float share = 100.0f * static_cast<float>(row.legible) / static_cast<float>(std::max(1, row.frames));
    // Pad by characters so Cyrillic lines up.
    std::string padded = "\"" + cut + "\"";
    size_t width = 0;
    for (unsigned char ch : padded)
      if ((ch & 0xC0) != 0x80) ++width;
    while (width++ < 44) padded += ' ';
    std::printf("%s %-7s %4d %-10s %-4s %6d %6.1f%% %6.2f\n", padded.c_str(), row.style.c_str(), row.px, size.c_str(), args.lang.c_str(),
                row.frames, static_cast<double>(share), static_cast<double>(row.worst));
    if (args.minShare >= 0 && share < args.minShare) ok = false;
  }
  game.Finish();
  return ok ? 0 : 1;
}
