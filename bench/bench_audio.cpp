// The synthesiser's start-up cost and the mixer's cost per second of sound.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/audio.h"
#include "game/sound/audio_fx.h"

// Everything creation renders before the first frame: the fourteen effects and both music
// layers (about 516,000 samples), in milliseconds. The music's tones render on worker
// threads while the effects are built; run under `taskset -c 0` for a one-core figure.
static void BM_SynthesisAtStartUp(benchmark::State& state) {
  for (auto _ : state) {
    AudioFx fx;
    fx.BuildAll();
    benchmark::DoNotOptimize(fx.noiseState);
  }
}
BENCHMARK(BM_SynthesisAtStartUp)->Unit(benchmark::kMillisecond);

static void BM_SynthesisEffectsOnly(benchmark::State& state) {
  for (auto _ : state) {
    AudioFx fx;
    fx.BuildEffects();
    benchmark::DoNotOptimize(fx.noiseState);
  }
}
BENCHMARK(BM_SynthesisEffectsOnly)->Unit(benchmark::kMillisecond);

// One second of the game's mix at the device rate, pulled in device-sized buffers: both
// music loops and `range(1)` overlapping effects (restarted as they end), as in a busy run.
static void BM_MixOneSecond(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int shots = static_cast<int>(state.range(1));
  constexpr int kBuffer = 512;
  AudioFx fx;
  fx.Awake();
  fx.musicBase->SetVolume(0.34f);
  fx.musicDrive->SetVolume(0.3f);
  fx.coinSrc->SetPitch(1.68f);
  std::vector<float> buf(kBuffer);
  const AudioClip* hit = fx.clips.find(std::string_view("hit"))->second.get();
  const AudioClip* coin = fx.clips.find(std::string_view("coin"))->second.get();
  for (auto _ : state) {
    for (int done = 0; done < rate; done += kBuffer) {
      if (Audio::Sounding() < 2 + shots) {
        fx.sfx->PlayOneShot(hit, 0.8f);
        fx.coinSrc->PlayOneShot(coin, 0.42f);
      }
      Audio::Mix(buf.data(), kBuffer, rate);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetLabel(std::to_string(2 + shots) + " sounds at " + std::to_string(rate) + " Hz");
}
BENCHMARK(BM_MixOneSecond)->Args({48000, 0})->Args({48000, 4})->Args({44100, 16})->Unit(benchmark::kMicrosecond);

// What the callback holds the mixer's lock for: one 512-frame buffer of a busy mix.
static void BM_MixOneBuffer(benchmark::State& state) {
  AudioFx fx;
  fx.Awake();
  fx.musicBase->SetVolume(0.34f);
  fx.musicDrive->SetVolume(0.3f);
  const AudioClip* hit = fx.clips.find(std::string_view("hit"))->second.get();
  std::vector<float> buf(512);
  for (auto _ : state) {
    if (Audio::Sounding() < 6) fx.sfx->PlayOneShot(hit, 0.8f);
    Audio::Mix(buf.data(), 512, 48000);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_MixOneBuffer)->Unit(benchmark::kMicrosecond);
