#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/camera_follow.h"
#include "platform/headless/input_script.h"
#include "world.h"

namespace {
constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

// A world with a run under way (no tutorial), started at the start line.
struct RunWorld : World {
  RunWorld() : World(kTutorialDone) {
    gm().StartRun();
    Step();
  }
  PlayerController& p() { return player(); }
};

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(RunnerMotion, JumpLandsOnItsThirtySeventhStepAndPeaksAt148) {
  RunWorld w;
  w.p().Jump();
  EXPECT_FALSE(w.p().Grounded());
  EXPECT_FLOAT_EQ(w.p().vy, 10.0f);
  int steps = 0;
  float peak = 0.0f;
  while (!w.p().Grounded() && steps < 100) {
    w.Step();
    ++steps;
    peak = std::max(peak, w.p().jumpY);
    if (!w.p().Grounded()) {
      EXPECT_NEAR(w.p().node()->Position().y, 0.6f + w.p().jumpY, 1e-5f);
    }
  }
  EXPECT_EQ(steps, 37);
  EXPECT_NEAR(peak, 1.48f, 1e-4f);
  EXPECT_EQ(w.p().jumpY, 0.0f);
  EXPECT_EQ(w.p().vy, 0.0f);
  EXPECT_NEAR(w.p().node()->Position().y, 0.6f, 1e-6f);
}

TEST(RunnerMotion, JumpBufferTakesARequestMadeShortlyBeforeTouchdown) {
  // Landing happens on step 37: a request 6 steps (0.10 s) before is taken in the landing
  // frame, one 12 steps (0.20 s) before is dropped.
  struct Case {
    int requestAfter;
    bool takesOff;
  };
  for (Case c : {Case{31, true}, Case{25, false}}) {
    RunWorld w;
    w.p().Jump();
    float t0 = Time::time();
    w.Step(c.requestAfter);
    w.p().Jump();
    EXPECT_FALSE(w.p().Grounded());
    EXPECT_NEAR(w.p().jumpQueuedAt, Time::time(), 1e-6f);
    w.Step(37 - c.requestAfter);
    if (c.takesOff) {
      EXPECT_FALSE(w.p().Grounded()) << c.requestAfter;
      EXPECT_FLOAT_EQ(w.p().vy, 10.0f);
      EXPECT_EQ(w.p().jumpQueuedAt, -10.0f);
      EXPECT_NEAR(w.p().LastJumpTime, t0 + 37.0f / 60.0f, 1e-4f);
      // The takeoff squash replaces the landing squash.
      ExpectVec(w.p().squash, {0.78f, 1.3f, 0.78f}, 0.15f);
    } else {
      EXPECT_TRUE(w.p().Grounded()) << c.requestAfter;
      EXPECT_NEAR(w.p().LastJumpTime, t0, 1e-5f);
    }
  }
}

TEST(RunnerMotion, TwoRequestsInTheAirOnlyTheLaterCountsAndDropCutsTheJump) {
  RunWorld w;
  w.p().Jump();
  w.Step(5);
  w.p().Jump();
  float first = w.p().jumpQueuedAt;
  w.Step(2);
  w.p().Jump();
  EXPECT_GT(w.p().jumpQueuedAt, first);
  // The dive: at least 12.5 downward, never slower than it already is; a queued jump stays.
  float queued = w.p().jumpQueuedAt;
  w.p().Drop();
  EXPECT_FLOAT_EQ(w.p().vy, -12.5f);
  w.p().vy = -20.0f;
  w.p().Drop();
  EXPECT_FLOAT_EQ(w.p().vy, -20.0f);
  EXPECT_EQ(w.p().jumpQueuedAt, queued);
  // On the ground it does nothing.
  RunWorld g;
  g.p().Drop();
  EXPECT_TRUE(g.p().Grounded());
  EXPECT_EQ(g.p().vy, 0.0f);
}

TEST(RunnerMotion, LanesSlideExponentiallyAndTheRunnerAdvancesAtSpeed) {
  RunWorld w;
  Vec3 before = w.p().node()->Position();
  w.p().Move(+1);
  EXPECT_EQ(w.p().lane, 1);
  EXPECT_NEAR(w.p().LastLaneChangeTime, Time::time(), 1e-6f);
  w.Step();
  Vec3 after = w.p().node()->Position();
  float k = 1.0f - std::exp(-15.0f / 60.0f);
  EXPECT_NEAR(after.x, 2.5f * k, 1e-5f);
  EXPECT_NEAR(after.z - before.z, w.gm().Speed() / 60.0f, 1e-3f);
  w.Step(60);
  EXPECT_NEAR(w.p().node()->Position().x, 2.5f, 1e-3f);
}

TEST(RunnerMotion, LeftAndRightInOneFrame) {
  // From lane 0: to -1 and back to 0, two lane changes. From lane -1: a bump, then lane 0.
  RunWorld w;
  Keyboard* kb = Keyboard::current();
  kb->Press(Key::A);
  kb->Press(Key::Right);
  w.Step();
  EXPECT_EQ(w.p().lane, 0);
  EXPECT_NEAR(w.p().LastLaneChangeTime, Time::time(), 1e-6f);
  kb->Release(Key::A);
  kb->Release(Key::Right);
  w.Step();

  w.p().lane = -1;
  w.p().LastLaneChangeTime = -10.0f;
  w.s.cameraRig->trauma = 0.0f;
  kb->Press(Key::Left);
  kb->Press(Key::D);
  w.Step();
  EXPECT_EQ(w.p().lane, 0);
  EXPECT_NEAR(w.p().LastLaneChangeTime, Time::time(), 1e-6f);
  EXPECT_GT(w.s.cameraRig->trauma, 0.0f);  // the bump shook the camera
}

TEST(RunnerMotion, PushingAgainstTheRoadEdgeBumps) {
  for (int edge : {-1, 1}) {
    RunWorld w;
    w.p().lane = edge;
    w.p().LastLaneChangeTime = -10.0f;
    w.p().invulnerable = 0.0f;
    w.s.cameraRig->trauma = 0.95f;
    w.p().Move(edge);
    EXPECT_EQ(w.p().lane, edge);
    EXPECT_EQ(w.p().LastLaneChangeTime, -10.0f);
    EXPECT_EQ(w.p().invulnerable, 0.0f);
    ExpectVec(w.p().squash, {0.86f, 1.08f, 1.06f});
    EXPECT_EQ(w.p().squashVel, Vec3(0.0f));
    EXPECT_FLOAT_EQ(w.s.cameraRig->trauma, 1.0f);  // 0.95 + 0.12, capped
  }
  // Without a camera rig the bump still squashes.
  RunWorld w;
  w.gm().cameraRig = nullptr;
  w.p().lane = 1;
  w.p().Move(1);
  ExpectVec(w.p().squash, {0.86f, 1.08f, 1.06f});
}

namespace {
struct SwipeCase {
  const char* name;
  Vec2 d;           // pointer travel from the press, pixels (y up)
  bool inAir;
  int lane;         // expected lane after the gesture
  bool jumped;      // a takeoff (or a queued jump in the air)
  bool dived;
};
}  // namespace

TEST(RunnerGestures, SwipesOnATallScreen) {
  // 0.035 of 1920 px is 67.2 px.
  const SwipeCase cases[] = {
      {"ShortRight", {67.1f, 0}, false, 0, false, false},   {"Right", {67.3f, 0}, false, 1, false, false},
      {"Left", {-67.3f, 0}, false, -1, false, false},       {"Up", {0, 67.3f}, false, 0, true, false},
      {"ShortUp", {0, 67.1f}, false, 0, false, false},      {"DiagonalTieIsVertical", {48, 48}, false, 0, true, false},
      {"DownTieOnGround", {-48, -48}, false, 0, false, false}, {"MostlySideways", {60, -40}, false, 1, false, false},
      {"DownInAir", {0, -90}, true, 0, false, true},        {"UpInAirQueues", {10, 90}, true, 0, true, false},
  };
  for (const SwipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunWorld w;
    Screen::SetSize(1080, 1920);
    if (c.inAir) {
      w.p().Jump();
      w.Step(3);
    }
    Mouse* m = Mouse::current();
    Vec2 start{500, 900};
    m->Down(start);
    w.Step();
    EXPECT_TRUE(w.p().pressing);
    EXPECT_EQ(w.p().lane, 0);  // nothing fires in the frame the press starts
    m->Move(start + c.d);
    w.Step();
    EXPECT_EQ(w.p().lane, c.lane);
    if (c.jumped) {
      if (c.inAir) {
        EXPECT_NEAR(w.p().jumpQueuedAt, Time::time(), 1e-6f);
      } else {
        EXPECT_FALSE(w.p().Grounded());
      }
    } else if (!c.inAir) {
      EXPECT_TRUE(w.p().Grounded());
    }
    if (c.dived) {
      EXPECT_LE(w.p().vy, -12.5f);
    } else if (c.inAir) {
      EXPECT_GT(w.p().vy, -12.5f);
    }
    m->Up(start + c.d);
    w.Step();
    EXPECT_FALSE(w.p().pressing);
  }
}

TEST(RunnerGestures, ADownwardSwipeOnTheGroundConsumesThePress) {
  RunWorld w;
  Screen::SetSize(1080, 1920);
  Touchscreen* t = Touchscreen::current();
  ASSERT_NE(t, nullptr);
  Vec2 start{540, 900};
  t->Begin(start);
  w.Step();
  t->Move(start + Vec2(0, -100));
  w.Step();
  EXPECT_TRUE(w.p().swipeDone);
  EXPECT_TRUE(w.p().Grounded());
  // Further travel in the same press does nothing, however far.
  t->Move(start + Vec2(400, -100));
  w.Step();
  t->Move(start + Vec2(0, 300));
  w.Step();
  EXPECT_EQ(w.p().lane, 0);
  EXPECT_TRUE(w.p().Grounded());
  // Released and pressed anew: the next swipe acts.
  t->End(start);
  w.Step();
  t->Begin(start);
  w.Step();
  t->Move(start + Vec2(200, 0));
  w.Step();
  EXPECT_EQ(w.p().lane, 1);
}

TEST(RunnerGestures, AFlickInsideOneFrameStillActs) {
  // Script pixels are top-left based: an upward flick lowers y.
  struct Case {
    const char* name;
    const char* script;
    int lane;
    bool jumped;
  } cases[] = {
      {"Right", "5 touch down 540 900\n5 touch move 600 900\n5 touch move 700 905\n5 touch up 700 905\n", 1, false},
      {"LeftWithTheMouse", "5 mouse down 540 900\n5 mouse move 400 890\n5 mouse up 400 890\n", -1, false},
      {"Up", "5 touch down 540 900\n5 touch move 545 780\n5 touch up 545 780\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWorld w;
    Screen::SetSize(1080, 1920);
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, error)) << error;
    bool jumped = false;
    for (int f = 0; f < 10; ++f) {
      script.Apply(f);
      w.Step();
      jumped = jumped || !w.p().Grounded();
    }
    EXPECT_EQ(w.p().lane, c.lane);
    EXPECT_EQ(jumped, c.jumped);
    EXPECT_FALSE(w.p().pressing);
  }
}

TEST(RunnerGestures, QuickFlicksAtTwentyFramesASecondAllCount) {
  // Six flicks of 80 ms, right and left in turn, with the finger read at 20 fps; the events
  // arrive in between frames, as a browser delivers them. Each flick travels in its first
  // 40 ms, so its press and its whole travel reach the same frame and its lift the next.
  RunWorld w;
  Screen::SetSize(1170, 2532);
  Touchscreen& t = *Touchscreen::current();
  struct Timed {
    double at;
    char kind;
    Vec2 pos;
  };
  std::vector<Timed> events;
  for (int i = 0; i < 6; ++i) {
    double t0 = 0.052 + i * 0.4;
    float dir = i % 2 == 0 ? 1.0f : -1.0f;
    Vec2 a{585, 1200};
    events.push_back({t0, 'd', a});
    for (int k = 1; k <= 4; ++k) events.push_back({t0 + k * 0.01, 'm', a + Vec2(dir * 45.0f * k, 3.0f * k)});
    events.push_back({t0 + 0.08, 'u', a + Vec2(dir * 180.0f, 12.0f)});
  }
  int changes = 0, lane = w.p().lane;
  size_t next = 0;
  for (int f = 1; f <= 60; ++f) {
    double now = f * 0.05;
    for (; next < events.size() && events[next].at < now; ++next) {
      const Timed& e = events[next];
      if (e.kind == 'd') t.Begin(e.pos);
      else if (e.kind == 'm') t.Move(e.pos);
      else t.End(e.pos);
    }
    w.Step(1, 0.05f);
    if (w.p().lane != lane) ++changes;
    lane = w.p().lane;
  }
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(w.p().lane, 0);
}

TEST(RunnerGestures, NoInputOrMotionOutsidePlaying) {
  World w(kTutorialDone);
  ASSERT_EQ(w.gm().State, GameState::Menu);
  w.Tap(Key::D);
  w.Tap(Key::Space);
  EXPECT_EQ(w.player().lane, 0);
  EXPECT_TRUE(w.player().Grounded());
  ExpectVec(w.player().node()->Position(), {0, 0.6f, 0});
}

TEST(RunnerFlicker, ReviveFlickersAt12HzAndEndsVisible) {
  RunWorld w;
  w.Step(30);
  Vec3 before = w.p().node()->Position();
  w.p().lane = 1;
  w.p().Revive();
  Vec3 at = w.p().node()->Position();
  EXPECT_FLOAT_EQ(at.x, 2.5f);
  EXPECT_FLOAT_EQ(at.z, before.z);
  EXPECT_FLOAT_EQ(w.p().invulnerable, 2.2f);
  int hiddenFrames = 0, toggles = 0;
  bool last = w.p().visible;
  int frames = 0;
  while (w.p().Invulnerable() && frames < 300) {
    w.Step();
    ++frames;
    hiddenFrames += w.p().visible ? 0 : 1;
    toggles += w.p().visible != last ? 1 : 0;
    last = w.p().visible;
  }
  EXPECT_NEAR(frames, 132, 1);  // 2.2 s
  // 12 Hz with 40 % off: about 26 dark spells over 2.2 s, about 53 dark frames.
  EXPECT_GE(toggles, 48);
  EXPECT_NEAR(hiddenFrames, 53, 6);
  EXPECT_TRUE(w.p().visible);
  w.Step(10);
  EXPECT_TRUE(w.p().visible);
}

TEST(RunnerFlicker, ResetDuringTheFlickerShowsTheCatAtOnce) {
  RunWorld w;
  w.p().Revive();
  while (w.p().visible) w.Step();
  w.p().ResetRun();
  EXPECT_TRUE(w.p().visible);
  EXPECT_FALSE(w.p().Invulnerable());
  w.Step(20);
  EXPECT_TRUE(w.p().visible);
}

TEST(RunnerLifecycle, ResetRunAndCrash) {
  RunWorld w;
  w.p().Move(1);
  w.p().Jump();
  w.Step(10);
  w.p().OnCrash(true);
  EXPECT_TRUE(w.p().crashed);
  EXPECT_TRUE(w.p().depletedPose);
  EXPECT_EQ(w.p().crashT, 0.0f);
  EXPECT_FALSE(w.p().pressing);
  w.p().ResetRun();
  EXPECT_FALSE(w.p().crashed);
  EXPECT_FALSE(w.p().depletedPose);
  EXPECT_EQ(w.p().lane, 0);
  EXPECT_TRUE(w.p().Grounded());
  ExpectVec(w.p().node()->Position(), {0, 0.6f, 0});
  ExpectVec(w.p().squash, {1, 1, 1});
  if (Node* v = w.p().visual) {
    ExpectVec(v->localPosition, {0, 0, 0});
    ExpectVec(v->localScale, {1, 1, 1});
  }
  // A forgiven hit: invulnerable with a flat squash.
  w.p().Stumble(1.6f);
  EXPECT_FLOAT_EQ(w.p().invulnerable, 1.6f);
  ExpectVec(w.p().squash, {1.3f, 0.7f, 1.3f});
}
