#pragma once
// The test backend: no window, a fixed step of 1/60 s, scripted input, the GUI draw list kept
// for inspection, and the audio output captured on request.
#include <cstdint>
#include <functional>
#include <string>

class Scene;
class InputScript;
class AudioCapture;

struct HeadlessOptions {
  int64_t frames = 600;
  int width = 1280, height = 720;
  InputScript* script = nullptr;
  // Called at the end of every frame with its number; return false to stop.
  std::function<bool(int64_t frame)> onFrame;
  // Screenshots the script asks for (a rendering backend supplies this).
  std::function<void(const std::string& file)> onShot;
  // Mixes each frame's audio into a capture (see audio_capture.h); none when empty.
  AudioCapture* audio = nullptr;
};

// Runs the frames; returns the number run.
int64_t RunHeadless(Scene& scene, const HeadlessOptions& opt);
