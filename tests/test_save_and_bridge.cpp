/*
 * Checks how stored text turns into a save record, what start-up does with that record and with
 * the host's settings, and how the bridge answers its callers. Text goes in through the preference
 * store or straight through FromJson, and comes out as a SaveData that the tests compare whole or
 * by field. The bridge tests call its On... methods by hand, in the order the page would, and
 * count the callbacks that follow. Preferences, host settings, language and physics are global, so
 * tests that build a scene themselves reset them before and after.
 */
#include <gtest/gtest.h>

#include "world.h"

TEST(SaveData, FreshRecordText) {
  // Compared as exact text, so the order of the keys and the lack of spaces are pinned along with
  // the values.
  EXPECT_EQ(SaveData{}.ToJson(),
            R"({"best":0,"totalBatteries":0,"runs":0,"bestCombo":0,"tutorialDone":false,"muted":false})");
}

TEST(SaveData, RoundTrip) {
  // The four counts all differ, so two of them swapped in writing or reading would show.
  SaveData d{42, 17, 3, 12, true, true};
  EXPECT_EQ(d.ToJson(), R"({"best":42,"totalBatteries":17,"runs":3,"bestCombo":12,"tutorialDone":true,"muted":true})");
  auto back = SaveData::FromJson(d.ToJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
}

// An empty expect is the default record, which is how a rejected text shows up after start-up.
struct StoredCase {
  const char* name;
  std::string text;
  SaveData expect;  // what start-up ends with
};
// Test listings name the case rather than dump its bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredText : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredText, YieldsRecordAndKeepsTextUntilPersist) {
  const auto& c = GetParam();
  World w(c.text);
  ASSERT_EQ(w.gm().State, GameState::Menu);
  EXPECT_EQ(w.gm().Data, c.expect);
  // Start-up only reads: the bad text stays stored until the next write.
  EXPECT_EQ(w.Stored(), c.text);
  // The text comparison alone would miss a write of the same text; the counter catches it.
  EXPECT_EQ(w.prefs->stores, 0);
  // The toggle forces the first write. The whole record is stored, not just the changed flag: for
  // {"best":42} the new text has all six keys, with best 42 and muted true.
  w.gm().ToggleMute();
  SaveData after = c.expect;
  after.muted = !after.muted;
  EXPECT_EQ(w.Stored(), after.ToJson());
}

// Repeats 13 bytes: the 12 characters of the literal and its terminating zero at index 12. The
// string therefore holds NUL, control and non-UTF-8 bytes, and keeps its full length because it
// was built with n.
std::string Garbage(size_t n) {
  std::string s(n, 'x');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>("{[\"x1,:]} \x01\xff"[i % 13]);
  return s;
}

// One bad known field rejects the whole record: with best "lots", the valid runs of 2 is dropped
// too. Unknown keys and missing ones do no harm. The nested case has 100000 open brackets, which
// would exhaust the stack of a parser that recurses without a limit. The names become part of the
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(StoredCase{"NotJson", "hello world", {}}, StoredCase{"Truncated", R"({"best":12,"runs")", {}},
                      StoredCase{"OnlyBest", R"({"best":42})", SaveData{42, 0, 0, 0, false, false}},
                      StoredCase{"UnknownKeysIgnored", R"({"best":7,"coins":99,"muted":true})", SaveData{7, 0, 0, 0, false, true}},
                      StoredCase{"WrongTypes", R"({"best":"lots","runs":2})", {}},
                      StoredCase{"FloatForInt", R"({"best":1.5})", {}},
                      StoredCase{"BeyondInt32", R"({"best":3000000000})", {}},
                      StoredCase{"NegativeBeyondInt32", R"({"best":-3000000000})", {}},
                      StoredCase{"Garbage10MB", Garbage(10 * 1024 * 1024), {}}, StoredCase{"Array", R"([1,2,3])", {}},
                      StoredCase{"Null", "null", {}},
                      StoredCase{"NegativeCount", R"({"best":40,"runs":-1})", SaveData{40, 0, -1, 0, false, false}},
                      StoredCase{"WholeFloat", R"({"best":4242.0,"runs":3e0})", SaveData{4242, 0, 3, 0, false, false}},
                      StoredCase{"EmptyObject", "{}", {}},
                      StoredCase{"DeeplyNested", "{\"best\":" + std::string(100000, '[') + std::string(100000, ']') + "}", {}},
                      StoredCase{"CountsAtTheTop", R"({"totalBatteries":2147483647,"runs":2147483647})",
                                 SaveData{0, 2147483647, 2147483647, 0, false, false}},
                      StoredCase{"Full", R"({"best":5,"totalBatteries":6,"runs":7,"bestCombo":8,"tutorialDone":true,"muted":false})",
                                 SaveData{5, 6, 7, 8, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, EmptyStoreReachesMenuAndWritesNothing) {
  World w;
  EXPECT_EQ(w.gm().State, GameState::Menu);
  EXPECT_EQ(w.gm().Data, SaveData{});
  EXPECT_EQ(w.prefs->stores, 0);
  EXPECT_EQ(Application::targetFrameRate, 60);
  // Looked up by name, so the order of the quality levels may change without breaking this.
  EXPECT_EQ(QualitySettings::names()[QualitySettings::GetQualityLevel()], "PC");
  ASSERT_EQ(Log::Captured().size(), 1u);
  EXPECT_EQ(Log::Captured()[0], "[OrvikBridge] LoadingAPI.ready()");
}

TEST(StartUp, MobilePicksMobileQualityAndMutedSilences) {
  ResetGlobals();
  Host::SetMobile(true);
  auto p = std::make_unique<MemoryPrefs>();
  // Filled before the move below, which leaves p null.
  p->data[OrvikBridge::PrefsKey] = R"({"muted":true})";
  Prefs::SetBackend(std::move(p));
  {
    // The inner block destroys the scene before the physics and the globals are reset.
    Scene scene;
    BuildNimboScene(scene, {});
    FrameLoop::RunFrame(scene, 1.0f / 60);
    EXPECT_EQ(QualitySettings::names()[QualitySettings::GetQualityLevel()], "Mobile");
    EXPECT_EQ(Audio::GetVolume(), 0.0f);
  }
  Physics::Reset();
  ResetGlobals();
}

TEST(StartUp, LanguageFromTheSystem) {
  for (auto [sys, ru] : {std::pair{"ru", true}, {"ru_RU", true}, {"en", false}, {"de", false}}) {
    ResetGlobals();
    Host::SetLanguage(sys);
    Prefs::SetBackend(std::make_unique<MemoryPrefs>());
    // Starts each pass from English, so a Russian result must come from start-up and not from the
    // pass before.
    Loc::SetLanguage("en");
    {
      Scene scene;
      BuildNimboScene(scene, {});
      FrameLoop::RunFrame(scene, 1.0f / 60);
      EXPECT_EQ(Loc::IsRu(), ru) << sys;
    }
    Physics::Reset();
  }
  ResetGlobals();
}

TEST(Bridge, AnswersAtMostOnce) {
  World w;
  OrvikBridge& b = *OrvikBridge::I;
  int calls = 0;
  std::string got;
  // Offline is switched off so that the answers can be handed in by the On... calls below.
  b.offline = false;
  b.Init([&](std::string l) {
    ++calls;
    got = l;
  });
  b.OnSdkReady("");
  // The late "en" must change nothing: the count stays 1 and the language stays "ru".
  b.OnSdkReady("en");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, "ru");  // an empty language answers Russian

  int loads = 0;
  b.Load([&](std::string) { ++loads; });
  b.OnDataLoaded("{}");
  b.OnDataLoaded("{}");
  EXPECT_EQ(loads, 1);

  // Starts as true, so the false below also proves that the callback ran.
  bool granted = true;
  b.ShowRewarded([&](bool g) { granted = g; });
  b.OnRewardedClosed("yes");
  EXPECT_FALSE(granted);

  OrvikBridge::adOpen = true;
  b.OnAdClosed("");  // no pending interstitial: still clears the flag
  EXPECT_FALSE(OrvikBridge::adOpen);
}

// The pause is the combination of four reasons: ad, hidden page, lost focus and SDK pause. An
// event is raised when the combined state flips, not when a single reason does.
TEST(Bridge, PauseChangedOnlyOnCombinedChanges) {
  World w;
  OrvikBridge& b = *OrvikBridge::I;
  std::vector<bool> raised;
  OrvikBridge::PauseChanged().Subscribe([&](bool p) { raised.push_back(p); });
  b.OnAdOpen();
  b.OnVisibility("hidden");  // already paused: nothing
  b.OnAdClosed();            // still hidden: nothing
  // The ad has already closed, so this clears the last reason and raises false.
  b.OnVisibility("visible");
  b.OnFocusChanged("blur");
  b.OnFocusChanged("blur");  // already set: nothing
  b.OnFocusChanged("focus");
  b.OnSdkPause();
  b.OnSdkResume();
  EXPECT_EQ(raised, (std::vector<bool>{true, false, true, false, true, false}));
  b.OnVisibility("Hidden");  // only the exact text hides
  EXPECT_FALSE(OrvikBridge::hidden);
}

TEST(Bridge, OfflineLogLines) {
  World w;
  // Drops the lines logged at start-up, so the comparison below sees just the two calls.
  Log::Captured().clear();
  OrvikBridge::I->ShowFullscreen([] {});
  OrvikBridge::I->ShowRewarded([](bool) {});
  EXPECT_EQ(Log::Captured(), (std::vector<std::string>{"[OrvikBridge] showFullscreenAdv (offline)",
                                                       "[OrvikBridge] showRewardedVideo (offline) -> rewarded"}));
}

TEST(Bridge, SecondBridgeRemovesItself) {
  World w;
  OrvikBridge* first = OrvikBridge::I;
  Node* n = w.scene->CreateNode("Another");
  n->Add<OrvikBridge>();
  // The duplicate is gone by the end of one frame, while the first bridge stays in place.
  w.Step();
  EXPECT_EQ(OrvikBridge::I, first);
  EXPECT_EQ(w.scene->Find("Another"), nullptr);
}

// The record as the game writes it is read without the general parser; every text near that
// form must read exactly as JSON says, whichever way it goes.
TEST(SaveData, TextsNearTheWrittenForm) {
  // Head, a number and tail join into a record in exactly the written form, so each case bends one
  // spot of it.
  const std::string head = R"({"best":)", tail = R"(,"totalBatteries":2,"runs":3,"bestCombo":4,"tutorialDone":true,"muted":false})";
  struct Case {
    std::string text;
    std::optional<int32_t> best;  // nothing: not a record
  } cases[] = {
      {head + "1" + tail, 1},
      {head + "0" + tail, 0},
      {head + "2147483647" + tail, 2147483647},
      {head + "2147483648" + tail, std::nullopt},  // beyond int32
      {head + "007" + tail, std::nullopt},         // JSON has no leading zeros
      {head + "-1" + tail, -1},                    // a negative count is read as it stands
      {head + "-0" + tail, 0},
      {head + "1.0" + tail, 1},                    // a whole number, written as a float
      {head + "1e2" + tail, 100},
      {head + "1.5" + tail, std::nullopt},         // a fraction
      {head + "2147483648.0" + tail, std::nullopt},
      {head + " 5" + tail, 5},
      {"\xEF\xBB\xBF" + head + "6" + tail, 6},
      {head + "7" + tail + " ", 7},
      {head + "8" + tail + "x", std::nullopt},
      {head + "9" + tail.substr(0, tail.size() - 1), std::nullopt},
      {R"({"runs":3,"best":10})", 10},
      {head + "11" + R"(,"totalBatteries":2,"runs":3,"bestCombo":4,"tutorialDone":1,"muted":false})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto d = SaveData::FromJson(c.text);
    // Stops here on a mismatch, since the lines below read through both optionals.
    ASSERT_EQ(d.has_value(), c.best.has_value()) << c.text;
    if (d) {
      EXPECT_EQ(d->best, *c.best) << c.text;
      // Each accepted text has runs 3, so this shows that reading went on correctly after the
      // unusual number.
      EXPECT_EQ(d->runs, 3) << c.text;
    }
  }
}
