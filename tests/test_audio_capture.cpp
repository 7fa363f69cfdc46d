// What a player hears: the whole game run frame by frame with the headless backend's audio
// capture, then the captured signal searched for the music and the effects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/sound/audio_fx.h"
#include "platform/headless/audio_capture.h"
#include "world.h"

namespace {

struct Session {
  World w;
  AudioCapture cap;  // 22050 Hz, one chunk a 60 Hz frame
  std::vector<float> heard;
  std::vector<size_t> frameStart;  // where each captured frame begins in `heard`

  Session() { Capture(); }  // the world has run its first frame
  void Capture() {
    frameStart.push_back(heard.size());
    const auto& c = cap.Frame();
    heard.insert(heard.end(), c.begin(), c.end());
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      w.Step();
      Capture();
    }
  }
  // The least-squares level of `clip`, played at `pitch` as the mixer plays it on a
  // 22050 Hz output, in what was heard from sample `at` on: about the volume it was played
  // at when it is there, about 0 when it is not.
  double Level(const AudioClip& clip, float pitch, size_t at) const {
    const auto& d = clip.data();
    const int n = clip.samples();
    double xy = 0.0, yy = 0.0, pos = 0.0;
    for (size_t k = at; k < heard.size() && pos < n; ++k, pos += pitch) {
      int i0 = static_cast<int>(pos);
      float frac = static_cast<float>(pos - i0);
      float b = i0 + 1 < n ? d[i0 + 1] : 0.0f;
      double y = d[i0] + (b - d[i0]) * frac;
      xy += heard[k] * y;
      yy += y * y;
    }
    return yy > 0 ? xy / yy : 0.0;
  }
};

const AudioClip& ClipNamed(const char* name) {
  return *AudioFx::instance->clips.find(std::string_view(name))->second;
}

}  // namespace

TEST(AudioCapture, ChunksAddUpToTheRate) {
  AudioCapture cap;
  int64_t total = 0;
  for (int f = 0; f < 120; ++f) {
    size_t n = cap.Frame().size();
    EXPECT_TRUE(n == 367 || n == 368) << n;
    total += static_cast<int64_t>(n);
  }
  EXPECT_EQ(total, 44100);
  EXPECT_EQ(cap.samples(), 44100);
  EXPECT_EQ(cap.frames(), 120);
}

TEST(AudioCapture, MenuMusicThenStartThenCoinsRisingAlongACombo) {
  Session s;
  AudioFx& fx = *AudioFx::instance;
  GameManager& gm = s.w.gm();
  ASSERT_EQ(gm.State, GameState::Menu);

  // The menu: the base layer fades in over 0.6 s and then plays at exactly 0.3, the drive
  // layer not at all. Both loops started with the first mixed sample.
  s.Step(200);
  const auto& base = fx.musicBaseClip->data();
  size_t from = s.frameStart[40], to = s.frameStart[200];
  float peak = 0.0f;
  for (size_t k = from; k < to; ++k) {
    ASSERT_EQ(s.heard[k], base[k] * 0.3f) << k;
    peak = std::max(peak, std::fabs(s.heard[k]));
  }
  EXPECT_GT(peak, 0.2f);
  // During the fade-in the level only grows.
  EXPECT_LT(std::fabs(s.heard[s.frameStart[5] + 100]), std::fabs(base[s.frameStart[5] + 100]) * 0.05f + 1e-6f);

  // A run starts: "start" follows in the very next captured frame, at its level of 0.5.
  // The runner is held on the spot so that nothing ends the run while tokens come in.
  gm.baseSpeed = gm.maxSpeed = 0.0f;
  ASSERT_TRUE(NimboAction("play"));
  ASSERT_EQ(gm.State, GameState::Playing);
  size_t startAt = s.heard.size();
  s.Step(30);
  const AudioClip& start = ClipNamed("start");
  EXPECT_NEAR(s.Level(start, 1.0f, startAt), 0.5, 0.03);
  // Up to that frame the menu music plays alone...
  for (size_t k = startAt - 367; k < startAt; ++k) ASSERT_EQ(s.heard[k], base[k] * 0.3f) << k;
  // ...and no other start fits the signal as well as that frame's (the arpeggio's notes
  // are longer than a frame, so a near miss still fits it a little).
  for (int off = -8; off <= 8; ++off) {
    if (off == 0) continue;
    EXPECT_LT(s.Level(start, 1.0f, startAt + off * 367), 0.3) << off;
  }

  // Eight tokens 0.2 s apart, inside the combo window: each "coin" sounds one pentatonic
  // step higher, and the step the signal fits best is the one the combo asks for.
  const AudioClip& coin = ClipNamed("coin");
  std::vector<size_t> coinAt;
  for (int t = 0; t < 8; ++t) {
    gm.CollectBattery(s.w.player().node()->Position());
    coinAt.push_back(s.heard.size());
    s.Step(12);
  }
  ASSERT_EQ(gm.Combo, 8);
  int lastStep = -1;
  for (int t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    int best = -1;
    double bestLevel = 0.0;
    for (int step = 0; step < 13; ++step) {
      float pitch = std::pow(2.0f, static_cast<float>(AudioFx::Penta[step]) / 12.0f);
      double level = s.Level(coin, pitch, coinAt[t]);
      if (level > bestLevel) {
        bestLevel = level;
        best = step;
      }
    }
    EXPECT_EQ(best, t);  // combo t + 1 plays Penta[t]
    EXPECT_NEAR(bestLevel, 0.42, 0.03);
    EXPECT_GT(best, lastStep);
    lastStep = best;
  }
}
