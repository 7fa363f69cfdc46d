/*
 * Checks that pointer events arriving between two frames come out one step at a time: a press,
 * then its travel, then its lift. Events go straight into the Touchscreen or Mouse device, the
 * game side reads them back through InputHelper, and InputSystem::EndFrame moves the device on to
 * the next queued step. The device state is global, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input.h"
#include "game/cat/input_helper.h"

namespace {
struct InputTest : ::testing::Test {
  void SetUp() override {
    InputSystem::Reset();
    InputSystem::SetDevices(true, true, true);
  }
  void TearDown() override { InputSystem::Reset(); }
};

// One event of a pointer, fed before the frame it is listed under.
struct Ev {
  char kind;  // 'd'own, 'm'ove, 'u'p
  float x, y;
};
// What the game reads in one frame through its input facade.
struct Seen {
  bool down, held;
  float x, y;
};

// A kind other than 'd' or 'm' counts as a lift, so a mistyped letter in a table ends the touch.
void Feed(Touchscreen& t, const Ev& e) {
  if (e.kind == 'd') t.Begin({e.x, e.y});
  else if (e.kind == 'm') t.Move({e.x, e.y});
  else t.End({e.x, e.y});
}
}  // namespace

// Moves waiting together collapse into the latest one, while a press or a lift keeps a frame of
// its own. In the last case the move to 40 is still queued when the move to 70 arrives, so frame 1
// reads 70 and 40 is never seen.
TEST_F(InputTest, EventsBetweenFramesAreShownOneStepAFrame) {
  struct Case {
    const char* name;
    std::vector<std::vector<Ev>> frames;  // the events fed before each frame
    std::vector<Seen> seen;               // what each frame reads
  };
  const Case cases[] = {
      {"OneEventAFrameIsNotDelayed",
       {{{'d', 10, 10}}, {{'m', 60, 10}}, {{'u', 60, 10}}},
       {{true, true, 10, 10}, {false, true, 60, 10}, {false, false, 0, 0}}},
      {"AFlickInsideOneFrameIsPressTravelLift",
       {{{'d', 10, 10}, {'m', 30, 10}, {'m', 90, 12}, {'u', 95, 12}}, {}, {}, {}},
       {{true, true, 10, 10}, {false, true, 90, 12}, {false, false, 0, 0}, {false, false, 0, 0}}},
      {"ALiftWithItsLastMoveWaitsAFrame",
       {{{'d', 10, 10}}, {{'m', 60, 10}, {'u', 60, 10}}, {}},
       {{true, true, 10, 10}, {false, true, 60, 10}, {false, false, 0, 0}}},
      {"ATapInsideOneFrameIsPressThenLift",
       {{{'d', 10, 10}, {'u', 10, 10}}, {}},
       {{true, true, 10, 10}, {false, false, 0, 0}}},
      {"TwoFlicksInOneFrameKeepTheirOrder",
       {{{'d', 1, 1}, {'m', 50, 1}, {'u', 50, 1}, {'d', 5, 5}, {'m', 5, 80}, {'u', 5, 80}}, {}, {}, {}, {}, {}},
       {{true, true, 1, 1},
        {false, true, 50, 1},
        {false, false, 0, 0},
        {true, true, 5, 5},
        {false, true, 5, 80},
        {false, false, 0, 0}}},
      {"LaterEventsQueueBehindEarlierOnes",
       {{{'d', 10, 10}, {'m', 40, 10}}, {{'m', 70, 10}}, {}},
       {{true, true, 10, 10}, {false, true, 70, 10}, {false, true, 70, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputSystem::Reset();
    InputSystem::SetDevices(true, true, true);
    Touchscreen& t = *Touchscreen::current();
    // The expected readings set the number of frames; a case needs an entry in seen for each frame
    // it wants checked.
    for (size_t f = 0; f < c.seen.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      if (f < c.frames.size())
        for (const Ev& e : c.frames[f]) Feed(t, e);
      // Starting away from zero shows that PointerHeld writes (0, 0) when nothing is held, instead
      // of leaving its argument alone.
      Vec2 p{-1.0f}, q{-1.0f};
      bool down = InputHelper::PointerDown(p);
      bool held = InputHelper::PointerHeld(q);
      EXPECT_EQ(down, c.seen[f].down);
      EXPECT_EQ(held, c.seen[f].held);
      EXPECT_EQ(q, Vec2(c.seen[f].x, c.seen[f].y));
      if (down) {
        EXPECT_EQ(p, q);
      }
      // Must come after the reads, as it ends this frame's press and brings up the next queued
      // step.
      InputSystem::EndFrame();
    }
  }
}

TEST_F(InputTest, TheMouseQueuesLikeTheFingerAndHoversFreely) {
  Mouse& m = *Mouse::current();
  // Hover moves with the button up are never held back.
  m.Move({5, 5});
  m.Move({7, 9});
  EXPECT_EQ(m.position(), Vec2(7, 9));
  // Press, drag and lift all arrive before the first EndFrame, so the three frames below read 7,
  // then 70, then no hold.
  m.Down({7, 9});
  m.Move({70, 9});
  m.Up({70, 9});
  Vec2 p;
  EXPECT_TRUE(InputHelper::PointerDown(p));
  EXPECT_EQ(p, Vec2(7, 9));
  InputSystem::EndFrame();
  EXPECT_TRUE(InputHelper::PointerHeld(p));
  EXPECT_EQ(p, Vec2(70, 9));
  InputSystem::EndFrame();
  EXPECT_FALSE(InputHelper::PointerHeld(p));
  // The touchscreen is untouched, so it does not hide the mouse.
  EXPECT_FALSE(Touchscreen::current()->primaryTouch.down);
}

TEST_F(InputTest, AStalledFrameKeepsTheRingBoundedAndEndsOnTheLastLift) {
  Touchscreen& t = *Touchscreen::current();
  for (int i = 0; i < 100; ++i) {
    t.Begin({float(i), 0});
    t.Move({float(i), 50});
    t.End({float(i), 50});
  }
  int frames = 0;
  // 300 events were fed without a frame between them. The loop runs until the finger is up and the
  // queue is empty; the cap of 400 turns a queue that never drains into a failed check instead of
  // a hang.
  for (; frames < 400 && (t.primaryTouch.down || t.pendingEvents() > 0); ++frames) InputSystem::EndFrame();
  EXPECT_LT(frames, 400);
  EXPECT_FALSE(t.primaryTouch.down);
  EXPECT_EQ(t.primaryTouch.position, Vec2(99, 50));
}
