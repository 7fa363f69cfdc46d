#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/host.h"

namespace {

SDL_AudioDeviceID gDevice = 0;
int gRate = 0;
int gChannels = 0;
// Made when the device opens, so the callback never allocates: it mixes the mono signal
// here and spreads it over the device's channels.
std::vector<float> gScratch;

void Callback(void*, Uint8* stream, int len) {
  float* out = reinterpret_cast<float*>(stream);
  const int channels = gChannels > 0 ? gChannels : 1;
  int frames = len / static_cast<int>(sizeof(float)) / channels;
  const int chunk = static_cast<int>(gScratch.size());
  while (frames > 0) {
    int n = std::min(frames, chunk);
    Audio::Mix(gScratch.data(), n, gRate);
    if (channels == 1) {
      std::copy(gScratch.begin(), gScratch.begin() + n, out);
      out += n;
    } else {
      for (int k = 0; k < n; ++k)
        for (int c = 0; c < channels; ++c) *out++ = gScratch[k];
    }
    frames -= n;
  }
}

}  // namespace

bool StartAudioOutput() {
  if (gDevice) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::WarnOnce("audio.device", std::string("no audio device (") + SDL_GetError() + "); the game plays silent");
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // about 11 ms: short enough that a one-shot lands with its frame
  want.callback = Callback;
  // The mixer resamples to whatever rate and channel count the device likes; SDL converts
  // the sample format if it must.
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                    SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (!gDevice) {
    Log::WarnOnce("audio.device", std::string("no audio device (") + SDL_GetError() + "); the game plays silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  gRate = have.freq;
  gChannels = std::max<int>(1, have.channels);
  gScratch.assign(std::max<int>(256, have.samples), 0.0f);
  SDL_PauseAudioDevice(gDevice, 0);
  return true;
}

void StopAudioOutput() {
  if (!gDevice) return;
  SDL_CloseAudioDevice(gDevice);  // waits for a callback in progress
  gDevice = 0;
  gRate = gChannels = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioOutputRate() { return gRate; }
int AudioOutputChannels() { return gChannels; }
