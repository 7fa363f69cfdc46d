/*
 * Checks the numbers behind the visual effects: burst sizes and starting values, speed-line rates,
 * and the hit flash and low-energy pulse that share one volume weight. Most tests build an
 * FxWorld, trigger an effect, advance by frames of 1/60 second and compare emitter counts or the
 * weight with expected values. The last test drives a bare emitter from the global clock, which it
 * resets before stepping and again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/fx.h"
#include "world.h"

namespace {
constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

// fx() dereferences s.fx on each call, so it must not be used once a test has set that pointer to
// null.
struct FxWorld : World {
  FxWorld() : World(kTutorialDone) {}
  Fx& fx() { return *s.fx; }
  // A run at a fixed speed fraction: with the distance far beyond the ramp's own scale, the
  // fraction hardly moves over a few seconds.
  void RunAt(float s01) {
    gm().StartRun();
    NoContacts();
    const float d = 100000.0f;
    // Solves s01 = 1 - exp(-d / speedRamp) for the ramp: 0.56 gives 100000 / 0.821, about 121800.
    // The ends need their own values, since log(0) is infinite and log(1) would divide by zero. A
    // ramp of 1 saturates the fraction, and 1e30 keeps it at practically zero.
    gm().speedRamp = s01 >= 1 ? 1.0f : (s01 > 0 ? -d / std::log(1.0f - s01) : 1e30f);
    player().node()->SetPosition({0, 0.6f, d});
    Step();
  }
};
}  // namespace

TEST(Fx, BurstCountsAndStartValues) {
  FxWorld w;
  ParticleEmitter* sparks = w.fx().sparks;
  ASSERT_NE(sparks, nullptr);
  struct Case {
    int combo, count;
  };
  // The expected count is 8 plus the combo, which stops adding at 12, so combos 12 and 40 both
  // give 20.
  for (Case c : {Case{1, 9}, Case{5, 13}, Case{12, 20}, Case{40, 20}}) {
    int before = sparks->emitted();
    w.fx().TokenPop({0, 1, 5}, c.combo);
    EXPECT_EQ(sparks->emitted() - before, c.count) << c.combo;
  }
  // Every spark starts at the origin, rises, and keeps within its ranges and colours.
  sparks->Clear();
  int before = sparks->emitted();
  w.fx().Hit({1, 1, 1}, true);
  EXPECT_EQ(sparks->emitted() - before, 46);
  Color32 a = Color32::From(Fx::HitColor), b = Color32::From(LerpColor(Fx::HitColor, Fx::HitColor2, 0.6f));
  for (const Particle& p : sparks->particles()) {
    if (!p.alive()) continue;
    EXPECT_EQ(p.position, Vec3(1, 1, 1));
    // The sideways part is the speed's share off the vertical; the vertical one always rises.
    EXPECT_LE(std::hypot(p.velocity.x, p.velocity.z), 9.0f * 1.0001f);
    EXPECT_LE(p.velocity.y, 9.0f * 1.0001f);
    // The slowest spark has speed 3 and at least a 0.2 upward share, hence a floor of 0.6.
    EXPECT_GE(p.velocity.y, 0.2f * 3.0f - 1e-4f);
    EXPECT_GE(p.size, 0.12f);
    EXPECT_LE(p.size, 0.26f);
    EXPECT_GE(p.lifetime, 0.4f);
    EXPECT_LE(p.lifetime, 0.8f);
    EXPECT_EQ(p.color.r, 255);
    EXPECT_GE(p.color.g, a.g);
    EXPECT_LE(p.color.g, b.g);
  }
  before = sparks->emitted();
  w.fx().NearMiss({});
  w.fx().Milestone({0, 0, 100});
  EXPECT_EQ(sparks->emitted() - before, 14 + 28);
  // The emit count less one, modulo the capacity, is the ring slot of the newest particle. Its y
  // of 1.2 shows that the milestone burst starts above the point passed in.
  EXPECT_EQ(sparks->particles()[(sparks->emitted() - 1) % sparks->capacity()].position, Vec3(0, 1.2f, 100));
}

TEST(Fx, HitThenAWeakerHitInOneFrameLeavesTheWeakerFlash) {
  FxWorld w;
  w.fx().Hit({}, true);
  EXPECT_EQ(w.fx().hitFlash, 1.0f);
  w.fx().Hit({}, false);
  EXPECT_EQ(w.fx().hitFlash, 0.45f);
  w.Step();
  EXPECT_NEAR(w.s.fx->hitVolume->weight, 0.45f - 2.2f / 60, 1e-5f);
  // Without sparks the bursts do nothing but the flash is still set.
  w.fx().sparks = nullptr;
  w.fx().Hit({}, true);
  EXPECT_EQ(w.fx().hitFlash, 1.0f);
  w.fx().TokenPop({}, 3);
}

TEST(Fx, LandingDustRingsBehindThePaws) {
  FxWorld w;
  ParticleEmitter* dust = w.fx().dust;
  ASSERT_NE(dust, nullptr);
  dust->Clear();
  w.fx().Land({2.5f, 0.05f, 10});
  EXPECT_EQ(dust->AliveCount(), 7);
  Color32 c = Color32::From(Fx::DustColor);
  for (const Particle& p : dust->particles()) {
    if (!p.alive()) continue;
    // The ring's centre lies 0.3 behind the landing point, at z = 9.7, with a radius of 0.35.
    Vec2 off{p.position.x - 2.5f, p.position.z - (10 - 0.3f)};
    EXPECT_NEAR(glm::length(off), 0.35f, 1e-4f);
    EXPECT_EQ(p.position.y, 0.05f);
    EXPECT_LT(p.velocity.z, -0.4f);
    EXPECT_EQ(p.color, c);
  }
}

TEST(Fx, SpeedLineRateFollowsTheSpeedFraction) {
  struct Case {
    float s01, perSecond;
  };
  // The rate climbs linearly from 0 at 0.12 to 75 at full speed: (0.56 - 0.12) / 0.88 is one half,
  // giving 37.5.
  for (Case c : {Case{0.0f, 0}, Case{0.12f, 0}, Case{0.56f, 37.5f}, Case{1.0f, 75}}) {
    FxWorld w;
    w.RunAt(c.s01);
    EXPECT_NEAR(w.gm().Speed01(), c.s01, 1e-3f);
    ParticleEmitter* lines = w.fx().speedLines;
    ASSERT_NE(lines, nullptr);
    int before = lines->emitted();
    w.Step(120);
    EXPECT_NEAR(lines->emitted() - before, 2 * c.perSecond, 1.01f) << c.s01;
    // Ahead of the viewer in its own space, flying straight at it.
    for (const Particle& p : lines->particles()) {
      // Only particles of age zero still have their starting position; older ones have already
      // flown towards the viewer.
      if (!p.alive() || p.age > 0) continue;
      EXPECT_GE(p.position.z, 18.0f);
      EXPECT_LE(p.position.z, 26.0f);
      EXPECT_EQ(p.velocity.x, 0.0f);
      EXPECT_NEAR(p.velocity.z, -(45 + 30 * c.s01), 0.1f);
      EXPECT_EQ(p.lifetime, 0.45f);
    }
    // None while paused.
    w.gm().SetPaused(true);
    w.Step();
    before = lines->emitted();
    w.Step(60);
    EXPECT_EQ(lines->emitted(), before);
  }
}

TEST(Fx, LowEnergyPulseAndAHitFlashAboveIt) {
  FxWorld w;
  w.gm().StartRun();
  w.NoContacts();
  w.gm().Energy = 20.0f;
  w.Step();
  ASSERT_TRUE(w.gm().LowEnergy());
  PostVolume* v = w.fx().hitVolume;
  float lo = 1, hi = 0;
  // One cycle of sin(6t) takes about 63 frames, so 66 frames pass through both extremes, 0.22 -
  // 0.14 and 0.22 + 0.14.
  for (int i = 0; i < 66; ++i) {
    w.Step();
    float expect = 0.22f + 0.14f * std::sin(6.0f * Time::unscaledTime());
    EXPECT_NEAR(v->weight, expect, 1e-5f);
    lo = std::min(lo, v->weight);
    hi = std::max(hi, v->weight);
  }
  EXPECT_NEAR(lo, 0.08f, 0.005f);
  EXPECT_NEAR(hi, 0.36f, 0.005f);
  // A hit flash wins until it has faded below the pulse.
  w.fx().Hit({}, false);
  w.Step();
  EXPECT_NEAR(v->weight, 0.45f - 2.2f / 60, 1e-5f);
  // After 31 frames in all the flash would have lost 1.14, more than its 0.45, so only the pulse
  // is left.
  w.Step(30);
  EXPECT_NEAR(v->weight, 0.22f + 0.14f * std::sin(6.0f * Time::unscaledTime()), 1e-5f);
  // The pulse stops as soon as the run is no longer being played.
  w.gm().SetPaused(true);
  w.Step();
  EXPECT_EQ(v->weight, 0.0f);
}

TEST(Fx, FlashFadesOnRealTimeWhilePaused) {
  FxWorld w;
  w.gm().StartRun();
  w.Step();
  w.gm().SetPaused(true);
  w.Step();
  ASSERT_EQ(Time::timeScale(), 0.0f);
  w.fx().Hit({}, true);
  w.Step(27);  // 0.45 s
  // 27 frames take off 0.99 and leave 0.01. The next frame would take 0.037, so the exact zero
  // below also proves the clamp.
  EXPECT_NEAR(w.fx().hitVolume->weight, 1.0f - 2.2f * 27 / 60, 1e-4f);
  EXPECT_GT(w.fx().hitVolume->weight, 0.0f);
  w.Step();
  EXPECT_EQ(w.fx().hitVolume->weight, 0.0f);
  EXPECT_EQ(w.fx().hitFlash, 0.0f);
}

TEST(Fx, GlobalAccessorBelongsToTheObjectThatSetIt) {
  FxWorld w;
  EXPECT_EQ(Fx::I, w.s.fx);
  Node* n = w.scene->CreateNode("Fx2");
  Fx* second = n->Add<Fx>();
  EXPECT_EQ(Fx::I, second);
  w.scene->Destroy(w.s.fx->node());
  EXPECT_EQ(Fx::I, second);  // a newer object is left alone
  // The node that owned this Fx is gone, so the world must not keep its pointer.
  w.s.fx = nullptr;
  w.scene->Destroy(n);
  EXPECT_EQ(Fx::I, nullptr);
}

TEST(ParticleEmitter, FixedRingOverwritesTheOldestAndRunsOnTheGameClock) {
  Scene scene;
  auto* e = scene.CreateNode("E")->Add<ParticleEmitter>(8);
  e->gravity = {0, -10, 0};
  EXPECT_EQ(e->capacity(), 8);
  for (int i = 0; i < 11; ++i) {
    ParticleEmitter::EmitParams p;
    p.position = {static_cast<float>(i), 0, 0};
    p.velocity = {0, 5, 0};
    p.lifetime = 1.0f;
    e->Emit(p);
  }
  EXPECT_EQ(e->capacity(), 8);
  EXPECT_EQ(e->AliveCount(), 8);
  // Emits 8, 9 and 10 wrapped into slots 0 to 2, which leaves slot 3 holding the oldest survivor.
  EXPECT_EQ(e->particles()[0].position.x, 8.0f);  // the oldest three were overwritten
  Time::Reset();
  Time::Step(0.5f);  // capped at 0.1
  e->Update();
  EXPECT_NEAR(e->particles()[3].velocity.y, 4.0f, 1e-5f);
  // Velocity is updated before position: 5 - 10 * 0.1 = 4, then 4 * 0.1 = 0.4. The other order
  // would give 0.5.
  EXPECT_NEAR(e->particles()[3].position.y, 0.4f, 1e-5f);
  Time::SetTimeScale(0.0f);
  Time::Step(0.1f);
  e->Update();
  EXPECT_NEAR(e->particles()[3].position.y, 0.4f, 1e-5f);
  Time::SetTimeScale(1.0f);
  // Ten more steps bring the age to about 1.1, past the lifetime of 1 despite rounding.
  for (int i = 0; i < 10; ++i) {
    Time::Step(0.1f);
    e->Update();
  }
  EXPECT_EQ(e->AliveCount(), 0);
  Time::Reset();
}
