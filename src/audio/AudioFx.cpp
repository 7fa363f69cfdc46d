#include "audio/AudioFx.h"

#include "platform/audio.h"

void AudioFx::Play(const std::string&, float) {}
void AudioFx::PlayCoin(int) {}
void AudioFx::SetMuted(bool muted) { Audio::SetVolume(muted ? 0.0f : 1.0f); }
bool AudioFx::Muted() { return Audio::GetVolume() < 0.5f; }
