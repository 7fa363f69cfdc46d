/*
 * Synthesises the sound effects and a four-bar music loop in two layers, then plays them. Awake
 * renders everything, effects first, and starts both music layers silent; Update then fades them
 * towards volumes chosen from the game's state. The static calls reach the live object through
 * `instance` and do nothing without one, apart from the onPlay hook and the mute pair, which works
 * on the global volume. The noise generator and its filters keep their state in members, so
 * samples must be computed in order, and changing the order of clips or notes changes the noise in
 * them.
 */
#include "audio/AudioFx.h"

#include <algorithm>
#include <cmath>

#include "game/GameManager.h"
#include "platform/math.h"
#include "platform/time.h"

namespace {

constexpr float PI = 3.14159265358979f;

// The transcendental functions are taken in double and rounded once to single precision,
// so the samples do not hang on the quirks of one maths library's float routines.
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float Pow(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// The bars of the loop: three chord notes and the bass note.
struct Bar {
  // Notes are MIDI numbers for Midi(): 57 is 220 Hz and the bass 45 is 110 Hz.
  int32_t chord[3];
  int32_t bass;
};
constexpr Bar Bars[4] = {{{57, 60, 64}, 45}, {{53, 57, 60}, 41}, {{48, 52, 55}, 48}, {{55, 59, 62}, 43}};
// Offsets in beats from the start of a bar; BuildMusic multiplies them by Beat.
constexpr float BassBeats[4] = {0.0f, 1.5f, 2.0f, 3.5f};
constexpr float KickBeats[3] = {0.0f, 1.5f, 2.0f};

// First sample of a note that starts at `start` seconds.
inline int StartIndex(float start) { return static_cast<int>(start * static_cast<float>(AudioFx::Rate)); }

// The write position of a note: sample i of a note goes to (s0 + i) modulo the loop length,
// so a note that runs past the end of the loop carries on at its beginning.
struct Wrap {
  size_t at, len;
  // The second modulo brings a negative start into range: s0 = -5 with n = 100 gives -5, then 95.
  // The signed 64-bit casts keep -5 from turning into a huge unsigned number. n must not be 0,
  // which the Add functions check first.
  Wrap(int s0, size_t n)
      : at(static_cast<size_t>((static_cast<int64_t>(s0) % static_cast<int64_t>(n) + static_cast<int64_t>(n)) %
                               static_cast<int64_t>(n))),
        len(n) {}
  operator size_t() const { return at; }
  void Next() {
    // Keeps `at` below `len` with a compare instead of a division per sample, however many times a
    // note goes round the loop.
    if (++at == len) at = 0;
  }
};

}  // namespace

// ---- Playback ------------------------------------------------------------------------------

void AudioFx::Play(std::string_view name, float volume) {
  // The hook comes before the checks, so it also hears names that have no clip and calls made
  // while no AudioFx exists.
  if (onPlay) onPlay(name, volume);
  AudioFx* a = instance;
  if (!a || !a->sfx) return;
  auto it = a->clips.find(name);
  if (it == a->clips.end()) return;
  a->sfx->PlayOneShot(it->second.get(), volume);
}

// Coins have a voice of their own, so the pitch set here does not touch the effects on `sfx`.
// Unlike Play, this does not call onPlay.
void AudioFx::PlayCoin(int combo) {
  AudioFx* a = instance;
  if (!a || !a->coinSrc) return;
  auto it = a->clips.find(std::string_view("coin"));
  if (it == a->clips.end()) return;
  // A combo of 1 or less takes the first step of Penta, and 13 or more stays on the thirteenth.
  int s = Penta[ClampInt(combo - 1, 0, 12)];
  // Converts semitones to a speed ratio: 12 gives 2.0, one octave up.
  a->coinSrc->SetPitch(Pow(2.0f, static_cast<float>(s) / 12.0f));
  a->coinSrc->PlayOneShot(it->second.get(), 0.42f);
}

// Mute is the global volume itself, with no flag beside it; unmuting sets 1, not an earlier level.
void AudioFx::SetMuted(bool muted) { Audio::SetVolume(muted ? 0.0f : 1.0f); }

bool AudioFx::Muted() { return Audio::GetVolume() < 0.5f; }

// ---- Lifecycle -----------------------------------------------------------------------------

AudioFx::~AudioFx() {
  // Awake of a newer object may have taken over `instance`, and that one must not be cleared.
  if (instance == this) instance = nullptr;
}

void AudioFx::Awake() {
  instance = this;
  sfx = std::make_unique<AudioVoice>();
  coinSrc = std::make_unique<AudioVoice>();
  musicBase = std::make_unique<AudioVoice>();
  musicDrive = std::make_unique<AudioVoice>();
  // Both layers start at zero volume, and UpdateMusic fades them in.
  for (AudioVoice* v : {musicBase.get(), musicDrive.get()}) {
    v->SetLoop(true);
    v->SetVolume(0.0f);
  }
  BuildEffects();
  BuildMusic();
  musicBase->SetClip(musicBaseClip.get());
  musicDrive->SetClip(musicDriveClip.get());
  // The two layers have the same length and start together, so they stay in step; the drive layer
  // runs on while silent and can be faded in at any point of the loop.
  musicBase->Play();
  musicDrive->Play();
}

void AudioFx::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AudioFx::Update() { UpdateMusic(Time::unscaledDeltaTime()); }

void AudioFx::UpdateMusic(float dt) {
  // The voices do not exist until Awake has run.
  if (!musicBase || !musicDrive) return;
  // These targets serve the menu, loading and the time before a GameManager exists.
  float baseTarget = 0.3f, driveTarget = 0.0f;
  if (const GameManager* gm = GameManager::I) {
    switch (gm->State) {
      case GameState::Loading:
      case GameState::Menu:
        break;
      case GameState::Playing:
        baseTarget = 0.34f;
        // The drive layer is silent up to a speed of 0.08 and reaches its full 0.3 at about 0.75.
        // At 0.48 it is 0.3 * 0.4 * 1.5 = 0.18.
        driveTarget = 0.3f * Clamp01((gm->Speed01() - 0.08f) * 1.5f);
        break;
      case GameState::Paused:
      case GameState::Dying:
      case GameState::GameOver:
        // driveTarget stays 0 here, so the drive layer fades out completely while the base drops
        // back.
        baseTarget = 0.13f;
        break;
    }
  }
  // Linear ramps in real time, so the music keeps fading through a pause or slow motion.
  float b = MoveTowards(musicBase->volume(), baseTarget, 0.5f * dt);
  // Steps are in volume per second: the drive layer needs about 0.86 s to fall from 0.3 to
  // silence.
  float d = MoveTowards(musicDrive->volume(), driveTarget, 0.35f * dt);
  if (b != musicBase->volume()) musicBase->SetVolume(b);
  if (d != musicDrive->volume()) musicDrive->SetVolume(d);
}

// ---- Primitives ----------------------------------------------------------------------------

float AudioFx::Noise() {
  // A 32-bit xorshift. A state of 0 would stay 0 and give a constant -1, so the seed must be
  // nonzero; from any other state it does not reach 0.
  uint32_t x = noiseState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noiseState = x;
  // Maps the 32-bit range to -1 to 1: 2^31 gives 0.
  return static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
}

// One-pole low-pass: each sample closes the share k of the gap to fresh noise, so a smaller k
// sounds duller.
float AudioFx::LowNoise(float k) {
  lp += (Noise() - lp) * k;
  return lp;
}

// Subtracting a slow follower of the low-passed noise removes its lowest part and leaves a band.
// It shares `lp` with LowNoise, so a recipe should use one or the other.
float AudioFx::BandNoise(float k) {
  float n = Noise();
  lp += (n - lp) * k;
  hp += (lp - hp) * 0.08f;
  return (lp - hp) * 2.0f;
}

// Note 69 is 440 Hz and every 12 notes double it, so 81 is 880 Hz.
float AudioFx::Midi(int m) { return 440.0f * Pow(2.0f, static_cast<float>(m - 69) / 12.0f); }

float AudioFx::Attack(float t, float a) { return std::min(1.0f, t / a); }

// Triangle wave with the period of Sin but another starting point: -1 at phase 0, 0 at PI/2 and 1
// at PI. The floor folds any phase into 0 to 2, and the clamp catches rounding at the edges.
float AudioFx::Tri(float ph) {
  float x = ph / PI;
  x = x - 2.0f * std::floor(x / 2.0f);
  x = Clamp(x, 0.0f, 2.0f);
  return 1.0f - 2.0f * std::fabs(x - 1.0f);
}

// Phase of a linear glide, the integral of its frequency. Multiplying the current frequency by t
// would make the pitch move twice as fast. From 320 to 760 Hz in 0.16 s the average is 540 Hz, so
// the glide ends after 86.4 cycles.
float AudioFx::Sweep(float f0, float f1, float dur, float t) {
  return 2.0f * PI * (f0 * t + (f1 - f0) * t * t / (2.0f * dur));
}

void AudioFx::Normalize(std::vector<float>& d, float peak) {
  float m = 0.0f;
  for (float s : d) m = std::max(m, std::fabs(s));
  // A silent buffer stays as it is; the gain would otherwise divide by zero.
  if (m < 0.00001f) return;
  float g = peak / m;
  for (float& s : d) s *= g;
}

std::unique_ptr<AudioClip> AudioFx::MakeClip(const std::string& name, const std::vector<float>& data) {
  return std::make_unique<AudioClip>(name, Rate, data);
}

std::vector<float> AudioFx::Render(float seconds, const SampleFn& fn) {
  // The product is formed in single precision before the ceiling: 0.3 s gives 6616.
  int n = static_cast<int>(std::ceil(seconds * static_cast<float>(Rate)));
  // Clears the filters so that a clip does not start with the tail of the one before. The noise
  // state is left to run on.
  lp = hp = prev = 0.0f;
  // A negative count becomes an empty clip; cast to size_t, it would ask for a huge buffer.
  std::vector<float> d(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) d[i] = fn(static_cast<float>(i) / static_cast<float>(Rate), i);
  return d;
}

std::unique_ptr<AudioClip> AudioFx::Clip(const std::string& name, float seconds, const SampleFn& fn) {
  std::vector<float> d = Render(seconds, fn);
  // Each effect peaks at 0.9, so a recipe settles the balance inside the clip and the caller's
  // volume its loudness.
  Normalize(d, 0.9f);
  return MakeClip(name, d);
}

// Plays the notes one after another, `step` seconds each, and lets the last one ring to the clip's
// end. With a step of 0.075, t = 0.2 falls in note 2. `notes` must not be empty, or the index
// would be -1.
float AudioFx::Arp(float t, float step, std::span<const int32_t> notes, float decay) {
  int k = std::min(static_cast<int>(t / step), static_cast<int>(notes.size()) - 1);
  float f = Midi(notes[k]);
  // The envelope restarts with each note; the phase runs on the clip's time.
  float u = t - static_cast<float>(k) * step;
  return Attack(u, 0.003f) * Exp(-decay * u) * (0.2f * Sin(4.0f * PI * f * t) + 0.8f * Tri(2.0f * PI * f * t));
}

// ---- Effects -------------------------------------------------------------------------------

SampleFn AudioFx::Recipe(std::string_view name) {
  // Recipes that use noise capture `this`, so they must not outlive the AudioFx. Each is to be
  // called with rising t, as Render does.
  if (name == "coin")
    return [](float t, int) {
      // Two tones, the second a fifth above, each with its own strike.
      float f = 1318.5f, u = t;
      if (t >= 0.045f) {
        f = 1975.5f;
        u = t - 0.045f;
      }
      return Attack(u, 0.002f) * Exp(-26.0f * u) * (Sin(2.0f * PI * f * t) + 0.25f * Sin(4.0f * PI * f * t));
    };
  if (name == "jump")
    return [this](float t, int) {
      float p = Sweep(320.0f, 760.0f, 0.16f, t);
      // The base of Pow turns negative after 0.16 s and would give NaN, so the clip's length in
      // Effects must not exceed the 0.16 written here.
      return Attack(t, 0.004f) * Pow(1.0f - t / 0.16f, 1.5f) * Sin(p) + Exp(-60.0f * t) * 0.06f * Noise();
    };
  if (name == "land")
    return [this](float t, int) {
      float p = Sweep(150.0f, 55.0f, 0.12f, t);
      return Exp(-32.0f * t) * Sin(p) + Exp(-45.0f * t) * 0.5f * LowNoise(0.25f);
    };
  if (name == "swish")
    return [this](float t, int) { return Sin(PI * t / 0.13f) * BandNoise(0.35f) * 0.8f; };
  if (name == "bump")
    return [this](float t, int) {
      float p = Sweep(120.0f, 70.0f, 0.1f, t);
      return Exp(-35.0f * t) * Sin(p) + Exp(-50.0f * t) * 0.3f * LowNoise(0.2f);
    };
  if (name == "hit")
    return [this](float t, int) {
      float p = Sweep(240.0f, 45.0f, 0.5f, t);
      // The sign of the gliding sine makes a square wave.
      float q = Sin(p) >= 0.0f ? 0.45f : -0.45f;
      float x = q * Exp(-5.0f * t) + Exp(-9.0f * t) * 0.7f * Noise();
      // Coarse steps of a tenth give the crunch; halves go to the even neighbour.
      return std::nearbyint(x * 10.0f) / 10.0f;
    };
  if (name == "nearmiss")
    return [this](float t, int) {
      // The filter opens from 0.15 to 0.6 over the clip, so the noise brightens as it passes.
      float k = 0.15f + 0.45f * Clamp01(t / 0.32f);
      float n = BandNoise(k);
      // The ping joins after 0.06 s, and its decay counts from that moment.
      float ping = t > 0.06f ? 0.3f * Sin(2.0f * PI * 2093.0f * t) * Exp(-12.0f * (t - 0.06f)) : 0.0f;
      return Sin(PI * t / 0.32f) * n * 0.6f + ping;
    };
  if (name == "perfect") return [this](float t, int) { return Arp(t, 0.075f, PerfectNotes, 18.0f); };
  if (name == "milestone") return [this](float t, int) { return Arp(t, 0.11f, MilestoneNotes, 9.0f); };
  if (name == "start") return [this](float t, int) { return Arp(t, 0.07f, StartNotes, 14.0f); };
  if (name == "revive") return [this](float t, int) { return Arp(t, 0.09f, ReviveNotes, 10.0f); };
  if (name == "click") return [](float t, int) { return Sin(2.0f * PI * 1800.0f * t) * Exp(-110.0f * t); };
  if (name == "lowvibe")
    return [](float t, int) {
      float w = 2.0f * PI * 660.0f, u = t;
      if (t >= 0.1f) {
        w = 2.0f * PI * 560.0f;
        u = t - 0.1f;
      }
      return Sin(w * t) * Exp(-30.0f * u) * Attack(u, 0.003f);
    };
  if (name == "depleted")
    return [](float t, int) {
      float p = Sweep(620.0f, 70.0f, 0.7f, t);
      // The same limit as in "jump": past 0.7 s Pow would get a negative base. The middle factor
      // swings between 0.5 and 1 about 9.5 times a second.
      return Pow(1.0f - t / 0.7f, 1.2f) * (0.75f + 0.25f * Sin(60.0f * t)) * Tri(p);
    };
  // An empty function cannot be rendered, so every name in Effects needs a branch above.
  return {};
}

void AudioFx::BuildEffects() {
  for (const Effect& e : Effects) clips[e.name] = Clip(e.name, e.seconds, Recipe(e.name));
}

// ---- Music ---------------------------------------------------------------------------------

void AudioFx::AddPad(std::vector<float>& buf, float start, float dur, float f, float vol) {
  const size_t len = buf.size();
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(dur * static_cast<float>(Rate));
  // Nothing to add for a note under one sample, and Wrap cannot divide by an empty buffer's
  // length.
  if (n < 1 || len == 0) return;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    // Fades in over 0.35 s and out over the last 0.4 s, so a 2.4 s pad is at full level from 0.35
    // to 2.0 s.
    float env = std::min(1.0f, t / 0.35f) * std::min(1.0f, (dur - t) / 0.4f);
    // Two triangles 0.4 % apart beat slowly against each other.
    float tone = 0.5f * (Tri(2.0f * PI * f * t) + Tri(2.0f * PI * 1.004f * f * t));
    // Notes are added on top of each other and may pass 1; BuildMusic scales the sum at the end.
    buf[w] += env * tone * vol;
  }
}

void AudioFx::AddBass(std::vector<float>& buf, float start, float dur, float f, float vol) {
  const size_t len = buf.size();
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(dur * static_cast<float>(Rate));
  if (n < 1 || len == 0) return;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    // The 5 ms rise and the 30 ms fall to zero prevent clicks where the decaying note starts and
    // is cut.
    float env = Exp(-2.8f * t) * std::min(1.0f, t / 0.005f) * std::min(1.0f, (dur - t) / 0.03f);
    float tone = Sin(2.0f * PI * f * t) + 0.3f * Tri(4.0f * PI * f * t);
    buf[w] += env * tone * vol;
  }
}

void AudioFx::AddKick(std::vector<float>& buf, float start, float vol) {
  const size_t len = buf.size();
  if (len == 0) return;
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(0.35f * static_cast<float>(Rate));  // 7717
  float phase = 0.0f;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    float freq = 45.0f + 75.0f * Exp(-35.0f * t);
    // The pitch drops from 120 Hz towards 45 Hz, so the phase is summed sample by sample;
    // computing it as frequency times t would bend the pitch wrongly.
    phase += 2.0f * PI * freq / static_cast<float>(Rate);
    buf[w] += Exp(-12.0f * t) * Sin(phase) * vol;
  }
}

void AudioFx::AddSnare(std::vector<float>& buf, float start, float vol) {
  const size_t len = buf.size();
  if (len == 0) return;
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(0.22f * static_cast<float>(Rate));  // 4851
  // Starts each hit afresh, without a jump from the last noise sample of the hit before.
  prev = 0.0f;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    float x = Noise();
    // The difference of neighbouring noise samples weakens the low frequencies and leaves a bright
    // hiss.
    float d = x - prev;
    prev = x;
    buf[w] +=
        (Exp(-35.0f * t) * 0.35f * Sin(2.0f * PI * 185.0f * t) + Exp(-20.0f * t) * 0.6f * d) * vol;
  }
}

void AudioFx::AddHat(std::vector<float>& buf, float start, float vol) {
  const size_t len = buf.size();
  if (len == 0) return;
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(0.05f * static_cast<float>(Rate));  // 1102
  prev = 0.0f;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    float x = Noise();
    float d = x - prev;
    prev = x;
    // The same hiss as the snare without its 185 Hz body, and with a far quicker decay.
    buf[w] += Exp(-75.0f * t) * d * vol;
  }
}

void AudioFx::AddPluck(std::vector<float>& buf, float start, float dur, float f, float vol) {
  const size_t len = buf.size();
  const int s0 = StartIndex(start);
  const int n = static_cast<int>(dur * static_cast<float>(Rate));
  if (n < 1 || len == 0) return;
  Wrap w(s0, len);
  for (int i = 0; i < n; ++i, w.Next()) {
    float t = static_cast<float>(i) / static_cast<float>(Rate);
    float p = 2.0f * PI * f * t;
    buf[w] +=
        Attack(t, 0.003f) * Exp(-16.0f * t) * (Sin(p) + 0.25f * Sin(3.0f * p)) * vol;
  }
}

void AudioFx::BuildMusic() {
  // Equal lengths keep the two layers aligned each time they loop.
  std::vector<float> base(LoopSamples, 0.0f), drive(LoopSamples, 0.0f);
  for (int b = 0; b < 4; ++b) {
    const float T = static_cast<float>(b) * Beat * 4.0f;
    const Bar& bar = Bars[b];
    for (int32_t m : bar.chord) AddPad(base, T, 2.4f, Midi(m), 0.06f);
    const float bassF = Midi(bar.bass);
    for (float r : BassBeats) AddBass(base, T + Beat * r, 0.54f, bassF, 0.3f);
    for (float k : KickBeats) AddKick(base, T + Beat * k, 0.6f);
    // These offsets, like the hat and pluck steps below, are in seconds and fit a bar of 2.4 s.
    // They match the beats as long as Beat is 0.6.
    AddSnare(base, T + 0.6f, 0.26f);
    AddSnare(base, T + 1.8f, 0.26f);
    // Eighth-note hats, the off-beats pushed late for the swing.
    for (int j = 0; j < 8; ++j) AddHat(base, T + 0.3f * static_cast<float>(j) + ((j % 2) ? 0.048f : 0.0f), 0.07f);
    // Sixteenth-note plucks walking up the chord, an octave higher every other group of three.
    for (int j = 0; j < 16; ++j) {
      float s = T + 0.15f * static_cast<float>(j);
      // With the chord 57, 60, 64 the plucks run 69, 72, 76, then 81, 84, 88, then back to 69.
      int32_t note = bar.chord[j % 3] + ((j / 3) % 2 == 0 ? 12 : 24);
      AddPluck(drive, s, 0.132f, Midi(note), 0.15f);
      if (j % 2) AddHat(drive, s, 0.045f);
    }
  }
  // Each layer is scaled on its own, so their balance comes from the volumes in UpdateMusic. At
  // the highest targets, 0.34 and 0.3, the two peaks add up to at most 0.85 * 0.64, about 0.54.
  Normalize(base, 0.85f);
  Normalize(drive, 0.85f);
  musicBaseClip = MakeClip("music_base", base);
  musicDriveClip = MakeClip("music_drive", drive);
}
