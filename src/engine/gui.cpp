#include "engine/gui.h"

#include <algorithm>
#include <iterator>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/host.h"
#include "engine/input.h"

namespace {
GuiDrawList gList;
std::vector<GuiRecord> gRecords;
// This frame's glyph quads, by what they show: where the glyph is in the atlas may change
// before the frame is drawn.
struct GlyphQuad {
  uint32_t vertex;  // the first of its four
  const Font* font;
  int stamp;  // the font's rebuild count when the quad was laid
  uint32_t cp;
  int px;
  bool bold, halo;
};
std::vector<GlyphQuad> gGlyphQuads;

GuiSkin MakeSkin() {
  GuiSkin s;
  s.label.normal.textColor = Color(0.9f, 0.9f, 0.9f, 1);
  s.label.padding = {2, 2, 1, 2};
  s.button.alignment = TextAnchor::MiddleCenter;
  s.button.padding = {6, 6, 3, 3};
  s.button.normal.textColor = Color(0.9f, 0.9f, 0.9f, 1);
  s.button.hover.textColor = Color::White();
  s.button.active.textColor = Color::White();
  s.button.focused.textColor = Color::White();
  s.box = s.label;
  s.box.alignment = TextAnchor::UpperCenter;
  return s;
}
GuiSkin gSkin = MakeSkin();

// The pointer as the GUI sees it in one frame: the primary touch while it is in use,
// otherwise the mouse. Positions are pixels, top-left origin.
struct PointerFrame {
  bool pressed = false;   // went down this frame
  bool released = false;  // came up this frame (possibly after going down in it)
  bool down = false;
  bool hoverable = false;  // a mouse: hover shows without a press
  Vec2 pos{-1e9f};
};
PointerFrame gPointer;
bool gTouchWasDown = false, gMouseWasDown = false;
uint64_t gHot = 0;        // the button the pointer went down on
uint32_t gControlSeq = 0;  // buttons drawn so far this frame

Vec2 TopLeft(Vec2 p) { return {p.x, static_cast<float>(Screen::height) - p.y}; }

void ReadPointer() {
  PointerFrame f;
  bool touchActive = false;
  if (Touchscreen* ts = Touchscreen::current()) {
    const PointerButton& b = ts->primaryTouch;
    bool went = b.wasPressedThisFrame();
    bool rel = (gTouchWasDown || went) && !b.down;
    touchActive = went || b.down || rel;
    if (touchActive) {
      f.pressed = went;
      f.released = rel;
      f.down = b.down;
      f.pos = TopLeft(b.position);
    }
    gTouchWasDown = b.down;
  } else {
    gTouchWasDown = false;
  }
  if (Mouse* m = Mouse::current()) {
    const PointerButton& b = m->leftButton;
    bool went = b.wasPressedThisFrame();
    bool rel = (gMouseWasDown || went) && !b.down;
    if (!touchActive) {
      f.pressed = went;
      f.released = rel;
      f.down = b.down;
      f.hoverable = true;
      f.pos = TopLeft(b.position);
    }
    gMouseWasDown = b.down;
  } else {
    gMouseWasDown = false;
  }
  gPointer = f;
}

Color Mul(const Color& a, const Color& b) { return a * b; }

// Affine 2D use of the GUI matrix.
Vec2 Xf(const Mat4& m, float x, float y) { return {m[0][0] * x + m[1][0] * y + m[3][0], m[0][1] * x + m[1][1] * y + m[3][1]}; }

Rect ScreenRect(const Rect& r) {
  Vec2 a = Xf(Gui::matrix, r.x, r.y), b = Xf(Gui::matrix, r.x + r.width, r.y + r.height);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

float MatrixScaleY() { return std::sqrt(Gui::matrix[1][0] * Gui::matrix[1][0] + Gui::matrix[1][1] * Gui::matrix[1][1]); }
float MatrixScaleX() { return std::sqrt(Gui::matrix[0][0] * Gui::matrix[0][0] + Gui::matrix[0][1] * Gui::matrix[0][1]); }

const Texture* OrWhite(const Texture* t) { return t ? t : Texture::White(); }

GuiBatch& BatchFor(const Texture* tex) {
  tex = OrWhite(tex);
  if (gList.batches.empty() || gList.batches.back().texture != tex) {
    GuiBatch b;
    b.texture = tex;
    b.firstIndex = static_cast<uint32_t>(gList.indices.size());
    gList.batches.push_back(b);
  }
  return gList.batches.back();
}

// One quad from four corners in pixels (top-left, top-right, bottom-right, bottom-left).
void Quad(const Texture* tex, Vec2 tl, Vec2 tr, Vec2 br, Vec2 bl, float u0, float v0, float u1, float v1, Color32 c) {
  GuiBatch& b = BatchFor(tex);
  auto base = static_cast<uint32_t>(gList.vertices.size());
  // v1 is the texture coordinate of the top edge.
  // One growth check per list rather than one per element: labels are hundreds of quads a frame.
  const GuiVertex corners[4] = {{tl.x, tl.y, u0, v1, c}, {tr.x, tr.y, u1, v1, c}, {br.x, br.y, u1, v0, c}, {bl.x, bl.y, u0, v0, c}};
  gList.vertices.insert(gList.vertices.end(), std::begin(corners), std::end(corners));
  const uint32_t tris[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
  gList.indices.insert(gList.indices.end(), std::begin(tris), std::end(tris));
  b.indexCount += 6;
}

// A quad given in GUI units, through the matrix. (u0, v0) is the bottom-left texel
// coordinate, (u1, v1) the top-right one.
void LocalQuad(const Texture* tex, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c) {
  const Mat4& m = Gui::matrix;
  Quad(tex, Xf(m, x0, y0), Xf(m, x1, y0), Xf(m, x1, y1), Xf(m, x0, y1), u0, v0, u1, v1, c);
}

void NineSlice(const Rect& r, const Texture* tex, const RectOffset& border, const Color& tint) {
  if (tint.a <= 0.0f || r.width <= 0 || r.height <= 0) return;
  Color32 c = Color32::From(tint);
  float l = static_cast<float>(border.left), rt = static_cast<float>(border.right);
  float t = static_cast<float>(border.top), bt = static_cast<float>(border.bottom);
  if (!tex || (l + rt + t + bt) <= 0 || tex->width <= 0 || tex->height <= 0) {
    LocalQuad(tex, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, c);
    return;
  }
  // Edges too wide for the rectangle shrink together, so the corners still meet.
  if (l + rt > r.width) {
    float k = r.width / (l + rt);
    l *= k;
    rt *= k;
  }
  if (t + bt > r.height) {
    float k = r.height / (t + bt);
    t *= k;
    bt *= k;
  }
  float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
  const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
  const float ys[4] = {r.y, r.y + t, r.y + r.height - bt, r.y + r.height};
  const float us[4] = {0, border.left / tw, 1 - border.right / tw, 1};
  // Rows top to bottom; v runs from 1 at the texture's top.
  const float vs[4] = {1, 1 - border.top / th, border.bottom / th, 0};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      LocalQuad(tex, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j], c);
    }
}

// Text sizes step in whole pixels up to 48 and in coarser steps above, so that pulsing and
// popping texts reuse a handful of rasterised sizes instead of one per frame.
int Quantize(float px) {
  int q = static_cast<int>(std::lround(px));
  if (q < 1) return 1;
  if (q <= 48) return q;
  int step = q <= 128 ? 2 : (q <= 256 ? 4 : 8);
  return static_cast<int>(std::lround(px / step)) * step;
}

struct Line {
  size_t begin, end;  // bytes
  float width;        // pixels
};
constexpr int kMaxLines = 48;

bool IsBreakSpace(uint32_t cp) { return cp == ' '; }

// Breaks the text into lines no wider than `maxWidth` (when wrapping) at spaces; a word
// longer than a line is broken between characters. Returns the number of lines.
int BreakLines(const Font& font, const std::string& text, int px, bool bold, bool wrap, float maxWidth, std::array<Line, kMaxLines>& lines) {
  int n = 0;
  size_t lineBegin = 0;
  float width = 0;
  uint32_t prev = 0;
  // The last space seen on this line: where it starts and the width before it.
  size_t spaceAt = std::string::npos, afterSpace = 0;
  float widthBeforeSpace = 0;
  Font::Glyph g;
  auto push = [&](size_t end, float w) {
    if (n < kMaxLines) lines[n++] = {lineBegin, end, w};
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t at = i;
    uint32_t cp = Font::NextCodepoint(text, i);
    if (cp == '\r') continue;
    if (cp == '\n') {
      push(at, width);
      lineBegin = i;
      width = 0;
      prev = 0;
      spaceAt = std::string::npos;
      continue;
    }
    float adv = font.GetGlyph(cp, px, bold, g) ? g.advance : 0.0f;
    float kern = prev ? font.Kerning(prev, cp, px, bold) : 0.0f;
    if (wrap && width + kern + adv > maxWidth && at > lineBegin && !IsBreakSpace(cp)) {
      if (spaceAt != std::string::npos) {
        push(spaceAt, widthBeforeSpace);
        lineBegin = afterSpace;
        // Measure again what moved to the new line.
        width = 0;
        prev = 0;
        for (size_t k = lineBegin; k < at;) {
          uint32_t c2 = Font::NextCodepoint(text, k);
          float a2 = font.GetGlyph(c2, px, bold, g) ? g.advance : 0.0f;
          width += (prev ? font.Kerning(prev, c2, px, bold) : 0.0f) + a2;
          prev = c2;
        }
        kern = prev ? font.Kerning(prev, cp, px, bold) : 0.0f;
      } else {
        push(at, width);
        lineBegin = at;
        width = 0;
        prev = 0;
        kern = 0;
      }
      spaceAt = std::string::npos;
    }
    if (IsBreakSpace(cp)) {
      spaceAt = at;
      afterSpace = i;
      widthBeforeSpace = width;
    }
    width += kern + adv;
    prev = cp;
  }
  push(text.size(), width);
  // Trailing spaces do not count towards a line's width (they would push centred text left).
  for (int k = 0; k < n; ++k) {
    Line& ln = lines[k];
    size_t e = ln.end;
    while (e > ln.begin && text[e - 1] == ' ') {
      --e;
      if (font.GetGlyph(' ', px, bold, g)) ln.width -= g.advance;
    }
    ln.end = e;
  }
  return n;
}

constexpr int kMinFitPixels = 8;

// The widest run of characters between spaces and line breaks.
float WidestWord(const Font& font, const std::string& text, int px, bool bold) {
  float widest = 0, width = 0;
  uint32_t prev = 0;
  Font::Glyph g;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = Font::NextCodepoint(text, i);
    if (cp == ' ' || cp == '\n') {
      widest = std::max(widest, width);
      width = 0;
      prev = 0;
      continue;
    }
    width += (prev ? font.Kerning(prev, cp, px, bold) : 0.0f) + (font.GetGlyph(cp, px, bold, g) ? g.advance : 0.0f);
    prev = cp;
  }
  return std::max(widest, width);
}

int HAlign(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return 0;
    case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: return 1;
    default: return 2;
  }
}
int VAlign(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: return 0;
    case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: return 1;
    default: return 2;
  }
}

// ---- Laid-out texts, kept ----
//
// A label is drawn every frame, often two or three times (its shadow, its halo), and most
// texts stay the same for many frames, so each text is laid out once per font, size and box
// and kept: where its lines break, each glyph's place on its line after kerning, and the
// glyphs' atlas coordinates. The atlas announces every change by its rebuild count, and a
// layout made before the last rebuild is made again.
//
// Everything lives in pools reserved once; when one runs out, the whole cache starts over,
// so no frame allocates. Numbers that change (the distance, the score) take a new entry each
// time they change and are reused until the next change.
struct LaidGlyph {
  float x = 0, hx = 0;  // the quad's left edge on its line, pixels from the line's start (glyph, halo)
  uint32_t cp = 0;
  uint16_t line = 0;
  bool halo = false;
  Font::Glyph g, h;
};
struct LaidLine {
  float width = 0;
};
struct Layout {
  uint64_t hash = 0;
  const Font* font = nullptr;
  int stamp = -1;  // the font's rebuild count it was made with; -1: make again
  int pxIn = 0, px = 0;
  bool bold = false, wrap = false, shrink = false, halos = false;
  int32_t boxW = 0, boxH = 0;  // the box in 1/16 pixels, where it matters
  uint32_t textAt = 0, textLen = 0;
  uint32_t lineAt = 0, lineCount = 0;
  uint32_t glyphAt = 0, glyphCount = 0;
  float lineH = 0, ascent = 0;
};

class LayoutCache {
 public:
  const Layout& Get(Font& font, const std::string& s, int px, bool bold, bool wrap, bool shrink, float boxW, float boxH, bool halos);
  const LaidLine* Lines(const Layout& l) const { return lines_.data() + l.lineAt; }
  const LaidGlyph* Glyphs(const Layout& l) const { return glyphs_.data() + l.glyphAt; }
  void Clear() {
    if (!slots_.empty()) Flush();
  }

 private:
  static constexpr size_t kSlots = 2048;  // a power of two, at most half full
  static constexpr size_t kEntries = kSlots / 2;
  static constexpr size_t kText = 64 * 1024, kLines = 8192, kGlyphs = 32 * 1024;
  std::vector<Layout> entries_;
  std::vector<int32_t> slots_;
  std::vector<char> text_;
  std::vector<LaidLine> lines_;
  std::vector<LaidGlyph> glyphs_;

  void Init() {
    entries_.reserve(kEntries);
    slots_.assign(kSlots, -1);
    text_.reserve(kText);
    lines_.reserve(kLines);
    glyphs_.reserve(kGlyphs);
  }
  void Flush() {
    entries_.clear();
    text_.clear();
    lines_.clear();
    glyphs_.clear();
    std::fill(slots_.begin(), slots_.end(), -1);
    ++Gui::layoutStats.flushes;
  }
  bool Room(size_t bytes) const {
    return entries_.size() < kEntries && text_.size() + bytes <= kText && lines_.size() + kMaxLines <= kLines &&
           glyphs_.size() + bytes <= kGlyphs;
  }
  void Build(Layout& l, Font& font, const std::string& s, float boxW, float boxH);
};
LayoutCache gLayouts;

uint64_t LayoutHash(const Font* font, const std::string& s, int px, int flags, int32_t bw, int32_t bh) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  const uint64_t parts[] = {reinterpret_cast<uintptr_t>(font), static_cast<uint64_t>(px), static_cast<uint64_t>(flags),
                            static_cast<uint64_t>(static_cast<uint32_t>(bw)), static_cast<uint64_t>(static_cast<uint32_t>(bh))};
  for (uint64_t p : parts) h = (h ^ p) * 0x9E3779B97F4A7C15ull;
  return h;
}

const Layout& LayoutCache::Get(Font& font, const std::string& s, int px, bool bold, bool wrap, bool shrink, float boxW, float boxH,
                               bool halos) {
  if (slots_.empty()) Init();
  if (shrink && !wrap) {
    // One line that fits its box needs no shrinking: it is the same layout as the text
    // measured on its own (Gui::TextWidth), so the two share it.
    const Layout& plain = Get(font, s, px, bold, false, false, 0.0f, 0.0f, halos);
    float widest = 0;
    for (uint32_t k = 0; k < plain.lineCount; ++k) widest = std::max(widest, lines_[plain.lineAt + k].width);
    if (widest <= boxW + 0.5f) return plain;
  }
  // The box matters only to what it changes: the width to wrapping and shrinking, the height
  // to shrinking wrapped text.
  const int32_t bw = (wrap || shrink) ? static_cast<int32_t>(std::lround(boxW * 16.0f)) : 0;
  const int32_t bh = (wrap && shrink) ? static_cast<int32_t>(std::lround(boxH * 16.0f)) : 0;
  const int flags = (bold ? 1 : 0) | (wrap ? 2 : 0) | (shrink ? 4 : 0);
  const uint64_t hash = LayoutHash(&font, s, px, flags, bw, bh);
  size_t at = hash & (kSlots - 1);
  for (; slots_[at] >= 0; at = (at + 1) & (kSlots - 1)) {
    Layout& l = entries_[static_cast<size_t>(slots_[at])];
    if (l.hash != hash || l.font != &font || l.pxIn != px || l.bold != bold || l.wrap != wrap || l.shrink != shrink || l.boxW != bw ||
        l.boxH != bh || l.textLen != s.size() || std::memcmp(text_.data() + l.textAt, s.data(), s.size()) != 0)
      continue;
    if (l.stamp == font.rebuilds() && (l.halos || !halos)) {
      ++Gui::layoutStats.hits;
      return l;
    }
    // Made before the atlas changed, or without the halos now asked for: make it again.
    if (!Room(s.size())) break;  // start over below
    ++Gui::layoutStats.misses;
    l.halos = l.halos || halos;
    Build(l, font, s, boxW, boxH);
    return l;
  }
  ++Gui::layoutStats.misses;
  if (!Room(s.size())) {
    Flush();
    at = hash & (kSlots - 1);
  }
  if (s.size() > kText || s.size() > kGlyphs) {
    // Longer than the whole cache holds: laid out in a scratch entry every time.
    static Layout scratch;
    scratch = Layout{};
    scratch.font = &font;
    scratch.pxIn = px;
    scratch.bold = bold;
    scratch.wrap = wrap;
    scratch.shrink = shrink;
    scratch.halos = halos;
    Flush();
    Build(scratch, font, s, boxW, boxH);
    return scratch;
  }
  Layout l;
  l.hash = hash;
  l.font = &font;
  l.pxIn = px;
  l.bold = bold;
  l.wrap = wrap;
  l.shrink = shrink;
  l.halos = halos;
  l.boxW = bw;
  l.boxH = bh;
  l.textAt = static_cast<uint32_t>(text_.size());
  l.textLen = static_cast<uint32_t>(s.size());
  text_.insert(text_.end(), s.begin(), s.end());
  slots_[at] = static_cast<int32_t>(entries_.size());
  entries_.push_back(l);
  Layout& e = entries_.back();
  Build(e, font, s, boxW, boxH);
  return e;
}

void LayoutCache::Build(Layout& l, Font& font, const std::string& text, float boxW, float boxH) {
  const bool bold = l.bold;
  int px = l.pxIn;
  std::array<Line, kMaxLines> lines;
  int n = 0;
  // A text too big for its rectangle steps down in size until it fits: a line or a word wider
  // than the rectangle, or wrapped lines well beyond its height. One line a little taller than
  // its box is left alone.
  for (int attempt = 0;; ++attempt) {
    font.RequestCharacters(text, px, bold);
    n = BreakLines(font, text, px, bold, l.wrap, boxW, lines);
    if (!l.shrink || attempt >= 12 || px <= kMinFitPixels) break;
    float widest = l.wrap ? WidestWord(font, text, px, bold) : 0.0f;
    for (int k = 0; k < n; ++k) widest = std::max(widest, l.wrap ? 0.0f : lines[k].width);
    float k = 1.0f;
    // A box narrower than its padding holds nothing: the smallest size, with no division by
    // a text that has no width (a lone space).
    if (widest > boxW + 0.5f) k = boxW > 0.0f ? boxW / widest : 0.0f;
    if (l.wrap && n > 1 && n * font.LineHeight(px) > boxH * 1.1f) k = std::min(k, 0.92f);
    if (k >= 1.0f) break;
    int next = std::max(kMinFitPixels, static_cast<int>(std::floor(px * k)));
    if (next > 48) next &= ~1;
    if (next >= px) next = px - 1;
    px = next;
  }
  if (l.halos) font.RequestHalos(text.data(), text.size(), px, bold);
  // Halos already in the atlas come along even when not asked for, so a shadow laid out first
  // serves the haloed text drawn over it.
  bool halos = true;
  l.px = px;
  l.lineH = font.LineHeight(px);
  l.ascent = font.Ascent(px);
  l.lineAt = static_cast<uint32_t>(lines_.size());
  l.lineCount = static_cast<uint32_t>(n);
  l.glyphAt = static_cast<uint32_t>(glyphs_.size());
  bool complete = true;
  for (int k = 0; k < n; ++k) {
    const Line& ln = lines[k];
    lines_.push_back({ln.width});
    float pen = 0;
    uint32_t prev = 0;
    for (size_t i = ln.begin; i < ln.end;) {
      uint32_t cp = Font::NextCodepoint(text, i);
      if (cp == '\r') continue;
      if (prev) pen += font.Kerning(prev, cp, px, bold);
      prev = cp;
      LaidGlyph lg;
      lg.cp = cp;
      if (!font.GetGlyph(cp, px, bold, lg.g)) {
        complete = false;
        continue;
      }
      if (lg.g.size.x > 0 && lg.g.size.y > 0) {
        // Whole pixels keep the rasterised glyphs crisp.
        lg.x = std::round(pen + lg.g.offset.x);
        lg.line = static_cast<uint16_t>(k);
        lg.halo = font.GetHalo(cp, px, bold, lg.h);
        halos = halos && lg.halo;
        lg.hx = std::round(pen + lg.h.offset.x);
        if (glyphs_.size() < glyphs_.capacity()) glyphs_.push_back(lg);
      }
      pen += lg.g.advance;
    }
  }
  l.glyphCount = static_cast<uint32_t>(glyphs_.size()) - l.glyphAt;
  // A glyph the atlas could not keep is asked for again the next time.
  if (l.halos && !halos) complete = false;
  l.halos = halos;
  l.stamp = complete ? font.rebuilds() : -1;
}

// Lays the text out in pixel space inside the rectangle and emits its glyphs, after their
// halos when the style has one.
void DrawText(const Rect& r, const std::string& text, const GuiStyle& st, const Color& color, int& pixelSizeOut, uint32_t& glyphVertex,
              uint32_t& glyphVertexCount) {
  pixelSizeOut = 0;
  glyphVertex = glyphVertexCount = 0;
  if (text.empty()) return;
  Font* font = st.font ? st.font : gSkin.font;
  int size = st.fontSize > 0 ? st.fontSize : gSkin.defaultFontSize;
  const float zoom = std::max(0.05f, Gui::textZoom);
  int px = Quantize(size * MatrixScaleY() / zoom);
  pixelSizeOut = px;
  if (!font || color.a <= 0.0f) return;

  // Laid out unzoomed about the rectangle's centre; the zoom goes onto the quads.
  Rect pr = ScreenRect(r);
  const Vec2 mid = pr.Center();
  const float sx = MatrixScaleX() / zoom, sy = MatrixScaleY() / zoom;
  const float hw = pr.width / zoom * 0.5f, hh = pr.height / zoom * 0.5f;
  float left = mid.x - hw + st.padding.left * sx, right = mid.x + hw - st.padding.right * sx;
  float top = mid.y - hh + st.padding.top * sy, bottom = mid.y + hh - st.padding.bottom * sy;
  auto Z = [&](float x, float y) { return Vec2(mid.x + (x - mid.x) * zoom, mid.y + (y - mid.y) * zoom); };

  // The halo fades more slowly than its text, so a text on its way out reads to the end.
  const Color haloColor(st.halo.r, st.halo.g, st.halo.b, st.halo.a * std::sqrt(std::clamp(color.a, 0.0f, 1.0f)));
  const bool halo = haloColor.a > 0.0f;
  const Layout& L = gLayouts.Get(*font, text, px, st.bold, st.wordWrap, st.shrinkToFit, right - left, bottom - top, halo);
  pixelSizeOut = L.px;
  const float total = L.lineCount * L.lineH;
  float y;
  switch (VAlign(st.alignment)) {
    case 0: y = top; break;
    case 1: y = (top + bottom - total) * 0.5f; break;
    default: y = bottom - total; break;
  }
  const int ha = HAlign(st.alignment);
  std::array<float, kMaxLines> lineX, baseline;
  const LaidLine* lines = gLayouts.Lines(L);
  for (uint32_t k = 0; k < L.lineCount; ++k) {
    const float w = lines[k].width;
    lineX[k] = std::round(ha == 0 ? left : (ha == 1 ? (left + right - w) * 0.5f : right - w));
    baseline[k] = std::round(y + L.ascent + static_cast<float>(k) * L.lineH);
  }
  const Texture* atlas = font->texture();
  const LaidGlyph* glyphs = gLayouts.Glyphs(L);
  const int stamp = font->rebuilds();
  auto emit = [&](const LaidGlyph& lg, bool isHalo, float gx, float base, Color32 c) {
    const Font::Glyph& g = isHalo ? lg.h : lg.g;
    float gy = base - (g.offset.y + g.size.y);
    gGlyphQuads.push_back({static_cast<uint32_t>(gList.vertices.size()), font, stamp, lg.cp, L.px, st.bold, isHalo});
    Quad(atlas, Z(gx, gy), Z(gx + g.size.x, gy), Z(gx + g.size.x, gy + g.size.y), Z(gx, gy + g.size.y), g.uvMin.x, g.uvMin.y,
         g.uvMax.x, g.uvMax.y, c);
  };
  if (halo) {
    const Color32 hc = Color32::From(haloColor);
    for (uint32_t i = 0; i < L.glyphCount; ++i) {
      const LaidGlyph& lg = glyphs[i];
      if (lg.halo) emit(lg, true, lineX[lg.line] + lg.hx, baseline[lg.line], hc);
    }
  }
  glyphVertex = static_cast<uint32_t>(gList.vertices.size());
  const Color32 c = Color32::From(color);
  for (uint32_t i = 0; i < L.glyphCount; ++i) {
    const LaidGlyph& lg = glyphs[i];
    emit(lg, false, lineX[lg.line] + lg.x, baseline[lg.line], c);
  }
  glyphVertexCount = static_cast<uint32_t>(gList.vertices.size()) - glyphVertex;
}

GuiRecord* Record(GuiRecord::Kind kind, const Rect& r, const std::string& text, const GuiStyle* st) {
  if (!Gui::record) return nullptr;
  GuiRecord rec;
  rec.kind = kind;
  rec.rect = r;
  rec.screen = ScreenRect(r);
  rec.text = text;
  rec.style = st;
  rec.matrix = Gui::matrix;
  gRecords.push_back(std::move(rec));
  return &gRecords.back();
}

bool HitTest(const Rect& r, Vec2 pixel) {
  Mat4 inv = glm::inverse(Gui::matrix);
  Vec2 p = Xf(inv, pixel.x, pixel.y);
  return r.Contains(p);
}

uint64_t ControlId(const std::string& text) {
  // The draw order tells controls apart; the text keeps a control that moves in the order
  // (a screen change between press and release) from being taken for another.
  uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(++gControlSeq) * 0x9E3779B97F4A7C15ull);
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h ? h : 1;
}

const GuiStyleState& StateOf(const GuiStyle& st, GuiControlState s) {
  switch (s) {
    case GuiControlState::Active: return st.active;
    case GuiControlState::Hover: return st.hover;
    default: return st.normal;
  }
}
}  // namespace

GuiSkin& Gui::skin() { return gSkin; }

namespace {
// The background and the text of one control in the look of its state, and its record.
GuiRecord* Paint(GuiRecord::Kind kind, const Rect& r, const std::string& text, const GuiStyle& st, const GuiStyleState& look) {
  Color bg = Mul(Gui::color, Gui::backgroundColor);
  if (look.background) NineSlice(r, look.background, st.border, bg);
  Color tc = Mul(Mul(look.textColor, Gui::contentColor), Gui::color);
  int px;
  uint32_t gv, gn;
  DrawText(r, text, st, tc, px, gv, gn);
  GuiRecord* rec = Record(kind, r, text, &st);
  if (rec) {
    rec->glyphVertex = gv;
    rec->glyphVertexCount = gn;
    rec->textColor = tc;
    rec->tint = bg;
    rec->pixelSize = px;
    rec->texture = look.background;
  }
  return rec;
}
}  // namespace

void Gui::Label(const Rect& r, const std::string& text, const GuiStyle& st) { Paint(GuiRecord::Kind::Label, r, text, st, st.normal); }

void Gui::Box(const Rect& r, const std::string& text, const GuiStyle& st) { Paint(GuiRecord::Kind::Box, r, text, st, st.normal); }

bool Gui::Button(const Rect& r, const std::string& text, const GuiStyle& st) {
  uint64_t id = ControlId(text);
  const PointerFrame& p = gPointer;
  bool clicked = false;
  if (p.pressed && HitTest(r, p.pos)) gHot = id;
  if (p.released && gHot == id) clicked = HitTest(r, p.pos);
  bool over = HitTest(r, p.pos);
  GuiControlState state = GuiControlState::Normal;
  if (gHot == id && p.down && over) state = GuiControlState::Active;
  else if (over && (gHot == 0 || gHot == id) && (p.hoverable || p.down)) state = GuiControlState::Hover;
  if (GuiRecord* rec = Paint(GuiRecord::Kind::Button, r, text, st, StateOf(st, state))) {
    rec->state = state;
    rec->clicked = clicked;
  }
  return clicked;
}

void Gui::DrawTexture(const Rect& r, const Texture* tex) { DrawTextureWithTexCoords(r, tex, Rect(0, 0, 1, 1)); }

namespace {
// A texture drawn before anything else of the frame, across the whole screen, that is a ramp
// one texel wide of one colour: a band of shade on the picture (see GuiShade), when it is.
bool AsShade(const Texture* tex, const Rect& r, const Rect& tc, Color32 c) {
  if (!gList.vertices.empty() || gList.shades.size() >= 8) return false;
  if (!tex || tex->width != 1 || tex->height < 1 || !tex->bilinear || tex->repeat ||
      tex->pixels.size() < static_cast<size_t>(tex->height) * 4)
    return false;
  const Mat4& m = Gui::matrix;
  if (m[1][0] != 0.0f || m[0][1] != 0.0f) return false;  // turned or sheared
  const Vec2 a = Xf(m, r.x, r.y), b = Xf(m, r.x + r.width, r.y + r.height);
  if (std::min(a.x, b.x) > 0.0f || std::max(a.x, b.x) < static_cast<float>(Screen::width) || a.y == b.y) return false;
  const uint8_t* px = tex->pixels.data();
  for (int y = 1; y < tex->height; ++y)
    if (px[y * 4] != px[0] || px[y * 4 + 1] != px[1] || px[y * 4 + 2] != px[2]) return false;
  // The quad's edge at r.y has the texture's v of tc's top (see Quad).
  GuiShade sh;
  sh.ramp = tex;
  sh.tint = c;
  const float vA = tc.y + tc.height, vB = tc.y;
  sh.top = std::min(a.y, b.y);
  sh.bottom = std::max(a.y, b.y);
  sh.vTop = a.y < b.y ? vA : vB;
  sh.vBottom = a.y < b.y ? vB : vA;
  for (const GuiShade& o : gList.shades)
    if (sh.top < o.bottom && o.top < sh.bottom) return false;
  gList.shades.push_back(sh);
  return true;
}
}  // namespace

void Gui::DrawTextureWithTexCoords(const Rect& r, const Texture* tex, const Rect& tc) {
  if (color.a > 0.0f && r.width > 0 && r.height > 0 && !AsShade(tex, r, tc, Color32::From(color)))
    LocalQuad(tex, r.x, r.y, r.x + r.width, r.y + r.height, tc.x, tc.y, tc.x + tc.width, tc.y + tc.height, Color32::From(color));
  if (GuiRecord* rec = Record(GuiRecord::Kind::Texture, r, std::string(), nullptr)) {
    rec->tint = color;
    rec->texture = tex;
    rec->texCoords = tc;
  }
}

int Gui::PixelSize(int fontSize) { return Quantize((fontSize > 0 ? fontSize : gSkin.defaultFontSize) * MatrixScaleY()); }

float Gui::TextWidth(const std::string& text, const GuiStyle& st) {
  Font* font = st.font ? st.font : gSkin.font;
  if (!font || text.empty()) return 0.0f;
  const int size = st.fontSize > 0 ? st.fontSize : gSkin.defaultFontSize;
  const float zoom = std::max(0.05f, textZoom);
  const int px = Quantize(size * MatrixScaleY() / zoom);
  const Layout& L = gLayouts.Get(*font, text, px, st.bold, false, false, 0.0f, 0.0f, false);
  float widest = 0;
  const LaidLine* lines = gLayouts.Lines(L);
  for (uint32_t k = 0; k < L.lineCount; ++k) widest = std::max(widest, lines[k].width);
  const float sx = MatrixScaleX() / zoom;
  return sx > 0 ? widest / sx : 0.0f;
}

void Gui::BeginFrame() {
  gList.Clear();
  gGlyphQuads.clear();
  gRecords.clear();
  color = backgroundColor = contentColor = Color::White();
  matrix = Mat4(1.0f);
  textZoom = 1.0f;
  gControlSeq = 0;
  ReadPointer();
}

void Gui::EndFrame() {
  // A label drawn late in the frame may have grown its font's atlas, which moves every glyph
  // in it: the quads drawn before then take the glyphs' new places (one the atlas had to let
  // go of is left out of this frame).
  for (const GlyphQuad& q : gGlyphQuads) {
    if (q.font->rebuilds() == q.stamp) continue;
    GuiVertex* v = &gList.vertices[q.vertex];
    Font::Glyph g;
    if (!(q.halo ? q.font->GetHalo(q.cp, q.px, q.bold, g) : q.font->GetGlyph(q.cp, q.px, q.bold, g))) {
      for (int k = 0; k < 4; ++k) v[k].color.a = 0;
      continue;
    }
    // The corners as Quad lays them: top-left, top-right, bottom-right, bottom-left.
    v[0].u = v[3].u = g.uvMin.x;
    v[1].u = v[2].u = g.uvMax.x;
    v[0].v = v[1].v = g.uvMax.y;
    v[2].v = v[3].v = g.uvMin.y;
  }
  // A press that came up (on a button or not) ends that button's hold.
  if (gPointer.released || !gPointer.down) gHot = 0;
}

const GuiDrawList& Gui::DrawList() { return gList; }
const std::vector<GuiRecord>& Gui::Records() { return gRecords; }

void Gui::Reset() {
  gList.Clear();
  gGlyphQuads.clear();
  gRecords.clear();
  color = backgroundColor = contentColor = Color::White();
  matrix = Mat4(1.0f);
  textZoom = 1.0f;
  gSkin = MakeSkin();
  gLayouts.Clear();
  layoutStats = LayoutStats{};
  gPointer = PointerFrame{};
  gTouchWasDown = gMouseWasDown = false;
  gHot = 0;
  gControlSeq = 0;
  record = false;
}
