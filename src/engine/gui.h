#pragma once
// The immediate-mode GUI. Each frame the GUI pass turns labels, boxes, buttons and textures
// into one draw list of textured, coloured triangles in screen pixels (origin top-left,
// y down), which a renderer draws over the 3D frame and the headless backend records.
//
// Everything is drawn in explicit rectangles given in GUI units; `Gui::matrix` maps GUI units
// to screen pixels (identity: one unit is one pixel). Text is rasterised at its final pixel
// size (the style's font size times the matrix scale), so it stays sharp at any scale.
//
// Buttons need one GUI pass per frame: a button becomes the hot control when the pointer goes
// down over it, and reports a click when the pointer comes up over that same button.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render.h"

class Texture;
class Font;

// u, v follow the texture's own convention: v = 0 is the texture's row 0, its bottom row.
// Colours are straight (not premultiplied) alpha and multiply the texture's texel; draw with
// source-alpha / one-minus-source-alpha blending, no depth test, in list order.
struct GuiVertex {
  float x, y;  // pixels, origin top-left
  float u, v;
  Color32 color;
};

struct GuiBatch {
  const Texture* texture = nullptr;  // never null: untextured quads use Texture::White()
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// A band of rows across the whole screen under a ramp one texel wide (a fade), drawn before
// anything else of the frame's GUI: it lies straight on the 3D picture, so the renderer lays
// it there in a pass that touches every pixel anyway, instead of blending a quad the size of
// the screen. Its rows are shaded exactly as the quad's would be: the ramp read bilinearly
// (clamped at its ends) along v from `vTop` at the band's top edge to `vBottom` at its bottom,
// times `tint`, blended by its alpha.
struct GuiShade {
  float top = 0, bottom = 0;  // pixels, origin top-left
  float vTop = 0, vBottom = 0;
  const Texture* ramp = nullptr;
  Color32 tint;
};

struct GuiDrawList {
  std::vector<GuiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<GuiBatch> batches;
  std::vector<GuiShade> shades;  // under everything in `batches`; they never overlap
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    shades.clear();
  }
};

// Space kept free inside a rectangle, or the fixed edges of a nine-slice background, in
// GUI units (texture pixels for a border).
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr RectOffset() = default;
  constexpr RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  static constexpr RectOffset All(int n) { return {n, n, n, n}; }
};

struct GuiStyleState {
  const Texture* background = nullptr;
  Color textColor = Color::White();
};

// How a label, box or button looks. Styles are plain values: copy one and change the copy.
struct GuiStyle {
  GuiStyleState normal, hover, active, focused;
  GuiStyleState onNormal, onHover, onActive, onFocused;
  RectOffset border;   // nine-slice edges of the backgrounds
  RectOffset padding;  // text inset
  Font* font = nullptr;  // null: the skin's font
  int fontSize = 0;      // 0: the skin's default size
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  // Text that cannot fit the rectangle (a line or a word too wide, or wrapped lines well
  // beyond its height) is drawn at a smaller size instead of spilling over its neighbours.
  bool shrinkToFit = true;
  // A soft rim of this colour drawn under every glyph (Font::GetHalo), so the text reads over
  // whatever passes behind it; it fades with the text (by the square root of the text's
  // alpha, so a little more slowly). Clear: none.
  Color halo = Color::Clear();
};

struct GuiSkin {
  Font* font = nullptr;
  int defaultFontSize = 16;
  GuiStyle label;
  GuiStyle button;
  GuiStyle box;
};

// A control's look in one frame.
enum class GuiControlState : uint8_t { Normal, Hover, Active };

// What a GUI call drew, kept while `Gui::record` is on (tests and tools read it).
struct GuiRecord {
  enum class Kind : uint8_t { Label, Box, Button, Texture };
  Kind kind = Kind::Label;
  Rect rect;            // as given, in GUI units
  Rect screen;          // where it landed, in pixels (top-left origin)
  std::string text;
  const GuiStyle* style = nullptr;
  Color textColor;      // final text colour (style state x content tint x global tint)
  Color tint;           // final colour of the background or texture
  const Texture* texture = nullptr;
  Rect texCoords{0, 0, 1, 1};
  GuiControlState state = GuiControlState::Normal;
  bool clicked = false;
  int pixelSize = 0;    // the text's rasterised size
  Mat4 matrix{1.0f};
  // The text's glyph quads in the draw list (four vertices each, halos not included).
  uint32_t glyphVertex = 0, glyphVertexCount = 0;
};

struct GuiLayoutStats {
  uint64_t hits = 0, misses = 0, flushes = 0;
};

struct Gui {
  // The global tint: multiplies everything drawn.
  static inline Color color = Color::White();
  // Multiplies the backgrounds of boxes and buttons (on top of `color`).
  static inline Color backgroundColor = Color::White();
  // Multiplies the text (on top of `color`).
  static inline Color contentColor = Color::White();
  // GUI units to screen pixels.
  static inline Mat4 matrix{1.0f};
  // The part of the matrix's scale that is a passing zoom (a pop, a pulse, a pressed button).
  // Text under it keeps the glyphs of its unzoomed size and only their quads grow, so an
  // animation rasterises no new sizes.
  static inline float textZoom = 1.0f;
  static GuiSkin& skin();

  static void Label(const Rect& r, const std::string& text, const GuiStyle& style);
  static void Label(const Rect& r, const std::string& text) { Label(r, text, skin().label); }
  static void Box(const Rect& r, const std::string& text, const GuiStyle& style);
  // True in the frame the pointer comes up over the button it went down on.
  static bool Button(const Rect& r, const std::string& text, const GuiStyle& style);
  static bool Button(const Rect& r, const std::string& text) { return Button(r, text, skin().button); }
  // Stretched over the rectangle, tinted by `color`.
  static void DrawTexture(const Rect& r, const Texture* tex);
  // Texture coordinates: (u, v, width, height), v = 0 at the texture's bottom row; the
  // rectangle's top edge shows v + height, so a negative height flips the picture.
  static void DrawTextureWithTexCoords(const Rect& r, const Texture* tex, const Rect& texCoords);

  // The pixel size a text of `fontSize` is rasterised at under the current matrix.
  static int PixelSize(int fontSize);
  // How wide the text's widest line is in GUI units, drawn unwrapped in this style under the
  // current matrix (the style's padding not included); 0 without a font.
  static float TextWidth(const std::string& text, const GuiStyle& style);

  static void BeginFrame();
  static void EndFrame();
  // The finished draw list of the last GUI pass.
  static const GuiDrawList& DrawList();

  static inline bool record = false;
  static const std::vector<GuiRecord>& Records();
  // Puts the tints, the matrix, the skin, the pointer state and the records back to the start.
  static void Reset();

  // Texts are laid out once per text, font, size and box and kept: line breaks, kerning and
  // glyph places. Counted for tests and benchmarks.
  using LayoutStats = GuiLayoutStats;
  static inline LayoutStats layoutStats{};
};
