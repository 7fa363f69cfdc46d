#include "scene/fonts.h"

#include "engine/read_file.h"

namespace {
// The game's faces: a geometric sans for the interface, its extra-bold for titles, numbers
// and buttons, and a monospace for the city's code. Each is looked for in the font folder
// first (the browser's packed subsets, --font-dir), then where its Debian package puts it;
// one found nowhere falls back to DejaVu, which every install has.
struct FaceFile {
  const char* file;
  const char* packageDir;
};
constexpr FaceFile kUiRegular{"Manrope-SemiBold.ttf", "/usr/share/fonts/truetype/manrope"};
constexpr FaceFile kUiBold{"Manrope-ExtraBold.ttf", "/usr/share/fonts/truetype/manrope"};
constexpr FaceFile kCode{"JetBrainsMono-Bold.ttf", "/usr/share/fonts/truetype/jetbrains-mono"};
constexpr FaceFile kFallbackRegular{"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu"};
constexpr FaceFile kFallbackBold{"DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu"};

// A FIFO or a device put under a face's name is passed over, never opened to wait on.
bool Readable(const std::string& path) { return IsReadableFile(path); }

std::string FindFace(const std::string& fontDir, const FaceFile& face, const FaceFile& fallback) {
  for (const FaceFile* f : {&face, &fallback}) {
    if (!fontDir.empty() && Readable(fontDir + "/" + f->file)) return fontDir + "/" + f->file;
    if (Readable(std::string(f->packageDir) + "/" + f->file)) return std::string(f->packageDir) + "/" + f->file;
  }
  return {};
}
}  // namespace

SceneFaces FindSceneFaces(const std::string& fontDir) {
  return {FindFace(fontDir, kUiRegular, kFallbackRegular), FindFace(fontDir, kUiBold, kFallbackBold),
          FindFace(fontDir, kCode, kFallbackBold)};
}
