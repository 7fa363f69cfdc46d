// The immediate-mode GUI layer: text layout on the glyph atlas, nine-slice backgrounds, tints,
// texture coordinates, the GUI matrix and buttons that click through it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/gui.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/render.h"

namespace {
Font* UiFont() {
  std::string dir = NIMBO_FONT_DIR;
  return Font::LoadShared(dir + "/DejaVuSans.ttf", "DejaVuSans", dir + "/DejaVuSans-Bold.ttf");
}

struct GuiTest : ::testing::Test {
  void SetUp() override {
    Gui::Reset();
    Gui::record = true;
    InputSystem::Reset();
    Screen::SetSize(1280, 720);
    Gui::skin().font = UiFont();
    ASSERT_NE(Gui::skin().font, nullptr);
  }
  void TearDown() override {
    Gui::Reset();
    InputSystem::Reset();
  }
  // One GUI pass around `draw`, then the input frame ends as the frame loop ends it.
  template <typename F>
  void Frame(F draw) {
    Gui::BeginFrame();
    draw();
    Gui::EndFrame();
    InputSystem::EndFrame();
  }
  static Vec2 BottomLeft(Vec2 topLeft) { return {topLeft.x, Screen::height - topLeft.y}; }

  // The glyph quads of the atlas in the draw list: (x, y, width, height) in pixels.
  static std::vector<Rect> GlyphQuads() {
    std::vector<Rect> out;
    const GuiDrawList& dl = Gui::DrawList();
    for (const GuiBatch& b : dl.batches) {
      if (b.texture != UiFont()->texture()) continue;
      for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
        const GuiVertex& tl = dl.vertices[dl.indices[i]];
        const GuiVertex& br = dl.vertices[dl.indices[i + 2]];
        out.emplace_back(tl.x, tl.y, br.x - tl.x, br.y - tl.y);
      }
    }
    return out;
  }
};

GuiStyle LabelStyle(int size, TextAnchor a = TextAnchor::UpperLeft, bool wrap = false) {
  GuiStyle st = Gui::skin().label;
  st.fontSize = size;
  st.alignment = a;
  st.wordWrap = wrap;
  st.padding = {};
  return st;
}
}  // namespace

TEST_F(GuiTest, TextIsRasterisedAtItsFinalPixelSize) {
  GuiStyle st = LabelStyle(20);
  for (float scale : {1.0f, 2.0f, 2.25f, 1.6875f}) {
    Frame([&] {
      Gui::matrix = glm::scale(Mat4(1.0f), Vec3(scale, scale, 1));
      Gui::Label(Rect(10, 10, 400, 60), "Hxg", st);
    });
    int px = static_cast<int>(std::lround(20 * scale));
    ASSERT_EQ(Gui::Records().back().pixelSize, px) << scale;
    // Every quad is a glyph bitmap at its own size, on whole pixels: nothing is stretched.
    auto quads = GlyphQuads();
    ASSERT_EQ(quads.size(), 3u);
    const char* s = "Hxg";
    for (int i = 0; i < 3; ++i) {
      Font::Glyph g;
      ASSERT_TRUE(UiFont()->GetGlyph(static_cast<uint8_t>(s[i]), px, false, g));
      EXPECT_EQ(quads[i].width, g.size.x);
      EXPECT_EQ(quads[i].height, g.size.y);
      EXPECT_EQ(quads[i].x, std::round(quads[i].x));
      EXPECT_EQ(quads[i].y, std::round(quads[i].y));
    }
  }
  // Large sizes step by two pixels, so pulsing texts reuse a few sizes.
  Frame([&] {
    Gui::matrix = glm::scale(Mat4(1.0f), Vec3(2.03f, 2.03f, 1));
    Gui::Label(Rect(0, 0, 1000, 200), "A", LabelStyle(40));
  });
  EXPECT_EQ(Gui::Records().back().pixelSize, 82);
}

TEST_F(GuiTest, AlignmentAndWrapping) {
  const Rect r(100, 100, 300, 200);
  struct Case {
    TextAnchor a;
    int h, v;  // 0 start, 1 middle, 2 end
  } cases[] = {{TextAnchor::UpperLeft, 0, 0},     {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2},
               {TextAnchor::MiddleLeft, 0, 1},    {TextAnchor::UpperCenter, 1, 0}};
  for (const Case& c : cases) {
    Frame([&] { Gui::Label(r, "Ab", LabelStyle(30, c.a)); });
    auto q = GlyphQuads();
    ASSERT_EQ(q.size(), 2u);
    float x0 = q[0].x, x1 = q[1].x + q[1].width;
    float y0 = std::min(q[0].y, q[1].y), y1 = std::max(q[0].y + q[0].height, q[1].y + q[1].height);
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float gotX = c.h == 0 ? x0 : (c.h == 1 ? cx : x1);
    float wantX = c.h == 0 ? r.x : (c.h == 1 ? r.Center().x : r.x + r.width);
    EXPECT_NEAR(gotX, wantX, 4) << static_cast<int>(c.a);
    // Vertically the ink sits inside the line box, which holds the ascent and the descent.
    float gotY = c.v == 0 ? y0 : (c.v == 1 ? cy : y1);
    float wantY = c.v == 0 ? r.y : (c.v == 1 ? r.Center().y : r.y + r.height);
    EXPECT_NEAR(gotY, wantY, c.v == 1 ? 6 : 12) << static_cast<int>(c.a);
  }
  // A wrapping style breaks at spaces and keeps every line inside the rectangle.
  Frame([&] { Gui::Label(Rect(0, 0, 200, 300), "one two three four five six seven", LabelStyle(24, TextAnchor::UpperLeft, true)); });
  std::set<float> baselines;
  for (const Rect& q : GlyphQuads()) {
    EXPECT_LE(q.x + q.width, 200.5f);
    baselines.insert(std::round((q.y + q.height) / 10));
  }
  EXPECT_GE(baselines.size(), 3u);
  // Without wrapping the same text is one line (shrunk to the width).
  Frame([&] { Gui::Label(Rect(0, 0, 200, 300), "one two three four five six seven", LabelStyle(24)); });
  float top = 1e9f, bottom = -1e9f;
  for (const Rect& q : GlyphQuads()) {
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y + q.height);
    EXPECT_LE(q.x + q.width, 200.5f);
  }
  EXPECT_LT(bottom - top, 24);
}

TEST_F(GuiTest, TooBigTextShrinksToFit) {
  GuiStyle st = LabelStyle(72, TextAnchor::MiddleCenter, true);
  st.bold = true;
  Frame([&] { Gui::Label(Rect(0, 0, 500, 80), "Caught a bug!", st); });
  int px = Gui::Records().back().pixelSize;
  EXPECT_LT(px, 72);
  EXPECT_GT(px, 40);
  float top = 1e9f, bottom = -1e9f;
  for (const Rect& q : GlyphQuads()) {
    EXPECT_GE(q.x, -0.5f);
    EXPECT_LE(q.x + q.width, 500.5f);
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y + q.height);
  }
  EXPECT_LT(bottom - top, 80) << "one line";
  // Text that fits keeps its size; a style may opt out of fitting.
  Frame([&] { Gui::Label(Rect(0, 0, 1000, 80), "Caught a bug!", st); });
  EXPECT_EQ(Gui::Records().back().pixelSize, 72);
  st.shrinkToFit = false;
  Frame([&] { Gui::Label(Rect(0, 0, 500, 80), "Caught a bug!", st); });
  EXPECT_EQ(Gui::Records().back().pixelSize, 72);
}

TEST_F(GuiTest, NineSliceKeepsTheEdgesAtTheirSize) {
  Texture tex(64, 64);
  GuiStyle st;
  st.normal.background = &tex;
  st.border = RectOffset::All(24);
  for (float scale : {1.0f, 2.0f}) {
    Frame([&] {
      Gui::matrix = glm::scale(Mat4(1.0f), Vec3(scale, scale, 1));
      Gui::Box(Rect(10, 20, 200, 100), "", st);
    });
    const GuiDrawList& dl = Gui::DrawList();
    ASSERT_EQ(dl.batches.size(), 1u);
    EXPECT_EQ(dl.batches[0].texture, &tex);
    ASSERT_EQ(dl.vertices.size(), 9u * 4);
    // The top-left corner: 24 units square, texels 0..24 from the left and the top.
    const GuiVertex* c = &dl.vertices[0];
    EXPECT_FLOAT_EQ(c[0].x, 10 * scale);
    EXPECT_FLOAT_EQ(c[0].y, 20 * scale);
    EXPECT_FLOAT_EQ(c[2].x - c[0].x, 24 * scale);
    EXPECT_FLOAT_EQ(c[2].y - c[0].y, 24 * scale);
    EXPECT_FLOAT_EQ(c[0].u, 0);
    EXPECT_FLOAT_EQ(c[0].v, 1);
    EXPECT_FLOAT_EQ(c[2].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(c[2].v, 1 - 24.0f / 64);
    // The middle stretches over the rest.
    const GuiVertex* m = &dl.vertices[4 * 4];
    EXPECT_FLOAT_EQ(m[2].x - m[0].x, (200 - 48) * scale);
    EXPECT_FLOAT_EQ(m[2].y - m[0].y, (100 - 48) * scale);
  }
  // A box smaller than its edges shrinks them together, so the corners still meet.
  Frame([&] { Gui::Box(Rect(0, 0, 24, 24), "", st); });
  const GuiDrawList& dl = Gui::DrawList();
  ASSERT_EQ(dl.vertices.size(), 4u * 4);
  EXPECT_FLOAT_EQ(dl.vertices[2].x, 12);
}

TEST_F(GuiTest, TintsAndTextureCoordinates) {
  Texture tex(8, 8);
  GuiStyle box;
  box.normal.background = &tex;
  box.normal.textColor = Color(1, 1, 0, 1);
  Frame([&] {
    Gui::color = Color(1, 1, 1, 0.5f);
    Gui::backgroundColor = Color(0, 1, 0, 1);
    Gui::contentColor = Color(1, 0, 1, 1);
    Gui::Box(Rect(0, 0, 100, 50), "A", box);
    Gui::DrawTextureWithTexCoords(Rect(0, 100, 100, 50), &tex, Rect(0, 1, 1, -1));
  });
  const auto& rec = Gui::Records();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].tint, Color(0, 1, 0, 0.5f));
  EXPECT_EQ(rec[0].textColor, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(rec[1].tint, Color(1, 1, 1, 0.5f)) << "textures take the global tint only";
  const GuiDrawList& dl = Gui::DrawList();
  EXPECT_EQ(dl.vertices[0].color, (Color32{0, 255, 0, 128}));
  // The flipped picture: its top edge shows v = 0, its bottom edge v = 1.
  const GuiVertex* q = &dl.vertices[dl.vertices.size() - 4];
  EXPECT_FLOAT_EQ(q[0].y, 100);
  EXPECT_FLOAT_EQ(q[0].v, 0);
  EXPECT_FLOAT_EQ(q[2].y, 150);
  EXPECT_FLOAT_EQ(q[2].v, 1);
  // Untinted draws share batches by texture.
  Frame([&] {
    Gui::DrawTexture(Rect(0, 0, 10, 10), &tex);
    Gui::DrawTexture(Rect(20, 0, 10, 10), &tex);
    Gui::DrawTexture(Rect(40, 0, 10, 10), nullptr);
  });
  ASSERT_EQ(Gui::DrawList().batches.size(), 2u);
  EXPECT_EQ(Gui::DrawList().batches[0].indexCount, 12u);
  EXPECT_EQ(Gui::DrawList().batches[1].texture, Texture::White());
}

TEST_F(GuiTest, AFullWidthFadeUnderEverythingBecomesABandOfShade) {
  // A ramp one texel wide, as the menu's fade; and one two texels wide, which is no ramp.
  Texture ramp(1, 8), wide(2, 8);
  for (int y = 0; y < 8; ++y) {
    ramp.SetPixel(0, y, 255, 255, 255, static_cast<uint8_t>(y * 36));
    for (int x = 0; x < 2; ++x) wide.SetPixel(x, y, 255, 255, 255, static_cast<uint8_t>(y * 36));
  }
  Texture mixed = ramp;  // a ramp of more than one colour blends differently along its rows
  mixed.SetPixel(0, 3, 0, 0, 0, 100);
  const float W = 1280, H = 720;
  struct Case {
    const char* what;
    std::function<void()> draw;
    size_t shades;
  };
  const std::vector<Case> cases = {
      {"the menu's two bands", [&] {
         Gui::color = Color(0, 0, 0, 0.75f);
         Gui::DrawTexture(Rect(0, 0, W, 0.42f * H), &ramp);
         Gui::DrawTextureWithTexCoords(Rect(0, 0.58f * H, W, 0.42f * H), &ramp, Rect(0, 1, 1, -1));
       }, 2},
      {"wider than the screen, through a scaling matrix", [&] {
         Gui::matrix = glm::scale(Mat4(1.0f), Vec3(2.0f, 2.0f, 1.0f));
         Gui::DrawTexture(Rect(-10, 0, W / 2 + 20, 100), &ramp);
       }, 1},
      {"after something else: it must lie over that", [&] {
         Gui::DrawTexture(Rect(0, 0, 10, 10), nullptr);
         Gui::DrawTexture(Rect(0, 0, W, H), &ramp);
       }, 0},
      {"short of the screen's width", [&] { Gui::DrawTexture(Rect(1, 0, W - 1, H), &ramp); }, 0},
      {"two texels wide", [&] { Gui::DrawTexture(Rect(0, 0, W, H), &wide); }, 0},
      {"of more than one colour", [&] { Gui::DrawTexture(Rect(0, 0, W, H), &mixed); }, 0},
      {"over a band already there", [&] {
         Gui::DrawTexture(Rect(0, 0, W, 400), &ramp);
         Gui::DrawTexture(Rect(0, 300, W, 400), &ramp);
       }, 1},
      {"turned", [&] {
         Gui::matrix = glm::rotate(Mat4(1.0f), 0.1f, Vec3(0, 0, 1));
         Gui::DrawTexture(Rect(-100, -100, W + 200, H + 200), &ramp);
       }, 0},
  };
  for (const Case& c : cases) {
    Frame(c.draw);
    const GuiDrawList& dl = Gui::DrawList();
    EXPECT_EQ(dl.shades.size(), c.shades) << c.what;
    // Whatever is not a band is drawn as the quad it always was; the record is kept either way.
    size_t textures = 0;
    for (const GuiRecord& r : Gui::Records()) textures += r.kind == GuiRecord::Kind::Texture;
    EXPECT_EQ(dl.vertices.size() / 4 + dl.shades.size(), textures) << c.what;
  }
  // The menu's bands: darkest at the screen's top and bottom edges, in the tint.
  Frame(cases[0].draw);
  const GuiShade& top = Gui::DrawList().shades[0];
  const GuiShade& bottom = Gui::DrawList().shades[1];
  EXPECT_FLOAT_EQ(top.top, 0);
  EXPECT_NEAR(top.bottom, 0.42f * H, 1e-3f);
  EXPECT_FLOAT_EQ(top.vTop, 1);
  EXPECT_FLOAT_EQ(top.vBottom, 0);
  EXPECT_FLOAT_EQ(bottom.vTop, 0);
  EXPECT_FLOAT_EQ(bottom.vBottom, 1);
  EXPECT_NEAR(bottom.bottom, H, 1e-3f);
  EXPECT_EQ(top.tint, Color32::From(Color(0, 0, 0, 0.75f)));
  EXPECT_EQ(top.ramp, &ramp);
}

TEST_F(GuiTest, ButtonStatesAndTheHitAreaFollowTheMatrix) {
  Texture normal(8, 8), hover(8, 8), active(8, 8);
  GuiStyle st = Gui::skin().button;
  st.normal.background = &normal;
  st.hover.background = &hover;
  st.active.background = &active;
  // A button drawn twice as big about its centre (200, 125): it covers 100..300 x 100..150.
  const Rect r(150, 112.5f, 100, 25);
  const Mat4 m = glm::translate(Mat4(1.0f), Vec3(200, 125, 0)) * glm::scale(Mat4(1.0f), Vec3(2, 2, 1)) *
                 glm::translate(Mat4(1.0f), Vec3(-200, -125, 0));
  bool clicked = false;
  auto pass = [&] {
    Frame([&] {
      Gui::matrix = m;
      clicked = Gui::Button(r, "OK", st);
    });
    return Gui::Records().back();
  };
  Mouse& mouse = *Mouse::current();
  // A point inside the drawn button but outside the unscaled rectangle.
  Vec2 inside(120, 105), outside(90, 105);
  mouse.Move(BottomLeft(outside));
  EXPECT_EQ(pass().state, GuiControlState::Normal);
  mouse.Move(BottomLeft(inside));
  EXPECT_EQ(pass().state, GuiControlState::Hover);
  EXPECT_EQ(Gui::Records().back().texture, &hover);
  mouse.Down(BottomLeft(inside));
  GuiRecord held = pass();
  EXPECT_EQ(held.state, GuiControlState::Active);
  EXPECT_EQ(held.texture, &active);
  EXPECT_FALSE(clicked) << "a click comes on release";
  EXPECT_EQ(pass().state, GuiControlState::Active);
  mouse.Up(BottomLeft(inside));
  pass();
  EXPECT_TRUE(clicked);
  pass();
  EXPECT_FALSE(clicked) << "once";
  // Down and up outside the drawn button: nothing.
  mouse.Down(BottomLeft(outside));
  pass();
  mouse.Up(BottomLeft(outside));
  pass();
  EXPECT_FALSE(clicked);
  // Down and up between two passes still clicks: the press shows in one pass, the lift
  // waits for the next.
  mouse.Down(BottomLeft(inside));
  mouse.Up(BottomLeft(inside));
  EXPECT_EQ(pass().state, GuiControlState::Active);
  EXPECT_FALSE(clicked);
  pass();
  EXPECT_TRUE(clicked);
}

TEST_F(GuiTest, TwoButtonsTakeTheirOwnPresses) {
  Mouse& mouse = *Mouse::current();
  bool a = false, b = false;
  auto pass = [&] {
    Frame([&] {
      a = Gui::Button(Rect(0, 0, 100, 50), "A");
      b = Gui::Button(Rect(0, 60, 100, 50), "B");
    });
  };
  mouse.Down(BottomLeft({50, 25}));
  pass();
  mouse.Up(BottomLeft({50, 85}));
  pass();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  mouse.Down(BottomLeft({50, 85}));
  pass();
  mouse.Up(BottomLeft({50, 85}));
  pass();
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
}

TEST_F(GuiTest, TextWidthIsTheDrawnLine) {
  GuiStyle st = LabelStyle(30);
  st.bold = true;
  struct Case {
    float scale, zoom;
    const char* text;
  } cases[] = {{1, 1, "COMBO ×6"}, {2, 1, "30 lines of code"}, {2, 1.35f, "КОМБО ×12"}, {1.6875f, 1, "a\nwider line\nbb"}};
  for (const Case& c : cases) {
    float width = 0, sx = 0;
    Frame([&] {
      Gui::matrix = glm::scale(Mat4(1.0f), Vec3(c.scale * c.zoom, c.scale * c.zoom, 1));
      Gui::textZoom = c.zoom;
      width = Gui::TextWidth(c.text, st);
      sx = Gui::matrix[0][0];
      Gui::Label(Rect(10, 10, 2000, 300), c.text, st);
    });
    float x0 = 1e9f, x1 = -1e9f;
    for (const Rect& q : GlyphQuads()) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x + q.width);
    }
    // The ink sits inside the advances, less the side bearings of the end glyphs.
    EXPECT_GT(width * sx, x1 - x0) << c.text;
    EXPECT_LT(width * sx, x1 - x0 + 0.25f * 30 * sx) << c.text;
  }
  Frame([&] { EXPECT_EQ(Gui::TextWidth("", st), 0.0f); });
}

TEST_F(GuiTest, TextsAreLaidOutOnceAndKept) {
  GuiStyle st = LabelStyle(24);
  Frame([&] { Gui::Label(Rect(10, 10, 400, 40), "Kept text", st); });
  const std::vector<Rect> first = GlyphQuads();
  const GuiLayoutStats before = Gui::layoutStats;
  // Drawn again, as its shadow (moved by 2), and measured: all from the kept layout, glyph for
  // glyph in the same places.
  Frame([&] {
    Gui::Label(Rect(12, 12, 400, 40), "Kept text", st);
    Gui::Label(Rect(10, 10, 400, 40), "Kept text", st);
    Gui::TextWidth("Kept text", st);
  });
  EXPECT_EQ(Gui::layoutStats.misses, before.misses);
  EXPECT_GE(Gui::layoutStats.hits, before.hits + 3);
  const std::vector<Rect> again = GlyphQuads();
  ASSERT_EQ(again.size(), 2 * first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[first.size() + i].x, first[i].x);
    EXPECT_EQ(again[i].x, first[i].x + 2);
  }
  // Another text, another size or another box width for wrapped text is laid out anew.
  uint64_t misses = Gui::layoutStats.misses;
  Frame([&] { Gui::Label(Rect(10, 10, 400, 40), "Kept text!", st); });
  EXPECT_EQ(Gui::layoutStats.misses, misses + 1);
  GuiStyle wrap = LabelStyle(24, TextAnchor::UpperLeft, true);
  Frame([&] { Gui::Label(Rect(10, 10, 90, 200), "Kept text", wrap); });
  misses = Gui::layoutStats.misses;
  Frame([&] { Gui::Label(Rect(10, 10, 300, 200), "Kept text", wrap); });
  EXPECT_EQ(Gui::layoutStats.misses, misses + 1);
  // A rebuilt atlas moves the glyphs: the kept layout is made again and still finds them.
  const int rebuilds = UiFont()->rebuilds();
  UiFont()->RequestCharacters("\xD0\x96\xD0\xAE", 24, false);  // "ЖЮ", new to the atlas
  ASSERT_GT(UiFont()->rebuilds(), rebuilds);
  misses = Gui::layoutStats.misses;
  Frame([&] { Gui::Label(Rect(10, 10, 400, 40), "Kept text", st); });
  EXPECT_EQ(Gui::layoutStats.misses, misses + 1);
  const std::vector<Rect> after = GlyphQuads();
  ASSERT_EQ(after.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(after[i].x, first[i].x);
}

// A frame's later labels may grow the atlas, which moves every glyph in it: the quads of the
// labels drawn before them show their own glyphs all the same (a fresh font's first frame).
TEST_F(GuiTest, GlyphsDrawnBeforeTheAtlasGrowsInTheirFrameStillShowThemselves) {
  std::unique_ptr<Font> font = Font::Copy(*UiFont(), "fresh");
  ASSERT_NE(font, nullptr);
  GuiStyle title = LabelStyle(64);
  title.font = font.get();
  title.halo = Color(0, 0, 0, 0.8f);
  GuiStyle body = LabelStyle(48);
  body.font = font.get();
  int sizeBefore = 0;
  Frame([&] {
    Gui::Label(Rect(10, 10, 600, 90), "NIMBO", title);
    sizeBefore = font->texture()->width;
    for (const char* line : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHJKLQRSTUVWXYZ", "0123456789!?.,:;()[]"})
      Gui::Label(Rect(10, 100, 1200, 70), line, body);
  });
  ASSERT_GT(font->texture()->width, sizeBefore) << "the atlas did not grow in the frame";
  const GuiDrawList& dl = Gui::DrawList();
  const GuiRecord& rec = Gui::Records().front();
  ASSERT_EQ(rec.glyphVertexCount, 20u);
  // The halos come first, then the glyphs; both point at where their glyphs are now.
  const char* letters = "NIMBO";
  for (uint32_t q = 0; q < 5; ++q)
    for (bool halo : {true, false}) {
      Font::Glyph g;
      ASSERT_TRUE(halo ? font->GetHalo(letters[q], rec.pixelSize, false, g) : font->GetGlyph(letters[q], rec.pixelSize, false, g));
      const GuiVertex* v = &dl.vertices[(halo ? 0 : rec.glyphVertex) + 4 * q];
      EXPECT_FLOAT_EQ(v[0].u, g.uvMin.x) << letters[q] << halo;
      EXPECT_FLOAT_EQ(v[2].u, g.uvMax.x) << letters[q] << halo;
      EXPECT_FLOAT_EQ(v[0].v, g.uvMax.y) << letters[q] << halo;
      EXPECT_FLOAT_EQ(v[2].v, g.uvMin.y) << letters[q] << halo;
    }
}

TEST_F(GuiTest, AHaloGoesUnderTheGlyphsAndFadesWithTheText) {
  GuiStyle st = LabelStyle(30);
  st.halo = Color(0, 0, 0.1f, 0.8f);
  st.normal.textColor = Color(1, 1, 1, 0.5f);
  Frame([&] { Gui::Label(Rect(10, 10, 400, 60), "Halo", st); });
  const GuiRecord& rec = Gui::Records().back();
  const GuiDrawList& dl = Gui::DrawList();
  // Four halos first, then the four glyphs, which the record points at.
  ASSERT_EQ(dl.vertices.size(), 32u);
  EXPECT_EQ(rec.glyphVertex, 16u);
  EXPECT_EQ(rec.glyphVertexCount, 16u);
  float solid, outer;
  Font::HaloRadii(30, solid, outer);
  for (uint32_t q = 0; q < 4; ++q) {
    // Each halo encloses its glyph by at least its solid rim on every side.
    const GuiVertex& h = dl.vertices[q * 4];
    const GuiVertex& hb = dl.vertices[q * 4 + 2];
    const GuiVertex& g = dl.vertices[16 + q * 4];
    const GuiVertex& gb = dl.vertices[16 + q * 4 + 2];
    EXPECT_LE(h.x, g.x - solid) << q;
    EXPECT_LE(h.y, g.y - solid) << q;
    EXPECT_GE(hb.x, gb.x + solid) << q;
    EXPECT_GE(hb.y, gb.y + solid) << q;
    EXPECT_LE(hb.x - h.x, gb.x - g.x + 2 * Font::HaloPad(30) + 2) << q;
    EXPECT_EQ(h.color.a, Color32::From(Color(0, 0, 0, 0.8f * std::sqrt(0.5f))).a) << "fading with the text, more slowly";
  }
  // Without a halo only the glyphs are drawn.
  st.halo = Color::Clear();
  Frame([&] { Gui::Label(Rect(10, 10, 400, 60), "Halo", st); });
  EXPECT_EQ(Gui::DrawList().vertices.size(), 16u);
  EXPECT_EQ(Gui::Records().back().glyphVertex, 0u);
}
