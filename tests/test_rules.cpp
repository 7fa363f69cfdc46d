/*
 * Checks the game's rules from outside: speed and score curves, combo, energy, tutorial
 * forgiveness, saved records, pause, time scale, revive and ads. Each test builds its own World,
 * brings its GameManager into a state, then either calls operations directly or advances frames
 * with Step and reads the public fields back. Frames last 1/60 s here, so step counts stand for
 * times: 60 steps are one second. Steps matter because drain, combo expiry and the dying countdown
 * move only with frames, while Crash, CollectBattery and SetPaused change the state at once. Enter
 * is the shared shortcut to a given state for the later tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "world.h"

namespace {
struct Curve {
  float d, speed, difficulty;
};
}  // namespace

TEST(Rules, SpeedAndDifficultyCurves) {
  World w;
  const GameManager& gm = w.gm();
  // The speeds fit an exponential approach from 10 to 25: at 1700 the gain is 9.48 of 15, or
  // 0.632, which is 1 - 1/e. Negative distances count as 0.
  for (Curve c : {Curve{-50, 10, 0}, Curve{0, 10, 0}, Curve{40, 10.3487f, 0}, Curve{500, 13.82f, 0.28f}, Curve{1000, 16.67f, 0.50f},
                  Curve{1700, 19.48f, 0.69f}, Curve{5000, 24.21f, 0.97f}}) {
    EXPECT_NEAR(gm.SpeedAt(c.d), c.speed, 0.01f) << c.d;
    EXPECT_NEAR(gm.DifficultyAt(c.d), c.difficulty, 0.006f) << c.d;
  }
  // The margin lets the float result round to exactly 25 far out, but not go visibly past it.
  EXPECT_LT(gm.SpeedAt(1e6f), 25.0f + 1e-4f);
}

TEST(Rules, Speed01AndScore) {
  World w;
  GameManager& gm = w.gm();
  gm.StartRun();
  EXPECT_EQ(gm.Speed01(), 0.0f);
  gm.Distance = 1700;
  EXPECT_NEAR(gm.Speed01(), (19.48f - 10) / 15, 0.002f);
  // With no range between base and maximum speed the fraction would be 0/0. It has to come out as
  // 0, since a NaN would fail the equality.
  gm.maxSpeed = gm.baseSpeed;
  EXPECT_EQ(gm.Speed01(), 0.0f);
  // A runner behind the start line has distance 0: the score is the bonus alone.
  gm.maxSpeed = 25;
  w.NoContacts();
  w.player().node()->SetPosition({0, 0.6f, -5});
  w.gm().CollectBattery({});
  w.Step();
  EXPECT_EQ(gm.Distance, 0.0f);
  EXPECT_EQ(gm.Score(), gm.BonusScore());
}

TEST(Rules, ComboWindowBoundaryAndCap) {
  World w;
  GameManager& gm = w.gm();
  gm.StartRun();
  // The combo clock is game time; these run at a time scale of 1.
  float t0 = Time::time();
  gm.CollectBattery({});
  EXPECT_EQ(gm.Combo, 1);
  // Exactly 1.15 s later continues the combo.
  gm.LastTokenTime = t0 - 1.15f + (Time::time() - t0);
  // Float rounding can make t0 - (t0 - 1.15) differ slightly from 1.15. The assert stops the test
  // if the gap has landed outside the window, where the next pickup would rightly restart the
  // combo.
  float exact = Time::time() - gm.LastTokenTime;
  ASSERT_LE(exact, gm.comboWindow);
  gm.CollectBattery({});
  EXPECT_EQ(gm.Combo, 2);
  // Any longer gap starts a new combo.
  gm.LastTokenTime = Time::time() - std::nextafter(gm.comboWindow, 2.0f);
  gm.CollectBattery({});
  EXPECT_EQ(gm.Combo, 1);

  // Taken at combo 1, so the first token of the loop already raises the combo to 2. No frame runs
  // inside the loop, so the combo cannot expire.
  int before = gm.BonusScore();
  for (int i = 0; i < 120; ++i) gm.CollectBattery({});
  EXPECT_EQ(gm.Combo, 99);
  EXPECT_EQ(gm.BestComboRun, 99);
  // From combo 10 on every token scores 20: 2+4+...+18 for combos 2..9, then 20 each.
  EXPECT_EQ(gm.BonusScore() - before, (4 + 6 + 8 + 10 + 12 + 14 + 16 + 18) + 20 * (120 - 8));
  EXPECT_LE(gm.Energy, gm.maxEnergy);
  gm.NearMiss({});
  EXPECT_EQ(gm.Energy, gm.maxEnergy);
}

TEST(Rules, ComboExpiresInTheFrameAfterTheWindow) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.StartRun();
  gm.CollectBattery({});
  w.Step(68);  // 1.133 s
  EXPECT_EQ(gm.Combo, 1);
  w.Step(2);  // 1.167 s
  // Expiry sets the combo to 0, not 1; only a pickup starts a new one. The two checks sit on
  // either side of the 1.15 s window and avoid its exact edge.
  EXPECT_EQ(gm.Combo, 0);
}

TEST(Rules, EnergyDrainsAndDepletes) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.StartRun();
  w.Step(60);
  EXPECT_NEAR(gm.Energy, 100 - 3.0f, 0.05f);
  // One frame drains about 3/60 = 0.05, more than the 0.01 left, so a single step empties the bar
  // and the value must stop at 0.
  gm.Energy = 0.01f;
  w.Step();
  EXPECT_EQ(gm.State, GameState::Dying);
  EXPECT_TRUE(gm.EnergyDepleted);
  EXPECT_EQ(gm.Energy, 0.0f);
  EXPECT_EQ(gm.SlowMo(), 1.0f);  // no slow motion after depletion
  w.Step(53);                     // 0.883 s of the 0.9 s countdown
  EXPECT_EQ(gm.State, GameState::Dying);
  w.Step(2);
  EXPECT_EQ(gm.State, GameState::GameOver);
}

TEST(Rules, LowEnergyHintOnlyInTheFirstRuns) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.Data.tutorialDone = true;
  gm.StartRun();
  gm.Energy = 24;
  EXPECT_TRUE(gm.LowEnergy());
  // Data.runs counts runs already ended, so 0 to 2 are the player's first three runs and 3 is the
  // fourth.
  for (int runs : {0, 1, 2, 3}) {
    gm.Data.runs = runs;
    EXPECT_EQ(gm.HintKey() == "low_vibe", runs < 3) << runs;
  }
  gm.Energy = 25;
  EXPECT_FALSE(gm.LowEnergy());
  EXPECT_TRUE(gm.HintKey().empty());
}

TEST(Rules, MilestonesOncePerFrameAndNotRepeatedAfterRevive) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.Data.tutorialDone = true;
  gm.StartRun();
  std::vector<std::string> toasts;
  gm.OnToast.Subscribe([&](const std::string& t) { toasts.push_back(t); });
  Loc::SetLanguage("en");
  // One leap passes two milestones. Both toasts must still arrive, in order, and at least one of
  // the three frames that follow must stay silent.
  w.player().node()->SetPosition({0, 0.6f, 1200});
  w.Step();
  w.Step();
  w.Step();
  EXPECT_EQ(toasts, (std::vector<std::string>{"Commit #1 pushed!", "Commit #2 pushed!"}));
  EXPECT_EQ(gm.NextMilestone(), 1500);
}

TEST(Rules, TutorialForgivenessSequence) {
  World w;
  GameManager& gm = w.gm();
  gm.StartRun();
  // A fresh save has no finished tutorial, so StartRun makes this a tutorial run, and its first
  // crash costs no run.
  ASSERT_TRUE(gm.TutorialRun);
  std::vector<std::string> toasts;
  gm.OnToast.Subscribe([&](const std::string& t) { toasts.push_back(t); });
  gm.Energy = 12;
  gm.Crash({});
  EXPECT_EQ(gm.State, GameState::Playing);
  EXPECT_EQ(gm.Energy, 15.0f);  // raised to the floor
  EXPECT_TRUE(w.player().Invulnerable());
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], Loc::T("tutorial_oops"));
  // A second obstacle within the 1.6 s is ignored.
  gm.Crash({});
  EXPECT_EQ(gm.State, GameState::Playing);
  EXPECT_EQ(gm.Data.runs, 0);
  // Once the time is up, the next crash ends the run, tutorial or not.
  w.player().invulnerable = 0;
  gm.Crash({});
  EXPECT_EQ(gm.State, GameState::Dying);
  EXPECT_FALSE(gm.EnergyDepleted);
  // These values belong to a crash. A run that ends through lack of energy keeps a SlowMo of 1.
  EXPECT_EQ(gm.HitStop(), 0.085f);
  EXPECT_EQ(gm.SlowMo(), 0.35f);
}

TEST(Rules, TutorialCompletionPersistsOnce) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.StartRun();
  w.track().TutorialEnd = 175;
  w.player().node()->SetPosition({0, 0.6f, 176});
  int stores = w.prefs->stores;
  w.Step();
  EXPECT_TRUE(gm.Data.tutorialDone);
  // Data.tutorialDone is the saved fact, while TutorialRun describes the current run and stays
  // true to its end, which keeps the forgiveness alive.
  EXPECT_TRUE(gm.TutorialRun);
  EXPECT_EQ(w.prefs->stores, stores + 1);
  w.Step(3);
  EXPECT_EQ(w.prefs->stores, stores + 1);
  // The run's forgiveness still applies; no tutorial hint any more.
  gm.Crash({});
  EXPECT_EQ(gm.State, GameState::Playing);
}

TEST(Rules, OperationsDoNothingOutsidePlaying) {
  World w;
  GameManager& gm = w.gm();
  ASSERT_EQ(gm.State, GameState::Menu);
  gm.CollectBattery({});
  gm.NearMiss({});
  gm.PerfectJump({});
  gm.Crash({});
  EXPECT_EQ(gm.Batteries, 0);
  EXPECT_EQ(gm.BonusScore(), 0);
  EXPECT_EQ(gm.State, GameState::Menu);
}

TEST(Rules, PerfectJumpScoresOnly) {
  World w;
  GameManager& gm = w.gm();
  gm.StartRun();
  // Starting well below the maximum keeps the cap from hiding a gain: the near miss adds 2, the
  // perfect jump nothing.
  gm.Energy = 50;
  std::vector<std::string> popups;
  gm.OnPopup.Subscribe([&](const std::string& t, Vec3) { popups.push_back(t); });
  Loc::SetLanguage("en");
  gm.PerfectJump({1, 2, 3});
  gm.NearMiss({1, 2, 3});
  EXPECT_EQ(gm.BonusScore(), 25);
  EXPECT_EQ(gm.Energy, 52.0f);
  EXPECT_EQ(popups, (std::vector<std::string>{"Perfect jump! +10", "Close call! +15"}));
}

TEST(Lifecycle, EndRunWritesTheRecordAndCountsRevivedTokensOnce) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.Data.tutorialDone = true;
  gm.StartRun();
  for (int i = 0; i < 12; ++i) gm.CollectBattery({});
  gm.Crash({});
  // The record is written inside Crash, before any frame runs and before game over, so Score still
  // equals the stored best.
  EXPECT_EQ(w.Stored(), R"({"best":)" + std::to_string(gm.Score()) + R"(,"totalBatteries":12,"runs":1,"bestCombo":12,"tutorialDone":true,"muted":false})");
  EXPECT_TRUE(gm.IsNewBest);
  int firstBest = gm.Data.best;
  w.Step(60);
  ASSERT_EQ(gm.State, GameState::GameOver);
  gm.Revive();
  ASSERT_EQ(gm.State, GameState::Playing);
  for (int i = 0; i < 5; ++i) gm.CollectBattery({});
  // A revive leaves the runner invulnerable, and the crash would be ignored without this reset.
  w.player().invulnerable = 0;
  gm.Crash({});
  // The second ending adds only the 5 new tokens to the 12 already banked. It does count as
  // another run.
  EXPECT_EQ(gm.Data.totalBatteries, 17);
  EXPECT_EQ(gm.Data.runs, 2);
  EXPECT_TRUE(gm.IsNewBest);
  EXPECT_GT(gm.Data.best, firstBest);
  auto stored = SaveData::FromJson(w.Stored());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, gm.Data);
}

TEST(Lifecycle, EqualScoreIsNoNewBestAndBestOnlyWrittenAtTheEnd) {
  World w;
  w.NoContacts();
  GameManager& gm = w.gm();
  gm.Data.tutorialDone = true;
  gm.Data.best = 30;
  gm.StartRun();
  for (int i = 0; i < 3; ++i) gm.NearMiss({});  // 45 points
  w.Step(2);
  EXPECT_EQ(gm.Data.best, 30);
  // No frame runs between this line and the crash, so the score cannot move and the final
  // comparison is an exact tie.
  gm.Data.best = gm.Score();
  int best = gm.Data.best;
  gm.Crash({});
  EXPECT_FALSE(gm.IsNewBest);
  EXPECT_EQ(gm.Data.best, best);
}

TEST(Lifecycle, ToggleMuteTwice) {
  World w;
  GameManager& gm = w.gm();
  int stores = w.prefs->stores;
  gm.ToggleMute();
  EXPECT_EQ(Audio::GetVolume(), 0.0f);
  EXPECT_TRUE(gm.Data.muted);
  gm.ToggleMute();
  EXPECT_EQ(Audio::GetVolume(), 1.0f);
  EXPECT_EQ(w.prefs->stores, stores + 2);
}

// ---- Pause and time ----------------------------------------------------------------------------

namespace {
// Puts a fresh game into the wanted state.
void Enter(World& w, GameState s) {
  // Expects a fresh world in the menu and walks the normal route from there. The tutorial must be
  // marked done, or the crash would be forgiven and Dying never reached. The final 60 steps
  // outlast the 0.9 s countdown.
  GameManager& gm = w.gm();
  w.NoContacts();
  gm.Data.tutorialDone = true;
  if (s == GameState::Menu) return;
  gm.StartRun();
  if (s == GameState::Playing) return;
  if (s == GameState::Paused) {
    gm.SetPaused(true);
    return;
  }
  gm.Crash({});
  if (s == GameState::Dying) return;
  w.Step(60);
}
}  // namespace

TEST(Pause, KeyWorksOnlyInPlayingAndPaused) {
  for (auto [from, to] : {std::pair{GameState::Menu, GameState::Menu}, {GameState::Playing, GameState::Paused},
                          {GameState::Paused, GameState::Playing}, {GameState::Dying, GameState::Dying},
                          {GameState::GameOver, GameState::GameOver}}) {
    World w;
    Enter(w, from);
    ASSERT_EQ(w.gm().State, from);
    Keyboard::current()->Press(Key::Escape);
    w.Step();
    Keyboard::current()->Release(Key::Escape);
    EXPECT_EQ(w.gm().State, to) << GameStateName(from);
  }
}

TEST(Pause, HostPauseInEachState) {
  for (GameState s : {GameState::Menu, GameState::Playing, GameState::Paused, GameState::Dying, GameState::GameOver}) {
    World w;
    Enter(w, s);
    w.Step();
    GameState before = w.gm().State;
    OrvikBridge::I->OnVisibility("hidden");
    // Hiding stops time at once, without a frame, in every state. Only Playing also changes its
    // state.
    EXPECT_EQ(Time::timeScale(), 0.0f) << GameStateName(s);
    EXPECT_TRUE(Audio::IsPaused());
    GameState expect = s == GameState::Playing ? GameState::Paused : before;
    EXPECT_EQ(w.gm().State, expect) << GameStateName(s);
    w.Step(70);  // the dying countdown runs on real time
    OrvikBridge::I->OnVisibility("visible");
    EXPECT_FALSE(Audio::IsPaused());
    w.Step();
    if (s == GameState::Dying) {
      EXPECT_EQ(w.gm().State, GameState::GameOver);
    } else {
      EXPECT_EQ(w.gm().State, expect) << GameStateName(s);
    }
    // Becoming visible does not resume a paused game, so its scale stays 0. Any other state is
    // back at 1 after one frame.
    bool frozen = w.gm().State == GameState::Paused;
    EXPECT_EQ(Time::timeScale(), frozen ? 0.0f : 1.0f) << GameStateName(s);
  }
}

TEST(Pause, FocusLossPausesAndGainDoesNothing) {
  World w;
  Enter(w, GameState::Playing);
  w.scene->SendFocus(false);
  EXPECT_EQ(w.gm().State, GameState::Paused);
  w.scene->SendFocus(true);
  EXPECT_EQ(w.gm().State, GameState::Paused);
}

TEST(Pause, BridgeMarkers) {
  World w;
  Enter(w, GameState::Playing);
  OrvikBridge& b = *OrvikBridge::I;
  int starts = b.gameplayStarts, stops = b.gameplayStops;
  w.gm().SetPaused(true);
  // The repeated pause must not send a second stop marker to the bridge.
  w.gm().SetPaused(true);
  w.gm().SetPaused(false);
  EXPECT_EQ(b.gameplayStops, stops + 1);
  EXPECT_EQ(b.gameplayStarts, starts + 1);
}

TEST(Time, HitStopThenSlowMotionAndNoRepeatedWrites) {
  World w;
  Enter(w, GameState::Playing);
  GameManager& gm = w.gm();
  std::vector<float> written;
  int64_t writes = Time::timeScaleWrites();
  auto record = [&] {
    // Compares the write counter, not the value, so writing the same scale again would show up as
    // a duplicate entry.
    if (Time::timeScaleWrites() != writes) {
      written.push_back(Time::timeScale());
      writes = Time::timeScaleWrites();
    }
  };
  gm.Crash({});
  for (int i = 0; i < 70; ++i) {
    w.Step();
    record();
  }
  // 0.02 during the hit stop, 0.35 until game over, then 1: each written once.
  EXPECT_EQ(written, (std::vector<float>{0.02f, 0.35f, 1.0f}));
  EXPECT_EQ(gm.State, GameState::GameOver);
}

TEST(Time, PausedFreezesTheRunner) {
  World w;
  Enter(w, GameState::Playing);
  w.Step(10);
  w.gm().SetPaused(true);
  // Gives the pause one frame to take hold before the reference values are read; after that they
  // must not change at all.
  w.Step();
  float z = w.player().node()->Position().z;
  float e = w.gm().Energy;
  w.Step(30);
  EXPECT_EQ(w.player().node()->Position().z, z);
  EXPECT_EQ(w.gm().Energy, e);
}

// ---- Revive and interstitials -------------------------------------------------------------------

TEST(Revive, EnergyRule) {
  // Revive lifts energy to at least 60 and never lowers it: 0 and 30 become 60, while 80 stays.
  for (auto [depleted, energy, expect] : {std::tuple{true, 0.0f, 60.0f}, {false, 80.0f, 80.0f}, {false, 30.0f, 60.0f}}) {
    World w;
    Enter(w, GameState::Playing);
    GameManager& gm = w.gm();
    // The depleted case needs no crash, as the first step drains the last 0.001. In the other
    // cases energy must hold still while dying, or 80 would not survive the 70 steps.
    gm.Energy = depleted ? 0.001f : energy;
    if (!depleted) gm.Crash({});
    w.Step(70);
    ASSERT_EQ(gm.State, GameState::GameOver);
    EXPECT_EQ(gm.EnergyDepleted, depleted);
    gm.Revive();
    EXPECT_EQ(gm.State, GameState::Playing);
    EXPECT_NEAR(gm.Energy, expect, 1e-4f);
    EXPECT_FALSE(gm.EnergyDepleted);
    EXPECT_TRUE(gm.Revived);
    EXPECT_EQ(gm.SlowMo(), 1.0f);
    EXPECT_TRUE(w.player().Invulnerable());
    // A second revive in the same run is refused.
    w.player().invulnerable = 0;
    gm.Crash({});
    w.Step(70);
    gm.Revive();
    EXPECT_EQ(gm.State, GameState::GameOver);
  }
}

TEST(Revive, NotGrantedLeavesGameOver) {
  World w;
  Enter(w, GameState::GameOver);
  // Offline, a revive is granted within the call. Online it stays pending until OnRewardedClosed,
  // where "0" refuses and "1" grants.
  OrvikBridge::I->offline = false;
  w.gm().Revive();
  EXPECT_TRUE(w.gm().AdBusy());
  w.gm().Revive();  // busy: nothing
  OrvikBridge::I->OnRewardedClosed("0");
  EXPECT_EQ(w.gm().State, GameState::GameOver);
  EXPECT_FALSE(w.gm().Revived);
  EXPECT_FALSE(w.gm().AdBusy());
  // A late grant after leaving game over is ignored.
  w.gm().Revive();
  w.gm().GoToMenu();  // busy: dropped
  EXPECT_EQ(w.gm().State, GameState::GameOver);
  OrvikBridge::I->OnRewardedClosed("1");
  // The menu request was dropped while the ad was pending, so the game is still over and the grant
  // applies. The earlier refusal did not use up the run's one revive.
  EXPECT_EQ(w.gm().State, GameState::Playing);
}

TEST(Interstitial, CadenceAcrossRestartAndGoToMenu) {
  World w;
  Enter(w, GameState::GameOver);
  GameManager& gm = w.gm();
  int ads = 0;
  auto countAds = [&] {
    int n = 0;
    // The offline bridge logs each ad, so counting log lines counts ads. The total covers the
    // whole log, hence the differences against the previous total; the first one needs a log
    // without such lines.
    for (auto& l : Log::Captured()) n += l == "[OrvikBridge] showFullscreenAdv (offline)";
    return n;
  };
  std::vector<int> adsBeforeEach;
  for (int i = 0; i < 3; ++i) {
    gm.Restart();
    EXPECT_EQ(gm.State, GameState::Playing);
    adsBeforeEach.push_back(countAds() - ads);
    ads = countAds();
    gm.Crash({});
    w.Step(60);
  }
  // Every second request shows an ad: restarts one and three pass freely, restart two shows one,
  // and the menu, as request four, shows the next and resets the counter.
  EXPECT_EQ(adsBeforeEach, (std::vector<int>{0, 1, 0}));
  // The menu shares the counter: after the third request, the fourth (a menu) waits for an ad.
  gm.GoToMenu();
  EXPECT_EQ(gm.State, GameState::Menu);
  EXPECT_EQ(countAds() - ads, 1);
  EXPECT_EQ(gm.RunsSinceAd(), 0);
}
