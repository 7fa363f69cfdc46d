// The synthesiser: primitives, the fourteen effects and the music loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math.h"
#include "game/sound/audio_fx.h"

namespace {


float Peak(const std::vector<float>& d) {
  float m = 0.0f;
  for (float s : d) m = std::max(m, std::fabs(s));
  return m;
}

bool AllFinite(const std::vector<float>& d) {
  for (float s : d)
    if (!std::isfinite(s)) return false;
  return true;
}

// One synthesiser's clips, built in the game's order, shared by the tests that only read
// them. No voices: nothing of it sounds in the mixer tests.
AudioFx& Built() {
  static AudioFx* fx = [] {
    auto* a = new AudioFx;
    a->BuildEffects();
    a->BuildMusic();
    return a;
  }();
  return *fx;
}

}  // namespace

TEST(AudioSynth, NoiseStartsFromTheGoldenRatioSeed) {
  AudioFx fx;
  EXPECT_EQ(fx.noiseState, 0x9E3779B9u);
  EXPECT_NEAR(fx.Noise(), -0.366813f, 1e-6f);
  EXPECT_NEAR(fx.Noise(), 0.751414f, 1e-6f);
  EXPECT_NEAR(fx.Noise(), -0.033400f, 1e-6f);
  // The state is the raw xorshift value, so the sequence can be picked up from it.
  AudioFx other;
  other.noiseState = fx.noiseState;
  EXPECT_EQ(other.Noise(), fx.Noise());
}

TEST(AudioSynth, NoiseFiltersKeepTheirState) {
  AudioFx a, b;
  // LowNoise is a one-pole low-pass of the same sequence.
  float n = b.Noise();
  EXPECT_FLOAT_EQ(a.LowNoise(0.25f), n * 0.25f);
  // BandNoise subtracts a slower low-pass of the low-pass.
  a.lp = a.hp = 0.0f;
  float m = b.Noise();
  float lp = m * 0.35f, hp = lp * 0.08f;
  EXPECT_FLOAT_EQ(a.BandNoise(0.35f), (lp - hp) * 2.0f);
  EXPECT_FLOAT_EQ(a.lp, lp);
  EXPECT_FLOAT_EQ(a.hp, hp);
}

TEST(AudioSynth, TriangleAndSmallPrimitives) {
  EXPECT_EQ(AudioFx::Tri(0.0f), -1.0f);
  EXPECT_EQ(AudioFx::Tri(kPi), 1.0f);
  EXPECT_EQ(AudioFx::Tri(2.0f * kPi), -1.0f);
  EXPECT_NEAR(AudioFx::Tri(0.5f * kPi), 0.0f, 1e-6f);
  EXPECT_NEAR(AudioFx::Tri(-kPi), 1.0f, 1e-6f);  // periodic on the negative side too
  EXPECT_NEAR(AudioFx::Tri(7.0f * kPi), 1.0f, 1e-5f);

  EXPECT_FLOAT_EQ(AudioFx::Midi(69), 440.0f);
  EXPECT_FLOAT_EQ(AudioFx::Midi(81), 880.0f);
  EXPECT_FLOAT_EQ(AudioFx::Midi(57), 220.0f);

  EXPECT_EQ(AudioFx::Attack(0.0f, 0.003f), 0.0f);
  EXPECT_FLOAT_EQ(AudioFx::Attack(0.0015f, 0.003f), 0.5f);
  EXPECT_EQ(AudioFx::Attack(1.0f, 0.003f), 1.0f);

  // The glide is not clamped: past its length the frequency keeps moving.
  EXPECT_FLOAT_EQ(AudioFx::Sweep(320.0f, 760.0f, 0.16f, 0.1f), 2.0f * kPi * (32.0f + 440.0f * 0.01f / 0.32f));
  EXPECT_GT(AudioFx::Sweep(620.0f, 70.0f, 0.7f, 0.7f), AudioFx::Sweep(620.0f, 70.0f, 0.7f, 1.4f));
}

TEST(AudioSynth, NormalizeScalesToThePeakOrLeavesSilence) {
  std::vector<float> zero(100, 0.0f);
  AudioFx::Normalize(zero, 0.9f);
  for (float s : zero) EXPECT_EQ(s, 0.0f);

  std::vector<float> faint = {0.000009f, -0.000005f};
  AudioFx::Normalize(faint, 0.9f);
  EXPECT_EQ(faint[0], 0.000009f);

  std::vector<float> d = {0.1f, -0.4f, 0.2f};
  AudioFx::Normalize(d, 0.9f);
  EXPECT_FLOAT_EQ(d[1], -0.9f);
  EXPECT_FLOAT_EQ(d[0], 0.225f);
}

TEST(AudioSynth, EffectsTableLengthsAndPeaks) {
  struct Row {
    const char* name;
    int samples;
  };
  // Lengths are ceil(seconds x 22050) with the product in single precision: 0.3, 0.6 and
  // 0.36 s come out one sample longer than the exact product.
  const Row rows[] = {{"coin", 3528},      {"jump", 3528},  {"land", 2646},     {"swish", 2867},
                      {"bump", 2205},      {"hit", 11025},  {"nearmiss", 7056}, {"perfect", 6616},
                      {"milestone", 13231}, {"start", 7939}, {"revive", 11025},  {"click", 1103},
                      {"lowvibe", 4410},   {"depleted", 15435}};
  AudioFx& fx = Built();
  ASSERT_EQ(fx.clips.size(), 14u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto it = fx.clips.find(std::string_view(r.name));
    ASSERT_NE(it, fx.clips.end());
    const AudioClip& c = *it->second;
    EXPECT_EQ(c.name(), r.name);
    EXPECT_EQ(c.frequency(), 22050);
    EXPECT_EQ(c.samples(), r.samples);
    // "jump" and "depleted" raise (1 - t/len) to a power: it must stay finite to the end.
    EXPECT_TRUE(AllFinite(c.data()));
    EXPECT_NEAR(Peak(c.data()), 0.9f, 1e-6f);
  }
}

TEST(AudioSynth, MusicLayersAreFullLoopsAtTheirPeak) {
  AudioFx& fx = Built();
  for (const AudioClip* c : {fx.musicBaseClip.get(), fx.musicDriveClip.get()}) {
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(c->name());
    EXPECT_EQ(c->samples(), 211680);
    EXPECT_EQ(c->frequency(), 22050);
    EXPECT_TRUE(AllFinite(c->data()));
    EXPECT_NEAR(Peak(c->data()), 0.85f, 1e-6f);
  }
  EXPECT_EQ(fx.musicBaseClip->name(), "music_base");
  EXPECT_EQ(fx.musicDriveClip->name(), "music_drive");
  // The music layers are not effects: Play cannot reach them by name.
  EXPECT_EQ(fx.clips.count(std::string_view("music_base")), 0u);
}

TEST(AudioSynth, HitIsQuantisedToTenthsBeforeNormalisation) {
  AudioFx fx;
  std::vector<float> raw = fx.Render(0.5f, fx.Recipe("hit"));
  ASSERT_EQ(raw.size(), 11025u);
  int nonZero = 0;
  for (float s : raw) {
    float tenths = s * 10.0f;
    ASSERT_NEAR(tenths, std::nearbyint(tenths), 1e-4f) << s;
    ASSERT_LE(std::fabs(s), 1.2f);
    nonZero += s != 0.0f;
  }
  EXPECT_GT(nonZero, 5000);
  // And so the normalised clip has at most a couple of dozen distinct levels.
  std::vector<float> levels;
  for (float s : Built().clips.find(std::string_view("hit"))->second->data())
    if (std::find(levels.begin(), levels.end(), s) == levels.end()) levels.push_back(s);
  EXPECT_LE(levels.size(), 25u);
}

TEST(AudioSynth, SecondTonesStrikeAfresh) {
  AudioFx fx;
  auto coin = fx.Recipe("coin");
  auto lowvibe = fx.Recipe("lowvibe");
  // Sample 2205 of "lowvibe" is at exactly 0.1 s: the second tone, whose attack starts at 0.
  EXPECT_EQ(lowvibe(2205.0f / 22050.0f, 2205), 0.0f);
  EXPECT_NE(lowvibe(2204.0f / 22050.0f, 2204), 0.0f);
  // "coin" changes tone at 0.045 s, between samples 992 and 993.
  EXPECT_GT(std::fabs(coin(992.0f / 22050.0f, 992)), 0.05f);
  EXPECT_LT(std::fabs(coin(993.0f / 22050.0f, 993)), 0.05f);
  EXPECT_FALSE(static_cast<bool>(fx.Recipe("music_base")));
}

TEST(AudioSynth, NoiseRunsOnInBuildOrderAndLaunchesAgree) {
  // Built alone, "jump" draws the noise from the seed; in the build it draws after "coin",
  // which draws none, so the two agree; "land" comes after "jump" and must not.
  AudioFx fx;
  AudioFx& built = Built();
  auto jump = fx.Clip("jump", 0.16f, fx.Recipe("jump"));
  EXPECT_EQ(jump->data(), built.clips.find(std::string_view("jump"))->second->data());
  AudioFx fresh;
  auto land = fresh.Clip("land", 0.12f, fresh.Recipe("land"));
  EXPECT_NE(land->data(), built.clips.find(std::string_view("land"))->second->data());

  // A second synthesiser renders every sample again, bit for bit.
  AudioFx again;
  again.Awake();
  for (auto& [name, clip] : built.clips) {
    const auto& a = clip->data();
    const auto& b = again.clips.find(name)->second->data();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << name;
  }
  EXPECT_EQ(built.musicBaseClip->data(), again.musicBaseClip->data());
  EXPECT_EQ(built.musicDriveClip->data(), again.musicDriveClip->data());
  EXPECT_EQ(built.noiseState, again.noiseState);
}

TEST(AudioSynth, NotesWrapAroundTheLoop) {
  std::vector<float> buf(AudioFx::LoopSamples, 0.0f);
  // The pad of the last bar ends exactly on the last sample: nothing spills into the start.
  AudioFx::AddPad(buf, 3.0f * 0.6f * 4.0f, 2.4f, AudioFx::Midi(55), 0.06f);
  EXPECT_EQ(buf[0], 0.0f);
  EXPECT_NE(buf[AudioFx::LoopSamples - 1], 0.0f);
  EXPECT_EQ(buf[158759], 0.0f);
  EXPECT_EQ(buf[158760], 0.0f);  // t = 0: the fade-in starts from silence
  EXPECT_NE(buf[158761], 0.0f);

  // The bass on beat 3.5 of the last bar starts at 9.3 s, lasts 0.54 s, and sounds on in
  // the first 0.24 s of the loop.
  std::fill(buf.begin(), buf.end(), 0.0f);
  AudioFx::AddBass(buf, 7.2f + 0.6f * 3.5f, 0.54f, AudioFx::Midi(43), 0.3f);
  const int s0 = static_cast<int>((7.2f + 0.6f * 3.5f) * 22050.0f);
  const int wrapped = static_cast<int>(0.54f * 22050.0f) - (AudioFx::LoopSamples - s0);
  EXPECT_EQ(wrapped, 5292);  // 0.24 s
  float head = 0.0f;
  for (int i = 0; i < wrapped; ++i) head = std::max(head, std::fabs(buf[i]));
  EXPECT_GT(head, 0.01f);
  for (int i = wrapped; i < s0; ++i) ASSERT_EQ(buf[i], 0.0f) << i;
}

TEST(AudioSynth, DriveLayerWalksTheChordInOctaves) {
  // Early in bar 0 some plucks sound alone: j = 0 (before the first hat at 0.15 s), j = 2
  // (0.3 s, after that hat and before the next pluck) and j = 3 (after its hat ends at
  // 0.5 s). They must be the chord notes 69 and 76, then 81 an octave up the chord.
  struct Alone {
    int j, note;
    float from, to;
  };
  const Alone notes[] = {{0, 69, 0.0f, 0.149f}, {2, 76, 0.3f, 0.43f}, {3, 81, 0.501f, 0.58f}};
  const auto& built = Built().musicDriveClip->data();
  float gain = 0.0f;
  for (const Alone& a : notes) {
    SCOPED_TRACE(a.note);
    std::vector<float> ref(AudioFx::LoopSamples, 0.0f);
    AudioFx::AddPluck(ref, 0.15f * static_cast<float>(a.j), 0.132f, AudioFx::Midi(a.note), 0.15f);
    const int i0 = static_cast<int>(a.from * 22050.0f) + 1, i1 = static_cast<int>(a.to * 22050.0f);
    if (gain == 0.0f) gain = built[i0 + 100] / ref[i0 + 100];  // the layer's normalisation
    for (int i = i0; i < i1; ++i) ASSERT_NEAR(built[i], ref[i] * gain, 1e-6f) << i;
    // A neighbouring note does not fit.
    std::vector<float> wrong(AudioFx::LoopSamples, 0.0f);
    AudioFx::AddPluck(wrong, 0.15f * static_cast<float>(a.j), 0.132f, AudioFx::Midi(a.note + 12), 0.15f);
    float worst = 0.0f;
    for (int i = i0; i < i1; ++i) worst = std::max(worst, std::fabs(built[i] - wrong[i] * gain));
    EXPECT_GT(worst, 0.05f);
  }
}

TEST(AudioSynth, MusicIsTheNoteByNoteRenderOfTheScore) {
  // The loop rendered the plain way: every note added into its layer in score order, bar by
  // bar, by the instrument voices themselves, the snares and hats drawing the noise the
  // effects left. The game's render (tones worked out ahead, on other threads where there
  // are any) must give the very same samples.
  struct Bar {
    int chord[3], bass;
  };
  const Bar bars[4] = {{{57, 60, 64}, 45}, {{53, 57, 60}, 41}, {{48, 52, 55}, 48}, {{55, 59, 62}, 43}};
  AudioFx ref;
  ref.BuildEffects();
  std::vector<float> base(AudioFx::LoopSamples, 0.0f), drive(AudioFx::LoopSamples, 0.0f);
  for (int b = 0; b < 4; ++b) {
    const float T = static_cast<float>(b) * 0.6f * 4.0f;
    for (int m : bars[b].chord) AudioFx::AddPad(base, T, 2.4f, AudioFx::Midi(m), 0.06f);
    for (float r : {0.0f, 1.5f, 2.0f, 3.5f}) AudioFx::AddBass(base, T + 0.6f * r, 0.54f, AudioFx::Midi(bars[b].bass), 0.3f);
    for (float k : {0.0f, 1.5f, 2.0f}) AudioFx::AddKick(base, T + 0.6f * k, 0.6f);
    ref.AddSnare(base, T + 0.6f, 0.26f);
    ref.AddSnare(base, T + 1.8f, 0.26f);
    for (int j = 0; j < 8; ++j) ref.AddHat(base, T + 0.3f * static_cast<float>(j) + (j % 2 ? 0.048f : 0.0f), 0.07f);
    for (int j = 0; j < 16; ++j) {
      const float s = T + 0.15f * static_cast<float>(j);
      const int note = bars[b].chord[j % 3] + ((j / 3) % 2 == 0 ? 12 : 24);
      AudioFx::AddPluck(drive, s, 0.132f, AudioFx::Midi(note), 0.15f);
      if (j % 2) ref.AddHat(drive, s, 0.045f);
    }
  }
  AudioFx::Normalize(base, 0.85f);
  AudioFx::Normalize(drive, 0.85f);

  AudioFx& built = Built();  // effects, then the music
  AudioFx awake;             // the creation path: the music's tones render while the effects build
  awake.BuildAll();
  for (const AudioFx* fx : {&built, &awake}) {
    ASSERT_EQ(fx->musicBaseClip->samples(), AudioFx::LoopSamples);
    ASSERT_EQ(fx->musicDriveClip->samples(), AudioFx::LoopSamples);
    EXPECT_EQ(std::memcmp(fx->musicBaseClip->data().data(), base.data(), base.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(fx->musicDriveClip->data().data(), drive.data(), drive.size() * sizeof(float)), 0);
    EXPECT_EQ(fx->noiseState, ref.noiseState);
  }
  // 8 snares and 64 hats of noise were drawn after the effects.
  AudioFx count;
  count.BuildEffects();
  for (int k = 0; k < 8 * 4851 + 64 * 1102; ++k) count.Noise();
  EXPECT_EQ(count.noiseState, ref.noiseState);
}
