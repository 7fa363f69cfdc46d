// The screens by keyboard and pad: the main and second buttons of the menu, pause and
// game-over screens do what clicking them does, and a crash keeps them shut for a second.
#include <algorithm>

#include "game/cat/input_helper.h"
#include "ui_support.h"


TEST(UiKeys, MenuStartsOnEnterSpaceUpAndSouthWithTheClick) {
  for (const char* line : {"key tap Enter", "key tap Space", "key tap Up", "key tap W", "pad tap South"}) {
    UiWorld u(kTutorialDone);
    u.Step();
    ASSERT_EQ(u.gm().State, GameState::Menu);
    u.sounds.clear();
    Tap(u, line);
    EXPECT_EQ(u.gm().State, GameState::Playing) << line;
    EXPECT_EQ(u.sounds, (std::vector<std::string>{"click", "start"})) << line << ": as the click does";
    u.Step();
    EXPECT_TRUE(u.w->player().Grounded()) << line << ": the key that started the run is not a jump";
  }
  UiWorld u(kTutorialDone);
  for (const char* line : {"key tap Escape", "pad tap East", "key tap A", "key tap S"}) Tap(u, line);
  EXPECT_EQ(u.gm().State, GameState::Menu) << "nothing else leaves the menu";
}

// The run's glyphs are not rasterised on the way to the first frame: the menu does them a slice
// a frame, and a run started by a key before they are done finishes them in the frame that
// starts it.
TEST(UiGlyphWarmUp, TheMenuWarmsInSlicesAndTheStartingFrameFinishes) {
  {
    UiWorld u(kTutorialDone);
    EXPECT_FALSE(u.ui().RunGlyphsReady()) << "the first frame left the warm-up for later";
    int frames = 0;
    while (!u.ui().RunGlyphsReady() && frames < 1000) {
      u.Step();
      ++frames;
    }
    EXPECT_GT(frames, 5) << "in slices";
    EXPECT_LT(frames, 300) << "within a few seconds of the menu";
    EXPECT_EQ(u.gm().State, GameState::Menu);
  }
  UiWorld u(kTutorialDone);
  u.Step();
  ASSERT_FALSE(u.ui().RunGlyphsReady());
  Tap(u, "key tap Enter");
  ASSERT_EQ(u.gm().State, GameState::Playing);
  EXPECT_TRUE(u.ui().RunGlyphsReady()) << "the frame that started the run finished the warm-up";
  // A new scale starts it again; in a run it is done at once.
  Screen::SetSize(1920, 1080);
  u.Step();
  EXPECT_TRUE(u.ui().RunGlyphsReady());
}

// Each frame of the warm-up draws the title from where its letters sit in the atlas as the
// frame ends: a glyph that grew the atlas after the title was laid out would have moved them,
// and the frame would show pieces of other glyphs.
TEST(UiGlyphWarmUp, EveryMenuFrameDrawsFromTheAtlasAsItEnds) {
  UiWorld u(kTutorialDone, 1080, 1920, true);
  int checked = 0;
  for (int f = 0; f < 300 && !u.ui().RunGlyphsReady(); ++f) {
    u.Step();
    const Font* font = Gui::skin().font;
    ASSERT_NE(font, nullptr);
    const std::vector<GuiVertex>& vs = Gui::DrawList().vertices;
    for (const GuiRecord& r : Gui::Records()) {
      if (r.text != "NIMBO" || r.glyphVertexCount != 20 || !r.style) continue;
      for (int i = 0; i < 5; ++i) {
        Font::Glyph g;
        ASSERT_TRUE(font->GetGlyph(static_cast<unsigned char>(r.text[i]), r.pixelSize, r.style->bold, g));
        float u0 = 2, u1 = -1, v0 = 2, v1 = -1;
        for (int k = 0; k < 4; ++k) {
          const GuiVertex& v = vs[r.glyphVertex + 4 * i + k];
          u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
        }
        EXPECT_FLOAT_EQ(u0, g.uvMin.x) << "frame " << f << ", letter " << i;
        EXPECT_FLOAT_EQ(u1, g.uvMax.x) << "frame " << f << ", letter " << i;
        EXPECT_FLOAT_EQ(v0, g.uvMin.y) << "frame " << f << ", letter " << i;
        EXPECT_FLOAT_EQ(v1, g.uvMax.y) << "frame " << f << ", letter " << i;
      }
      ++checked;
    }
    if (HasFailure()) return;
  }
  EXPECT_TRUE(u.ui().RunGlyphsReady());
  EXPECT_GT(checked, 10);
}

TEST(UiKeys, PauseScreen) {
  struct Case {
    const char* line;
    GameState after;
  };
  const Case cases[] = {
      {"key tap Enter", GameState::Playing}, {"key tap Space", GameState::Playing}, {"pad tap South", GameState::Playing},
      {"key tap Escape", GameState::Playing}, {"pad tap Start", GameState::Playing}, {"pad tap East", GameState::Menu},
  };
  for (const Case& c : cases) {
    UiWorld u(kTutorialDone);
    u.Step();
    u.gm().StartRun();
    u.w->NoContacts();
    u.Step(5);
    u.gm().SetPaused(true);
    u.Step();
    u.sounds.clear();
    Tap(u, c.line);
    EXPECT_EQ(u.gm().State, c.after) << c.line;
    EXPECT_TRUE(u.sounds.empty()) << c.line << ": resume and menu play nothing";
    if (c.after == GameState::Playing) {
      u.Step();
      EXPECT_TRUE(u.w->player().Grounded()) << c.line << ": resuming is not a jump";
    }
  }
}

TEST(UiKeys, GameOverMainAgainSecondMenuAfterTheGuard) {
  struct Case {
    const char* line;
    GameState after;
  };
  const Case cases[] = {
      {"key tap Enter", GameState::Playing}, {"key tap Space", GameState::Playing}, {"pad tap South", GameState::Playing},
      {"key tap Escape", GameState::GameOver}, {"pad tap East", GameState::Menu},   {"key tap P", GameState::GameOver},
      {"pad tap Start", GameState::GameOver}, {"pad tap West", GameState::GameOver},
  };
  for (const Case& c : cases) {
    UiWorld u(kTutorialDone);
    u.Step();
    u.gm().StartRun();
    u.w->NoContacts();
    u.Step(5);
    u.gm().Crash({});
    u.Step(50);  // the game-over screen is up 48 frames after the hit
    ASSERT_EQ(u.gm().State, GameState::GameOver);
    Tap(u, c.line);
    EXPECT_EQ(u.gm().State, GameState::GameOver) << c.line << " within a second of the crash";
    u.Step(10);
    u.sounds.clear();
    Tap(u, c.line);
    EXPECT_EQ(u.gm().State, c.after) << c.line;
    bool click = std::count(u.sounds.begin(), u.sounds.end(), "click") == 1;
    EXPECT_EQ(click, c.after == GameState::Playing) << c.line << ": only again clicks";
    EXPECT_FALSE(u.gm().Revived) << c.line << ": no key takes the revive";
  }
}

// A jump mashed through the crash: every frame from the hit on, Space goes down and up again.
// The game-over screen appears 0.8 s after the hit; the run starts again only once the guard
// of a second is over.
TEST(UiKeys, CrashGuardHoldsOffAMashedJump) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  u.Step();
  gm.StartRun();
  u.w->NoContacts();
  u.Step(10);
  gm.Crash(u.w->player().node()->Position());
  ASSERT_EQ(gm.State, GameState::Dying);
  const float hit = Time::unscaledTime();
  int frames = 0;
  float restartedAfter = -1;
  while (frames++ < 120 && restartedAfter < 0) {
    Tap(u, frames % 2 ? "key tap Space" : "pad tap South");
    if (gm.State == GameState::Playing) restartedAfter = Time::unscaledTime() - hit;
  }
  ASSERT_GT(restartedAfter, 0.0f) << "the mashing starts a run once the guard is over";
  EXPECT_GE(restartedAfter, UIManager::kCrashKeyGuard - 1.0f / 60.0f);
  EXPECT_LT(restartedAfter, UIManager::kCrashKeyGuard + 3.0f / 60.0f);
  EXPECT_EQ(gm.Data.runs, 1);
}

TEST(UiKeys, AgainByKeyCountsAgainstTheInterstitialsAsAClickDoes) {
  UiWorld u(kTutorialDone);
  GameManager& gm = u.gm();
  OrvikBridge::I->offline = false;
  u.ToGameOver();
  u.Step(20);
  Tap(u, "key tap Enter");
  EXPECT_EQ(gm.State, GameState::Playing) << "the first request goes straight through";
  EXPECT_EQ(gm.RunsSinceAd(), 1);
  u.ToGameOver();
  u.Step(20);
  Tap(u, "key tap Enter");
  EXPECT_EQ(gm.State, GameState::GameOver) << "the second waits for its interstitial";
  EXPECT_TRUE(gm.AdBusy());
  Tap(u, "key tap Escape");
  Tap(u, "key tap Enter");
  EXPECT_EQ(gm.State, GameState::GameOver) << "nothing while the advertisement is up";
  OrvikBridge::I->OnAdClosed();
  u.Step();
  EXPECT_EQ(gm.State, GameState::Playing);
  EXPECT_FALSE(gm.AdBusy());
}
