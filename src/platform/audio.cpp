/*
 * Keeps the global volume and pause flag in atomics, so threads can share them.
 */
#include "platform/audio.h"

#include <atomic>

namespace {
std::atomic<float> gVolume{1.0f};
std::atomic<bool> gPaused{false};
}  // namespace

// Clamps before the single store, so readers see 1.5 as 1.
void Audio::SetVolume(float v) { gVolume = v < 0 ? 0 : (v > 1 ? 1 : v); }
float Audio::GetVolume() { return gVolume; }
void Audio::SetPaused(bool paused) { gPaused = paused; }
bool Audio::IsPaused() { return gPaused; }
