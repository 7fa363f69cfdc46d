// The interface's frame, widgets, painted textures, number caches, toasts and popups.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_support.h"

namespace {
// Pixels are four bytes each, row after row, with alpha in the fourth: in a 64 wide texture (6, 6)
// is byte (6 * 64 + 6) * 4 + 3 = 1563. The caller keeps x and y inside the texture, as nothing
// here checks them.
int Alpha(const Texture* t, int x, int y) { return t->pixels[(static_cast<size_t>(y) * t->width + x) * 4 + 3]; }
int Red(const Texture* t, int x, int y) { return t->pixels[(static_cast<size_t>(y) * t->width + x) * 4]; }
}  // namespace

// ---- Frame ------------------------------------------------------------------------------------

TEST(UiFrame, MetricsAcrossScreens) {
  // The scale is the screen's shorter side over the reference size, and W and H are the screen
  // divided by that scale. The landscape phone: 1080 / 640 = 1.6875, so W = 1920 / 1.6875 =
  // 1137.78 and H = 640. A square phone takes the landscape reference of 640, not the portrait
  // 540.
  struct Case {
    const char* name;
    int w, h;
    bool mobile;
    float ref, s, W, H;
  } cases[] = {
      {"portrait phone", 1080, 1920, true, 540, 2.0f, 540, 960},
      {"landscape phone", 1920, 1080, true, 640, 1.6875f, 1137.78f, 640},
      {"desktop", 1920, 1080, false, 720, 1.5f, 1280, 720},
      {"square phone", 1200, 1200, true, 640, 1.875f, 640, 640},
      {"portrait desktop window", 720, 1280, false, 720, 1.0f, 720, 1280},
  };
  UiWorld u;
  for (const Case& c : cases) {
    Host::SetMobile(c.mobile);
    Screen::SetSize(c.w, c.h);
    // Read before UpdateFrame, so the reference size has to follow from the platform and the
    // screen size just set, not from the last frame's metrics.
    EXPECT_EQ(UIManager::RefSize(), c.ref) << c.name;
    u.ui().UpdateFrame();
    EXPECT_NEAR(u.ui().s, c.s, 1e-5f) << c.name;
    EXPECT_NEAR(u.ui().W, c.W, 0.01f) << c.name;
    EXPECT_NEAR(u.ui().H, c.H, 0.01f) << c.name;
    EXPECT_EQ(Gui::matrix, glm::scale(Mat4(1.0f), Vec3(c.s, c.s, 1.0f))) << c.name;
    // One sum stands for four checks; it would miss insets of opposite sign, which SafeAreaInsets
    // rules out by testing that none goes negative.
    EXPECT_EQ(u.ui().insetT + u.ui().insetB + u.ui().insetL + u.ui().insetR, 0.0f) << c.name;
  }
}

TEST(UiFrame, SafeAreaInsets) {
  UiWorld u;
  Host::SetMobile(true);
  Screen::SetSize(1080, 1920);
  UIManager& ui = u.ui();
  // An 88 px notch at the top: the safe area ends 88 px below the top edge.
  Screen::safeArea = Rect(0, 0, 1080, 1920 - 88);
  // The safe area's y counts up from the bottom edge, so a rectangle from 0 that is 88 px short
  // leaves its gap at the top. Insets are in interface units: 88 px / 2 = 44.
  ui.UpdateFrame();
  EXPECT_FLOAT_EQ(ui.insetT, 44);
  EXPECT_EQ(ui.insetB, 0);
  // A landscape phone with rounded corners on both sides and a home bar.
  Screen::SetSize(1920, 1080);
  Screen::safeArea = Rect(90, 40, 1920 - 90 - 60, 1080 - 40);
  // The right edge of the safe area is 90 + 1770 = 1860, leaving 60 px of 1920. Its top is 40 +
  // 1040 = 1080, the screen's own height, so the top inset is 0.
  ui.UpdateFrame();
  EXPECT_NEAR(ui.insetL, 90 / 1.6875f, 1e-4f);
  EXPECT_NEAR(ui.insetR, 60 / 1.6875f, 1e-4f);
  EXPECT_NEAR(ui.insetB, 40 / 1.6875f, 1e-4f);
  EXPECT_EQ(ui.insetT, 0);
  // A safe area reaching past the screen never gives a negative inset.
  Screen::safeArea = Rect(-20, -20, 1920 + 40, 1080 + 40);
  // Unclamped, the right inset would be 1920 - (-20 + 1960) = -20 px, and the other three sides
  // come to -20 as well.
  ui.UpdateFrame();
  EXPECT_EQ(ui.insetT, 0);
  EXPECT_EQ(ui.insetB, 0);
  EXPECT_EQ(ui.insetL, 0);
  EXPECT_EQ(ui.insetR, 0);
}

// ---- Widgets ------------------------------------------------------------------------------------

TEST(UiWidgets, PopEasesBackToOne) {
  // The arguments are start time, amount, duration and current time. The values fit 1 + amount *
  // (1 - t)², with t the share of the duration gone by: at 10.125 t is 0.5, giving 1 + 0.4 * 0.25
  // = 1.1. Before the start and after the end the result is exactly 1.
  EXPECT_FLOAT_EQ(UIManager::Pop(10, 0.4f, 0.25f, 10), 1.4f);
  EXPECT_FLOAT_EQ(UIManager::Pop(10, 0.4f, 0.25f, 10.125f), 1.1f);  // half way: amount / 4
  EXPECT_EQ(UIManager::Pop(10, 0.4f, 0.25f, 9.99f), 1.0f);
  EXPECT_EQ(UIManager::Pop(10, 0.4f, 0.25f, 10.26f), 1.0f);
  EXPECT_FLOAT_EQ(UIManager::Pop(0, 0.18f, 0.12f, 0.06f), 1.045f);
}

TEST(UiWidgets, ScaleAround) {
  // The fourth component is 1 so that the matrix's translation counts; with 0 the pivot would have
  // no effect.
  auto apply = [](const Mat4& m, Vec2 p) { return Vec2(m * Vec4(p, 0, 1)); };
  EXPECT_EQ(UIManager::ScaleAround({37, -5}, 1), Mat4(1.0f));
  Mat4 m = UIManager::ScaleAround({100, 50}, 2);
  EXPECT_EQ(apply(m, {100, 50}), Vec2(100, 50));
  // A point moves to pivot + scale * (point - pivot): 100 + 2 * 10 = 120 here, and 50 + 2 * (-10)
  // = 30 in the next check.
  EXPECT_EQ(apply(m, {110, 50}), Vec2(120, 50));
  EXPECT_EQ(apply(m, {100, 40}), Vec2(100, 30));
}

TEST(UiWidgets, ScaledWidgetsRestoreTheMatrix) {
  UiWorld u;
  UIManager& ui = u.ui();
  Gui::BeginFrame();
  ui.EnsureStyles();
  ui.UpdateFrame();
  // Taken after UpdateFrame, which sets the matrix to the frame's scale; taken earlier it would
  // not be the one the widgets have to restore.
  const Mat4 m = Gui::matrix;
  Rect r(100, 100, 200, 50);
  for (float scale : {1.0f, 1.2f, 0.97f}) {
    ui.ScaledShadowed(r, "x", ui.textSt, scale);
    EXPECT_EQ(Gui::matrix, m);
    ui.Button(r, "b", UIManager::Green, scale);
    EXPECT_EQ(Gui::matrix, m);
    EXPECT_EQ(Gui::backgroundColor, Color::White());
    // What was drawn used the scaled matrix, which leaves the centre in place.
    const GuiRecord& b = Gui::Records().back();
    // The two matrices are equal only at scale 1; the other two scales show that the button really
    // was drawn through a changed matrix.
    EXPECT_EQ(b.matrix == m, scale == 1.0f);
    EXPECT_NEAR(b.screen.Center().x, r.Center().x * ui.s, 1e-3f);
    EXPECT_NEAR(b.screen.width, r.width * ui.s * scale, 1e-3f);
    EXPECT_EQ(b.tint, UIManager::Green);
  }
  Gui::EndFrame();
}

TEST(UiWidgets, ShadowFollowsTheTextAlpha) {
  UiWorld u;
  UIManager& ui = u.ui();
  Gui::BeginFrame();
  ui.EnsureStyles();
  GuiStyle st = ui.textSt;
  st.normal.textColor = Color(1, 1, 1, 0.5f);
  // The shadow is the first record, so the text lands on top of it. It is moved by 4 both ways,
  // from 10 to 14, and is black at 0.55 of the text's alpha: 0.5 * 0.55 = 0.275.
  UIManager::Shadowed(Rect(10, 10, 100, 40), "hi", st, 4);
  const auto& rec = Gui::Records();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].rect, Rect(14, 14, 100, 40));
  EXPECT_FLOAT_EQ(rec[0].textColor.a, 0.275f);
  EXPECT_EQ(rec[0].textColor.r, 0.0f);
  EXPECT_EQ(rec[1].rect, Rect(10, 10, 100, 40));
  EXPECT_EQ(rec[1].textColor, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(st.normal.textColor, Color(1, 1, 1, 0.5f)) << "the style's colour is put back";
  Gui::EndFrame();
}

TEST(UiWidgets, DimCoversTheWholeFrameInsetsIncluded) {
  UiWorld u(kTutorialDone, 1080, 1920, true);
  Screen::safeArea = Rect(0, 0, 1080, 1920 - 88);
  UIManager& ui = u.ui();
  Gui::BeginFrame();
  ui.EnsureStyles();
  ui.UpdateFrame();
  // The frame has a top inset of 44 units here, so a dim laid out inside the safe area would leave
  // the notch strip bright. The check is on the final screen pixels, after the matrix.
  ui.Dim(0.6f);
  const GuiRecord& r = Gui::Records().back();
  EXPECT_EQ(r.kind, GuiRecord::Kind::Texture);
  EXPECT_EQ(r.screen, Rect(0, 0, 1080, 1920));
  EXPECT_EQ(r.tint, Color(0, 0, 0, 0.6f));
  EXPECT_EQ(r.texture, Texture::White());
  EXPECT_EQ(Gui::color, Color::White());
  Gui::EndFrame();
}

// ---- Painted textures -----------------------------------------------------------------------

TEST(UiTextures, RoundTex) {
  Texture* t = UIManager::RoundTex(64, 22, 1);
  ASSERT_EQ(t->width, 64);
  ASSERT_EQ(t->height, 64);
  EXPECT_TRUE(t->bilinear);
  EXPECT_FALSE(t->repeat);
  EXPECT_FALSE(t->mipmaps);
  EXPECT_FALSE(t->readable) << "the CPU copy goes once the renderer has it";
  EXPECT_EQ(Alpha(t, 0, 0), 0);
  // The corner's circle is centred at (22, 22). The pixel's centre (6.5, 6.5) lies 15.5 * √2 =
  // 21.92 from it, so coverage is 22 - 21.92 + 0.5 = 0.58, and 0.58 * 255 is cut down to 147.
  EXPECT_EQ(Alpha(t, 6, 6), 147);
  EXPECT_EQ(Alpha(t, 10, 10), 255);
  EXPECT_EQ(Alpha(t, 0, 32), 255);
  EXPECT_EQ(Alpha(t, 32, 32), 255);
  EXPECT_EQ(Alpha(t, 63, 63), 0);
  // The corner is fully transparent yet still white: bilinear filtering blends the colours of
  // neighbouring texels, and black there would darken the rounded edge.
  EXPECT_EQ(Red(t, 0, 0), 255);
  EXPECT_EQ(Alpha(UIManager::RoundTex(32, 11, 1), 3, 3), 227);
  // The third argument is a grey level, cut down and not rounded: 0.88 * 255 = 224.4 gives 224,
  // and 0.7 * 255 = 178.5 gives 178.
  EXPECT_EQ(Red(UIManager::RoundTex(64, 22, 0.88f), 32, 32), 224);
  EXPECT_EQ(Red(UIManager::RoundTex(64, 22, 0.7f), 32, 32), 178);
}

TEST(UiTextures, SpeakerTex) {
  Texture* on = UIManager::SpeakerTex(true);
  Texture* off = UIManager::SpeakerTex(false);
  ASSERT_EQ(on->width, 64);
  ASSERT_EQ(off->height, 64);
  // Column 14 is inked in both icons. Columns 45 and 56 on row 32 tell them apart: opaque with
  // sound on, clear with it off, where the ink sits at (49, 32) and (45, 35) instead.
  for (auto [x, y] : {std::pair{14, 32}, {45, 32}, {56, 32}}) EXPECT_EQ(Alpha(on, x, y), 255) << x << "," << y;
  EXPECT_EQ(Alpha(on, 36, 32), 0);
  for (auto [x, y] : {std::pair{49, 32}, {45, 35}, {14, 32}}) EXPECT_EQ(Alpha(off, x, y), 255) << x << "," << y;
  EXPECT_EQ(Alpha(off, 45, 32), 0);
  EXPECT_EQ(Alpha(off, 56, 32), 0);
  // The icon is symmetric about row 32.
  for (int x = 0; x < 64; ++x)
    for (int d = 1; d < 32; ++d) ASSERT_EQ(Alpha(on, x, 32 + d), Alpha(on, x, 32 - d)) << x << "," << d;
}

TEST(UiTextures, GradientTex) {
  Texture* g = UIManager::GradientTex();
  ASSERT_EQ(g->width, 1);
  ASSERT_EQ(g->height, 64);
  EXPECT_EQ(Alpha(g, 0, 0), 0);
  EXPECT_EQ(Alpha(g, 0, 63), 255);
  EXPECT_NEAR(Alpha(g, 0, 31), 127, 4);
  EXPECT_NEAR(Alpha(g, 0, 32), 128, 4);
  // Rows 31 and 32 mirror each other about the middle of 0..63, so their alphas must add up to
  // exactly 255; the wider tolerance above leaves room for a ramp that is not a straight line.
  EXPECT_EQ(Alpha(g, 0, 31) + Alpha(g, 0, 32), 255);
  for (int y = 1; y < 64; ++y) ASSERT_GE(Alpha(g, 0, y), Alpha(g, 0, y - 1));
  EXPECT_EQ(Red(g, 0, 10), 255);
}

// ---- Number texts ---------------------------------------------------------------------------

TEST(UiIntText, CachesUntilTheValueKeyOrLanguageChanges) {
  Loc::SetLanguage("en");
  UIManager::IntText t;
  const std::string* first = &t.Get(5, "cells");
  EXPECT_EQ(*first, "5");
  // The same address shows that the same string object comes back, and the build count of 1 shows
  // that it was not formatted again.
  EXPECT_EQ(&t.Get(5, "cells"), first);
  EXPECT_EQ(t.builds, 1);
  // The language flips: formatted again, even though "cells" reads the same in both.
  Loc::SetLanguage("ru");
  EXPECT_EQ(t.Get(5, "cells"), "5");
  EXPECT_EQ(t.builds, 2);
  EXPECT_EQ(t.Get(5, "best"), "Рекорд: 5");
  EXPECT_EQ(t.Get(6, "best"), "Рекорд: 6");
  // Two more builds since the language changed: one for the new key, one for the new value.
  EXPECT_EQ(t.builds, 4);
  Loc::SetLanguage("en");
  EXPECT_EQ(t.Get(6, "best"), "Best: 6");
  // "{0}" is no key, so it comes back as a bare number format.
  EXPECT_EQ(t.Get(-42, "{0}"), "-42");
  // A fresh cache asked for the smallest int still formats: its key does not match.
  UIManager::IntText fresh;
  EXPECT_EQ(fresh.Get(INT32_MIN, "{0}"), "-2147483648");
  EXPECT_EQ(fresh.builds, 1);
  // The language is global and outlasts this test, so it is put to Russian again for whatever runs
  // next in the process.
  Loc::SetLanguage("ru");
}

// ---- Pops, toasts, popups -----------------------------------------------------------------

TEST(UiPops, ScoreAndComboJumps) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  gm.StartRun();
  // Update compares the score and combo with those it saw last, so this first call sets the
  // baseline for the rises that follow.
  ui.Update();  // in step with the fresh run
  const float never = ui.scorePopAt;
  gm.CollectBattery({});  // +2, combo 1
  ui.Update();
  EXPECT_EQ(ui.scorePopAt, never);
  EXPECT_EQ(ui.comboPopAt, -10.0f) << "a combo of 1 does not pop";
  gm.CollectBattery({});  // +4, combo 2
  ui.Update();
  EXPECT_EQ(ui.scorePopAt, never) << "a rise of 4 does not pop the score";
  EXPECT_EQ(ui.comboPopAt, Time::unscaledTime()) << "a combo rising to 2 pops";
  // The clock does not move between these calls, so the stamp from the last pop would already
  // equal the current time; clearing it makes the next check prove a new pop.
  ui.comboPopAt = -10;
  gm.CollectBattery({});  // +6, combo 3
  ui.Update();
  EXPECT_EQ(ui.scorePopAt, Time::unscaledTime()) << "a rise of 5 or more pops the score";
  EXPECT_EQ(ui.comboPopAt, Time::unscaledTime());
  // A rise of exactly 5 pops as well.
  ui.scorePopAt = -10;
  // The last seen score is moved back by hand, because the batteries above raise it by 2, 4 and 6
  // and never by exactly 5.
  ui.lastScore = gm.Score() - 5;
  ui.Update();
  EXPECT_EQ(ui.scorePopAt, Time::unscaledTime());
  // A combo that falls to 0 only updates what was seen.
  ui.comboPopAt = -10;
  gm.Combo = 0;
  ui.Update();
  EXPECT_EQ(ui.lastCombo, 0);
  EXPECT_EQ(ui.comboPopAt, -10.0f);
}

TEST(UiToast, AgesAndFades) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  gm.StartRun();
  gm.OnToast.Invoke("Commit #1 pushed!");
  EXPECT_EQ(ui.toast, "Commit #1 pushed!");
  EXPECT_EQ(ui.toastAt, Time::unscaledTime());
  struct Case {
    float age;
    bool drawn;
    float alpha;
    float scale;
  } cases[] = {{0.0f, true, 1.0f, 1.4f}, {0.125f, true, 1.0f, 1.1f}, {1.0f, true, 1.0f, 1.0f},
               {2.2f, true, 0.5f, 1.0f}, {2.41f, false, 0, 0},    {30.0f, false, 0, 0}};
  for (const Case& c : cases) {
    // The toast is aged by moving its start back, not by running the clock. The alphas fit a fade
    // over the last 0.4 s of 2.4: at 2.2 it is 0.2 / 0.4 = 0.5. The scales are those of Pop with
    // amount 0.4 over 0.25 s.
    ui.toastAt = Time::unscaledTime() - c.age;
    Gui::BeginFrame();
    ui.OnGUI();
    const GuiRecord* r = u.Find(GuiRecord::Kind::Label, "Commit #1 pushed!");
    EXPECT_EQ(r != nullptr, c.drawn) << c.age;
    if (r && c.drawn) {
      EXPECT_NEAR(r->textColor.a, c.alpha, 1e-4f) << c.age;
      EXPECT_NEAR(r->matrix[0][0], ui.s * c.scale, 1e-3f) << c.age;
      EXPECT_EQ(r->textColor.r, UIManager::Gold.r);
    }
    Gui::EndFrame();
  }
  EXPECT_EQ(ui.toastSt.normal.textColor, UIManager::Gold) << "the style's colour is put back";
  // A new toast replaces the current one at once.
  gm.OnToast.Invoke("Oops! First one's on us");
  EXPECT_EQ(ui.toast, "Oops! First one's on us");
}

TEST(UiPopups, RingAgesAndRises) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  gm.StartRun();
  u.Step();
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // A point well in front of the camera.
  Vec3 at = cam->node()->Position() + cam->node()->Forward() * 12.0f;
  ASSERT_GT(cam->WorldToScreenPoint(at).z, 0);
  for (int i = 0; i < 7; ++i) gm.OnPopup.Invoke("Close call! +" + std::to_string(i), at);
  // There are six slots used in turn: seven popups fill 0 to 5 and then 0 again, so the next one
  // goes to slot 1.
  EXPECT_EQ(ui.popupIdx, 1);
  EXPECT_EQ(ui.popups[0].text, "Close call! +6") << "the seventh overwrites the first";
  auto drawnPopups = [&] {
    int n = 0;
    for (const GuiRecord& r : Gui::Records())
      if (r.style == &ui.popupSt && r.textColor.r > 0) ++n;  // the text, not its shadow
    return n;
  };
  Gui::BeginFrame();
  ui.OnGUI();
  EXPECT_EQ(drawnPopups(), 6);
  Gui::EndFrame();

  // One popup, 0.75 s old: alpha 0.5, risen 52.5 units.
  for (auto& p : ui.popups) p.text.clear();
  // Clearing the texts leaves the slot index at 1, which is why the checks below look at
  // popups[1].
  gm.OnPopup.Invoke("Perfect jump! +10", at);
  Vec3 sp = cam->WorldToScreenPoint(at);
  // Screen points count y up from the bottom while the GUI counts down from the top, so y is
  // flipped, then divided by the scale into interface units. A popup starts 40 units above its
  // point.
  float startY = (Screen::height - sp.y) / ui.s - 40;
  ui.popups[1].at = Time::unscaledTime() - 0.75f;
  Gui::BeginFrame();
  ui.OnGUI();
  const GuiRecord* r = u.Find(GuiRecord::Kind::Label, "Perfect jump! +10");
  ASSERT_NE(r, nullptr);
  // The numbers fit a life of 0.9 s that fades over its last 0.3: (0.9 - 0.75) / 0.3 = 0.5, with a
  // rise of 70 units a second: 70 * 0.75 = 52.5.
  EXPECT_NEAR(r->textColor.a, 0.5f, 1e-4f);
  EXPECT_NEAR(r->rect.y, startY - 52.5f, 1e-3f);
  EXPECT_NEAR(r->rect.x, sp.x / ui.s - 250, 1e-3f);
  Gui::EndFrame();
  // Past 0.9 s it is gone, but keeps its slot.
  ui.popups[1].at = Time::unscaledTime() - 0.91f;
  Gui::BeginFrame();
  ui.OnGUI();
  EXPECT_EQ(u.Find(GuiRecord::Kind::Label, "Perfect jump! +10"), nullptr);
  EXPECT_FALSE(ui.popups[1].text.empty());
  Gui::EndFrame();
  // Behind the camera nothing is drawn.
  ui.popups[1].at = Time::unscaledTime();
  // The start time was just made current, so age cannot be what hides the popup; only its place
  // behind the camera can.
  ui.popups[1].world = cam->node()->Position() - cam->node()->Forward() * 5.0f;
  Gui::BeginFrame();
  ui.OnGUI();
  EXPECT_EQ(u.Find(GuiRecord::Kind::Label, "Perfect jump! +10"), nullptr);
  Gui::EndFrame();
}

TEST(UiPopups, CloseCallRaisesAPopupAndPerfectJumpToo) {
  UiWorld u(kTutorialDone);
  // Set before the events are raised, because a popup stores its finished text: the checks read it
  // without drawing a frame.
  Loc::SetLanguage("en");
  GameManager& gm = u.gm();
  gm.StartRun();
  gm.NearMiss({0, 1, 20});
  gm.PerfectJump({0, 1, 22});
  EXPECT_EQ(u.ui().popups[0].text, "Close call! +15");
  EXPECT_EQ(u.ui().popups[1].text, "Perfect jump! +10");
  EXPECT_EQ(u.ui().popups[1].world, Vec3(0, 1, 22));
}
