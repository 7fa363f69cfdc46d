#include <gtest/gtest.h>

#include <cmath>

#include "world.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

float AngleDeg(const Quat& a, const Quat& b) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

// A cat rig for the animation: four paws (front first) and a three-segment tail under the
// body, each with a rest pose of its own.
struct RigWorld : World {
  std::vector<Node*> paws, tail;
  RigWorld() : World(kTutorialDone) {
    PlayerController& p = player();
    const Vec3 rest[4] = {{-0.2f, 0.1f, 0.3f}, {0.2f, 0.1f, 0.3f}, {-0.2f, 0.1f, -0.3f}, {0.2f, 0.1f, -0.3f}};
    for (int j = 0; j < 4; ++j) {
      Node* n = p.visual->CreateChild("TestPaw");
      n->localPosition = rest[j];
      paws.push_back(n);
    }
    Node* parent = p.visual;
    for (int i = 0; i < 3; ++i) {
      parent = parent->CreateChild("TestTail");
      parent->localRotation = Euler(-30.0f + 10.0f * i, 0, 0);
      tail.push_back(parent);
    }
    p.paws = paws;
    p.tailSegments = tail;
    p.CaptureRestPose();
  }
  PlayerController& p() { return player(); }
};
}  // namespace

TEST(CatSquash, LandingSquashOvershootsOnTheNinthStepAndPeaksOnTheThirteenth) {
  RigWorld w;
  w.p().Squash({1.28f, 0.72f, 1.28f});
  int firstAbove = 0, peakStep = 0;
  float peak = 0.0f;
  for (int step = 1; step <= 40; ++step) {
    w.p().Animate(&w.gm(), GameState::Menu, kDt);
    float y = w.p().squash.y;
    if (!firstAbove && y > 1.0f) firstAbove = step;
    if (y > peak) peak = y, peakStep = step;
  }
  EXPECT_EQ(firstAbove, 9);
  EXPECT_EQ(peakStep, 13);
  EXPECT_NEAR(peak, 1.065f, 0.002f);
  // The body's scale carries the squash (times the breathing away from the run).
  EXPECT_NEAR(w.p().visual->localScale.x, w.p().squash.x, 1e-6f);
  for (int i = 0; i < 240; ++i) w.p().Animate(&w.gm(), GameState::Menu, kDt);
  EXPECT_NEAR(w.p().squash.y, 1.0f, 1e-3f);
}

TEST(CatSquash, InTheAirTheSpringStretchesWithTheVerticalSpeed) {
  for (float vy : {10.0f, -10.0f, -25.0f}) {
    RigWorld w;
    w.p().grounded = false;
    w.p().vy = vy;
    for (int i = 0; i < 400; ++i) w.p().Animate(&w.gm(), GameState::Menu, kDt);
    EXPECT_NEAR(w.p().squash.x, 0.94f, 1e-4f) << vy;
    EXPECT_NEAR(w.p().squash.y, 1.12f, 1e-4f) << vy;
    EXPECT_NEAR(w.p().squash.z, 0.94f, 1e-4f) << vy;
  }
  RigWorld w;
  w.p().grounded = false;
  w.p().vy = 5.0f;
  for (int i = 0; i < 400; ++i) w.p().Animate(&w.gm(), GameState::Menu, kDt);
  EXPECT_NEAR(w.p().squash.y, 1.06f, 1e-4f);
}

TEST(CatGait, StrideRateFollowsTheSpeedFraction) {
  struct Case {
    float distance;  // 0: the start speed; far: full speed
    float strides;
  };
  for (Case c : {Case{0, 2.1f}, Case{1e7f, 3.4f}}) {
    RigWorld w;
    w.gm().StartRun();
    w.gm().Distance = c.distance;
    float before = w.p().runPhase;
    for (int i = 0; i < 60; ++i) w.p().Animate(&w.gm(), GameState::Playing, kDt);
    EXPECT_NEAR((w.p().runPhase - before) / (2.0f * kPi), c.strides, 1e-3f) << c.distance;
    // Frozen outside the run; the idle clock keeps going.
    before = w.p().runPhase;
    float idle = w.p().idleT;
    w.p().Animate(&w.gm(), GameState::Paused, kDt);
    EXPECT_EQ(w.p().runPhase, before);
    EXPECT_NEAR(w.p().idleT, idle + kDt, 1e-6f);
  }
}

TEST(CatGait, PawPhasesAndTheBob) {
  RigWorld w;
  w.gm().StartRun();
  PlayerController& p = w.p();
  for (int i = 0; i < 23; ++i) {
    p.Animate(&w.gm(), GameState::Playing, kDt);
    float ph = p.runPhase;
    auto offset = [&](int j) { return p.paws[j]->localPosition - p.pawRest[j]; };
    // Paw 0 follows the phase itself; paw 2 (hind) is half a cycle away; odd paws lead by 0.5.
    const float phases[4] = {ph, ph + 0.5f, ph + kPi, ph + kPi + 0.5f};
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(offset(j).x, 0.0f, 1e-6f);
      EXPECT_NEAR(offset(j).y, 0.16f * std::max(std::sin(phases[j]), 0.0f), 1e-5f);
      EXPECT_NEAR(offset(j).z, 0.17f * std::cos(phases[j]), 1e-5f);
    }
    EXPECT_NEAR(offset(0).z, -offset(2).z, 1e-5f);
    EXPECT_NEAR(p.visual->localPosition.y, 0.1f * std::fabs(std::sin(ph)), 1e-6f);
  }
  // In the air the paws ease toward a stretch: front ahead, hind back.
  p.grounded = false;
  p.vy = 4.0f;
  for (int i = 0; i < 200; ++i) p.Animate(&w.gm(), GameState::Playing, kDt);
  Vec3 d0 = p.paws[0]->localPosition - p.pawRest[0], d3 = p.paws[3]->localPosition - p.pawRest[3];
  EXPECT_NEAR(d0.y, -0.04f, 1e-4f);
  EXPECT_NEAR(d0.z, 0.14f, 1e-4f);
  EXPECT_NEAR(d3.z, -0.14f, 1e-4f);
  // Back on the ground outside the run they ease home.
  p.grounded = true;
  for (int i = 0; i < 200; ++i) p.Animate(&w.gm(), GameState::Menu, kDt);
  EXPECT_NEAR(glm::length(p.paws[1]->localPosition - p.pawRest[1]), 0.0f, 1e-4f);
}

TEST(CatGait, TailWavesFromItsRestAndHeadAndLeanFollow) {
  RigWorld w;
  PlayerController& p = w.p();
  // Menu: slow sway relative to each segment's rest rotation.
  p.Animate(&w.gm(), GameState::Menu, kDt);
  for (int i = 0; i < 3; ++i) {
    float fi = static_cast<float>(i);
    float wv = std::sin(3.2f * p.idleT - 0.7f * fi);
    Quat expect = p.tailRest[i] * Euler(6.0f * std::sin(1.3f * p.idleT - 0.5f * fi), 22.0f * wv, 0.0f);
    EXPECT_LT(AngleDeg(p.tailSegments[i]->localRotation, expect), 0.01f) << i;
  }
  // Sliding toward lane 1 from x = 0: the lean goal is a roll of -22.5 degrees.
  p.lane = 1;
  Quat before = p.visual->localRotation;
  p.Animate(&w.gm(), GameState::Menu, kDt);
  Quat expect = Slerp(before, Euler(0, 0, -22.5f), 1.0f - std::exp(-18.0f * kDt));
  EXPECT_LT(AngleDeg(p.visual->localRotation, expect), 0.01f);
  EXPECT_LT(Rotate(p.visual->localRotation, {1, 0, 0}).y, 0.0f);  // right side down
}

TEST(CatGait, EmptyEntriesAndMissingNodes) {
  RigWorld w;
  PlayerController& p = w.p();
  // An empty paw entry is left alone, the others move.
  p.paws[1] = nullptr;
  p.tailSegments.clear();
  w.gm().StartRun();
  for (int i = 0; i < 10; ++i) p.Animate(&w.gm(), GameState::Playing, kDt);
  EXPECT_NE(p.paws[0]->localPosition, p.pawRest[0]);
  // Without the body node nothing at all is animated, not even the squash.
  p.visual = nullptr;
  p.Squash({1.28f, 0.72f, 1.28f});
  Vec3 paw = p.paws[0]->localPosition;
  float phase = p.runPhase;
  p.Animate(&w.gm(), GameState::Playing, kDt);
  EXPECT_EQ(p.squash, Vec3(1.28f, 0.72f, 1.28f));
  EXPECT_EQ(p.paws[0]->localPosition, paw);
  EXPECT_EQ(p.runPhase, phase);
}

TEST(CatCrash, HitPoseHopsBackAndRollsOntoItsSide) {
  struct Case {
    int steps;  // crashT = steps / 60
    Vec3 pos;
  };
  for (Case c : {Case{6, {0, 0.9f * std::sin(0.5f), -0.25f}}, Case{60, {0, 0, -1.2f}}}) {
    RigWorld w;
    w.p().OnCrash(false);
    for (int i = 0; i < c.steps; ++i) w.p().Animate(&w.gm(), GameState::Dying, kDt);
    EXPECT_NEAR(w.p().crashT, c.steps * kDt, 1e-5f);
    Vec3 v = w.p().visual->localPosition;
    EXPECT_NEAR(v.x, c.pos.x, 1e-4f);
    EXPECT_NEAR(v.y, c.pos.y, 1e-3f);
    EXPECT_NEAR(v.z, c.pos.z, 1e-4f);
    EXPECT_EQ(w.p().visual->localScale, w.p().squash);
    if (c.steps == 60) {
      EXPECT_LT(AngleDeg(w.p().visual->localRotation, Euler(-25, 20, 75)), 0.2f);
    }
  }
  // Frozen at a time scale of 0.
  RigWorld w;
  w.p().OnCrash(false);
  for (int i = 0; i < 6; ++i) w.p().Animate(&w.gm(), GameState::Dying, kDt);
  Vec3 held = w.p().visual->localPosition;
  w.p().Animate(&w.gm(), GameState::Dying, 0.0f);
  EXPECT_EQ(w.p().visual->localPosition, held);
}

TEST(CatCrash, SlumpApproachesItsPoseAtTheSameRateOnEveryChannel) {
  RigWorld w;
  PlayerController& p = w.p();
  p.visual->localScale = Vec3(1.0f);
  p.visual->localPosition = Vec3(0.0f);
  p.visual->localRotation = Identity();
  p.head->localRotation = Identity();
  p.OnCrash(true);
  float k = 1.0f - std::exp(-6.0f * kDt);
  Vec3 scale = p.visual->localScale, pos = p.visual->localPosition;
  for (int i = 0; i < 30; ++i) {
    p.Animate(&w.gm(), GameState::Dying, kDt);
    scale += (Vec3(1.15f, 0.8f, 1.1f) - scale) * k;
    pos += (Vec3(0, -0.12f, 0) - pos) * k;
    EXPECT_NEAR(p.visual->localScale.y, scale.y, 1e-5f);
    EXPECT_NEAR(p.visual->localScale.x, scale.x, 1e-5f);
    EXPECT_NEAR(p.visual->localPosition.y, pos.y, 1e-5f);
  }
  // The remaining gap after 0.5 s is e^-3 of the whole, on the pitch too.
  float gap = std::exp(-3.0f);
  EXPECT_NEAR(AngleDeg(p.visual->localRotation, Euler(18, 0, 0)), 18.0f * gap, 0.05f);
  EXPECT_NEAR(AngleDeg(p.head->localRotation, Euler(25, 0, 0)), 25.0f * gap, 0.05f);
  for (int i = 0; i < 600; ++i) p.Animate(&w.gm(), GameState::GameOver, kDt);
  EXPECT_NEAR(p.visual->localScale.z, 1.1f, 1e-4f);
  EXPECT_LT(AngleDeg(p.head->localRotation, Euler(25, 0, 0)), 0.01f);
  // A reset stands it up again.
  p.ResetRun();
  EXPECT_EQ(p.visual->localScale, Vec3(1.0f));
  EXPECT_EQ(p.visual->localPosition, Vec3(0.0f));
}
