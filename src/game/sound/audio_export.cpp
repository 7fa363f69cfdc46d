/*
 * Synthesises the game's sounds with a local AudioFx and saves the clips as WAV files, counting
 * successes to decide the exit code.
 */
#include "game/sound/audio_export.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/wav.h"
#include "game/sound/audio_fx.h"

int ExportSounds(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // An existing folder also passes, since this tests the outcome and not ec.
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "nimbo: cannot make the folder %s\n", dir.c_str());
    return 1;
  }
  // The very synthesiser the game makes, so the files hold the samples the game plays.
  AudioFx fx;
  // Needs deferSynthesis false: a deferred Awake returns before the clips exist, and no Update
  // follows here to build them.
  fx.Awake();
  int written = 0;
  auto write = [&](const AudioClip* c) {
    if (!c) return;
    std::string path = (std::filesystem::path(dir) / (c->name() + ".wav")).string();
    if (!WriteWavFloat(path, c->data(), c->frequency())) {
      std::fprintf(stderr, "nimbo: cannot write %s\n", path.c_str());
      return;
    }
    ++written;
  };
  for (const auto& e : AudioFx::Effects) {
    auto it = fx.clips.find(std::string_view(e.name));
    write(it == fx.clips.end() ? nullptr : it->second.get());
  }
  write(fx.musicBaseClip.get());
  write(fx.musicDriveClip.get());
  std::printf("wrote %d sounds to %s\n", written, dir.c_str());
  // 14 effects plus 2 music layers: 16 gives 0, while one missing clip or failed write gives 1.
  return written == static_cast<int>(std::size(AudioFx::Effects)) + 2 ? 0 : 1;
}
