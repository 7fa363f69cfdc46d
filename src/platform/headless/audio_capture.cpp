#include "platform/headless/audio_capture.h"

#include "platform/audio.h"
#include "platform/host.h"

AudioCapture::AudioCapture(int rate, int framesPerSecond)
    : rate_(rate > 0 ? rate : 22050), fps_(framesPerSecond > 0 ? framesPerSecond : 60) {
  chunk_.reserve(static_cast<size_t>(rate_ / fps_ + 1));
}

AudioCapture::~AudioCapture() {
  if (file_) std::fclose(file_);
}

bool AudioCapture::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

const std::vector<float>& AudioCapture::Frame() {
  int64_t end = (frames_ + 1) * rate_ / fps_;
  int n = static_cast<int>(end - samples_);
  chunk_.resize(static_cast<size_t>(n));  // within the reserved size: no allocation
  Audio::Mix(chunk_.data(), n, rate_);
  ++frames_;
  samples_ = end;
  if (file_ && std::fwrite(chunk_.data(), sizeof(float), chunk_.size(), file_) != chunk_.size()) {
    Log::WarnOnce("audio.capture", "cannot write the captured audio");
    std::fclose(file_);
    file_ = nullptr;
  }
  return chunk_;
}
