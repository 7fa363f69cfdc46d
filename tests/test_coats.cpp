// The cat's coats: earned with the record's lifetime tokens, picked on the menu, kept under a
// key of their own, and never a byte of the save record.
#include <gtest/gtest.h>

#include "game/cat/cat_wardrobe.h"
#include "game/cat/coats.h"
#include "ui_support.h"

namespace {
std::string Record(int32_t total) {
  SaveData d;
  d.totalBatteries = total;
  d.tutorialDone = true;
  return d.ToJson();
}
}  // namespace

TEST(Coats, TheFirstIsFreeThePricesRiseAndTheLastTakesHours) {
  const auto& coats = Coats();
  ASSERT_GE(kCoatCount, 8);
  EXPECT_EQ(coats[0].tokens, 0);
  for (int i = 1; i < kCoatCount; ++i) EXPECT_GT(coats[i].tokens, coats[i - 1].tokens) << i;
  // A player takes about a token a second: three hours is some ten thousand.
  EXPECT_GE(coats[kCoatCount - 1].tokens, 9000);
  for (const Coat& c : coats) EXPECT_TRUE(*c.ru && *c.en);
}

TEST(Coats, ThresholdsUnlockAtTheirPriceExactly) {
  const int32_t price = Coats()[3].tokens;
  struct Case {
    int coat;
    int32_t total;
    bool unlocked;
    int32_t toGo;
  } cases[] = {
      {0, 0, true, 0},          {3, price - 1, false, 1}, {3, price, true, 0}, {3, price + 500, true, 0},
      {3, 0, false, price},     {-1, 99999, false, 0},    {kCoatCount, 99999, false, 0},
      // A record read with a negative count: the gap grows with it, and stops at the top.
      {3, -5, false, price + 5}, {3, INT32_MIN, false, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoatUnlocked(c.coat, c.total), c.unlocked) << c.coat << " at " << c.total;
    EXPECT_EQ(CoatTokensToGo(c.coat, c.total), c.toGo) << c.coat << " at " << c.total;
  }
}

TEST(Coats, AKeptChoiceThatDoesNotReadIsTheFirstCoat) {
  struct Case {
    const char* text;
    int coat;
  } cases[] = {
      {R"({"coat":3})", 3}, {R"({"coat":8,"x":1})", 8}, {"", 0},          {"{", 0},          {"not json", 0},
      {R"({})", 0},         {R"({"coat":-1})", 0},      {R"({"coat":9})", 0}, {R"({"coat":"2"})", 0}, {R"({"coat":2.5})", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CoatChoice::FromJson(c.text), c.coat) << c.text;
  EXPECT_EQ(CoatChoice::ToJson(4), R"({"coat":4})");
}

TEST(Coats, TheKeptCoatIsWornWhenEarnedAndTheFirstOtherwise) {
  struct Case {
    int32_t total;
    const char* kept;
    int worn;
  } cases[] = {
      {Coats()[2].tokens, R"({"coat":2})", 2},
      {Coats()[2].tokens - 1, R"({"coat":2})", 0},  // a record started afresh
      {100000, "garbage", 0},
      {100000, nullptr, 0},
  };
  for (const Case& c : cases) {
    World w(Record(c.total), false);
    if (c.kept) Prefs::SetString(CoatChoice::PrefsKey, c.kept);
    w.Step(2);
    EXPECT_EQ(w.s.wardrobe->worn, c.worn) << (c.kept ? c.kept : "(none)") << " at " << c.total;
    EXPECT_EQ(w.s.wardrobe->LookCoat(), c.worn);
    EXPECT_FALSE(w.s.wardrobe->LookSilhouette());
  }
}

TEST(Coats, LookingAtALockedCoatShowsASilhouetteAndKeepsTheWornOne) {
  // Coats 0 and 1 are earned, 2 is not.
  World w(Record(Coats()[1].tokens));
  w.Step();
  CatWardrobe& wr = *w.s.wardrobe;
  const Color fur = wr.fur->color;
  wr.Step(1);
  w.Step();
  EXPECT_EQ(wr.worn, 1);
  EXPECT_EQ(w.prefs->data[CoatChoice::PrefsKey], R"({"coat":1})");
  const int stores = w.prefs->stores;
  wr.Step(1);
  w.Step();
  EXPECT_EQ(wr.shown, 2);
  EXPECT_TRUE(wr.ShownLocked());
  EXPECT_TRUE(wr.LookSilhouette());
  EXPECT_EQ(wr.worn, 1) << "a coat not earned is never worn";
  EXPECT_EQ(w.prefs->stores, stores) << "nor kept";
  EXPECT_LT(wr.fur->color.r, 0.05f);
  EXPECT_EQ(wr.fur->mainTexture, nullptr);

  // Round the end of the list and back to the start: the cat as it was built.
  wr.Step(-2);
  w.Step();
  EXPECT_EQ(wr.worn, 0);
  EXPECT_EQ(wr.fur->color, fur);

  // A run shows the coat worn, whatever the menu last showed.
  wr.Step(-1);  // the last coat, not earned
  w.Step();
  EXPECT_TRUE(wr.LookSilhouette());
  w.gm().StartRun();
  w.Step();
  EXPECT_FALSE(wr.LookSilhouette());
  EXPECT_EQ(wr.LookCoat(), 0);
}

// The save record stays byte for byte what it is without coats: the same run with the coats
// looked through first writes the very same record text, and the choice sits under its own key.
TEST(Coats, TheRecordIsByteIdenticalWithAndWithoutCoats) {
  auto play = [](bool dress) {
    World w(Record(Coats()[4].tokens), false, true);
    w.Step();
    if (dress) {
      w.s.wardrobe->Step(1);
      w.s.wardrobe->Step(1);
      w.s.wardrobe->Step(1);
    }
    w.Step(15000);
    EXPECT_GE(w.gm().Data.runs, 1) << "the bot ended a run";
    std::string kept = w.prefs->data.count(CoatChoice::PrefsKey) ? w.prefs->data[CoatChoice::PrefsKey] : "";
    return std::make_pair(w.Stored(), kept);
  };
  auto plain = play(false);
  auto dressed = play(true);
  EXPECT_EQ(dressed.first, plain.first);
  EXPECT_EQ(plain.second, "");
  EXPECT_EQ(dressed.second, R"({"coat":3})");
  EXPECT_EQ(dressed.first.find("coat"), std::string::npos);
}

TEST(CoatPicker, KeysPadShouldersArrowsAndATapOnTheCatChangeTheCoat) {
  UiWorld u(Record(100000));
  u.Step();
  CatWardrobe& wr = *u.w->s.wardrobe;
  struct Case {
    const char* line;
    int step;
  } cases[] = {{"key tap Right", 1}, {"key tap D", 1}, {"key tap Left", -1}, {"key tap A", -1},
               {"pad tap RightShoulder", 1}, {"pad tap LeftShoulder", -1}, {"pad tap DpadRight", 1}};
  for (const Case& c : cases) {
    int before = wr.shown;
    u.sounds.clear();
    Tap(u, c.line);
    u.Step();
    EXPECT_EQ(wr.shown, ((before + c.step) % kCoatCount + kCoatCount) % kCoatCount) << c.line;
    EXPECT_EQ(u.sounds, std::vector<std::string>{"click"}) << c.line;
  }
  EXPECT_EQ(u.gm().State, GameState::Menu);
  EXPECT_EQ(u.w->player().lane, 0) << "the menu's lane keys move no cat";

  const UIManager::CoatPickerLayout l = UIManager::CoatPicker(u.ui().W, u.ui().H);
  for (auto [r, step] : {std::pair{l.next, 1}, std::pair{l.prev, -1}, std::pair{l.cat, 1}}) {
    int before = wr.shown;
    u.Click(r.Center() * u.ui().s);
    EXPECT_EQ(wr.shown, ((before + step) % kCoatCount + kCoatCount) % kCoatCount);
  }
}

// The picker's rectangles sit inside the frame and clear of every element the menu had
// before, at every size: desktop and phone, landscape and portrait, square and very wide.
TEST(CoatPicker, NothingOfItCoversTheMenusOwnElements) {
  struct Size {
    int w, h;
    bool mobile;
  } sizes[] = {{1280, 720, false}, {1920, 1080, false}, {1080, 1920, false}, {800, 800, false}, {3440, 1440, false},
               {640, 1400, false}, {1080, 1920, true}, {1920, 1080, true}, {1170, 2532, true}, {1000, 1000, true},
               {2400, 1080, true}};
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const Size& z : sizes) {
    Host::SetMobile(z.mobile);
    Screen::SetSize(z.w, z.h);
    const float s = std::min(z.w, z.h) / UIManager::RefSize();
    const float W = z.w / s, H = z.h / s;
    const float yb = 0.66f * H;
    std::vector<Rect> menu;
    for (float y0 : {0.05f * H - 4, 0.05f * H + 4}) {
      menu.push_back(Rect(20, y0, W - 40, 96));
      menu.push_back(Rect(20, y0 + 92, W - 40, 44));
      menu.push_back(Rect(40, y0 + 142, W - 80, 70));
    }
    menu.push_back(Rect(0, yb - 52, W, 44));
    const float k = 1.035f;  // the play button at the top of its pulse
    menu.push_back(Rect(W / 2 - 230 * k, yb + 50 - 50 * k, 460 * k, 100 * k));
    menu.push_back(Rect(40, yb + 118, W - 80, 70));
    menu.push_back(Rect(W - 112, 18, 92, 92));
    menu.push_back(Rect(0, H - 44, W - 18, 36));
    const auto l = UIManager::CoatPicker(W, H);
    const Rect mine[] = {l.prev, l.next, l.name, l.toGo, l.cat};
    for (const Rect& r : mine) {
      EXPECT_GE(r.x, 0) << z.w << "x" << z.h;
      EXPECT_LE(r.x + r.width, W) << z.w << "x" << z.h;
      for (const Rect& m : menu)
        EXPECT_FALSE(overlap(r, m)) << z.w << "x" << z.h << (z.mobile ? " phone" : "") << ": (" << r.x << ", " << r.y << ", "
                                    << r.width << ", " << r.height << ") covers (" << m.x << ", " << m.y << ", " << m.width
                                    << ", " << m.height << ")";
    }
    for (int i = 0; i < 5; ++i)
      for (int j = i + 1; j < 5; ++j)
        EXPECT_FALSE(overlap(mine[i], mine[j])) << i << " " << j;
  }
  Host::SetMobile(false);
  Screen::SetSize(1280, 720);
}

TEST(CoatPicker, ALockedCoatShowsItsNameAndTheTokensToGoInBothLanguages) {
  const int32_t total = Coats()[1].tokens;
  for (const char* lang : {"ru", "en"}) {
    UiWorld u(Record(total));
    Loc::SetLanguage(lang);
    u.w->s.wardrobe->Step(2);
    u.Step();
    EXPECT_TRUE(u.Drew(CoatName(2))) << lang;
    const std::string toGo = Loc::Format(CoatToGoFormat(), Coats()[2].tokens - total);
    EXPECT_TRUE(u.Drew(toGo)) << lang << ": " << toGo;
  }
}
