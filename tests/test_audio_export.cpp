// The sound export and the desktop audio output.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/host.h"
#include "game/sound/audio_export.h"
#include "game/sound/audio_fx.h"
#include "platform/sdl/sdl_audio.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty vector, which ReadWav then rejects by its size
// check.
std::vector<unsigned char> ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Little-endian: bytes 22 56 00 00 (hex) give 0x5622 = 22050. The top byte is widened before the
// shift because a value of 0x80 or more would not fit a signed int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A WAV file read the way any player reads one: walk the chunks, take "fmt " and "data".
struct Wav {
  bool ok = false;
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0, byteRate = 0;
  std::vector<float> samples;
};

// Every early return leaves ok false, so a caller must check ok before using the other fields.
Wav ReadWav(const fs::path& p) {
  Wav w;
  auto b = ReadAll(p);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return w;
  // The RIFF size counts everything after its own first 8 bytes, so a truncated file or stray
  // bytes at the end fail here.
  if (U32(b.data() + 4) != b.size() - 8) return w;
  bool fmt = false, data = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = U32(b.data() + at + 4);
    const unsigned char* body = b.data() + at + 8;
    if (at + 8 + size > b.size()) return w;
    if (!std::memcmp(b.data() + at, "fmt ", 4) && size >= 16) {
      w.format = U16(body);
      w.channels = U16(body + 2);
      w.rate = U32(body + 4);
      w.byteRate = U32(body + 8);
      w.blockAlign = U16(body + 12);
      w.bits = U16(body + 14);
      fmt = true;
    } else if (!std::memcmp(b.data() + at, "data", 4)) {
      // Samples are taken as 4 bytes each whatever the format chunk says; the test checks bits
      // separately.
      w.samples.resize(size / 4);
      for (size_t i = 0; i < w.samples.size(); ++i) {
        uint32_t bits = U32(body + 4 * i);
        // Copying the bit pattern keeps each float exact, which the memcmp against the synthesised
        // clip relies on.
        std::memcpy(&w.samples[i], &bits, 4);
      }
      data = true;
    }
    // Chunks start on even offsets and the pad byte is not in the size: a 5-byte body advances 8 +
    // 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  w.ok = fmt && data;
  return w;
}

}  // namespace

TEST(AudioExport, WritesEveryClipAsAMonoFloatWav) {
  TempDir folder("sounds");
  fs::path dir = folder / "nested";  // the folder is made when missing
  ASSERT_EQ(ExportSounds(dir.string()), 0);

  AudioFx fx;
  // Effects come before music because the music's snares and hats carry on from the noise state
  // the effects leave. The other order would change the samples.
  fx.BuildEffects();
  fx.BuildMusic();
  std::vector<const AudioClip*> expect;
  for (const auto& e : AudioFx::Effects) expect.push_back(fx.clips.find(std::string_view(e.name))->second.get());
  expect.push_back(fx.musicBaseClip.get());
  expect.push_back(fx.musicDriveClip.get());

  size_t files = 0;
  for (auto& entry : fs::directory_iterator(dir)) files += entry.path().extension() == ".wav";
  // Fourteen effects and two music layers.
  EXPECT_EQ(files, 16u);
  for (const AudioClip* c : expect) {
    SCOPED_TRACE(c->name());
    Wav w = ReadWav(dir / (c->name() + ".wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.format, 3);  // IEEE float
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.bits, 32);
    EXPECT_EQ(w.blockAlign, 4);
    // 22050 frames of 4 bytes.
    EXPECT_EQ(w.byteRate, 88200u);
    // The samples exactly as synthesised.
    ASSERT_EQ(w.samples.size(), static_cast<size_t>(c->samples()));
    EXPECT_EQ(std::memcmp(w.samples.data(), c->data().data(), w.samples.size() * 4), 0);
    float peak = 0.0f;
    for (float s : w.samples) peak = std::max(peak, std::fabs(s));
    // The rfind at position 0 is a prefix test: music layers peak at 0.85, effects at 0.9.
    EXPECT_NEAR(peak, c->name().rfind("music_", 0) == 0 ? 0.85f : 0.9f, 1e-6f);
  }
}

TEST(AudioExport, UnwritableFolderFails) {
  TempDir folder("blocked");
  fs::path file = folder / "file";
  // The temporary stream closes at the end of this statement, so a regular file stands where the
  // export needs a folder.
  std::ofstream(file) << "x";
  testing::internal::CaptureStderr();
  EXPECT_NE(ExportSounds((file / "sub").string()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nimbo: "), std::string::npos);
}

namespace {
// Holds an environment variable for one scope. The destructor removes it and does not bring back
// an earlier value.
struct EnvVar {
  std::string name;
  EnvVar(const char* n, const std::string& v) : name(n) { setenv(n, v.c_str(), 1); }
  ~EnvVar() { unsetenv(name.c_str()); }
};
}  // namespace

TEST(AudioOutput, DiskDriverRecordsTheMix) {
  TempDir folder("disk");
  fs::path dir = folder.path();
  fs::path raw = dir / "out.raw";
  // Both variables must be set before the output starts, since SDL picks its driver when audio is
  // initialised.
  EnvVar driver("SDL_AUDIODRIVER", "disk");
  EnvVar file("SDL_DISKAUDIOFILE", raw.string());
  Audio::StopAll();
  Audio::SetPaused(false);
  Audio::SetVolume(1.0f);
  ASSERT_TRUE(StartAudioOutput());
  EXPECT_TRUE(StartAudioOutput());  // already running
  // Read while the output runs; after the stop the rate is 0.
  const int rate = AudioOutputRate(), channels = AudioOutputChannels();
  EXPECT_GE(rate, 8000);
  EXPECT_GE(channels, 1);
  // A quarter second of a steady 0.5 on a voice at half volume.
  AudioClip clip("dc", 22050, std::vector<float>(5512, 0.5f));
  AudioVoice v;
  v.SetVolume(0.5f);
  v.PlayOneShot(&clip);
  // Waits at most about a second for the device to pull the whole shot, and leaves early once it
  // ends.
  for (int i = 0; i < 100 && v.IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(v.IsPlaying());
  // Stopped before the file is read, so the recording is no longer growing.
  StopAudioOutput();
  StopAudioOutput();  // twice is harmless
  EXPECT_EQ(AudioOutputRate(), 0);

  auto bytes = ReadAll(raw);
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  ASSERT_GT(out.size(), static_cast<size_t>(rate * channels / 4));
  // Every channel carries the mono mix; the shot lasts 0.25 s at the device's rate.
  size_t loud = 0;
  float peak = 0.0f;
  for (size_t i = 0; i < out.size(); i += static_cast<size_t>(channels)) {
    for (int c = 1; c < channels; ++c) ASSERT_EQ(out[i + c], out[i]);
    peak = std::max(peak, out[i]);
    // Steps are whole frames, so this counts frames, not samples. The 0.2 threshold sits just
    // under the expected 0.25 level.
    loud += out[i] > 0.2f;
  }
  // Sample 0.5 times voice volume 0.5 times global volume 1.
  EXPECT_FLOAT_EQ(peak, 0.25f);
  // At 48000 Hz this would be 12000 frames, give or take 480.
  EXPECT_NEAR(static_cast<double>(loud), rate * 0.25, rate * 0.01);
}

TEST(AudioOutput, NoDeviceMeansSilenceAndOneWarning) {
  EnvVar driver("SDL_AUDIODRIVER", "nosuchdriver");
  Log::quiet = false;  // said on standard error, as the game says it
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StartAudioOutput());
  EXPECT_FALSE(StartAudioOutput());
  StopAudioOutput();
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("no audio device");
  // Must stop the test on failure: npos + 1 wraps to 0, and the next search would start from the
  // beginning.
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("no audio device", first + 1), std::string::npos) << err;
  ASSERT_EQ(Log::Warnings().size(), 1u);
  EXPECT_NE(Log::Warnings()[0].find("no audio device"), std::string::npos);
  // The mixer carries on without anyone pulling from it.
  AudioClip clip("dc", 22050, std::vector<float>(10, 0.5f));
  AudioVoice v;
  v.PlayOneShot(&clip);
  EXPECT_TRUE(v.IsPlaying());
}
