// The screens as the player meets them: what each state draws, where, and what its buttons
// do when clicked through the headless input.
#include <gtest/gtest.h>

#include "ui_support.h"

namespace {
// Fetches the text anew on every call, so the tests that switch language call it after
// Loc::SetLanguage and compare with what the screen drew in that language.
const std::string& T(const char* key) { return Loc::T(key); }

// Draws one GUI pass of the current state without stepping the game.
void Pass(UiWorld& u) {
  // Values a test writes straight into the game manager or the UI are drawn as written, since no
  // game step runs in between. Each pass replaces the contents of Gui::Records(), and the pointers
  // from Find point into that list, so look a record up again after a pass instead of keeping the
  // old pointer.
  Gui::BeginFrame();
  u.ui().OnGUI();
  Gui::EndFrame();
}

// All four sides are compared even when one is off, as EXPECT does not stop the test. A failure is
// reported at the lines below, not at the caller's, so a caller in a loop may need a message of
// its own to tell its cases apart.
void ExpectRect(const Rect& got, const Rect& want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.width, want.width, tol);
  EXPECT_NEAR(got.height, want.height, tol);
}

// The GUI matrix a record was drawn with, as (scale, translation) of x.
float ScaleOf(const GuiRecord& r) { return r.matrix[0][0]; }
}  // namespace

// ---- Dispatch -------------------------------------------------------------------------------

TEST(UiScreens, BrandInEveryStateAndNothingWithoutAManager) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  // The state is assigned directly, so nothing that a real transition would do takes place, and
  // without a step the game cannot leave the state before it is drawn.
  for (GameState st : {GameState::Loading, GameState::Menu, GameState::Playing, GameState::Paused, GameState::Dying, GameState::GameOver}) {
    gm.State = st;
    Pass(u);
    const GuiRecord* brand = u.Find(GuiRecord::Kind::Label, "Quorvo");
    ASSERT_NE(brand, nullptr) << static_cast<int>(st);
    // Compares addresses, not texts: the label found must be the very last record of the pass,
    // which puts it on top of whatever else the state draws.
    EXPECT_EQ(&Gui::Records().back(), brand) << "the brand comes last";
    // At 1280 x 720 a unit is a pixel: the label spans y 676 to 712 and ends at x 1262, 18 short
    // of the right edge.
    ExpectRect(brand->rect, Rect(0, 720 - 44, 1280 - 18, 36));
    EXPECT_EQ(brand->style, &u.ui().cornerSt);
  }
  gm.State = GameState::Loading;
  Pass(u);
  EXPECT_TRUE(u.Drew(T("loading")));
  gm.State = GameState::Menu;

  // The pointer is static and outlives this test, so it is put back before the world is torn down
  // and before another test runs. The check in between is an EXPECT, which does not return early
  // and so cannot skip that.
  GameManager* keep = GameManager::I;
  GameManager::I = nullptr;
  Pass(u);
  EXPECT_TRUE(Gui::Records().empty());
  GameManager::I = keep;
}

// Takes one world through menu, run, pause, dying and game over by the game's own calls, with a
// step after each so that the records show the new state. The order matters: every block starts
// from the state the one before left.
TEST(UiScreens, WhatEachStateDraws) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  u.Step();
  EXPECT_TRUE(u.Drew(T("play")));
  EXPECT_TRUE(u.Drew(T("title")));
  EXPECT_FALSE(u.Drew("II"));

  gm.StartRun();
  u.Step();
  EXPECT_NE(u.FindButton("II"), nullptr) << "the pause button belongs to a run";
  EXPECT_TRUE(u.Drew(T("energy")));
  EXPECT_FALSE(u.Drew(T("paused")));

  gm.SetPaused(true);
  u.Step();
  EXPECT_EQ(u.FindButton("II"), nullptr);
  EXPECT_TRUE(u.Drew(T("energy"))) << "the frozen HUD stays under the pause screen";
  EXPECT_TRUE(u.Drew(T("paused")));
  EXPECT_NE(u.FindButton(T("resume")), nullptr);

  gm.SetPaused(false);
  u.w->NoContacts();
  gm.Crash({});
  u.Step();
  ASSERT_EQ(gm.State, GameState::Dying);
  EXPECT_EQ(u.FindButton("II"), nullptr);
  EXPECT_TRUE(u.Drew(T("energy")));
  EXPECT_FALSE(u.Drew(T("crashed"))) << "no overlay while dying";
  // The game-over screen comes 0.8 s after the hit, 48 frames at 60 a second. With the step above
  // this makes 71, well past it.
  u.Step(70);
  ASSERT_EQ(gm.State, GameState::GameOver);
  EXPECT_TRUE(u.Drew(T("crashed")));
  EXPECT_FALSE(u.Drew(T("energy")));
}

// ---- Menu -----------------------------------------------------------------------------------

TEST(UiMenu, StartButtonOnAPortraitPhone) {
  // The phone frame is 1080 x 1920 pixels at 2 pixels a unit. No step is needed before looking:
  // building the world already leaves a drawn frame behind.
  UiWorld u(kTutorialDone, 1080, 1920, true);
  const GuiRecord* b = u.FindButton(T("play"));
  ASSERT_NE(b, nullptr);
  // 540 x 960 units: x 40 to 500, y 633.6 to 733.6 before the pulse.
  ExpectRect(b->rect, Rect(40, 633.6f, 460, 100));
  // The pulse scales about the button's centre, which stays put.
  EXPECT_NEAR(b->screen.Center().x, 270 * 2, 1e-2f);
  // The button's middle is 633.6 + 50 = 683.6 units down, or 1367.2 pixels. Screen boxes are in
  // pixels with the pulse applied, while the rect above is in units without it.
  EXPECT_NEAR(b->screen.Center().y, 683.6f * 2, 1e-2f);
  // Dividing by the frame's 2 pixels a unit leaves the pulse alone, which may lie anywhere within
  // 3.5 % of 1. The moment of the pulse is not fixed here, hence a range and not a value.
  EXPECT_NEAR(ScaleOf(*b) / 2, 1.0f, 0.0351f);
  EXPECT_EQ(b->tint, UIManager::Green);
  EXPECT_EQ(b->textColor, UIManager::Ink);
  // On a phone the controls line explains the swipes.
  EXPECT_TRUE(u.Drew(T("controls_touch")));
  EXPECT_FALSE(u.Drew(T("controls_keys")));
}

// The save text decides the record and the world's size and mobile flag decide the platform, so
// each block builds a world of its own.
TEST(UiMenu, BestLineAndControlsFollowTheRecordAndThePlatform) {
  {
    UiWorld u(R"({"best":0,"tutorialDone":true})");
    EXPECT_FALSE(u.Drew(Loc::Format(T("best"), 0)));
    // A desktop with a touchscreen still shows the keys.
    ASSERT_NE(Touchscreen::current(), nullptr);
    EXPECT_TRUE(u.Drew(T("controls_keys")));
  }
  {
    // A best of 1 is the smallest that brings the line up; the block above covers 0, which hides
    // it.
    UiWorld u(R"({"best":1})");
    const GuiRecord* r = u.Find(GuiRecord::Kind::Label, Loc::Format(T("best"), 1));
    ASSERT_NE(r, nullptr);
    // The line runs from y 423.2 to 467.2. The start button begins at 0.66 of the height, here
    // 475.2, which leaves 8 units between them.
    ExpectRect(r->rect, Rect(0, 0.66f * 720 - 52, 1280, 44));
  }
}

TEST(UiMenu, OnlyTheSoundToggleMovesWithTheSafeArea) {
  UiWorld u(kTutorialDone, 1080, 1920, true);
  // Cuts 40 pixels off the right and 88 off the top, that is 20 and 44 units. The rectangle starts
  // at 0, 0 and yet loses its top, because its y counts from the bottom of the screen, unlike the
  // GUI's.
  Screen::safeArea = Rect(0, 0, 1080 - 40, 1920 - 88);
  u.Step();
  const GuiRecord* sound = u.FindButton("");
  ASSERT_NE(sound, nullptr);
  // Moved by both cuts: x is 540 - 112 - 20 = 408 and y is 44 + 18 = 62.
  ExpectRect(sound->rect, Rect(540 - 112 - 20, 44 + 18, 92, 92));
  const GuiRecord* title = u.Find(GuiRecord::Kind::Label, T("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->rect.x, 20);
  // The title may drift up to 4 units around y = 48. Had it followed the safe area it would be
  // near 92, far outside the tolerance.
  EXPECT_NEAR(title->rect.y, 0.05f * 960, 4.01f);
}

// ---- HUD and hint ---------------------------------------------------------------------------------

TEST(UiHud, EnergyFill) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  gm.StartRun();
  u.w->NoContacts();
  u.Step();
  // The fill has no text to search for, so it is told apart by its style together with its height
  // of 28. The pointers are good for the current pass, which is why this is called again after
  // each one.
  auto fills = [&] {
    std::vector<const GuiRecord*> out;
    for (const GuiRecord& r : Gui::Records())
      if (r.kind == GuiRecord::Kind::Box && r.style == &ui.pillSt && r.rect.height == 28) out.push_back(&r);
    return out;
  };
  // The bar's full width: 0.36 of the frame, at most 360. Here 0.36 * 1280 = 460.8, so the cap
  // holds and the fill has 354 units to cover.
  float b = std::min(0.36f * ui.W, 360.0f);
  // One energy level as a fraction of the maximum, and the fill expected for it. At 0.15 the width
  // is 354 * 0.15 = 53.1; at 0.05 it would be 17.7 and is raised to 24; at 0.02 nothing is drawn.
  // A clear colour means that the case does not check the colour.
  struct Case {
    float f;
    bool drawn;
    float width;
    Color color;
  } cases[] = {
      {0.02f, false, 0, Color::Clear()},
      {0.03f, true, 24, Color::Clear()},
      {0.15f, true, (b - 6) * 0.15f, Color(1, 0.25f, 0.25f, 1)},
      {0.05f, true, 24, Color(1, 0.25f, 0.25f, 1)},
      {0.7f, true, (b - 6) * 0.7f, UIManager::Green},
      {1.0f, true, b - 6, UIManager::Green},
  };
  for (const Case& c : cases) {
    gm.Energy = c.f * gm.maxEnergy;
    Pass(u);
    auto f = fills();
    ASSERT_EQ(f.size(), c.drawn ? 1u : 0u) << c.f;
    if (!c.drawn) continue;
    EXPECT_NEAR(f[0]->rect.width, c.width, 1e-3f) << c.f;
    // From a quarter up the tint must match in full, alpha included. Below that the alpha moves
    // with time and gets the looser check that follows.
    if (c.color.a > 0 && c.f >= 0.25f) {
      EXPECT_EQ(f[0]->tint, c.color) << c.f;
    }
    if (c.color.a > 0 && c.f < 0.25f) {
      // Low energy pulses the alpha in a run; the colour itself is the red end.
      EXPECT_EQ(f[0]->tint.r, c.color.r);
      EXPECT_EQ(f[0]->tint.g, c.color.g);
      // Accepts an alpha from 0.3 to 1, the whole swing of the pulse, since the pass can fall at
      // any point of it.
      EXPECT_NEAR(f[0]->tint.a, 0.65f, 0.35f + 1e-4f);
    }
  }
  // Paused, the same low energy is drawn opaque.
  gm.Energy = 0.1f * gm.maxEnergy;
  // Pausing is all that changes for the drawing: 0.1 is as low as the pulsing cases, so an alpha
  // of exactly 1 shows that the pulse belongs to the run.
  gm.SetPaused(true);
  Pass(u);
  ASSERT_EQ(fills().size(), 1u);
  EXPECT_EQ(fills()[0]->tint.a, 1.0f);
}

TEST(UiHud, NumbersComboAndLayout) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  gm.StartRun();
  u.w->NoContacts();
  // The fraction is there to show that the distance is cut and not rounded: 123.9 reads as 123.
  gm.Distance = 123.9f;
  gm.CollectBattery({});
  Pass(u);
  EXPECT_TRUE(u.Drew(Loc::Format(T("distance"), 123)));
  EXPECT_TRUE(u.Drew("1"));  // the token count
  EXPECT_FALSE(u.Drew(Loc::Format(T("combo"), 1))) << "a combo of 1 shows no line";
  // The expected text comes from Score() and not from a literal, because the score may hold
  // bonuses on top of the distance.
  const GuiRecord* score = u.Find(GuiRecord::Kind::Label, std::to_string(gm.Score()));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->style, &ui.scoreSt);
  ExpectRect(score->rect, Rect(0, 12, ui.W, 64));
  // The second battery takes the combo from 1 to 2, the first value that has a line.
  gm.CollectBattery({});
  Pass(u);
  const GuiRecord* combo = u.Find(GuiRecord::Kind::Label, Loc::Format(T("combo"), 2));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->textColor, UIManager::Gold);
  const GuiRecord* pause = u.FindButton("II");
  ASSERT_NE(pause, nullptr);
  // From x 1168 to 1260, so 20 units stay free at the right edge and 18 above.
  ExpectRect(pause->rect, Rect(1280 - 112, 18, 92, 92));
  EXPECT_EQ(pause->tint, UIManager::Orange);
}

// The HUD's top rows keep apart at every frame shape: where the centred score and combo would
// run into the energy bar or the distance line (a phone held upright), they make room.
TEST(UiHud, ScoreAndComboClearTheLeftColumn) {
  // A frame shape and language, with the layout expected there. Each is tried with scores of one
  // to five digits, as a longer centred number reaches further towards both neighbours.
  struct Case {
    const char* name;
    int w, h;
    bool mobile;
    const char* lang;
    bool asDrawn;  // the score and combo rows stay where a wide frame has them
  } cases[] = {
      {"desktop", 1280, 720, false, "en", true},
      {"landscape phone", 1920, 1080, true, "ru", true},
      {"portrait phone", 1080, 1920, true, "en", false},
      {"portrait phone", 1080, 1920, true, "ru", false},
      {"square phone", 1200, 1200, true, "en", false},
  };
  for (const Case& c : cases) {
    for (int score : {7, 254, 1137, 98765}) {
      UiWorld u(kTutorialDone, c.w, c.h, c.mobile);
      Loc::SetLanguage(c.lang);
      GameManager& gm = u.gm();
      UIManager& ui = u.ui();
      gm.StartRun();
      u.w->NoContacts();
      u.Step();
      // The half keeps the cut to a whole number clear of float rounding: 254.5 gives 254. The
      // batteries are set as a plain count further down, not collected, so they add nothing to the
      // score, which the ASSERT below confirms.
      gm.Distance = score + 0.5f;  // the score is the distance run plus bonuses (none here)
      gm.Combo = 6;
      gm.Batteries = 18;
      // The UI compares these with the current values to notice a change. Made equal, and with the
      // pop times put far in the past, they keep this pass from enlarging either row.
      ui.lastScore = score;  // no pops: the rows at rest
      ui.lastCombo = 6;
      ui.scorePopAt = ui.comboPopAt = -10;
      Pass(u);
      const std::string shown = std::to_string(score);
      ASSERT_EQ(gm.Score(), score);
      const GuiRecord* sc = u.Find(GuiRecord::Kind::Label, shown);
      const GuiRecord* combo = u.Find(GuiRecord::Kind::Label, Loc::Format(T("combo"), 6));
      // Searches for the text the UI itself holds for the distance, so the lookup does not depend
      // on how the line is worded.
      const GuiRecord* dist = u.Find(GuiRecord::Kind::Label, ui.distText.text);
      ASSERT_TRUE(sc && combo && dist) << c.name;
      const std::string what = std::string(c.name) + " " + c.lang + " " + shown;
      if (c.asDrawn) {
        ExpectRect(combo->rect, Rect(0, 72, ui.W, 44));
        ExpectRect(sc->rect, Rect(0, 12, ui.W, 64));
      } else {
        EXPECT_EQ(combo->rect.y, 144) << what << ": below the token count";
      }
      // The texts' extents in reference units (the records hold the frame's matrix).
      Gui::matrix = sc->matrix;
      // Gives the left and right ends of the drawn text, not of its much wider label. Left-aligned
      // text starts after the left padding; other text is centred between the paddings and zoom
      // widens it to both sides, so 100 units at 1.35 reach 67.5 either way.
      auto span = [](const GuiRecord& r, float zoom) {
        float w = Gui::TextWidth(r.text, *r.style) * zoom;
        float pl = static_cast<float>(r.style->padding.left), pr = static_cast<float>(r.style->padding.right);
        if (r.style->alignment == TextAnchor::MiddleLeft) return std::pair{r.rect.x + pl, r.rect.x + pl + w};
        float cx = r.rect.x + pl + (r.rect.width - pl - pr) / 2;
        return std::pair{cx - w / 2, cx + w / 2};
      };
      // The right end of the energy bar: 24 + 360 = 384 on the desktop frame, 24 + 194.4 = 218.4
      // on a portrait phone 540 units wide.
      const float barRight = 24 + std::min(0.36f * ui.W, 360.0f);
      auto [sl, sr] = span(*sc, 1);
      auto [cl, cr] = span(*combo, 1.35f);  // the combo at the top of its pop
      auto [dl, dr] = span(*dist, 1);
      EXPECT_GE(sl, barRight) << what << ": the score clears the energy bar";
      // The pause button begins 112 units from the right edge; half a unit is allowed for the
      // measuring of the text.
      EXPECT_LE(sr, ui.W - 112 + 0.5f) << what << ": and the pause button";
      // True when the two rows share some height; rows that merely touch do not count. Where the
      // combo has moved below the distance line the two may overlap in x without harm, so the
      // sideways check is made only for rows that meet.
      bool rowsMeet = combo->rect.y < dist->rect.y + dist->rect.height && dist->rect.y < combo->rect.y + combo->rect.height;
      if (rowsMeet) {
        EXPECT_GE(cl, dr) << what << ": the combo clears the distance line";
      }
      EXPECT_LE(dl, dr);
    }
  }
}

TEST(UiHud, HintLineFollowsThePlatform) {
  for (bool mobile : {false, true}) {
    UiWorld u("", 1280, 720, mobile);  // a first run: the tutorial
    GameManager& gm = u.gm();
    gm.StartRun();
    ASSERT_TRUE(gm.TutorialRun);
    // A stretch of the tutorial that warns of a BUG.
    float z = -1;
    // Aims for the middle of the hint's stretch, away from both ends. If the track has no such
    // hint the value stays at -1 and the ASSERT below stops the test.
    for (const auto& h : u.w->track().hints)
      if (h.key == "hint_bug") z = (h.from + h.to) / 2;
    ASSERT_GE(z, 0);
    gm.Distance = z;
    ASSERT_EQ(gm.HintKey(), "hint_bug");
    Pass(u);
    EXPECT_TRUE(u.Drew(T(mobile ? "hint_bug_touch" : "hint_bug_keys"))) << mobile;
    const GuiRecord* r = u.Find(GuiRecord::Kind::Label, T(mobile ? "hint_bug_touch" : "hint_bug_keys"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->style, &u.ui().hintSt);
    // The panel leaves 20 units on either side and stops growing at 700, which applies to frames
    // wider than 740. The text inside is 32 narrower, so 668 at the cap.
    float w = std::min(u.ui().W - 40, 700.0f);
    EXPECT_NEAR(r->rect.width, w - 32, 1e-3f);
    EXPECT_NEAR(r->rect.y, u.ui().H - 124, 3.01f);
    // "low_vibe" has no platform variants.
    gm.Distance = 5000;
    // Low enough for the energy warning, at a distance where no tutorial hint takes its place; the
    // ASSERT on the key confirms both.
    gm.Energy = 1;
    ASSERT_EQ(gm.HintKey(), "low_vibe");
    Pass(u);
    EXPECT_TRUE(u.Drew(T("low_vibe"))) << mobile;
    // No hint, no panel.
    gm.Energy = gm.maxEnergy;
    Pass(u);
    // Searches by style, so a panel text of any wording would be caught.
    for (const GuiRecord& rec : Gui::Records()) EXPECT_NE(rec.style, &u.ui().hintSt);
  }
}

// ---- Game over ----------------------------------------------------------------------------------

TEST(UiGameOver, PanelFitsTheFrame) {
  // The panel is 610 tall with the revive button and 500 without; it is shrunk about the
  // frame's centre only when it does not fit with 16 to spare above and below.
  struct Case {
    // The expected values follow from the height. For 640 without a revive used, 640 - 32 = 608
    // must hold 610, so the scale is 608 / 610, and the top is (640 - 610) / 2 = 15, measured
    // before shrinking. At 720 there is room, so the scale is 1 and the top 55.
    float H;
    bool revived;
    float k, y0;
  } cases[] = {
      {640, false, 608.0f / 610.0f, 15},  // a landscape phone: shrunk by about 0.3 %
      {640, true, 1, 70},
      {960, false, 1, 175},  // the reference frame of 540 x 960
      {960, true, 1, 230},
      {720, false, 1, 55},
      {720, true, 1, 110},
      {500, true, 468.0f / 500.0f, 0},
  };
  for (const Case& c : cases) {
    // A static function of the height and the flag, so the sums are checked here without a world
    // or a drawn frame.
    UIManager::PanelFit f = UIManager::FitGameOverPanel(c.H, c.revived);
    EXPECT_EQ(f.ph, c.revived ? 500 : 610);
    EXPECT_NEAR(f.k, c.k, 1e-6f) << c.H << " " << c.revived;
    EXPECT_NEAR(f.y0, c.y0, 1e-4f) << c.H << " " << c.revived;
  }
}

// The revive and try-again buttons sit inside the panel; the menu button hangs 10 units over
// its lower edge with the revive button and 12 without. Every button stays on screen.
TEST(UiGameOver, ButtonsInThePanelAndTheMenuOnItsEdgeAtEverySizeInBothLanguages) {
  struct Size {
    int w, h;
    bool mobile;
  } sizes[] = {{1280, 720, false}, {1920, 1080, false}, {1080, 1920, true}, {1920, 1080, true}, {720, 1280, true}};
  for (const Size& sz : sizes)
    for (const char* lang : {"en", "ru"})
      for (bool revived : {false, true}) {
        UiWorld u(kTutorialDone, sz.w, sz.h, sz.mobile);
        Loc::SetLanguage(lang);
        u.ToGameOver();
        // Set by hand after the crash and then redrawn, which gives the short panel without
        // playing through a revive.
        u.gm().Revived = revived;
        Pass(u);
        const std::string what = std::to_string(sz.w) + "x" + std::to_string(sz.h) + (sz.mobile ? " mobile " : " ") + lang +
                                 (revived ? " after the revive" : " with the revive");
        const GuiRecord* panel = nullptr;
        for (const GuiRecord& r : Gui::Records())
          if (r.kind == GuiRecord::Kind::Box && r.style == &u.ui().panelSt) panel = &r;
        ASSERT_NE(panel, nullptr) << what;
        EXPECT_EQ(panel->rect.height, revived ? 500 : 610) << what;
        const float panelEnd = panel->rect.y + panel->rect.height;
        int buttons = 0;
        for (const char* key : {"revive", "again", "menu"}) {
          const GuiRecord* b = u.FindButton(T(key));
          // A button that is not there is passed over, since the revive button is rightly gone
          // after its use. The count after the loop makes sure that no other one went missing
          // unnoticed.
          if (!b) continue;
          ++buttons;
          // In the panel's own units, so a panel shrunk to fit the frame is judged the same.
          EXPECT_GE(b->rect.x, panel->rect.x) << what << " " << key;
          EXPECT_LE(b->rect.x + b->rect.width, panel->rect.x + panel->rect.width) << what << " " << key;
          EXPECT_GE(b->rect.y, panel->rect.y) << what << " " << key;
          const float end = b->rect.y + b->rect.height;
          // Without a revive used the menu button ends at 540 + 80 = 620 on a panel of 610, hence
          // 10. On the short panel it ends at 512 of 500, hence 12.
          if (std::string(key) == "menu")
            EXPECT_NEAR(end - panelEnd, revived ? 12 : 10, 1e-3f) << what << ": the menu button hangs over the edge";
          else
            EXPECT_LE(end + 20, panelEnd) << what << " " << key << ": a margin below";
          // And on screen, inside the frame.
          EXPECT_GE(b->screen.y, 0) << what << " " << key;
          EXPECT_LE(b->screen.y + b->screen.height, static_cast<float>(sz.h)) << what << " " << key;
        }
        EXPECT_EQ(buttons, revived ? 2 : 3) << what;
        EXPECT_GE(panel->screen.y, 0.0f) << what;
        EXPECT_LE(panel->screen.y + panel->screen.height, static_cast<float>(sz.h) + 0.01f) << what;
      }
}

TEST(UiGameOver, LandscapePhoneShrinksThePanelButNotTheSoundToggle) {
  UiWorld u(kTutorialDone, 1920, 1080, true);
  u.ToGameOver();
  UIManager& ui = u.ui();
  ASSERT_NEAR(ui.H, 640, 1e-3f);
  const GuiRecord* panel = nullptr;
  for (const GuiRecord& r : Gui::Records())
    if (r.kind == GuiRecord::Kind::Box && r.style == &ui.panelSt) panel = &r;
  ASSERT_NE(panel, nullptr);
  // The rect stays in the panel's own units, so it shows the full 610; the shrinking is found in
  // the record's matrix and screen box.
  ExpectRect(panel->rect, Rect((ui.W - 620) / 2, 15, 620, 610));
  float k = 608.0f / 610.0f;
  EXPECT_NEAR(ScaleOf(*panel), ui.s * k, 1e-5f);
  // Shrunk about the frame's centre: the panel's screen box is centred and 32 units short.
  EXPECT_NEAR(panel->screen.Center().y, 540, 0.01f);
  // 608 units at 1080 / 640 = 1.6875 pixels each make 1026 pixels, which leaves 27 pixels, or 16
  // units, above and below.
  EXPECT_NEAR(panel->screen.height, 608 * ui.s, 0.01f);
  const GuiRecord* sound = u.FindButton("");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(ScaleOf(*sound), ui.s);
  ExpectRect(sound->screen, Rect((ui.W - 112) * ui.s, 18 * ui.s, 92 * ui.s, 92 * ui.s), 0.01f);
  // The shrink must not outlast the panel, or what is drawn after it, such as the brand in the
  // corner, would come out smaller and shifted.
  EXPECT_EQ(Gui::matrix, glm::scale(Mat4(1.0f), Vec3(ui.s, ui.s, 1))) << "restored after the panel";

  // Buttons: revive 324 to 416, again 432 to 524, menu 540 to 620 below the top.
  ExpectRect(u.FindButton(T("revive"))->rect, Rect((ui.W - 520) / 2, 15 + 324, 520, 92));
  ExpectRect(u.FindButton(T("again"))->rect, Rect((ui.W - 520) / 2, 15 + 432, 520, 92));
  ExpectRect(u.FindButton(T("menu"))->rect, Rect((ui.W - 520) / 2, 15 + 540, 520, 80));
}

TEST(UiGameOver, TitleBestAndStatistics) {
  // What the run ended with and which lines should follow. A distance of 800.5 scores 800 and
  // equals the best, so there is no gap to show. Against a best of 1000 a quarter is 250: a gap of
  // 200 is shown, one of 300 is not. A new best takes the place of the best line.
  struct Case {
    const char* name;
    bool depleted;
    int best;
    float distance;
    bool newBest;
    bool bestLine;
    int gapShown;  // 0: none
  } cases[] = {
      {"hit, equal to best", false, 800, 800.5f, false, true, 0},
      {"gap under a quarter", false, 1000, 800, false, true, 200},
      {"gap of a quarter or more", true, 1000, 700, false, true, 0},
      {"new best", true, 50, 120, true, false, 0},
  };
  for (const Case& c : cases) {
    UiWorld u(kTutorialDone);
    u.ToGameOver(c.depleted);
    GameManager& gm = u.gm();
    // Overwrites the results after the run has ended, so each case has exact figures whatever the
    // short run before it produced.
    gm.Distance = c.distance;
    gm.Data.best = c.best;
    gm.IsNewBest = c.newBest;
    gm.BestComboRun = 0;
    Pass(u);
    const GuiRecord* title = u.Find(GuiRecord::Kind::Label, T(c.depleted ? "depleted" : "crashed"));
    ASSERT_NE(title, nullptr) << c.name;
    EXPECT_EQ(title->textColor, c.depleted ? UIManager::Gold : Color(1, 0.38f, 0.32f, 1)) << c.name;
    // The title's colour is changed in a shared style for the one label. Left there, it would tint
    // the next text drawn with that style.
    EXPECT_EQ(u.ui().titleSt.normal.textColor, UIManager::Green) << "put back";
    EXPECT_TRUE(u.Drew(std::to_string(gm.Score()))) << c.name;
    EXPECT_EQ(u.Drew(T("newbest")), c.newBest) << c.name;
    EXPECT_EQ(u.Drew(Loc::Format(T("best"), c.best)), c.bestLine) << c.name;
    bool anyGap = false;
    // Recognises the gap line by style and height whatever number it carries, so a wrong gap is
    // noticed even where none is expected.
    for (const GuiRecord& r : Gui::Records()) anyGap |= r.style == &u.ui().smallSt && r.rect.height == 32;
    EXPECT_EQ(anyGap, c.gapShown != 0) << c.name;
    if (c.gapShown) {
      EXPECT_TRUE(u.Drew(Loc::Format(T("to_best"), c.gapShown))) << c.name;
    }
    EXPECT_TRUE(u.Drew(Loc::Format(T("stat_lines"), static_cast<int>(c.distance)))) << c.name;
    EXPECT_TRUE(u.Drew(Loc::Format(T("stat_tokens"), gm.Batteries, 1))) << "a best combo of 0 shows 1";
  }
}

TEST(UiGameOver, StatisticsLineIsCachedAndFollowsTheLanguage) {
  UiWorld u(kTutorialDone);
  u.ToGameOver();
  UIManager& ui = u.ui();
  GameManager& gm = u.gm();
  Loc::SetLanguage("en");
  Pass(u);
  EXPECT_EQ(ui.statTokens, "Tokens: 0   Combo: ×1");
  // Remembers where the text lies. The same address after the next pass means that unchanged
  // figures did not bring in a new string.
  const char* data = ui.statTokens.data();
  Pass(u);
  EXPECT_EQ(ui.statTokens.data(), data);
  // Neither figure changes here, so the text can only turn Russian if the cache also watches the
  // language.
  Loc::SetLanguage("ru");
  Pass(u);
  EXPECT_EQ(ui.statTokens, "Токенов: 0   Комбо: ×1");
  gm.Batteries = 12;
  gm.BestComboRun = 7;
  Pass(u);
  EXPECT_EQ(ui.statTokens, "Токенов: 12   Комбо: ×7");
  EXPECT_TRUE(ui.statRu);
}

// ---- Clicks ---------------------------------------------------------------------------------------

TEST(UiClicks, PlayPauseResumeMenu) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  u.Step();
  ASSERT_EQ(gm.State, GameState::Menu);
  // The start button sits in the middle at 1280 x 720: its centre is (640, 525).
  u.Click({640, 525});
  EXPECT_EQ(gm.State, GameState::Playing);
  EXPECT_EQ(u.sounds, (std::vector<std::string>{"click", "start"})) << "the click comes before the run starts";
  u.w->NoContacts();

  u.sounds.clear();
  u.ClickButton("II");
  EXPECT_EQ(gm.State, GameState::Paused);
  u.ClickButton(T("resume"));
  EXPECT_EQ(gm.State, GameState::Playing);
  u.ClickButton("II");
  u.ClickButton(T("menu"));
  EXPECT_EQ(gm.State, GameState::Menu);
  EXPECT_TRUE(u.sounds.empty()) << "pause, resume and menu play nothing";
}

TEST(UiClicks, ReviveAgainMenuOnGameOver) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  u.ToGameOver();
  u.sounds.clear();
  u.ClickButton(T("revive"));
  EXPECT_EQ(gm.State, GameState::Playing);
  EXPECT_TRUE(gm.Revived);
  EXPECT_EQ(std::count(u.sounds.begin(), u.sounds.end(), "click"), 0) << "revive plays no click";

  u.ToGameOver();
  EXPECT_EQ(u.FindButton(T("revive")), nullptr) << "one revive a run";
  const GuiRecord* again = u.FindButton(T("again"));
  ASSERT_NE(again, nullptr);
  // The panel starts at (720 - 500) / 2 = 110, and the again button moves up to 324 below that,
  // the place the revive button has on the tall panel.
  EXPECT_NEAR(again->rect.y, (720 - 500) / 2 + 324, 1e-3f) << "the short panel";
  u.sounds.clear();
  u.ClickButton(T("again"));
  EXPECT_EQ(gm.State, GameState::Playing);
  // The new run gets its own revive: the flag set by the one used above is cleared.
  EXPECT_FALSE(gm.Revived);
  ASSERT_FALSE(u.sounds.empty());
  // The click has to come first, but other sounds may follow as the run starts; the count then
  // rules out a second click.
  EXPECT_EQ(u.sounds.front(), "click");
  EXPECT_EQ(std::count(u.sounds.begin(), u.sounds.end(), "click"), 1);

  u.ToGameOver();
  u.sounds.clear();
  u.ClickButton(T("menu"));
  EXPECT_EQ(gm.State, GameState::Menu);
  EXPECT_TRUE(u.sounds.empty());
}

TEST(UiClicks, SoundToggleOnEveryScreen) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  UIManager& ui = u.ui();
  // Returns the texture of the sound icon in the latest records, or null if neither icon was
  // drawn. The cast gives both returns the same type, which the lambda needs.
  auto icon = [&] {
    for (const GuiRecord& r : Gui::Records())
      if (r.kind == GuiRecord::Kind::Texture && (r.texture == ui.soundOn || r.texture == ui.soundOff)) return r.texture;
    return static_cast<const Texture*>(nullptr);
  };
  u.Step();
  EXPECT_EQ(icon(), ui.soundOn);
  u.ClickSound();
  EXPECT_EQ(Audio::GetVolume(), 0.0f);
  EXPECT_TRUE(gm.Data.muted);
  EXPECT_TRUE(u.sounds.empty()) << "muting is silent";
  // Draws a fresh frame before the icon is read, so that the records show the state after the
  // click.
  u.Step();
  EXPECT_EQ(icon(), ui.soundOff) << "the icon shows the speakers' state";
  // Looks into the stored save, not just the data in memory: the choice has to survive a restart.
  EXPECT_NE(u.w->Stored().find("\"muted\":true"), std::string::npos);
  u.ClickSound();
  EXPECT_EQ(Audio::GetVolume(), 1.0f);
  EXPECT_EQ(u.sounds, std::vector<std::string>{"click"}) << "unmuting clicks, once";
  EXPECT_EQ(gm.State, GameState::Menu);

  gm.StartRun();
  u.w->NoContacts();
  gm.SetPaused(true);
  u.Step();
  u.ClickSound();
  EXPECT_TRUE(gm.Data.muted);
  EXPECT_EQ(gm.State, GameState::Paused);
  // Unmutes again, so that the click on the game-over screen below has to mute and cannot pass on
  // a flag left over from the pause.
  u.ClickSound();
  gm.SetPaused(false);
  u.ToGameOver();
  u.ClickSound();
  EXPECT_TRUE(gm.Data.muted);
  EXPECT_EQ(gm.State, GameState::GameOver);
}

TEST(UiClicks, PressAndReleaseMustMeetOnTheSameButton) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  u.Step();
  // Down on the button, up beside it: no click.
  u.Click({640, 525}, {640, 680});
  EXPECT_EQ(gm.State, GameState::Menu);
  // Down beside it, up on it: no click either.
  u.Click({640, 680}, {640, 525});
  EXPECT_EQ(gm.State, GameState::Menu);
  // Down on the sound toggle, up on the start button.
  u.Click(u.FindButton("")->screen.Center(), {640, 525});
  EXPECT_EQ(gm.State, GameState::Menu);
  EXPECT_FALSE(gm.Data.muted);
  // Covers all three attempts: neither the button pressed nor the one under the release made its
  // sound.
  EXPECT_TRUE(u.sounds.empty());
}

TEST(UiClicks, TouchesDriveTheButtonsToo) {
  UiWorld u(kTutorialDone, 1080, 1920, true);
  GameManager& gm = u.gm();
  const GuiRecord* play = u.FindButton(T("play"));
  ASSERT_NE(play, nullptr);
  // Copied out before the steps below, which redraw the records and leave the pointer stale. The
  // centre is in screen pixels, as the touch script expects.
  Vec2 c = play->screen.Center();
  InputScript script;
  std::string error;
  char text[128];
  std::snprintf(text, sizeof text, "0 touch down %.1f %.1f\n0 touch up %.1f %.1f\n", c.x, c.y, c.x, c.y);
  ASSERT_TRUE(script.Parse(text, error)) << error;
  // Down and up inside one frame still counts: pressed in that frame, clicked on the lift
  // in the next.
  script.Apply(0);
  // This frame sees the press. The lift came in the same frame but has not been acted on yet, so
  // the menu must still be up.
  u.Step();
  EXPECT_EQ(gm.State, GameState::Menu);
  u.Step();
  EXPECT_EQ(gm.State, GameState::Playing);
}
