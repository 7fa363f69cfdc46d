// The bridge online: a page's portal host takes the requests and answers later, by name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>

#include "game/save/save_data.h"
#include "engine/page_text.h"
#include "world.h"

namespace {
// A portal that writes down every request it is handed and answers only when told to.
struct FakeHost : PortalHost {
  std::vector<std::string> requests;  // names, in order
  std::vector<std::string> saved;     // the save texts, as they arrived
  std::set<PortalRequest> refused;    // kinds this host does not take
  bool Send(PortalRequest r, const std::string& text) override {
    if (refused.count(r)) return false;
    requests.push_back(PortalRequestName(r));
    if (r == PortalRequest::Save) saved.push_back(text);
    return true;
  }
};

// A game whose page has a portal host, stepped at 60 frames a second.
struct OnlineWorld {
  FakeHost* host;
  World w;
  explicit OnlineWorld(const std::string& stored = "") : w(stored, false) {
    auto h = std::make_unique<FakeHost>();
    host = h.get();
    Portal::SetHost(std::move(h));
  }
  OrvikBridge& bridge() { return *OrvikBridge::I; }
  void Seconds(float s) { w.Step(static_cast<int>(s * 60.0f + 0.5f)); }
  // Start-up answered at once: the menu with a record that skips the tutorial.
  void ToMenu(const std::string& save = R"({"tutorialDone":true})") {
    w.Step();
    bridge().OnSdkReady("en");
    bridge().OnDataLoaded(save);
    w.Step();
  }
  void ToGameOver() {
    NimboAction("play");
    w.gm().Crash({});
    Seconds(1.0f);
  }
  std::string Requests() const {
    std::string s;
    for (auto& r : host->requests) s += (s.empty() ? "" : " ") + r;
    return s;
  }
};

// One line of a case's script: "step N", "wait SECONDS", "crash", "game ACTION" or a host
// callback with its argument ("OnSdkReady en", "OnDataLoaded {...}").
void RunScript(OnlineWorld& o, const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line, ';')) {
    std::istringstream in(line);
    std::string word, rest;
    in >> word;
    std::getline(in >> std::ws, rest);
    if (word.empty()) continue;
    if (word == "step") o.w.Step(std::stoi(rest));
    else if (word == "wait") o.Seconds(std::stof(rest));
    else if (word == "crash") o.w.gm().Crash({});
    else if (word == "game") NimboAction(rest);
    else ASSERT_TRUE(o.bridge().Call(word, rest)) << word;
  }
}

struct OnlineCase {
  const char* name;
  const char* script;    // after start-up reached the menu (unless `fromStart`)
  const char* requests;  // what reached the host over the whole session
  GameState state;
  bool revived = false;
  bool fromStart = false;
};
void PrintTo(const OnlineCase& c, std::ostream* os) { *os << c.name; }

class OnlineScript : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(OnlineScript, RequestsAndOutcome) {
  const auto& c = GetParam();
  OnlineWorld o;
  if (!c.fromStart) o.ToMenu();
  RunScript(o, c.script);
  EXPECT_EQ(o.Requests(), c.requests);
  EXPECT_EQ(o.w.gm().State, c.state);
  EXPECT_EQ(o.w.gm().Revived, c.revived);
}

constexpr const char* kStart = "Init Load GameReady";

INSTANTIATE_TEST_SUITE_P(
    Cases, OnlineScript,
    ::testing::Values(
        // Start-up waits in Loading for each answer, and reports ready once.
        OnlineCase{"NoAnswerYet", "step 120", "Init", GameState::Loading, false, true},
        OnlineCase{"LanguageButNoSave", "step 1; OnSdkReady en; step 120", "Init Load", GameState::Loading, false, true},
        OnlineCase{"BothLate", "step 60; OnSdkReady ru; step 60; OnDataLoaded {}; step 1", kStart, GameState::Menu, false, true},
        OnlineCase{"AnswersTwice", "step 1; OnSdkReady en; OnSdkReady en; OnDataLoaded {}; OnDataLoaded {}; step 2", kStart,
                   GameState::Menu, false, true},
        OnlineCase{"SaveBeforeLanguage", "step 1; OnDataLoaded {}; step 60", "Init", GameState::Loading, false, true},
        // Gameplay markers and the save at the end of a run.
        OnlineCase{"RunPauseResumeEnd", "game play; wait 0.5; game pause; game resume; crash; wait 1",
                   "Init Load GameReady GameplayStart GameplayStop GameplayStart GameplayStop Save", GameState::GameOver},
        OnlineCase{"HostPauseStopsTheRun", "game play; OnSdkPause; OnSdkResume; wait 0.5", "Init Load GameReady GameplayStart GameplayStop",
                   GameState::Paused},
        // The rewarded advertisement.
        OnlineCase{"RewardGranted", "game play; crash; wait 1; game revive; OnAdOpen; OnRewardedClosed 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded GameplayStart", GameState::Playing, true},
        OnlineCase{"RewardDeclined", "game play; crash; wait 1; game revive; OnAdOpen; OnRewardedClosed 0; step 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded", GameState::GameOver},
        OnlineCase{"RewardGrantedTwice", "game play; crash; wait 1; game revive; OnRewardedClosed 1; OnRewardedClosed 1; step 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded GameplayStart", GameState::Playing, true},
        OnlineCase{"RewardAskedAgainAfterDecline",
                   "game play; crash; wait 1; game revive; OnRewardedClosed 0; game revive; OnRewardedClosed 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded ShowRewarded GameplayStart",
                   GameState::Playing, true},
        OnlineCase{"RewardNeverAnswered", "game play; crash; wait 1; game revive; wait 9; OnRewardedClosed 1; step 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded", GameState::GameOver},
        OnlineCase{"RewardOpenNeverClosed", "game play; crash; wait 1; game revive; OnAdOpen; wait 91; OnRewardedClosed 1",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded", GameState::GameOver},
        // The interstitial stands before the second request to play again.
        OnlineCase{"InterstitialClosed", "game play; crash; wait 1; game again; crash; wait 1; game again; OnAdOpen; wait 3; OnAdClosed",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen GameplayStart",
                   GameState::Playing},
        OnlineCase{"InterstitialStillOpen", "game play; crash; wait 1; game again; crash; wait 1; game again; OnAdOpen; wait 60",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen",
                   GameState::GameOver},
        OnlineCase{"InterstitialNeverAnswered", "game play; crash; wait 1; game again; crash; wait 1; game again; wait 9",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen GameplayStart",
                   GameState::Playing},
        OnlineCase{"InterstitialClosedLate",
                   "game play; crash; wait 1; game again; crash; wait 1; game again; wait 9; OnAdClosed; OnAdClosed",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen GameplayStart",
                   GameState::Playing},
        OnlineCase{"InterstitialClosedTwice",
                   "game play; crash; wait 1; game again; crash; wait 1; game again; OnAdClosed; OnAdClosed; crash; wait 1; game again",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen GameplayStart "
                   "GameplayStop Save GameplayStart",
                   GameState::Playing},
        // The wait holds while the page is hidden or the host has paused the game.
        OnlineCase{"NeverAnsweredWhileHidden", "game play; crash; wait 1; game revive; OnVisibility hidden; wait 20",
                   "Init Load GameReady GameplayStart GameplayStop Save ShowRewarded", GameState::GameOver},
        OnlineCase{"NeverAnsweredWhileHostPaused", "game play; crash; wait 1; game again; crash; wait 1; game again; OnSdkPause; wait 20",
                   "Init Load GameReady GameplayStart GameplayStop Save GameplayStart GameplayStop Save ShowFullscreen",
                   GameState::GameOver}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Online, WaitRunsOnWhenThePageIsBack) {
  // The wait that held while hidden runs on once the page is back.
  OnlineWorld o;
  o.ToMenu();
  o.ToGameOver();
  NimboAction("revive");
  o.bridge().OnVisibility("hidden");
  o.Seconds(20);
  EXPECT_TRUE(o.w.gm().AdBusy());
  o.bridge().OnVisibility("visible");
  o.Seconds(8.1f);
  EXPECT_FALSE(o.w.gm().AdBusy());
}

TEST(Online, OpenAdPausesAndSilencesUntilItCloses) {
  OnlineWorld o;
  o.ToMenu();
  o.ToGameOver();
  NimboAction("again");
  o.w.gm().Crash({});
  o.Seconds(1);
  NimboAction("again");
  o.bridge().OnAdOpen();
  o.Seconds(0.5f);
  EXPECT_TRUE(Audio::IsPaused());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  o.bridge().OnAdClosed();
  o.w.Step();
  EXPECT_FALSE(Audio::IsPaused());
  EXPECT_EQ(o.w.gm().State, GameState::Playing);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(Online, TimedOutAdLetsSoundAndTimeBack) {
  OnlineWorld o;
  o.ToMenu();
  o.ToGameOver();
  NimboAction("revive");
  o.bridge().OnAdOpen();
  o.Seconds(89);
  EXPECT_TRUE(Audio::IsPaused());
  o.Seconds(1.1f);
  EXPECT_FALSE(Audio::IsPaused());
  EXPECT_FALSE(OrvikBridge::adOpen);
  EXPECT_EQ(o.w.gm().State, GameState::GameOver);
  EXPECT_FALSE(o.w.gm().AdBusy());
  // The host's own waits replace the game's.
  Portal::Host()->adOpenWait = 2.0f;
  NimboAction("revive");
  o.Seconds(2.1f);
  EXPECT_FALSE(o.w.gm().AdBusy());
}

TEST(Online, SaveTextPassesUnchanged) {
  OnlineWorld o(R"({"best":7})");
  o.ToMenu("");  // the host has nothing: the local copy is read
  EXPECT_EQ(o.w.gm().Data.best, 7);
  std::string odd = "{\"best\":1,\"note\":\"\xd0\xba\xd0\xbe\xd1\x82 \\\"x\\\"\\n\"}";
  o.bridge().Save(odd);
  ASSERT_EQ(o.host->saved.size(), 1u);
  EXPECT_EQ(o.host->saved[0], odd);
  EXPECT_EQ(o.w.Stored(), odd);  // and a local copy
  std::string got;
  o.bridge().Load([&](std::string t) { got = t; });
  o.bridge().OnDataLoaded(odd);
  EXPECT_EQ(got, odd);
}

TEST(Online, NewRequestReplacesAnUnansweredOne) {
  OnlineWorld o;
  o.ToMenu();
  std::vector<std::string> answered;
  o.bridge().Load([&](std::string t) { answered.push_back("first " + t); });
  o.bridge().Load([&](std::string t) { answered.push_back("second " + t); });
  o.bridge().OnDataLoaded("{}");
  o.bridge().OnDataLoaded("{}");
  EXPECT_EQ(answered, (std::vector<std::string>{"second {}"}));
}

TEST(Online, RequestsTheHostDoesNotTakeAreAnsweredLocally) {
  OnlineWorld o(R"({"best":9,"tutorialDone":true})");
  o.host->refused = {PortalRequest::Init, PortalRequest::Load, PortalRequest::ShowRewarded};
  o.w.Step();
  EXPECT_EQ(o.w.gm().State, GameState::Menu);
  EXPECT_EQ(o.w.gm().Data.best, 9);
  o.ToGameOver();
  NimboAction("revive");
  EXPECT_EQ(o.w.gm().State, GameState::Playing);
  EXPECT_EQ(o.Requests(), "GameReady GameplayStart GameplayStop Save GameplayStart");
}

TEST(Online, NoHostStaysOffline) {
  World w;
  EXPECT_EQ(w.gm().State, GameState::Menu);
  EXPECT_EQ(Portal::Host(), nullptr);
  w.gm().StartRun();
  w.gm().Crash({});
  w.Step(60);
  w.gm().Revive();
  EXPECT_EQ(w.gm().State, GameState::Playing);
}
}  // namespace

namespace {
// The host's answer to the load and the copy this side keeps, against what the game plays on
// with, what it says, and what its next save leaves on both sides.
struct LoadCase {
  const char* name;
  std::string host;  // the answer's bytes, a NUL among them where the case says
  bool refused;      // the page would not hand it over (too long)
  const char* local;
  int best;          // the record played on with
  const char* said;  // a piece of the one warning, or "" for none
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
class HostLoad : public ::testing::TestWithParam<LoadCase> {};

constexpr const char* kLocal = R"({"best":5000,"totalBatteries":0,"runs":40,"bestCombo":0,"tutorialDone":true,"muted":false})";

TEST_P(HostLoad, DamagedHostTextGivesWayToTheLocalCopy) {
  const auto& c = GetParam();
  OnlineWorld o(c.local);
  Log::ForgetWarnings();
  o.w.Step();
  o.bridge().OnSdkReady("en");
  PageText name = TakePageText("OnDataLoaded", 12);
  PageText text = c.refused ? TakePageText(nullptr, 10'000'000) : TakePageText(c.host.data(), c.host.size());
  ASSERT_TRUE(o.bridge().CallFromPage(name, text));
  o.w.Step();
  ASSERT_EQ(o.w.gm().State, GameState::Menu);
  EXPECT_EQ(o.w.gm().Data.best, c.best);
  if (*c.said) {
    ASSERT_EQ(Log::Warnings().size(), 1u);
    EXPECT_NE(Log::Warnings()[0].find(c.said), std::string::npos) << Log::Warnings()[0];
  } else {
    EXPECT_TRUE(Log::Warnings().empty());
  }
  // The next save carries the record played on with, one run more, to the host and to the
  // local copy (a fresh record skips its tutorial here, which would forgive the crash).
  o.w.gm().Data.tutorialDone = true;
  const int runs = o.w.gm().Data.runs;
  o.ToGameOver();
  ASSERT_FALSE(o.host->saved.empty());
  auto sent = SaveData::FromJson(o.host->saved.back());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->best, std::max(c.best, o.w.gm().Score()));
  EXPECT_EQ(sent->runs, runs + 1);
  EXPECT_EQ(runs, c.best == 5000 ? 40 : 0);
  EXPECT_EQ(o.w.Stored(), o.host->saved.back());
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, HostLoad,
    ::testing::Values(
        LoadCase{"DamagedOverLocal", "{\"best\":", false, kLocal, 5000, "from the host does not read as a record; playing on from the copy"},
        LoadCase{"DamagedNoLocal", "{\"best\":", false, "", 0, "starting from a fresh record"},
        LoadCase{"RefusedOverLocal", "", true, kLocal, 5000, "was refused (10000000 bytes or more, over the 4 MiB"},
        LoadCase{"RefusedNoLocal", "", true, "", 0, "and there is no copy here; starting from a fresh record"},
        // Cut at its NUL this would read as best 9: whole, it is no record.
        LoadCase{"NulInside", "{\"best\":9}\0{}"s, false, kLocal, 5000, "does not read as a record"},
        LoadCase{"WholeHostWins", R"({"best":7,"tutorialDone":true})", false, kLocal, 7, ""},
        LoadCase{"EmptyHostReadsLocal", "", false, kLocal, 5000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Online, LanguageTextsArriveWhole) {
  // The system says Russian: a refused language gives way to it.
  for (auto [bytes, refused, ru] : {std::tuple{"ru"s, false, true}, {"ru\0en"s, false, false}, {""s, true, true}}) {
    OnlineWorld o;
    Host::SetLanguage("ru");
    o.w.Step();
    ASSERT_TRUE(o.bridge().CallFromPage(TakePageText("OnSdkReady", 10),
                                        refused ? TakePageText(nullptr, 5u << 20) : TakePageText(bytes.data(), bytes.size())));
    EXPECT_EQ(Loc::IsRu(), ru) << bytes;
  }
}
}  // namespace
