/*
 * Mixes one video frame of sound per call and, while a file is open, appends it there. A failed
 * write closes the file but mixing goes on, and the failure is remembered until Close reports it
 * or Open starts afresh.
 */
#include "platform/headless/audio_capture.h"

#include <cerrno>
#include <cstring>

#include "engine/audio.h"
#include "engine/host.h"

AudioCapture::AudioCapture(int rate, int framesPerSecond)
    : rate_(rate > 0 ? rate : 22050), fps_(framesPerSecond > 0 ? framesPerSecond : 60) {
  chunk_.reserve(static_cast<size_t>(rate_ / fps_ + 1));
}

AudioCapture::~AudioCapture() {
  if (file_) std::fclose(file_);
}

bool AudioCapture::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  failed_ = false;
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void AudioCapture::Fail() {
  failed_ = true;
  Log::WarnOnce("audio.capture", "cannot write the captured audio to " + path_ + " (" + std::strerror(errno) + ")");
}

bool AudioCapture::Close() {
  if (file_) {
    if (std::fclose(file_) != 0) Fail();
    file_ = nullptr;
  }
  return !failed_;
}

const std::vector<float>& AudioCapture::Frame() {
  // The end is computed from the frame count, not by adding up rounded lengths: at 22050 Hz and 60
  // frames the ends are 367, 735, 1102, giving 367, 368 and 367 samples.
  int64_t end = (frames_ + 1) * rate_ / fps_;
  int n = static_cast<int>(end - samples_);
  chunk_.resize(static_cast<size_t>(n));  // within the reserved size: no allocation
  Audio::Mix(chunk_.data(), n, rate_);
  ++frames_;
  samples_ = end;
  if (file_ && std::fwrite(chunk_.data(), sizeof(float), chunk_.size(), file_) != chunk_.size()) {
    // Comes before fclose, which could change the errno that the warning prints.
    Fail();
    std::fclose(file_);
    file_ = nullptr;
  }
  return chunk_;
}
