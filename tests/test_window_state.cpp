// The window's state in the preferences store: its own key beside the save record, read back
// sane whatever the store holds and wherever the displays are now.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/prefs.h"
#include "engine/window_state.h"
#include "game/portal/orvik_bridge.h"

namespace {
// Areas are x, y, width, height. This one starts at the origin, so a centred window's corner is
// simply half the leftover space on each axis.
const std::vector<DisplayArea> kOne = {{0, 0, 1920, 1080}};
// A second display to the left of the primary one, and higher.
const std::vector<DisplayArea> kTwo = {{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}};
}  // namespace

TEST(WindowState, RoundTripsThroughItsOwnKeyAndLeavesTheSaveAlone) {
  auto prefs = std::make_unique<MemoryPrefs>();
  // The store's ownership moves to Prefs below; this raw pointer lets the test look inside, and
  // only while that backend is installed.
  MemoryPrefs* p = prefs.get();
  const std::string save = R"({"best":42,"totalBatteries":0,"runs":1,"bestCombo":0,"tutorialDone":true,"muted":false})";
  // Put straight into the map, so it does not add to the store count checked below.
  p->data[OrvikBridge::PrefsKey] = save;
  Prefs::SetBackend(std::move(prefs));
  WindowState s;
  s.x = 100, s.y = 80, s.w = 1000, s.h = 600, s.placed = true, s.fullscreen = true;
  SaveWindowState(s);
  EXPECT_EQ(p->stores, 1);
  SaveWindowState(s);
  EXPECT_EQ(p->stores, 1) << "an unchanged state is not written again";
  EXPECT_EQ(p->data[OrvikBridge::PrefsKey], save) << "the save record is not touched";
  EXPECT_EQ(p->data.at(WindowState::PrefsKey), s.ToJson());
  EXPECT_EQ(p->data.at(WindowState::PrefsKey).find("best"), std::string::npos);

  // The copy is made from p before the new backend replaces the old one; p must not be used after
  // this line. Loading then depends on the stored text alone.
  Prefs::SetBackend(std::make_unique<MemoryPrefs>(*p));
  WindowState back = LoadWindowState(WindowState{}, kOne);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 80);
  EXPECT_EQ(back.w, 1000);
  EXPECT_EQ(back.h, 600);
  EXPECT_TRUE(back.placed);
  EXPECT_TRUE(back.fullscreen);
  Prefs::SetBackend(nullptr);
}

TEST(WindowState, GarbageGivesTheDefaults) {
  // One bad field rejects the whole record: several of these hold a valid 800 by 600, yet the size
  // must still come from the defaults. 1e30 is a well-formed number that no int can hold.
  const char* texts[] = {"",
                         "not json",
                         "[1,2,3]",
                         R"({"x":10,"y":10})",
                         R"({"w":"wide","h":600})",
                         R"({"w":1e30,"h":600})",
                         R"({"w":800,"h":600,"fullscreen":"yes"})",
                         R"({"w":800,"h":600,"x":null})",
                         "{\"w\":800,\"h\":"};
  for (const char* t : texts) {
    auto prefs = std::make_unique<MemoryPrefs>();
    prefs->data[WindowState::PrefsKey] = t;
    Prefs::SetBackend(std::move(prefs));
    WindowState def;
    // Unlike the 800 by 600 in the texts, so a partly accepted record would show up in the checks.
    def.w = 1280, def.h = 720;
    WindowState s = LoadWindowState(def, kOne);
    EXPECT_EQ(s.w, 1280) << t;
    EXPECT_EQ(s.h, 720) << t;
    EXPECT_FALSE(s.placed) << t;
    EXPECT_FALSE(s.fullscreen) << t;
    EXPECT_EQ(s.x, (1920 - 1280) / 2) << t << ": centred";
  }
  Prefs::SetBackend(nullptr);
}

TEST(WindowState, FitsTheDisplaysThereAreNow) {
  // The numbers after the displays are the expected result, not input.
  struct Case {
    const char* what;
    WindowState in;
    const std::vector<DisplayArea>* displays;
    int x, y, w, h;
    bool placed;
  };
  auto st = [](int x, int y, int w, int h) {
    WindowState s;
    s.x = x, s.y = y, s.w = w, s.h = h, s.placed = true;
    return s;
  };
  // Centring halves what is left over: 1280x720 on 1920x1080 gives x = 640 / 2 = 320 and y = 360 /
  // 2 = 180. At x = 1900 only 20 pixels of the window show, so it is centred; at 1400 there are
  // 520 of 1000, so it stays. INT_MAX + 1280 does not fit an int, so edges cannot be summed in
  // that type.
  const Case cases[] = {
      {"on the display: kept", st(200, 100, 1280, 720), &kOne, 200, 100, 1280, 720, true},
      {"far to the right: centred", st(5000, 100, 1280, 720), &kOne, 320, 180, 1280, 720, false},
      {"above the top: centred", st(100, -700, 1280, 720), &kOne, 320, 180, 1280, 720, false},
      {"only a sliver on screen: centred", st(1900, 100, 800, 600), &kOne, 560, 240, 800, 600, false},
      {"half off the right edge, title bar on: kept", st(1400, 300, 1000, 600), &kOne, 1400, 300, 1000, 600, true},
      {"on the display to the left: kept", st(-1200, -100, 1000, 700), &kTwo, -1200, -100, 1000, 700, true},
      {"that display is gone: centred", st(-1200, -100, 1000, 700), &kOne, 460, 190, 1000, 700, false},
      {"too big: the biggest display", st(0, 0, 100000, 90000), &kOne, 0, 0, 1920, 1080, true},
      {"too small: the smallest usable", st(10, 10, 1, -5), &kOne, 10, 10, WindowState::kMinW, WindowState::kMinH, true},
      {"at the ends of int: no overflow", st(INT_MAX, INT_MIN, 1280, 720), &kOne, 320, 180, 1280, 720, false},
  };
  for (const Case& c : cases) {
    WindowState s = FitWindowState(c.in, *c.displays);
    // A window that had to be centred comes back with placed false; one that was only resized
    // keeps it true.
    EXPECT_EQ(s.placed, c.placed) << c.what;
    EXPECT_EQ(s.w, c.w) << c.what;
    EXPECT_EQ(s.h, c.h) << c.what;
    EXPECT_EQ(s.x, c.x) << c.what;
    EXPECT_EQ(s.y, c.y) << c.what;
  }
  WindowState none = FitWindowState(st(50, 50, 800, 600), {});
  EXPECT_TRUE(none.placed) << "with no display known, a modest window stays where it was";
}
