#pragma once
// Audio: mono float clips, voices that play one-shots or loop a clip, a global volume and a
// global pause that holds every voice's position. All mixing is portable code; a backend
// only pulls float buffers from Audio::Mix.
#include <string>

struct Audio {
  static void SetVolume(float v);
  static float GetVolume();
  static void SetPaused(bool paused);
  static bool IsPaused();
};
