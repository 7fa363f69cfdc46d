#pragma once
// The synthesiser and sound player. Every effect and both music layers are synthesised when
// the object is created; the operations below do nothing while no instance exists.
//
// All synthesis is single-precision arithmetic, and one noise generator runs on from clip to
// clip in build order, so every launch renders the same samples.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/scene.h"

// A sample generator: (time in seconds from the start of the clip, sample index) to sample.
using SampleFn = std::function<float(float t, int i)>;

class AudioFx : public Component {
 public:
  static constexpr int Rate = 22050;
  static inline AudioFx* instance = nullptr;

  // Semitone steps of the token pickup along a combo.
  static constexpr int32_t Penta[13] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28};
  // Arpeggios, MIDI note numbers.
  static constexpr int32_t PerfectNotes[4] = {76, 83, 88, 95};
  static constexpr int32_t MilestoneNotes[5] = {72, 76, 79, 84, 88};
  static constexpr int32_t StartNotes[4] = {69, 72, 76, 81};
  static constexpr int32_t ReviveNotes[5] = {64, 69, 72, 76, 81};

  // The effects in the order they are built: the noise of each one carries on from the one
  // before, so this order is part of the sound.
  struct Effect {
    const char* name;
    float seconds;
  };
  static constexpr Effect Effects[14] = {
      {"coin", 0.16f},      {"jump", 0.16f},   {"land", 0.12f},      {"swish", 0.13f},
      {"bump", 0.1f},       {"hit", 0.5f},     {"nearmiss", 0.32f},  {"perfect", 0.3f},
      {"milestone", 0.6f},  {"start", 0.36f},  {"revive", 0.5f},     {"click", 0.05f},
      {"lowvibe", 0.2f},    {"depleted", 0.7f}};

  // The music loop: 100 beats a minute, four bars of four beats.
  static constexpr float Beat = 0.6f;
  static constexpr int LoopSamples = 211680;  // 9.6 s

  // Playback (free-standing; nothing happens without an instance).
  static void Play(std::string_view name, float volume);
  // Told of every Play request (name, volume), for tests of who plays what.
  static inline std::function<void(std::string_view, float)> onPlay;
  static void PlayCoin(int combo);
  static void SetMuted(bool muted);
  static bool Muted();

  // The synthesised effects by name, and the two music layers.
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
  std::unique_ptr<AudioClip> musicBaseClip, musicDriveClip;

  // The voices, made in this order at creation.
  std::unique_ptr<AudioVoice> sfx, coinSrc, musicBase, musicDrive;

  // Synthesis state.
  uint32_t noiseState = 0x9E3779B9u;
  float lp = 0.0f;
  float hp = 0.0f;
  float prev = 0.0f;

  AudioFx();
  ~AudioFx() override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // One step of the music mix: the layers' volumes glide toward levels that follow the
  // game state and the run's speed.
  void UpdateMusic(float dt);

  // Primitives.
  float Noise();
  float LowNoise(float k);
  float BandNoise(float k);
  static float Midi(int m);
  static float Attack(float t, float a);
  static float Tri(float ph);
  static float Sweep(float f0, float f1, float dur, float t);
  static void Normalize(std::vector<float>& d, float peak);
  static std::unique_ptr<AudioClip> MakeClip(const std::string& name, const std::vector<float>& data);
  // The effect builder: Render, then Normalize to 0.9, then MakeClip.
  std::unique_ptr<AudioClip> Clip(const std::string& name, float seconds, const SampleFn& fn);
  // The samples of an effect before normalisation: ceil(seconds x Rate) calls of fn, with the
  // filter states reset first and the noise running on.
  std::vector<float> Render(float seconds, const SampleFn& fn);
  float Arp(float t, float step, std::span<const int32_t> notes, float decay);

  // The generator of an effect by name (empty for an unknown name).
  SampleFn Recipe(std::string_view name);

  // Instruments: each adds one note into a loop buffer, wrapping past its end.
  static void AddPad(std::vector<float>& buf, float start, float dur, float f, float vol);
  static void AddBass(std::vector<float>& buf, float start, float dur, float f, float vol);
  static void AddKick(std::vector<float>& buf, float start, float vol);
  void AddSnare(std::vector<float>& buf, float start, float vol);
  void AddHat(std::vector<float>& buf, float start, float vol);
  static void AddPluck(std::vector<float>& buf, float start, float dur, float f, float vol);

  // Creation steps 3 and 4: the effects into `clips`, then both music layers. BuildAll does
  // both, rendering the music's tones on other threads while the effects are built; the
  // samples are the same either way.
  void BuildEffects();
  void BuildMusic();
  void BuildAll();

  // When set before creation, nothing is synthesised before the first frame: the effects,
  // then the music, are made in the frames after it (the music's tones on other threads where
  // there are any), in slices of a few milliseconds of the main thread a frame. The samples
  // are the same: the effects are built in their order, the tones draw no noise, and the
  // drums draw theirs in score order after the effects. An effect played before its turn
  // makes the rest of the effects at once. The music mix holds both layers silent until the
  // loop starts, so a player hears the same fade-in, only a few frames later. The window and
  // the page set it; headless runs keep everything at creation, so that a frame number always
  // finds the same sound.
  static inline bool deferSynthesis = false;
  // The slice of the main thread's frame given to rendering music, when it has no helpers.
  static inline float musicSliceMs = 4.0f;
  // True once both music layers exist and their voices play.
  bool MusicReady() const { return musicBaseClip && musicDriveClip && !musicJob_; }
  bool EffectsReady() const { return effectsBuilt_ >= 14; }
  // Builds the effects that are still to come, in their order.
  void FinishEffects();
  // Main-thread time spent synthesising, in milliseconds: at creation, and after it.
  double synthMsAtCreation = 0, synthMsAfter = 0;

 private:
  struct MusicJob;
  std::unique_ptr<MusicJob> musicJob_;
  int updates_ = 0;
  int effectsBuilt_ = 0;
  void StepMusic();
  void StartMusicVoices();
};
