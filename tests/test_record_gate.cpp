// The record's gate: where it stands, when it shows, the cue of passing it, and that it takes
// nothing from the random stream.
#include <gtest/gtest.h>

#include "game/track/record_gate.h"
#include "game/sound/audio_fx.h"
#include "world.h"

TEST(RecordGate, StandsWhereTheScoreFirstPassesTheBest) {
  struct Case {
    int32_t best, bonus;
    float z;
  } cases[] = {{100, 0, 101}, {100, 40, 61}, {100, 101, 0}, {2147483647, 0, 2147483648.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(RecordGate::GateZ(c.best, c.bonus), c.z) << c.best << " " << c.bonus;
}

TEST(RecordGate, ShowsAheadInARunGoesWhenPassedAndCuesOnce) {
  World w(R"({"best":30,"tutorialDone":true})");
  RecordGate& g = *w.s.gate;
  std::vector<std::string> sounds;
  AudioFx::onPlay = [&](std::string_view n, float) { sounds.emplace_back(n); };
  w.Step();
  EXPECT_FALSE(g.shown) << "not on the menu";
  w.gm().StartRun();
  w.NoContacts();
  w.Step();
  ASSERT_TRUE(g.shown);
  EXPECT_GT(g.node()->Position().z, w.player().node()->Position().z);
  EXPECT_EQ(g.label->text, Loc::IsRu() ? "РЕКОРД" : "BEST");
  Loc::SetLanguage(Loc::IsRu() ? "en" : "ru");
  w.Step();
  EXPECT_EQ(g.label->text, Loc::IsRu() ? "РЕКОРД" : "BEST") << "in the game's language as it changes";
  int frames = 0;
  while (w.gm().Score() <= 30 && frames++ < 600) w.Step();
  ASSERT_GT(w.gm().Score(), 30);
  EXPECT_EQ(g.cues, 1);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "milestone"), sounds.end());
  EXPECT_FALSE(g.shown);
  w.Step(60);
  EXPECT_EQ(g.cues, 1) << "once a crossing";
  AudioFx::onPlay = nullptr;
}

TEST(RecordGate, WithoutABestThereIsNoGate) {
  World w(R"({"tutorialDone":true})");
  w.gm().StartRun();
  w.Step(30);
  EXPECT_FALSE(w.s.gate->shown);
  EXPECT_FALSE(w.s.gate->body->activeSelf());
}

// The same seeded run with a gate on the road and without one draws the same numbers.
TEST(RecordGate, DrawsNothingFromTheRandomStream) {
  auto after = [](const char* stored) {
    World w(stored);
    w.gm().StartRun();
    w.NoContacts();
    w.Step(600);
    return Random::Range(0, 1 << 30);
  };
  EXPECT_EQ(after(R"({"best":99999,"tutorialDone":true})"), after(R"({"best":0,"tutorialDone":true})"));
}
