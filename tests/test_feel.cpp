// What the player feels and how much the screen moves: the haptic pulses of a crash, a revive
// and a landing (none while muted), and reduced motion, which damps the camera's shake, its
// field-of-view kicks and the flash, while the flash never rises more than three times a
// second in any mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <memory>

#include "engine/haptics.h"
#include "engine/input.h"
#include "engine/motion_pref.h"
#include "engine/prefs.h"
#include "game/camera/camera_follow.h"
#include "game/effects/fx.h"
#include "game/effects/motion.h"
#include "temp_dir.h"
#include "world.h"

namespace {
const char* kDone = R"({"tutorialDone":true})";
const char* kDoneMuted = R"({"tutorialDone":true,"muted":true})";

std::vector<HapticPulse::Kind> Kinds() {
  std::vector<HapticPulse::Kind> k;
  for (int i = 0; i < Haptics::Recorded(); ++i) k.push_back(Haptics::RecordedAt(i).kind);
  return k;
}
}  // namespace

TEST(Haptics, ACrashBuzzesAndRumblesTheReviveBuzzesAndNothingWhileMuted) {
  using K = HapticPulse::Kind;
  for (bool muted : {false, true}) {
    World w(muted ? kDoneMuted : kDone);
    Gamepad* pad = Gamepad::Attach(7);
    ASSERT_NE(pad, nullptr);
    w.gm().StartRun();
    w.Step();
    Haptics::ClearRecord();
    w.gm().Crash(w.player().node()->Position());
    ASSERT_EQ(w.gm().State, GameState::Dying);
    if (muted) {
      EXPECT_EQ(Haptics::Recorded(), 0) << "muted: still";
    } else {
      EXPECT_EQ(Kinds(), (std::vector<K>{K::Vibrate, K::Rumble}));
      EXPECT_EQ(Haptics::RecordedAt(1).pad, 7) << "the pad last used";
    }
    w.Step(120);
    ASSERT_EQ(w.gm().State, GameState::GameOver);
    Haptics::ClearRecord();
    w.gm().Revive();
    EXPECT_EQ(Kinds(), muted ? std::vector<K>{} : std::vector<K>{K::Vibrate});
    Gamepad::Detach(7);
  }
}

TEST(Haptics, ALandingRumblesAPadAndNoPadMeansNoRumble) {
  World w(kDone);
  w.gm().StartRun();
  w.NoContacts();
  w.Step();
  for (bool withPad : {false, true}) {
    if (withPad) Gamepad::Attach(3);
    Haptics::ClearRecord();
    w.Tap(Key::Space);
    w.Step(90);
    ASSERT_TRUE(w.player().Grounded());
    EXPECT_EQ(Haptics::Recorded(), withPad ? 1 : 0);
    if (withPad) {
      EXPECT_EQ(Haptics::RecordedAt(0).kind, HapticPulse::Kind::Rumble);
    }
  }
  Gamepad::Detach(3);
}

// The same crash with and without reduced motion: the state behind the picture is the same,
// the shake, the kick and the flash on the screen a small share of it.
TEST(ReducedMotion, TheShakeTheKickAndTheFlashDropToASmallShare) {
  struct Seen {
    float flash, fov, shake;
  };
  auto crash = [](bool reduced) {
    World w(kDone);
    Host::SetReducedMotion(reduced);
    w.gm().StartRun();
    w.Step(60);
    CameraFollow& rig = *w.s.cameraRig;
    Camera& cam = *w.s.camera;
    rig.Update();
    w.Step(30);
    const float fov0 = cam.fieldOfView;
    rig.KickFov(20.0f);
    w.s.fx->Hit(w.player().node()->Position(), true);
    rig.AddTrauma(1.0f);
    // The pose without shake, from a rig with no trauma at the same moment.
    w.Step();
    Seen s{w.s.fx->hitVolume->weight, cam.fieldOfView - fov0, 0.0f};
    EXPECT_GT(rig.trauma, 0.9f) << "the state runs as ever";
    EXPECT_GT(rig.kickFov, 15.0f);
    Vec3 shaken = cam.node()->Position();
    rig.trauma = 0.0f;
    rig.LateUpdate();
    s.shake = glm::length(shaken - cam.node()->Position());
    return s;
  };
  Seen full = crash(false), calm = crash(true);
  EXPECT_NEAR(calm.flash, full.flash * kReducedMotionShare, 1e-4f);
  EXPECT_LT(calm.fov, full.fov * 0.3f);
  EXPECT_GT(calm.fov, 0.0f);
  EXPECT_GT(full.shake, 0.0f);
  EXPECT_LT(calm.shake, full.shake * 0.3f);
}

// Hits that come faster than three a second raise the screen's flash once: the second rise
// waits for the gap, in any mode.
TEST(ReducedMotion, TheFlashRisesAtMostThreeTimesASecond) {
  World w(kDone);
  Fx& fx = *w.s.fx;
  w.Step();
  int rises = 0;
  float last = fx.hitVolume->weight;
  bool rising = false;
  for (int frame = 0; frame < 120; ++frame) {
    // A knock every 6 frames: ten a second.
    if (frame % 6 == 0) fx.Hit({}, frame % 12 == 0);
    w.Step();
    const float now = fx.hitVolume->weight;
    if (now > last + 1e-6f && !rising) ++rises;
    rising = now > last + 1e-6f;
    last = now;
  }
  EXPECT_GE(rises, 5);
  EXPECT_LE(rises, 7) << "two seconds at most three a second";
}

TEST(ReducedMotion, TheDesktopsChoiceIsKeptUnderItsOwnKey) {
  struct Case {
    const char* stored;
    bool reduced;
  } cases[] = {{R"({"reduced":true})", true}, {R"({"reduced":false})", false}, {"", false}, {"{", false}, {R"({"reduced":1})", false}};
  for (const Case& c : cases) {
    Prefs::SetBackend(std::make_unique<MemoryPrefs>());
    if (*c.stored) Prefs::SetString(MotionPref::PrefsKey, c.stored);
    EXPECT_EQ(MotionPref::Load(), c.reduced) << c.stored;
  }
  auto* mem = new MemoryPrefs();
  Prefs::SetBackend(std::unique_ptr<PrefsBackend>(mem));
  MotionPref::Save(true);
  MotionPref::Save(true);
  EXPECT_EQ(mem->stores, 1) << "written only when it changes";
  EXPECT_TRUE(MotionPref::Load());
  MotionPref::Save(false);
  EXPECT_FALSE(MotionPref::Load());
  EXPECT_EQ(mem->data.count(OrvikBridge::PrefsKey), 0u) << "nothing of the save record";
  Prefs::SetBackend(nullptr);
}

// `--reduced-motion` keeps the choice in the save folder and `--full-motion` undoes it.
TEST(ReducedMotion, TheCommandLineSetsAndKeepsIt) {
  TempDir folder("motion");
  const std::string dir = folder / "save";
  auto run = [&](const char* opt) {
    std::string cmd = std::string(NIMBO_BINARY) + " --headless --frames 2 " + opt + " --data-dir " + dir + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  auto kept = [&]() {
    FolderPrefs f(dir);
    PrefsMap m = f.Load();
    return m.count(MotionPref::PrefsKey) ? m[MotionPref::PrefsKey] : std::string();
  };
  ASSERT_EQ(run(""), 0);
  EXPECT_EQ(kept(), "") << "nothing kept unless asked";
  ASSERT_EQ(run("--reduced-motion"), 0);
  EXPECT_EQ(kept(), R"({"reduced":true})");
  ASSERT_EQ(run(""), 0);
  EXPECT_EQ(kept(), R"({"reduced":true})");
  ASSERT_EQ(run("--full-motion"), 0);
  EXPECT_EQ(kept(), R"({"reduced":false})");
}
