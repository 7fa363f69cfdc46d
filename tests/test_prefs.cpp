#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/json.h"
#include "world.h"

namespace {
std::string TempDir() {
  char tmpl[] = "/tmp/nimbo-prefs-XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? d : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::trunc);
  f << text;
}

// A game on a real save folder: start-up, one ended run, and the record it stored.
SaveData PlayOneRun(const std::string& dir, int tokens) {
  ResetGlobals();
  Prefs::SetBackend(std::make_unique<FolderPrefs>(dir));
  SaveData out;
  {
    Scene scene;
    NimboScene s = BuildNimboScene(scene, {});
    FrameLoop::RunFrame(scene, 1.0f / 60);
    s.game->Data.tutorialDone = true;
    s.game->StartRun();
    for (int i = 0; i < tokens; ++i) s.game->CollectBattery({});
    s.game->Crash({});
    out = s.game->Data;
  }
  Physics::Reset();
  Prefs::SetBackend(nullptr);
  return out;
}

SaveData LoadRecord(const std::string& dir) {
  ResetGlobals();
  Prefs::SetBackend(std::make_unique<FolderPrefs>(dir));
  SaveData out;
  {
    Scene scene;
    NimboScene s = BuildNimboScene(scene, {});
    FrameLoop::RunFrame(scene, 1.0f / 60);
    out = s.game->Data;
  }
  Physics::Reset();
  Prefs::SetBackend(nullptr);
  return out;
}
}  // namespace

TEST(SaveFolder, SurvivesACrashBetweenWriteAndRename) {
  std::string dir = TempDir();
  SaveData good = PlayOneRun(dir, 3);
  ASSERT_EQ(good.runs, 1);
  FolderPrefs::crashBeforeRename = true;
  PlayOneRun(dir, 9);  // dies before its record replaces the good one
  FolderPrefs::crashBeforeRename = false;
  EXPECT_EQ(LoadRecord(dir), good);
  // The next good write replaces the record and keeps the previous as the backup.
  SaveData next = PlayOneRun(dir, 4);
  EXPECT_EQ(next.runs, 2);
  EXPECT_EQ(LoadRecord(dir), next);
  EXPECT_NE(ReadFile(dir + "/prefs.json.bak").find(R"(\"runs\":1,)"), std::string::npos);
}

TEST(SaveFolder, DamagedOrMissingMainFileFallsBackToTheBackup) {
  std::string dir = TempDir();
  PlayOneRun(dir, 2);
  SaveData second = PlayOneRun(dir, 5);
  std::string mainFile = dir + "/prefs.json";
  // Truncated mid-write, by some other program or a full disk.
  std::string text = ReadFile(mainFile);
  WriteFile(mainFile, text.substr(0, text.size() / 2));
  SaveData fromBackup = LoadRecord(dir);
  EXPECT_EQ(fromBackup.runs, 1);
  ::unlink(mainFile.c_str());
  EXPECT_EQ(LoadRecord(dir).runs, 1);
  (void)second;
}

TEST(SaveFolder, UnwritableFolderPlaysOnInMemory) {
  // A path under a file can never be created, even by root.
  std::string dir = TempDir();
  WriteFile(dir + "/file", "x");
  std::string bad = dir + "/file/save";
  SaveData d = PlayOneRun(bad, 2);
  EXPECT_EQ(d.runs, 1);
  EXPECT_EQ(d.totalBatteries, 2);
  struct stat st {};
  EXPECT_NE(stat(bad.c_str(), &st), 0);
}

TEST(SaveFolder, StoreIsCompactJsonOfTexts) {
  std::string dir = TempDir();
  SaveData d = PlayOneRun(dir, 1);
  auto stored = ReadFile(dir + "/prefs.json");
  // The save text sits under its key, exactly as the record writes it.
  std::string expect = "{\"orvane_save\":" + JsonWriter().Text("x", d.ToJson()).str().substr(5);
  EXPECT_EQ(stored, expect);
}
