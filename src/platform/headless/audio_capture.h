#pragma once
// The headless backend's sound card: after every frame it mixes the audio of that frame
// (1/60 s, at a fixed rate, mono) and appends it to a raw file of 32-bit float samples in
// the machine's byte order, so a scripted run can be listened to and checked afterwards:
//   sox -t raw -r 22050 -e float -b 32 -c 1 FILE out.wav
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class AudioCapture {
 public:
  explicit AudioCapture(int rate = 22050, int framesPerSecond = 60);
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // Starts writing to `path` (replacing it); false when it cannot be opened.
  bool Open(const std::string& path);
  // Finishes the file; false when any of it could not be written (a full disk says so only
  // when the buffer is flushed, so the caller must look).
  bool Close();
  // Mixes the audio of the next frame: 367 or 368 samples at 22050 Hz and 60 frames a
  // second, so that the total never drifts from frames x rate / fps. Returns those samples.
  const std::vector<float>& Frame();
  int rate() const { return rate_; }
  int64_t frames() const { return frames_; }
  int64_t samples() const { return samples_; }

 private:
  int rate_, fps_;
  int64_t frames_ = 0, samples_ = 0;
  std::vector<float> chunk_;
  void Fail();
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};
