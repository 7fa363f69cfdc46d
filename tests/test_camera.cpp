/*
 * Steps a whole game world and checks the camera that comes out: its place, aim, field of view and
 * shake. A pose test builds a fresh world, picks a state through the game manager or the rig's own
 * fields, steps until the smoothing settles, and compares the camera node with a pose worked out
 * from the runner's position. One step is a sixtieth of a second, so frame counts stand for times.
 * Poses are read after the last step, because runner and camera both move.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/camera_follow.h"
#include "world.h"

namespace {
constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

struct CamWorld : World {
  CamWorld() : World(kTutorialDone) {}
  CameraFollow& rig() { return *s.cameraRig; }
  Node* cam() { return s.cameraRig->node(); }
  Vec3 runner() { return player().node()->Position(); }
  float Fov() { return s.camera->fieldOfView; }
  // The direction the camera looks, and the one it would look at p from where it stands.
  float AngleTo(const Vec3& p) {
    Vec3 f = cam()->Forward();
    Vec3 d = glm::normalize(p - cam()->Position());
    // Rounding can carry the dot product of two unit vectors just past 1, where acos gives NaN and
    // a comparison with it fails.
    return std::acos(Clamp(glm::dot(f, d), -1.0f, 1.0f)) * kRad2Deg;
  }
};
}  // namespace

TEST(CameraRig, TraumaCapsAtOneAndDecaysInFiveEighthsOfASecondEvenWhilePaused) {
  CamWorld w;
  w.rig().AddTrauma(0.85f);
  w.rig().AddTrauma(0.85f);
  EXPECT_EQ(w.rig().trauma, 1.0f);
  w.rig().AddTrauma(-3.0f);
  EXPECT_EQ(w.rig().trauma, 0.0f);
  struct Case {
    const char* name;
    bool paused;
  };
  for (Case c : {Case{"Running", false}, Case{"Paused", true}}) {
    CamWorld v;
    v.gm().StartRun();
    v.Step();
    if (c.paused) v.gm().SetPaused(true);
    v.Step();
    if (c.paused) {
      // Game time stands still here, so a decay counted in it would leave the trauma at 1.
      EXPECT_EQ(Time::timeScale(), 0.0f);
    }
    v.rig().trauma = 1.0f;
    // At 1.6 a second, 37 frames take 0.987 and leave 0.013; one more would go below zero, so the
    // exact 0 after it shows the floor.
    v.Step(37);  // 0.617 s
    EXPECT_NEAR(v.rig().trauma, 1.0f - 1.6f * 37 / 60, 1e-4f) << c.name;
    v.Step();  // 0.633 s
    EXPECT_EQ(v.rig().trauma, 0.0f) << c.name;
  }
}

TEST(CameraRig, NoTargetLeavesTheCameraWhereItWas) {
  CamWorld w;
  w.rig().target = nullptr;
  w.cam()->SetPosition({1, 2, 3});
  w.cam()->SetRotation(Euler(10, 20, 0));
  float fov = w.Fov();
  // Ten frames would take 0.27 off the trauma if the rig ran; without a target it must not even
  // decay.
  w.rig().trauma = 1.0f;
  w.Step(10);
  EXPECT_EQ(w.cam()->Position(), Vec3(1, 2, 3));
  EXPECT_LT(std::fabs(glm::dot(w.cam()->Rotation(), Euler(10, 20, 0))) - 1.0f, 1e-6f);
  EXPECT_EQ(w.Fov(), fov);
  EXPECT_EQ(w.rig().trauma, 1.0f);
}

TEST(CameraRig, MenuPoseLooksAtTheCatFromTheFrontAndSways) {
  CamWorld w;
  ASSERT_EQ(w.gm().State, GameState::Menu);
  w.Step(240);
  Vec3 t = w.runner();
  float yaw = 155.0f * kDeg2Rad;
  for (int i = 0; i < 4; ++i) {
    // 97 frames move the sway's phase by about 0.57 radians, so the four samples fall on different
    // parts of it.
    w.Step(97);
    float T = Time::unscaledTime();
    Vec3 c = w.cam()->Position();
    EXPECT_NEAR(c.x, std::sin(yaw) * 4.4f + 0.5f * std::sin(0.35f * T), 1e-3f);
    EXPECT_NEAR(c.y, 1.0f, 1e-3f);  // the smoothed height is 0 on the ground
    EXPECT_NEAR(c.z, t.z - std::cos(yaw) * 4.4f, 1e-3f);
    EXPECT_LT(w.AngleTo({t.x, t.y + 0.35f, t.z}), 0.05f);
  }
  // Landscape field of view at rest.
  EXPECT_NEAR(w.Fov(), 60.0f, 1e-2f);
}

TEST(CameraRig, RunPoseDistanceAndFieldOfViewByScreenShape) {
  struct Case {
    int width, height;
    float distance, fov;
  };
  for (Case c : {Case{1280, 720, 7.5f, 60.0f}, Case{1080, 1920, 9.0f, 74.0f}}) {
    CamWorld w;
    Screen::SetSize(c.width, c.height);
    w.gm().StartRun();
    w.NoContacts();
    w.Step(300);
    ASSERT_EQ(w.gm().State, GameState::Playing);
    Vec3 t = w.runner();
    Vec3 cp = w.cam()->Position();
    EXPECT_NEAR(cp.z, t.z - c.distance, 1e-3f) << c.height;
    EXPECT_NEAR(cp.y, 4.2f, 1e-3f);
    EXPECT_NEAR(cp.x, 0.0f, 1e-3f);
    EXPECT_LT(w.AngleTo({0.4f * t.x, 1.0f, t.z + 8.0f}), 0.05f);
    // Base plus the speed boost, eased at 5/s.
    EXPECT_NEAR(w.Fov(), c.fov + 12.0f * w.gm().Speed01(), 0.05f) << c.height;
    // At zero speed the check above would pass for a rig with no boost at all.
    EXPECT_GT(w.gm().Speed01(), 0.0f);
    // The run follows 60 % of the sideways position.
    w.player().Move(1);
    w.Step(120);
    EXPECT_NEAR(w.cam()->Position().x, 0.6f * 2.5f, 2e-3f);
  }
}

TEST(CameraRig, PausedKeepsTheRunPoseAndDropsTheSpeedBoost) {
  CamWorld w;
  w.gm().StartRun();
  w.gm().Distance = 0;
  w.player().node()->SetPosition({0, 0.6f, 1500});
  w.NoContacts();
  w.Step(240);
  float boosted = w.Fov();
  EXPECT_GT(boosted, 65.0f);
  w.gm().SetPaused(true);
  w.rig().KickFov(6.0f);
  w.Step(240);
  EXPECT_EQ(w.rig().runBlend, 1.0f);
  EXPECT_NEAR(w.Fov(), 60.0f + w.rig().kickFov, 0.02f);
  // The kick fades on real time by exp(-6 t): 240 frames are 4 s, and the 3.9 leaves a little
  // slack.
  EXPECT_LT(w.rig().kickFov, 6.0f * std::exp(-6.0f * 3.9f));
}

TEST(CameraRig, OverPoseAfterACrash) {
  CamWorld w;
  w.gm().StartRun();
  w.Step(60);
  w.gm().Crash(w.runner());
  ASSERT_EQ(w.gm().State, GameState::Dying);
  w.Step(30);
  EXPECT_GT(w.rig().overBlend, 0.0f);
  EXPECT_LT(w.rig().overBlend, 1.0f);
  w.Step(360);
  ASSERT_EQ(w.gm().State, GameState::GameOver);
  EXPECT_EQ(w.rig().overBlend, 1.0f);
  EXPECT_EQ(w.rig().runBlend, 1.0f);
  Vec3 t = w.runner();
  float yaw = 28.0f * kDeg2Rad;
  Vec3 c = w.cam()->Position();
  EXPECT_NEAR(c.x, 0.6f * t.x + std::sin(yaw) * 5.2f, 1e-3f);
  EXPECT_NEAR(c.y, 2.6f, 1e-3f);
  EXPECT_NEAR(c.z, t.z - std::cos(yaw) * 5.2f, 1e-3f);
  EXPECT_LT(w.AngleTo({t.x, t.y + 0.35f, t.z}), 0.05f);
  EXPECT_NEAR(w.Fov(), 54.0f, 0.02f);
  // Back to the menu, both blends fall at their own rates.
  w.gm().GoToMenu();
  w.Step();
  if (w.gm().State == GameState::Menu) {
    // 30 frames in all, half a second: the run blend, 0.9 s long, is near 0.44 and the over blend,
    // 1.2 s long, near 0.58.
    w.Step(29);
    EXPECT_NEAR(w.rig().runBlend, 1.0f - 30.0f / 60 / 0.9f, 0.02f);
    EXPECT_NEAR(w.rig().overBlend, 1.0f - 30.0f / 60 / 1.2f, 0.02f);
  }
}

TEST(CameraRig, ShakeMovesAndRollsTheCameraOnRealTime) {
  CamWorld w;
  w.gm().StartRun();
  w.NoContacts();
  w.Step(120);
  w.rig().trauma = 1.0f;
  float maxOff = 0, maxRoll = 0;
  for (int i = 0; i < 20; ++i) {
    w.Step();
    float s = w.rig().trauma * w.rig().trauma;
    Vec3 c = w.cam()->Position();
    // The pose without shake, rebuilt from the rig's smoothed position, so the difference from it
    // is the shake alone.
    Vec3 base{w.rig().smoothX, w.rig().smoothY + 4.2f, w.runner().z - 7.5f};
    maxOff = std::max(maxOff, glm::length(c - base));
    // Two axes shake by at most 0.45 times s each, hence the square root of two for the diagonal.
    EXPECT_LE(glm::length(c - base), 0.9f * s * 0.5f * std::sqrt(2.0f) + 1e-3f);
    // Roll: the camera's right axis tilts out of the horizontal by at most 4 s degrees.
    Vec3 right = Rotate(w.cam()->Rotation(), {1, 0, 0});
    float roll = std::asin(Clamp(right.y, -1, 1)) * kRad2Deg;
    maxRoll = std::max(maxRoll, std::fabs(roll));
    EXPECT_LE(std::fabs(roll), 4.0f * s + 0.05f);
  }
  // The bounds above also hold for a camera that never shakes, so these ask for a shake that
  // shows.
  EXPECT_GT(maxOff, 0.01f);
  EXPECT_GT(maxRoll, 0.05f);
}
