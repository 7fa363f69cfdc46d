#include "engine/wav.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
}  // namespace

bool WriteWavFloat(const std::string& path, const std::vector<float>& samples, int rate) {
  // A float file carries a fact chunk (the frame count) after its 18-byte fmt chunk, as
  // the format asks of every non-PCM WAVE file.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
  unsigned char h[58];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 50 + dataBytes);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  Put32(h + 16, 18);
  Put16(h + 20, 3);  // IEEE float
  Put16(h + 22, 1);  // mono
  Put32(h + 24, static_cast<uint32_t>(rate));
  Put32(h + 28, static_cast<uint32_t>(rate) * 4);
  Put16(h + 32, 4);   // bytes per frame
  Put16(h + 34, 32);  // bits per sample
  Put16(h + 36, 0);   // no extension
  std::memcpy(h + 38, "fact", 4);
  Put32(h + 42, 4);
  Put32(h + 46, static_cast<uint32_t>(samples.size()));
  std::memcpy(h + 50, "data", 4);
  Put32(h + 54, dataBytes);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  // Little-endian float samples, byte by byte so the file is the same on any host.
  unsigned char buf[4096];
  size_t used = 0;
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, 4);
    Put32(buf + used, bits);
    used += 4;
    if (used == sizeof buf) {
      ok = ok && std::fwrite(buf, 1, used, f) == used;
      used = 0;
    }
  }
  if (used) ok = ok && std::fwrite(buf, 1, used, f) == used;
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}
