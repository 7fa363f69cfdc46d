#pragma once
// Audio: mono float clips, voices that play one-shots or loop a clip, a global volume and a
// global pause that holds every voice's position. All mixing is portable code; a backend
// only pulls float buffers from Audio::Mix.
//
// Threads: clips and voices are made, changed and destroyed on the main thread; Mix runs on
// the backend's audio thread (or on the main thread for captures). They share one mutex.
// The main thread holds it only to write a few fields of a voice or to detach a clip or a
// voice that goes away, so the audio thread never waits on it for more than a moment; the
// audio thread holds it while it mixes one device buffer (a few microseconds for a few
// hundred frames, see the mixer benchmark), never allocates and never calls out. A queue of
// commands would spare the main thread even that wait, but then a clip could not be freed
// until the audio thread had let go of it, which needs the same handshake again.
#include <cstdint>
#include <string>
#include <vector>

// A mono clip of float samples, nominally within -1..1. Destroying a clip that is still
// playing silences it at once.
class AudioClip {
 public:
  AudioClip(std::string name, int frequency, std::vector<float> samples);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int samples() const { return static_cast<int>(data_.size()); }
  float length() const { return frequency_ > 0 ? static_cast<float>(data_.size()) / frequency_ : 0.0f; }
  const std::vector<float>& data() const { return data_; }

 private:
  std::string name_;
  int frequency_;
  std::vector<float> data_;
};

// A player of clips with its own volume and pitch factor (both apply at once to everything
// it is playing). It plays its own clip once or in a loop (Play), and any number of clips as
// overlapping one-shots (PlayOneShot). Voices are heard the same everywhere.
class AudioVoice {
 public:
  AudioVoice();
  ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  // The clip Play starts; changing it stops the voice's own clip.
  void SetClip(const AudioClip* c);
  const AudioClip* clip() const { return clip_; }
  void SetLoop(bool on);
  bool loop() const { return loop_; }
  // 0..1.
  void SetVolume(float v);
  float volume() const { return volume_; }
  // The playback rate factor, 0..16: 2 is an octave up and twice as fast.
  void SetPitch(float p);
  float pitch() const { return pitch_; }

  // Starts the voice's clip from its beginning (restarting it if it plays).
  void Play();
  // Stops the voice's clip and every one-shot it plays.
  void Stop();
  // Plays `c` once from its beginning at volume() x volumeScale, over whatever already plays.
  void PlayOneShot(const AudioClip* c, float volumeScale = 1.0f);
  // Whether the voice's clip or any of its one-shots still sounds.
  bool IsPlaying() const;
  // The voice's own clip position in samples of that clip (0 when it does not play).
  double Position() const;
  // One-shots started on this voice since it was made, for tests.
  int64_t OneShotsStarted() const { return oneShots_; }

 private:
  int slot_ = -1;
  const AudioClip* clip_ = nullptr;
  bool loop_ = false;
  float volume_ = 1.0f, pitch_ = 1.0f;
  int64_t oneShots_ = 0;
};

struct Audio {
  // The global volume, 0..1, applied to every voice.
  static void SetVolume(float v);
  static float GetVolume();
  // While paused, Mix writes silence and every voice keeps its position.
  static void SetPaused(bool paused);
  static bool IsPaused();

  // Mixes the next `frames` mono samples at `deviceRate` Hz into `out` (overwriting it):
  // every sounding clip resampled by its rate, the device rate and its voice's pitch
  // (linear interpolation), times its volumes, clamped to -1..1. Runs on the audio thread.
  static void Mix(float* out, int frames, int deviceRate);

  // How many clips sound at once at most; a one-shot over the limit replaces the one that
  // has played longest.
  static constexpr int MaxSounding = 64;
  static constexpr int MaxVoices = 32;
  // Clips sounding now, for tests.
  static int Sounding();
  // Stops everything and forgets every voice's position (tests).
  static void StopAll();
};
