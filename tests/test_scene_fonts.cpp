// Where the scene finds its faces: the font folder first, then the Debian package's place,
// then DejaVu.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render.h"
#include "scene/scene_assets.h"
#include "temp_dir.h"

namespace {
namespace fs = std::filesystem;
const char* kManrope = "/usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf";
const char* kMono = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf";
std::string DejaVu(const char* file) { return std::string(NIMBO_FONT_DIR) + "/" + file; }
// Faces differ in their line height at one size: enough to tell which one was loaded.
float LineOf(const std::string& path) {
  auto f = Font::Load(path, "probe");
  return f ? f->LineHeight(100) : -1.0f;
}
}  // namespace

TEST(SceneFonts, PackagedFacesAreFoundBesideTheFontFolder) {
  if (!fs::exists(kManrope) || !fs::exists(kMono)) GTEST_SKIP() << "fonts-manrope or fonts-jetbrains-mono not installed";
  SceneAssets a = BuildSceneAssets(NIMBO_FONT_DIR);
  ASSERT_NE(a.uiFont, nullptr);
  ASSERT_NE(a.brandFont, nullptr);
  EXPECT_FLOAT_EQ(a.uiFont->LineHeight(100), LineOf(kManrope));
  EXPECT_FLOAT_EQ(a.brandFont->LineHeight(100), LineOf(kMono));
  EXPECT_TRUE(a.uiFont->HasBold());
  Assets::Reset();
}

TEST(SceneFonts, TheFontFolderComesFirst) {
  // A folder holding a face under the interface's file name: that file is the one used.
  TempDir folder("fonts");
  const fs::path dir = folder.path();
  fs::copy_file(DejaVu("DejaVuSans.ttf"), dir / "Manrope-SemiBold.ttf", fs::copy_options::overwrite_existing);
  SceneAssets a = BuildSceneAssets(dir.string());
  ASSERT_NE(a.uiFont, nullptr);
  EXPECT_FLOAT_EQ(a.uiFont->LineHeight(100), LineOf(DejaVu("DejaVuSans.ttf")));
  Assets::Reset();
}
