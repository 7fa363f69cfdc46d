// The gamepad: the device's stick pushes (dead zone, one push per push, re-arm), the input
// facade's answers for each pad control, the input script's `pad` lines, and a whole session
// played with a pad through the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "game/cat/input_helper.h"
#include "platform/headless/input_script.h"
#include "world.h"

namespace {
// No devices are set here: a test attaches the pads it needs, and the reset on both sides keeps
// them from reaching the next test.
struct PadFixture : ::testing::Test {
  void SetUp() override { InputSystem::Reset(); }
  void TearDown() override { InputSystem::Reset(); }
};

// The pushes seen in the frame after each stick position (x, y), as a string of L R U D.
std::string Pushes(Gamepad& pad, const std::vector<Vec2>& path) {
  // Gives one '.' for a frame without a push, so the position in the string tells the frame. A
  // diagonal counted on both axes would show as two letters, such as "RU", and fail the
  // comparison.
  std::string out;
  for (Vec2 v : path) {
    pad.SetStick(v);
    std::string f;
    if (pad.wasPushedThisFrame(StickDir::Left)) f += 'L';
    if (pad.wasPushedThisFrame(StickDir::Right)) f += 'R';
    if (pad.wasPushedThisFrame(StickDir::Up)) f += 'U';
    if (pad.wasPushedThisFrame(StickDir::Down)) f += 'D';
    out += f.empty() ? "." : f;
    // Ends the push just read; without it the same push would be seen again at the next stick
    // position.
    InputSystem::EndFrame();
  }
  return out;
}
}  // namespace

using PadDevice = PadFixture;

// Two thresholds are at work. A push fires on the way out, between 0.5 and 0.6 in the slow lean,
// and the stick must then fall back past a lower line, between 0.3 and 0.5, before the same
// direction fires again. The gap keeps a stick trembling near one value from changing lanes
// repeatedly. Crossing to the opposite side counts at once, without a frame at the centre.
TEST_F(PadDevice, StickPushesOncePerPushAndReArmsOnlyNearTheCentre) {
  struct Case {
    const char* what;
    std::vector<Vec2> path;
    const char* pushes;
  };
  const Case cases[] = {
      {"held right for frames: one push", {{0.9f, 0}, {1, 0}, {1, 0}, {0.8f, 0}}, "R..."},
      {"inside the dead zone nothing moves", {{0.2f, 0}, {-0.2f, 0.1f}, {0, -0.24f}}, "..."},
      {"back to 0.5 is not back: no second push", {{1, 0}, {0.5f, 0}, {1, 0}}, "R.."},
      {"back within the re-arm line, then out again: two pushes", {{1, 0}, {0.3f, 0}, {1, 0}}, "R.R"},
      {"a snap from right to left is a new push", {{1, 0}, {-1, 0}}, "RL"},
      {"a diagonal counts once, on the lanes' axis", {{0.7f, 0.7f}, {0.71f, 0.71f}}, "R."},
      {"mostly down is a dive, not a lane", {{0.4f, -0.9f}, {0, -1}}, "D."},
      {"a slow lean passes the push line once", {{0.3f, 0}, {0.5f, 0}, {0.6f, 0}, {0.65f, 0}, {0.7f, 0}}, "..R.."},
      {"up then down", {{0, 1}, {0, 0}, {0, -1}}, "U.D"},
  };
  for (const Case& c : cases) {
    // A fresh pad for each case, so a stick left pushed out by the previous path cannot swallow
    // the first push of this one.
    InputSystem::Reset();
    Gamepad* pad = Gamepad::Attach(7);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Pushes(*pad, c.path), c.pushes) << c.what;
  }
}

TEST_F(PadDevice, DeadZoneRescalesAndGarbageReadsCentred) {
  Gamepad* pad = Gamepad::Attach(1);
  pad->SetStick({0.2f, 0.0f});
  EXPECT_EQ(pad->leftStick().x, 0.0f);
  pad->SetStick({1.0f, 0.0f});
  EXPECT_FLOAT_EQ(pad->leftStick().x, 1.0f);
  // The range outside the zone is stretched to start from 0. With a zone of 0.25, a linear stretch
  // turns 0.26 into 0.01 / 0.75, about 0.013, which is under the 0.02 allowed here.
  pad->SetStick({Gamepad::kDeadZone + 0.01f, 0.0f});
  EXPECT_LT(pad->leftStick().x, 0.02f) << "the edge of the zone reads almost 0, not a jump to 0.25";
  // The axes are cleaned separately: the NaN in x reads as 0 and does not spoil y, whose 5.0 is
  // clamped to 1.
  pad->SetStick({std::nanf(""), 5.0f});
  EXPECT_EQ(pad->leftStick().x, 0.0f);
  EXPECT_FLOAT_EQ(pad->leftStick().y, 1.0f);
}

// Pads are known by id, and the current one is the pad most recently attached or used. The steps
// build on each other, so their order matters.
TEST_F(PadDevice, HotPlugAndTheCurrentPad) {
  EXPECT_EQ(Gamepad::current(), nullptr);
  Gamepad* a = Gamepad::Attach(10);
  Gamepad* b = Gamepad::Attach(11);
  EXPECT_EQ(Gamepad::Attach(10), a) << "the same id twice is the same pad";
  EXPECT_EQ(Gamepad::current(), b) << "the one plugged in last";
  a->Press(PadButton::South);
  EXPECT_EQ(Gamepad::current(), a) << "then the one last used";
  EXPECT_TRUE(InputHelper::JumpPressed());
  // South is still down on this pad when it goes. The press must vanish with it, and must not come
  // back when id 10 is attached again below.
  Gamepad::Detach(10);
  EXPECT_EQ(Gamepad::current(), b);
  EXPECT_FALSE(InputHelper::JumpPressed()) << "an unplugged pad presses nothing";
  Gamepad* again = Gamepad::Attach(10);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->isPressed(PadButton::South)) << "plugged in again, it holds nothing";
  // Pads 11 and 10 are connected at this point, so 12 and 13 fill the four places and 14 gets a
  // null pointer. Callers of Attach have to be ready for that.
  Gamepad::Attach(12);
  Gamepad::Attach(13);
  EXPECT_EQ(Gamepad::Attach(14), nullptr) << "four pads at most";
  EXPECT_EQ(Gamepad::Connected(), 4);
}

// The press is remembered until EndFrame, while isPressed follows the button itself. A quick tap
// is therefore seen by wasPressedThisFrame even though the button is already up when the frame
// reads it.
TEST_F(PadDevice, APressAndReleaseBetweenTwoFramesStillCounts) {
  Gamepad* pad = Gamepad::Attach(3);
  pad->Press(PadButton::Start);
  pad->Release(PadButton::Start);
  EXPECT_TRUE(pad->wasPressedThisFrame(PadButton::Start));
  EXPECT_FALSE(pad->isPressed(PadButton::Start));
  InputSystem::EndFrame();
  EXPECT_FALSE(pad->wasPressedThisFrame(PadButton::Start));
}

using PadFacade = PadFixture;

TEST_F(PadFacade, EachControlAnswersOneAction) {
  using Op = bool (*)();
  struct Answer {
    const char* name;
    Op op;
  };
  // The order here is the order of names in the expected answers: south must read "Jump Confirm",
  // not "Confirm Jump".
  const Answer ops[] = {{"Left", InputHelper::LeftPressed},       {"Right", InputHelper::RightPressed},
                        {"Jump", InputHelper::JumpPressed},       {"Drop", InputHelper::DropPressed},
                        {"Pause", InputHelper::PausePressed},     {"Confirm", InputHelper::ConfirmPressed},
                        {"Back", InputHelper::BackPressed}};
  struct Case {
    const char* control;
    PadButton button;  // Count: the stick instead
    Vec2 stick;
    const char* answers;  // the operations that say true, by name, space-separated
  };
  const Case cases[] = {
      {"d-pad left", PadButton::DpadLeft, {}, "Left"},
      {"d-pad right", PadButton::DpadRight, {}, "Right"},
      {"d-pad up", PadButton::DpadUp, {}, "Jump"},
      {"d-pad down", PadButton::DpadDown, {}, "Drop"},
      {"south", PadButton::South, {}, "Jump Confirm"},
      {"east", PadButton::East, {}, "Drop Back"},
      {"start", PadButton::Start, {}, "Pause"},
      {"west", PadButton::West, {}, ""},
      {"north", PadButton::North, {}, ""},
      {"stick left", PadButton::Count, {-1, 0}, "Left"},
      {"stick right", PadButton::Count, {1, 0}, "Right"},
      {"stick down", PadButton::Count, {0, -1}, "Drop"},
      {"stick up", PadButton::Count, {0, 1}, ""},
  };
  for (const Case& c : cases) {
    InputSystem::Reset();
    Gamepad* pad = Gamepad::Attach(0);
    // PadButton::Count is no real button, so it can mark the rows that use the stick.
    if (c.button == PadButton::Count) pad->SetStick(c.stick);
    else pad->Press(c.button);
    std::string got;
    for (const Answer& a : ops)
      if (a.op()) got += (got.empty() ? "" : " ") + std::string(a.name);
    EXPECT_EQ(got, c.answers) << c.control;
    InputSystem::EndFrame();
    // The button or stick is still held here, so this shows that the answers mark the moment of a
    // press and do not repeat while it lasts.
    for (const Answer& a : ops) EXPECT_FALSE(a.op()) << c.control << ": " << a.name << " still true a frame later";
  }
}

TEST_F(PadFacade, NoPadNoKeyboardNothing) {
  // With all three devices off, the facade must answer false instead of failing on a missing
  // device.
  InputSystem::SetDevices(false, false, false);
  EXPECT_FALSE(InputHelper::LeftPressed() || InputHelper::JumpPressed() || InputHelper::PausePressed() ||
               InputHelper::ConfirmPressed() || InputHelper::BackPressed());
  Gamepad::Attach(0)->Press(PadButton::Start);
  EXPECT_TRUE(InputHelper::PausePressed()) << "a pad works without a keyboard";
}

// A rejected line may have an unknown button, a missing argument, a stick value out of range or
// not a number, or an unknown verb.
TEST(PadScript, LinesThatDoNotReadNameTheirLine) {
  const char* bad[] = {
      "0 pad down Triangle", "0 pad tap", "0 pad stick 0.5", "0 pad stick 2 0", "0 pad stick x 0", "0 pad wiggle",
      "0 pad stick nan 0",
  };
  for (const char* line : bad) {
    InputScript s;
    std::string error;
    // The comment line put in front makes the bad line number 2, which shows that comments count
    // towards the line number.
    EXPECT_FALSE(s.Parse(std::string("# a comment\n") + line + "\n", error)) << line;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the line number.
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << line << " -> " << error;
  }
  InputScript ok;
  std::string error;
  EXPECT_TRUE(ok.Parse("0 pad connect\n1 pad tap South\n2 pad stick -1 0.5\n3 pad down DpadLeft\n4 pad up DpadLeft\n"
                       "5 pad disconnect\n",
                       error))
      << error;
}

// Frame 0 shows a tap pressing for one frame, released by frame 1. Frame 2 is a push to the left;
// frame 3 repeats the same stick position and gives no second push. The disconnect leaves no pad
// in frame 4, and the `pad down` of frame 5 brings one back without a `pad connect`.
TEST(PadScript, TapsHotPlugAndTheStick) {
  InputSystem::Reset();
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.Parse("0 pad tap South\n2 pad stick -1 0\n3 pad stick -1 0\n4 pad disconnect\n5 pad down East\n", error)) << error;
  std::vector<std::string> seen;
  for (int f = 0; f < 6; ++f) {
    // The script feeds its events before the frame reads them, and EndFrame closes the frame last;
    // the recorded strings depend on that order.
    s.Apply(f);
    Gamepad* pad = Gamepad::current();
    std::string what = pad ? "pad" : "none";
    if (pad && pad->isPressed(PadButton::South)) what += " south";
    if (InputHelper::JumpPressed()) what += " jump";
    if (InputHelper::LeftPressed()) what += " left";
    if (InputHelper::DropPressed()) what += " drop";
    seen.push_back(what);
    InputSystem::EndFrame();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"pad south jump", "pad", "pad left", "pad", "none", "pad drop"}));
  // This test has no fixture, so it clears the shared devices itself.
  InputSystem::Reset();
}

// A session played with the pad only, replayed through the script as the headless runs do.
TEST(PadPlay, MenuLanesJumpDiveAndPause) {
  World w(R"({"tutorialDone":true})");
  w.NoContacts();
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.Parse(R"(
    0  pad connect
    2  pad tap South        # the menu's play button
    10 pad stick -0.9 0.1   # one lane left, held
    30 pad stick 0.4 0      # not back far enough to re-arm
    32 pad stick -1 0
    40 pad stick 0 0
    42 pad tap DpadRight
    44 pad tap DpadRight    # lane 1
    50 pad tap South        # jump
    56 pad tap East         # dive out of it
    90 pad tap Start        # pause
    100 pad tap Start       # resume
  )",
                      error))
      << error;
  GameManager& gm = w.gm();
  PlayerController& p = w.player();
  // Plays frames from up to but not including to. Each call below starts where the last one
  // stopped, so no scripted frame is skipped or applied twice.
  auto run = [&](int from, int to) {
    for (int f = from; f < to; ++f) {
      s.Apply(f);
      w.Step();
    }
  };
  run(0, 3);
  EXPECT_EQ(gm.State, GameState::Playing) << "south pressed play";
  EXPECT_TRUE(p.Grounded()) << "the button that started the run is not its first jump";
  // The push at frame 10 moves from lane 0 to -1. The stick's return to 0.4 at frame 30 does not
  // re-arm it, so frame 32 is not a new push.
  run(3, 40);
  EXPECT_EQ(p.lane, -1) << "one lane per push, however long it is held";
  // Centring at frame 40 leaves the lane alone; the taps at 42 and 44 then go from -1 to 0 to 1.
  run(40, 45);
  EXPECT_EQ(p.lane, 1);
  // Stops right after frame 50, the jump's own frame, while the player is still rising.
  run(45, 51);
  EXPECT_FALSE(p.Grounded());
  EXPECT_GT(p.vy, 0.0f);
  // Ends with frame 56, so the speed is read just after the dive begins; the small margin allows
  // for float rounding.
  run(51, 57);
  EXPECT_LE(p.vy, -12.5f + 1e-3f) << "east dives";
  run(57, 91);
  EXPECT_EQ(gm.State, GameState::Paused);
  run(91, 101);
  EXPECT_EQ(gm.State, GameState::Playing);
}
