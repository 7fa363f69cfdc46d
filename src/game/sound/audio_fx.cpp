#include "game/sound/audio_fx.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/host.h"
#include "engine/math.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "game/rules/game_manager.h"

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
  int32_t chord[3];
  int32_t bass;
};
constexpr Bar Bars[4] = {{{57, 60, 64}, 45}, {{53, 57, 60}, 41}, {{48, 52, 55}, 48}, {{55, 59, 62}, 43}};
constexpr float BassBeats[4] = {0.0f, 1.5f, 2.0f, 3.5f};
constexpr float KickBeats[3] = {0.0f, 1.5f, 2.0f};

// First sample of a note that starts at `start` seconds.
inline int StartIndex(float start) { return static_cast<int>(start * static_cast<float>(AudioFx::Rate)); }

// The write position of a note: sample i of a note goes to (s0 + i) modulo the loop length,
// so a note that runs past the end of the loop carries on at its beginning.
struct Wrap {
  size_t at, len;
  Wrap(int s0, size_t n)
      : at(static_cast<size_t>((static_cast<int64_t>(s0) % static_cast<int64_t>(n) + static_cast<int64_t>(n)) %
                               static_cast<int64_t>(n))),
        len(n) {}
  operator size_t() const { return at; }
  void Next() {
    if (++at == len) at = 0;
  }
};

}  // namespace

// ---- Playback ------------------------------------------------------------------------------

void AudioFx::Play(std::string_view name, float volume) {
  if (onPlay) onPlay(name, volume);
  AudioFx* a = instance;
  if (!a || !a->sfx) return;
  a->FinishEffects();
  auto it = a->clips.find(name);
  if (it == a->clips.end()) return;
  a->sfx->PlayOneShot(it->second.get(), volume);
}

void AudioFx::PlayCoin(int combo) {
  AudioFx* a = instance;
  if (!a || !a->coinSrc) return;
  a->FinishEffects();
  auto it = a->clips.find(std::string_view("coin"));
  if (it == a->clips.end()) return;
  int s = Penta[ClampInt(combo - 1, 0, 12)];
  a->coinSrc->SetPitch(Pow(2.0f, static_cast<float>(s) / 12.0f));
  a->coinSrc->PlayOneShot(it->second.get(), 0.42f);
}

void AudioFx::SetMuted(bool muted) { Audio::SetVolume(muted ? 0.0f : 1.0f); }

bool AudioFx::Muted() { return Audio::GetVolume() < 0.5f; }

// ---- Primitives ----------------------------------------------------------------------------

float AudioFx::Noise() {
  uint32_t x = noiseState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noiseState = x;
  return static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
}

float AudioFx::LowNoise(float k) {
  lp += (Noise() - lp) * k;
  return lp;
}

float AudioFx::BandNoise(float k) {
  float n = Noise();
  lp += (n - lp) * k;
  hp += (lp - hp) * 0.08f;
  return (lp - hp) * 2.0f;
}

float AudioFx::Midi(int m) { return 440.0f * Pow(2.0f, static_cast<float>(m - 69) / 12.0f); }

float AudioFx::Attack(float t, float a) { return std::min(1.0f, t / a); }

float AudioFx::Tri(float ph) {
  float x = ph / PI;
  x = x - 2.0f * std::floor(x / 2.0f);
  x = Clamp(x, 0.0f, 2.0f);
  return 1.0f - 2.0f * std::fabs(x - 1.0f);
}

float AudioFx::Sweep(float f0, float f1, float dur, float t) {
  return 2.0f * PI * (f0 * t + (f1 - f0) * t * t / (2.0f * dur));
}

void AudioFx::Normalize(std::vector<float>& d, float peak) {
  float m = 0.0f;
  for (float s : d) m = std::max(m, std::fabs(s));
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
  lp = hp = prev = 0.0f;
  std::vector<float> d(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) d[i] = fn(static_cast<float>(i) / static_cast<float>(Rate), i);
  return d;
}

std::unique_ptr<AudioClip> AudioFx::Clip(const std::string& name, float seconds, const SampleFn& fn) {
  std::vector<float> d = Render(seconds, fn);
  Normalize(d, 0.9f);
  return MakeClip(name, d);
}

float AudioFx::Arp(float t, float step, std::span<const int32_t> notes, float decay) {
  int k = std::min(static_cast<int>(t / step), static_cast<int>(notes.size()) - 1);
  float f = Midi(notes[k]);
  // The envelope restarts with each note; the phase runs on the clip's time.
  float u = t - static_cast<float>(k) * step;
  return Attack(u, 0.003f) * Exp(-decay * u) * (0.2f * Sin(4.0f * PI * f * t) + 0.8f * Tri(2.0f * PI * f * t));
}

// ---- Effects -------------------------------------------------------------------------------

SampleFn AudioFx::Recipe(std::string_view name) {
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
      float q = Sin(p) >= 0.0f ? 0.45f : -0.45f;
      float x = q * Exp(-5.0f * t) + Exp(-9.0f * t) * 0.7f * Noise();
      // Coarse steps of a tenth give the crunch; halves go to the even neighbour.
      return std::nearbyint(x * 10.0f) / 10.0f;
    };
  if (name == "nearmiss")
    return [this](float t, int) {
      float k = 0.15f + 0.45f * Clamp01(t / 0.32f);
      float n = BandNoise(k);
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
      return Pow(1.0f - t / 0.7f, 1.2f) * (0.75f + 0.25f * Sin(60.0f * t)) * Tri(p);
    };
  return {};
}

void AudioFx::BuildEffects() {
  for (const Effect& e : Effects) clips[e.name] = Clip(e.name, e.seconds, Recipe(e.name));
  effectsBuilt_ = 14;
}

void AudioFx::FinishEffects() {
  for (; effectsBuilt_ < 14; ++effectsBuilt_) {
    const Effect& e = Effects[effectsBuilt_];
    clips[e.name] = Clip(e.name, e.seconds, Recipe(e.name));
  }
}

// ---- Music ---------------------------------------------------------------------------------

namespace {

// The tone instruments as sample generators: each gives sample i (at t = i / Rate) of one
// note. The kick keeps its phase, so its samples must be asked for in order.
struct PadVoice {
  float dur, f, vol;
  float operator()(int, float t) const {
    float env = std::min(1.0f, t / 0.35f) * std::min(1.0f, (dur - t) / 0.4f);
    // Two triangles 0.4 % apart beat slowly against each other.
    float tone = 0.5f * (AudioFx::Tri(2.0f * PI * f * t) + AudioFx::Tri(2.0f * PI * 1.004f * f * t));
    return env * tone * vol;
  }
};

struct BassVoice {
  float dur, f, vol;
  float operator()(int, float t) const {
    float env = Exp(-2.8f * t) * std::min(1.0f, t / 0.005f) * std::min(1.0f, (dur - t) / 0.03f);
    float tone = Sin(2.0f * PI * f * t) + 0.3f * AudioFx::Tri(4.0f * PI * f * t);
    return env * tone * vol;
  }
};

struct KickVoice {
  float vol;
  float phase = 0.0f;
  float operator()(int, float t) {
    // Falling from 120 Hz toward 45 Hz; the phase grows before the sample is taken.
    float freq = 45.0f + 75.0f * Exp(-35.0f * t);
    phase += 2.0f * PI * freq / static_cast<float>(AudioFx::Rate);
    return Exp(-12.0f * t) * Sin(phase) * vol;
  }
};

struct PluckVoice {
  float f, vol;
  float operator()(int, float t) const {
    float p = 2.0f * PI * f * t;
    return AudioFx::Attack(t, 0.003f) * Exp(-16.0f * t) * (Sin(p) + 0.25f * Sin(3.0f * p)) * vol;
  }
};

constexpr int KickSamples = static_cast<int>(0.35f * static_cast<float>(AudioFx::Rate));   // 7717
constexpr int SnareSamples = static_cast<int>(0.22f * static_cast<float>(AudioFx::Rate));  // 4851
constexpr int HatSamples = static_cast<int>(0.05f * static_cast<float>(AudioFx::Rate));    // 1102

inline int NoteSamples(float dur) { return static_cast<int>(dur * static_cast<float>(AudioFx::Rate)); }

// Adds the n samples of `voice` into the loop from `start` on.
template <class Voice>
void AddNote(std::vector<float>& buf, float start, int n, Voice voice) {
  if (n < 1 || buf.empty()) return;
  Wrap w(StartIndex(start), buf.size());
  for (int i = 0; i < n; ++i, w.Next()) buf[w] += voice(i, static_cast<float>(i) / static_cast<float>(AudioFx::Rate));
}

// One note of the score, in the order the loop is built.
struct Note {
  enum Kind { Pad, Bass, Kick, Snare, Hat, Pluck } kind;
  bool drive;  // which layer
  float start, dur, f, vol;
  std::vector<float> samples;  // a tone note's samples, rendered ahead
};

std::vector<Note> Score() {
  std::vector<Note> score;
  score.reserve(4 * (3 + 4 + 3 + 2 + 8 + 16 + 8));
  for (int b = 0; b < 4; ++b) {
    const float T = static_cast<float>(b) * AudioFx::Beat * 4.0f;
    const Bar& bar = Bars[b];
    for (int32_t m : bar.chord) score.push_back({Note::Pad, false, T, 2.4f, AudioFx::Midi(m), 0.06f, {}});
    const float bassF = AudioFx::Midi(bar.bass);
    for (float r : BassBeats) score.push_back({Note::Bass, false, T + AudioFx::Beat * r, 0.54f, bassF, 0.3f, {}});
    for (float k : KickBeats) score.push_back({Note::Kick, false, T + AudioFx::Beat * k, 0.35f, 0.0f, 0.6f, {}});
    score.push_back({Note::Snare, false, T + 0.6f, 0.22f, 0.0f, 0.26f, {}});
    score.push_back({Note::Snare, false, T + 1.8f, 0.22f, 0.0f, 0.26f, {}});
    // Eighth-note hats, the off-beats pushed late for the swing.
    for (int j = 0; j < 8; ++j)
      score.push_back({Note::Hat, false, T + 0.3f * static_cast<float>(j) + ((j % 2) ? 0.048f : 0.0f), 0.05f, 0.0f, 0.07f, {}});
    // Sixteenth-note plucks walking up the chord, an octave higher every other group of three.
    for (int j = 0; j < 16; ++j) {
      float s = T + 0.15f * static_cast<float>(j);
      int32_t note = bar.chord[j % 3] + ((j / 3) % 2 == 0 ? 12 : 24);
      score.push_back({Note::Pluck, true, s, 0.132f, AudioFx::Midi(note), 0.15f, {}});
      if (j % 2) score.push_back({Note::Hat, true, s, 0.05f, 0.0f, 0.045f, {}});
    }
  }
  return score;
}

template <class Voice>
void RenderInto(std::vector<float>& out, int n, Voice voice) {
  out.resize(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out[i] = voice(i, static_cast<float>(i) / static_cast<float>(AudioFx::Rate));
}

void RenderTone(Note& note) {
  switch (note.kind) {
    case Note::Pad: RenderInto(note.samples, NoteSamples(note.dur), PadVoice{note.dur, note.f, note.vol}); break;
    case Note::Bass: RenderInto(note.samples, NoteSamples(note.dur), BassVoice{note.dur, note.f, note.vol}); break;
    case Note::Kick: RenderInto(note.samples, KickSamples, KickVoice{note.vol}); break;
    case Note::Pluck: RenderInto(note.samples, NoteSamples(note.dur), PluckVoice{note.f, note.vol}); break;
    default: break;
  }
}

}  // namespace

void AudioFx::AddPad(std::vector<float>& buf, float start, float dur, float f, float vol) {
  AddNote(buf, start, NoteSamples(dur), PadVoice{dur, f, vol});
}

void AudioFx::AddBass(std::vector<float>& buf, float start, float dur, float f, float vol) {
  AddNote(buf, start, NoteSamples(dur), BassVoice{dur, f, vol});
}

void AudioFx::AddKick(std::vector<float>& buf, float start, float vol) { AddNote(buf, start, KickSamples, KickVoice{vol}); }

void AudioFx::AddPluck(std::vector<float>& buf, float start, float dur, float f, float vol) {
  AddNote(buf, start, NoteSamples(dur), PluckVoice{f, vol});
}

namespace {
// What every snare and hat shares: their envelopes and the snare's body do not depend on the
// noise, so they are worked out once.
struct DrumTables {
  std::vector<float> snareBody, snareNoise, hat;
  DrumTables() : snareBody(SnareSamples), snareNoise(SnareSamples), hat(HatSamples) {
    for (int i = 0; i < SnareSamples; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(AudioFx::Rate);
      snareBody[i] = Exp(-35.0f * t) * 0.35f * Sin(2.0f * PI * 185.0f * t);
      snareNoise[i] = Exp(-20.0f * t) * 0.6f;
    }
    for (int i = 0; i < HatSamples; ++i) hat[i] = Exp(-75.0f * (static_cast<float>(i) / static_cast<float>(AudioFx::Rate)));
  }
};
const DrumTables& Drums() {
  static const DrumTables tables;
  return tables;
}
}  // namespace

void AudioFx::AddSnare(std::vector<float>& buf, float start, float vol) {
  // A 185 Hz body under differentiated, that is brightened, noise.
  const DrumTables& dt = Drums();
  prev = 0.0f;
  AddNote(buf, start, SnareSamples, [this, vol, &dt](int i, float) {
    float x = Noise();
    float d = x - prev;
    prev = x;
    return (dt.snareBody[i] + dt.snareNoise[i] * d) * vol;
  });
}

void AudioFx::AddHat(std::vector<float>& buf, float start, float vol) {
  const DrumTables& dt = Drums();
  prev = 0.0f;
  AddNote(buf, start, HatSamples, [this, vol, &dt](int i, float) {
    float x = Noise();
    float d = x - prev;
    prev = x;
    return dt.hat[i] * d * vol;
  });
}

// The music is rendered in two passes that give exactly the samples of adding every note in
// score order: the tone notes, which draw no noise, are rendered ahead (on worker threads
// where there are any, or in slices on the main thread); then all notes are added in score
// order, the snares and hats drawing their noise as they go.
struct AudioFx::MusicJob {
  std::vector<Note> score = Score();
  std::vector<std::thread> workers;
  std::atomic<size_t> next{0};
  std::atomic<size_t> rendered{0};

  void Work() {
    for (size_t k; (k = next++) < score.size();) {
      RenderTone(score[k]);
      ++rendered;
    }
  }
  // Helpers render the tones; false when there are none to be had.
  bool Start() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    unsigned n = std::min(8u, Host::UsableCores());
    try {
      for (unsigned i = 0; i + 1 < n; ++i) workers.emplace_back([this] { Work(); });
    } catch (...) {
      // No threads to be had: whatever is left is rendered by the caller.
    }
#endif
    return !workers.empty();
  }
  // Renders tones on the calling thread until the budget is spent; true when all are done.
  bool Slice(double budgetMs) {
    const auto t0 = std::chrono::steady_clock::now();
    while (rendered.load() < score.size()) {
      size_t k = next++;
      if (k >= score.size()) break;
      RenderTone(score[k]);
      ++rendered;
      if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() >= budgetMs) break;
    }
    return rendered.load() >= score.size();
  }
  bool TonesDone() const { return rendered.load() >= score.size(); }
  void Finish(AudioFx& fx) {
    Work();
    for (auto& w : workers) w.join();
    workers.clear();
    std::vector<float> base(AudioFx::LoopSamples, 0.0f), drive(AudioFx::LoopSamples, 0.0f);
    for (Note& note : score) {
      std::vector<float>& buf = note.drive ? drive : base;
      if (note.kind == Note::Snare) fx.AddSnare(buf, note.start, note.vol);
      else if (note.kind == Note::Hat) fx.AddHat(buf, note.start, note.vol);
      else AddNote(buf, note.start, static_cast<int>(note.samples.size()), [&note](int i, float) { return note.samples[i]; });
    }
    AudioFx::Normalize(base, 0.85f);
    AudioFx::Normalize(drive, 0.85f);
    fx.musicBaseClip = AudioFx::MakeClip("music_base", base);
    fx.musicDriveClip = AudioFx::MakeClip("music_drive", drive);
  }
  ~MusicJob() {
    next = score.size();
    for (auto& w : workers)
      if (w.joinable()) w.join();
  }
};

void AudioFx::BuildMusic() {
  MusicJob r;
  r.Start();
  r.Finish(*this);
}

void AudioFx::BuildAll() {
  MusicJob r;
  r.Start();
  BuildEffects();
  r.Finish(*this);
}

void AudioFx::StartMusicVoices() {
  musicBase->SetClip(musicBaseClip.get());
  musicDrive->SetClip(musicDriveClip.get());
  musicBase->Play();
  musicDrive->Play();
}

void AudioFx::StepMusic() {
  if (!musicJob_) return;
  // The first frame goes out first.
  if (updates_++ == 0) return;
  const auto t0 = std::chrono::steady_clock::now();
  auto spent = [&t0] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
  // The effects first, one at a time, as long as the slice lasts.
  while (!EffectsReady() && (spent() < musicSliceMs || effectsBuilt_ == 0)) {
    const Effect& e = Effects[effectsBuilt_++];
    clips[e.name] = Clip(e.name, e.seconds, Recipe(e.name));
  }
  // With helpers the main thread only waits for them; alone it renders a slice a frame.
  bool done = false;
  if (EffectsReady()) {
    const double left = musicSliceMs - spent();
    done = musicJob_->workers.empty() ? (left > 0 && musicJob_->Slice(left)) : musicJob_->TonesDone();
  }
  if (done) {
    musicJob_->Finish(*this);
    musicJob_.reset();
    StartMusicVoices();
  }
  synthMsAfter += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (done && StartupTrace::report)
    std::fprintf(stderr, "{\"synthesis\":{\"atCreationMs\":%.1f,\"afterFirstFrameMs\":%.1f,\"frames\":%d}}\n", synthMsAtCreation,
                 synthMsAfter, updates_);
}

// ---- Lifecycle -----------------------------------------------------------------------------

AudioFx::AudioFx() = default;

AudioFx::~AudioFx() {
  if (instance == this) instance = nullptr;
}

void AudioFx::Awake() {
  instance = this;
  sfx = std::make_unique<AudioVoice>();
  coinSrc = std::make_unique<AudioVoice>();
  musicBase = std::make_unique<AudioVoice>();
  musicDrive = std::make_unique<AudioVoice>();
  for (AudioVoice* v : {musicBase.get(), musicDrive.get()}) {
    v->SetLoop(true);
    v->SetVolume(0.0f);
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (deferSynthesis) {
    // The tones start on the helpers now; what is left waits for the frames after the first.
    musicJob_ = std::make_unique<MusicJob>();
    musicJob_->Start();
  } else {
    BuildAll();
    StartMusicVoices();
  }
  synthMsAtCreation = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void AudioFx::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AudioFx::Update() {
  StepMusic();
  UpdateMusic(Time::unscaledDeltaTime());
}

void AudioFx::UpdateMusic(float dt) {
  // Until the loop plays, its fade-in waits with it.
  if (!musicBase || !musicDrive || musicJob_) return;
  float baseTarget = 0.3f, driveTarget = 0.0f;
  if (const GameManager* gm = GameManager::I) {
    switch (gm->State) {
      case GameState::Loading:
      case GameState::Menu:
        break;
      case GameState::Playing:
        baseTarget = 0.34f;
        driveTarget = 0.3f * Clamp01((gm->Speed01() - 0.08f) * 1.5f);
        break;
      case GameState::Paused:
      case GameState::Dying:
      case GameState::GameOver:
        baseTarget = 0.13f;
        break;
    }
  }
  // Linear ramps in real time, so the music keeps fading through a pause or slow motion.
  float b = MoveTowards(musicBase->volume(), baseTarget, 0.5f * dt);
  float d = MoveTowards(musicDrive->volume(), driveTarget, 0.35f * dt);
  if (b != musicBase->volume()) musicBase->SetVolume(b);
  if (d != musicDrive->volume()) musicDrive->SetVolume(d);
}
