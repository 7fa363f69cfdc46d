/*
 * Mixes clips into mono float buffers. Voices claim a slot in the shared gMixer and turn Play and
 * PlayOneShot into entries of a fixed sound table; Mix walks that table, resamples each active
 * entry and adds it to the output. Table and slots are touched under one mutex, while the global
 * volume and pause are atomics set without it. Each voice object also keeps its own settings, so
 * one that got no slot still accepts changes but stays silent.
 */
#include "engine/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/host.h"
#include "engine/math.h"

namespace {

struct VoiceState {
  bool used = false;
  float volume = 1.0f;
  float pitch = 1.0f;
};

// One clip sounding on a voice: the voice's own clip (played once or looped) or a one-shot.
struct Sound {
  bool active = false;
  bool own = false;
  bool loop = false;
  int voice = -1;
  const AudioClip* clip = nullptr;
  double pos = 0.0;     // in samples of the clip
  float scale = 1.0f;   // the one-shot's own volume factor
  float gain = -1.0f;   // the gain the last mixed sample had; < 0 before the first
  uint64_t serial = 0;  // start order, to find the oldest
};

// Everything the main thread and the audio thread share, behind one mutex. Plain arrays, so
// the whole thing is constant-initialised and the audio thread never allocates.
struct Mixer {
  std::mutex mutex;
  VoiceState voices[Audio::MaxVoices];
  Sound sounds[Audio::MaxSounding];
  uint64_t serial = 0;
};

Mixer gMixer;
std::atomic<float> gVolume{1.0f};
std::atomic<bool> gPaused{false};

// With the mutex held: a free sound, or the oldest one-shot (the oldest sound of any kind
// when all are looping clips).
Sound& FreeSound(Mixer& m) {
  Sound* oldest = nullptr;
  Sound* oldestShot = nullptr;
  for (Sound& s : m.sounds) {
    if (!s.active) return s;
    if (!oldest || s.serial < oldest->serial) oldest = &s;
    if (!s.own && (!oldestShot || s.serial < oldestShot->serial)) oldestShot = &s;
  }
  // Reached only when every entry is active, so oldest is set. One-shots go first to spare music:
  // with 63 one-shots and one voice's own clip, that clip survives even if it started before them
  // all.
  return oldestShot ? *oldestShot : *oldest;
}

void StartSound(Mixer& m, int voice, const AudioClip* c, bool own, bool loop, float scale) {
  Sound& s = FreeSound(m);
  // A full reset puts pos back to 0 and gain to -1, so a reused entry inherits neither the place
  // nor the volume glide of the sound it replaces.
  s = Sound{};
  s.active = true;
  s.own = own;
  s.loop = loop;
  s.voice = voice;
  s.clip = c;
  s.scale = scale;
  s.serial = ++m.serial;
}

// The caller holds the mutex. One-shots on the same voice play on.
void StopOwn(Mixer& m, int voice) {
  for (Sound& s : m.sounds)
    if (s.active && s.own && s.voice == voice) s.active = false;
}

}  // namespace

// ---- Clips ---------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, int frequency, std::vector<float> samples)
    : name_(std::move(name)), frequency_(frequency > 0 ? frequency : 1), data_(std::move(samples)) {}

AudioClip::~AudioClip() {
  // The samples are freed after this body. Taking the lock waits out a running Mix, and afterwards
  // no active sound points at them.
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (Sound& s : gMixer.sounds)
    if (s.active && s.clip == this) s.active = false;
}

// ---- Voices --------------------------------------------------------------------------------

AudioVoice::AudioVoice() {
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (int i = 0; i < Audio::MaxVoices; ++i) {
    if (!gMixer.voices[i].used) {
      gMixer.voices[i] = VoiceState{true, volume_, pitch_};
      slot_ = i;
      return;
    }
  }
  // slot_ stays -1 here, which the other methods test before they touch the mixer.
  Log::WarnOnce("audio.voices", "too many audio voices; the extra ones stay silent");
}

AudioVoice::~AudioVoice() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  // One-shots end too: a sound left behind would take on the volume and pitch of the next voice to
  // claim this slot.
  for (Sound& s : gMixer.sounds)
    if (s.active && s.voice == slot_) s.active = false;
  gMixer.voices[slot_].used = false;
}

void AudioVoice::SetClip(const AudioClip* c) {
  if (c == clip_) return;
  clip_ = c;
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  StopOwn(gMixer, slot_);
}

void AudioVoice::SetLoop(bool on) {
  loop_ = on;
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  // Reaches a clip already playing: switching the loop off lets it run to its end and stop there.
  for (Sound& s : gMixer.sounds)
    if (s.active && s.own && s.voice == slot_) s.loop = on;
}

void AudioVoice::SetVolume(float v) {
  volume_ = Clamp(v, 0.0f, 1.0f);
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  gMixer.voices[slot_].volume = volume_;
}

void AudioVoice::SetPitch(float p) {
  // At pitch 0 the position stands still, so a sound stays active and IsPlaying remains true.
  pitch_ = Clamp(p, 0.0f, 16.0f);
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  gMixer.voices[slot_].pitch = pitch_;
}

void AudioVoice::Play() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  // Stopping first keeps at most one own sound per voice, which Position relies on. With no clip
  // or an empty one, Play only stops.
  StopOwn(gMixer, slot_);
  if (clip_ && clip_->samples() > 0) StartSound(gMixer, slot_, clip_, true, loop_, 1.0f);
}

void AudioVoice::Stop() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (Sound& s : gMixer.sounds)
    if (s.active && s.voice == slot_) s.active = false;
}

void AudioVoice::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (slot_ < 0 || !c || c->samples() == 0) return;
  ++oneShots_;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  // A negative scale becomes 0. There is no upper limit, so a scale above 1 boosts the clip.
  StartSound(gMixer, slot_, c, false, false, std::max(0.0f, volumeScale));
}

bool AudioVoice::IsPlaying() const {
  if (slot_ < 0) return false;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (const Sound& s : gMixer.sounds)
    if (s.active && s.voice == slot_) return true;
  return false;
}

double AudioVoice::Position() const {
  if (slot_ < 0) return 0.0;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (const Sound& s : gMixer.sounds)
    if (s.active && s.own && s.voice == slot_) return s.pos;
  return 0.0;
}

// ---- Global state and the mixer ------------------------------------------------------------

void Audio::SetVolume(float v) { gVolume = Clamp(v, 0.0f, 1.0f); }
float Audio::GetVolume() { return gVolume; }
void Audio::SetPaused(bool paused) { gPaused = paused; }
bool Audio::IsPaused() { return gPaused; }

int Audio::Sounding() {
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  int n = 0;
  for (const Sound& s : gMixer.sounds) n += s.active ? 1 : 0;
  return n;
}

void Audio::StopAll() {
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  for (Sound& s : gMixer.sounds) s.active = false;
}

void Audio::Mix(float* out, int frames, int deviceRate) {
  if (!out || frames <= 0) return;
  // Cleared before the later early returns, so a bad rate or a pause yields silence instead of old
  // buffer contents.
  std::fill(out, out + frames, 0.0f);
  if (deviceRate <= 0) return;
  std::lock_guard<std::mutex> lock(gMixer.mutex);
  // Paused: silence, and nothing moves on.
  if (gPaused) return;
  // Read once, so every sound in this buffer gets the same global volume.
  const float master = gVolume;
  for (Sound& s : gMixer.sounds) {
    if (!s.active) continue;
    const float* d = s.clip->data().data();
    const int n = s.clip->samples();
    const VoiceState& v = gMixer.voices[s.voice];
    // Volume changes glide across the buffer rather than stepping at its start, so the
    // music fades have no zipper.
    const float target = master * v.volume * s.scale;
    // A sound not mixed before starts at its target gain instead of fading in from 0.
    const float g0 = s.gain < 0.0f ? target : s.gain;
    const float dg = (target - g0) / static_cast<float>(frames);
    // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz device advances 0.5 at pitch 1
    // and 1.0 at pitch 2.
    const double step = static_cast<double>(s.clip->frequency()) / deviceRate * v.pitch;
    double pos = s.pos;
    for (int k = 0; k < frames; ++k) {
      // Stays below n, since empty clips are never started and pos is checked after every step.
      const int i0 = static_cast<int>(pos);
      const float frac = static_cast<float>(pos - i0);
      const float a = d[i0];
      // After the last sample a loop blends into its first one, keeping the seam smooth; other
      // sounds blend towards 0.
      const float b = i0 + 1 < n ? d[i0 + 1] : (s.loop ? d[0] : 0.0f);
      // The last frame takes target itself, free of rounding, to match the gain stored for the
      // next buffer.
      const float g = k + 1 == frames ? target : g0 + dg * static_cast<float>(k + 1);
      out[k] += (frac == 0.0f ? a : a + (b - a) * frac) * g;
      pos += step;
      if (pos >= n) {
        if (!s.loop) {
          s.active = false;
          break;
        }
        // The remainder keeps the loop in time: with n = 100, a position of 100.4 becomes 0.4. It
        // also covers steps longer than the clip.
        pos = std::fmod(pos, static_cast<double>(n));
      }
    }
    s.pos = pos;
    s.gain = target;
  }
  // Clamped after summing, because overlapping sounds can exceed the range together.
  for (int k = 0; k < frames; ++k) out[k] = Clamp(out[k], -1.0f, 1.0f);
}
