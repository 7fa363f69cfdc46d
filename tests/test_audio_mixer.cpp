// The platform mixer: clips, voices, one-shots, loops, pitch, device rate, volume, pause.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio.h"

namespace {

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Audio::StopAll();
    Audio::SetVolume(1.0f);
    Audio::SetPaused(false);
  }
  static std::vector<float> Mix(int frames, int rate = 22050) {
    std::vector<float> out(frames, 123.0f);
    Audio::Mix(out.data(), frames, rate);
    return out;
  }
  // 0, 0.1, 0.2, ... 0.9
  static std::unique_ptr<AudioClip> Ramp(int n = 10) {
    std::vector<float> d(n);
    for (int i = 0; i < n; ++i) d[i] = static_cast<float>(i) / 10.0f;
    return std::make_unique<AudioClip>("ramp", 22050, d);
  }
  static std::unique_ptr<AudioClip> Constant(float v, int n) {
    return std::make_unique<AudioClip>("dc", 22050, std::vector<float>(n, v));
  }
};

}  // namespace

TEST_F(Mixer, SilenceWithNothingPlaying) {
  for (float s : Mix(64)) EXPECT_EQ(s, 0.0f);
}

TEST_F(Mixer, OneShotsOverlapAndEnd) {
  auto c = Constant(0.25f, 100);
  AudioVoice v;
  v.PlayOneShot(c.get());
  auto a = Mix(40);
  v.PlayOneShot(c.get(), 0.5f);
  auto b = Mix(99);
  EXPECT_EQ(a[0], 0.25f);
  // The first shot has 60 samples left, the second plays at half volume under it.
  EXPECT_FLOAT_EQ(b[0], 0.375f);
  EXPECT_FLOAT_EQ(b[59], 0.375f);
  EXPECT_FLOAT_EQ(b[60], 0.125f);
  EXPECT_EQ(v.OneShotsStarted(), 2);
  EXPECT_TRUE(v.IsPlaying());
  Mix(1);
  EXPECT_FALSE(v.IsPlaying());
  EXPECT_EQ(Audio::Sounding(), 0);
}

TEST_F(Mixer, LoopWrapsAndPlayRestarts) {
  auto c = Ramp();
  AudioVoice v;
  v.SetClip(c.get());
  v.SetLoop(true);
  v.Play();
  auto out = Mix(25);
  for (int k = 0; k < 25; ++k) EXPECT_FLOAT_EQ(out[k], (k % 10) / 10.0f) << k;
  EXPECT_DOUBLE_EQ(v.Position(), 5.0);
  v.Play();
  EXPECT_EQ(Mix(1)[0], 0.0f);
  EXPECT_EQ(Audio::Sounding(), 1);  // restarting does not stack
  // Unlooped, the clip plays out once.
  v.SetLoop(false);
  Mix(20);
  EXPECT_FALSE(v.IsPlaying());
}

struct RateCase {
  float pitch;
  int deviceRate;
  std::vector<float> expect;  // over Ramp()
};

class MixerRate : public Mixer, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MixerRate, ResamplesForPitchAndDevice) {
  const RateCase& c = GetParam();
  auto clip = Ramp();
  AudioVoice v;
  v.SetPitch(c.pitch);
  v.PlayOneShot(clip.get());
  auto out = Mix(static_cast<int>(c.expect.size()), c.deviceRate);
  for (size_t k = 0; k < c.expect.size(); ++k) EXPECT_NEAR(out[k], c.expect[k], 1e-6f) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerRate,
    ::testing::Values(
        // An octave up reads every other sample and ends in half the time.
        RateCase{2.0f, 22050, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.0f}},
        // An octave down interpolates between samples.
        RateCase{0.5f, 22050, {0.0f, 0.05f, 0.1f, 0.15f, 0.2f}},
        // A 44100 Hz device hears the 22050 Hz clip at its own pitch, interpolated.
        RateCase{1.0f, 44100, {0.0f, 0.05f, 0.1f, 0.15f}},
        // Both: pitch 2 on a 44100 Hz device is one clip sample per device sample.
        RateCase{2.0f, 44100, {0.0f, 0.1f, 0.2f, 0.3f}},
        // At its own pitch on its own rate the clip comes out sample for sample, then ends.
        RateCase{1.0f, 22050, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.0f}}));

TEST_F(Mixer, VolumesMultiplyAndGlideAcrossABuffer) {
  auto c = Constant(0.8f, 100000);
  AudioVoice v;
  v.SetVolume(0.5f);
  v.SetClip(c.get());
  v.SetLoop(true);
  v.Play();
  Audio::SetVolume(0.5f);
  // A sound starts at its volume at once.
  auto a = Mix(10);
  EXPECT_FLOAT_EQ(a[0], 0.2f);
  EXPECT_FLOAT_EQ(a[9], 0.2f);
  // A change glides over the next buffer and lands on the new level at its end.
  v.SetVolume(1.0f);
  auto b = Mix(10);
  EXPECT_GT(b[0], 0.2f);
  EXPECT_LT(b[4], 0.4f);
  for (int k = 1; k < 10; ++k) EXPECT_GT(b[k], b[k - 1]);
  EXPECT_FLOAT_EQ(b[9], 0.4f);
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.4f);
  // Muting the whole mix.
  Audio::SetVolume(0.0f);
  Mix(10);
  EXPECT_EQ(Mix(1)[0], 0.0f);
  EXPECT_TRUE(v.IsPlaying());
  // Out-of-range settings are clamped.
  Audio::SetVolume(3.0f);
  EXPECT_EQ(Audio::GetVolume(), 1.0f);
  v.SetVolume(-1.0f);
  EXPECT_EQ(v.volume(), 0.0f);
}

TEST_F(Mixer, OutputIsClamped) {
  auto c = Constant(0.8f, 50);
  AudioVoice v;
  v.PlayOneShot(c.get());
  v.PlayOneShot(c.get());
  auto neg = Constant(-0.9f, 50);
  AudioVoice w;
  w.PlayOneShot(neg.get());
  w.PlayOneShot(neg.get());
  w.PlayOneShot(neg.get());
  EXPECT_FLOAT_EQ(Mix(1)[0], -1.0f);
  w.Stop();
  EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f);
}

TEST_F(Mixer, PauseHoldsEveryPosition) {
  auto c = Ramp();
  AudioVoice v;
  v.SetClip(c.get());
  v.SetLoop(true);
  v.Play();
  Mix(3);
  Audio::SetPaused(true);
  EXPECT_TRUE(Audio::IsPaused());
  auto one = std::make_unique<AudioClip>("one", 22050, std::vector<float>(5, 0.05f));
  AudioVoice shots;
  shots.PlayOneShot(one.get());  // a shot started during the pause waits too
  for (float s : Mix(50)) EXPECT_EQ(s, 0.0f);
  EXPECT_DOUBLE_EQ(v.Position(), 3.0);
  Audio::SetPaused(false);
  auto out = Mix(2);
  EXPECT_FLOAT_EQ(out[0], 0.3f + 0.05f);
  EXPECT_FLOAT_EQ(out[1], 0.4f + 0.05f);
}

TEST_F(Mixer, DestroyingAClipOrAVoiceSilencesIt) {
  auto c = Constant(0.5f, 1000);
  auto v = std::make_unique<AudioVoice>();
  v->PlayOneShot(c.get());
  auto d = Constant(0.25f, 1000);
  AudioVoice w;
  w.SetClip(d.get());
  w.Play();
  EXPECT_EQ(Audio::Sounding(), 2);
  c.reset();
  EXPECT_EQ(Audio::Sounding(), 1);
  EXPECT_EQ(Mix(1)[0], 0.25f);
  w.SetClip(nullptr);  // changing the clip stops the old one
  EXPECT_FALSE(w.IsPlaying());
  w.SetClip(d.get());
  w.Play();
  v.reset();
  AudioVoice z;
  z.PlayOneShot(d.get());
  { AudioVoice gone; gone.PlayOneShot(d.get()); }
  EXPECT_EQ(Audio::Sounding(), 2);
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f);
}

TEST_F(Mixer, FullPoolReplacesTheOldestShot) {
  auto loop = Constant(0.001f, 100000);
  AudioVoice music;
  music.SetClip(loop.get());
  music.SetLoop(true);
  music.Play();
  std::vector<std::unique_ptr<AudioClip>> clips;
  AudioVoice v;
  for (int i = 0; i < Audio::MaxSounding + 6; ++i) {
    clips.push_back(Constant(0.001f, 100000));
    v.PlayOneShot(clips.back().get());
  }
  EXPECT_EQ(Audio::Sounding(), Audio::MaxSounding);
  // The looping clip keeps its place.
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_NEAR(Mix(1)[0], 0.001f * Audio::MaxSounding, 1e-5f);
}

TEST_F(Mixer, MixesOnAnotherThreadWhileTheMainThreadPlays) {
  // The backend's audio thread pulls while the game starts, changes and drops sounds.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> mixed{0};
  std::thread audio([&] {
    std::vector<float> buf(512);
    while (!stop) {
      Audio::Mix(buf.data(), 512, 48000);
      for (float s : buf) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
      ++mixed;
    }
  });
  AudioVoice music;
  auto loop = Constant(0.1f, 22050);
  music.SetClip(loop.get());
  music.SetLoop(true);
  music.Play();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  int i = 0;
  while (std::chrono::steady_clock::now() < deadline || mixed < 10) {
    auto shot = Constant(0.2f, 200 + i % 300);
    AudioVoice v;
    v.SetPitch(0.5f + (i % 7) * 0.5f);
    v.PlayOneShot(shot.get(), 0.5f);
    music.SetVolume((i % 10) / 10.0f);
    ++i;
  }
  stop = true;
  audio.join();
  EXPECT_GT(mixed.load(), 10);
  EXPECT_EQ(Audio::Sounding(), 1);
}
