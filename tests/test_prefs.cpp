#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/json.h"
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

// One session saving again and again remembers whether the main file it wrote is whole; a
// file put there since by anything else is judged afresh before it may become the backup.
TEST(SaveFolder, AFileReplacedBehindTheStoreIsJudgedAgain) {
  const std::string dir = TempDir(), mainFile = dir + "/prefs.json", backupFile = dir + "/prefs.json.bak";
  auto record = [](int best) {
    SaveData d;
    d.best = best;
    return d.ToJson();
  };
  auto best = [](const std::string& path) {
    PrefsMap m;
    if (!ParseStore(ReadFile(path), m)) return -1;
    auto d = SaveData::FromJson(m[OrvikBridge::PrefsKey]);
    return d ? d->best : -2;
  };
  Prefs::SetBackend(std::make_unique<FolderPrefs>(dir));
  Prefs::SetValidator(OrvikBridge::PrefsKey, [](const std::string& t) { return SaveData::FromJson(t).has_value(); });
  auto save = [&](int b) {
    Prefs::SetString(OrvikBridge::PrefsKey, record(b));
    Prefs::Save();
  };
  save(1);
  save(2);
  EXPECT_EQ(best(mainFile), 2);
  EXPECT_EQ(best(backupFile), 1);
  // A damaged record of the very same length: it must not push the whole backup out.
  std::string text = ReadFile(mainFile);
  std::string damaged = text;
  damaged.replace(damaged.find("best") + 7, 1, "x");
  ASSERT_EQ(damaged.size(), text.size());
  WriteFile(mainFile, damaged);
  save(3);
  EXPECT_EQ(best(mainFile), 3);
  EXPECT_EQ(best(backupFile), 1);
  // A whole record put there by another copy of the game becomes the backup as usual.
  WriteFile(mainFile, SerializeStore({{OrvikBridge::PrefsKey, record(40)}}));
  save(4);
  EXPECT_EQ(best(mainFile), 4);
  EXPECT_EQ(best(backupFile), 40);
  save(5);
  EXPECT_EQ(best(backupFile), 4);
  Prefs::SetBackend(nullptr);
  Prefs::ClearValidators();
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

namespace {
const char* kGoodRecord = R"({"best":4242,"totalBatteries":90,"runs":17,"bestCombo":5,"tutorialDone":true,"muted":false})";

std::string Store(const std::string& record) { return SerializeStore({{OrvikBridge::PrefsKey, record}}); }

// What a file in the save folder holds, in the table's words.
std::string OnDisk(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  PrefsMap m;
  if (!ParseStore(ReadFile(path), m)) return "damaged";
  auto r = SaveData::FromJson(m[OrvikBridge::PrefsKey]);
  if (!r) return "damaged record";
  return "best " + std::to_string(r->best) + " runs " + std::to_string(r->runs);
}

struct BadFolder {
  const char* name;
  std::function<void(const std::string& dir)> plant;
  const char* main;     // prefs.json after two saves
  const char* backup;   // prefs.json.bak after two saves
  int32_t best, runs;   // what the player has after the second run
  const char* said;     // a piece of what standard error said; empty: nothing
};

void Put(const std::string& dir, const std::string& mainRecord, const std::string& backupRecord = kGoodRecord) {
  if (!mainRecord.empty()) WriteFile(dir + "/prefs.json", Store(mainRecord));
  if (!backupRecord.empty()) WriteFile(dir + "/prefs.json.bak", Store(backupRecord));
}

std::string Record(const std::string& best, const std::string& runs = "3") {
  return R"({"best":)" + best + R"(,"totalBatteries":4,"runs":)" + runs + R"(,"bestCombo":1,"tutorialDone":true,"muted":false})";
}
}  // namespace

// Each folder is planted, then the game starts, plays a run of 3 tokens (score 12) and saves,
// twice. The player's newest whole record always wins, and a fresh one never replaces it.
TEST(SaveFolder, BadFoldersTable) {
  const BadFolder cases[] = {
      {"whole main and backup", [](auto& d) { Put(d, Record("5000", "20")); }, "best 5000 runs 22", "best 5000 runs 21", 5000, 22, ""},
      {"best as a text", [](auto& d) { Put(d, Record("\"4242\"")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19,
       "is damaged; using the one in"},
      {"best as 4242.0", [](auto& d) { Put(d, Record("4242.0")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"best as 3e9", [](auto& d) { Put(d, Record("3e9")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"best as {}", [](auto& d) { Put(d, Record("{}")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"truncated record", [](auto& d) { Put(d, R"({"best":4242,"runs":)"); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19,
       "using the one in"},
      {"negative runs", [](auto& d) { Put(d, Record("9000", "-5")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19,
       "using the one in"},
      {"store cut in half",
       [](auto& d) {
         Put(d, "", kGoodRecord);
         WriteFile(d + "/prefs.json", Store(Record("9000")).substr(0, 30));
       },
       "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "is damaged (it is not a store); using its backup"},
      {"2 MiB of [",
       [](auto& d) {
         Put(d, "", kGoodRecord);
         WriteFile(d + "/prefs.json", std::string(2 << 20, '['));
       },
       "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "larger than 1 MiB"},
      {"store nested 5000 deep",
       [](auto& d) {
         Put(d, "", kGoodRecord);
         WriteFile(d + "/prefs.json", std::string(5000, '[') + std::string(5000, ']'));
       },
       "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "it is not a store"},
      {"main missing", [](auto& d) { Put(d, "", kGoodRecord); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "is missing; using its backup"},
      // A main file that cannot be read may hold newer progress than the backup: it is never
      // written over, and the session plays on in memory from the backup.
      {"main is a folder",
       [](auto& d) {
         Put(d, "", kGoodRecord);
         ::mkdir((d + "/prefs.json").c_str(), 0755);
       },
       "folder", "best 4242 runs 17", 4242, 18, "it is a folder); it is left as it is and nothing is saved"},
      {"main is a FIFO",
       [](auto& d) {
         Put(d, "", kGoodRecord);
         ::mkfifo((d + "/prefs.json").c_str(), 0644);
       },
       "fifo", "best 4242 runs 17", 4242, 18, "it is not a regular file"},
      {"both damaged",
       [](auto& d) {
         Put(d, Record("\"x\""), "");
         WriteFile(d + "/prefs.json.bak", "garbage");
       },
       "best 12 runs 2", "best 12 runs 1", 12, 2, "starting from a fresh record"},
      {"backup is a folder",
       [](auto& d) {
         Put(d, kGoodRecord, "");
         ::mkdir((d + "/prefs.json.bak").c_str(), 0755);
       },
       "best 4242 runs 19", "folder", 4242, 19, "cannot keep the previous save"},
      {"temporary file is a planted link",
       [](auto& d) {
         Put(d, kGoodRecord, "");
         WriteFile(d + "/victim", "precious");
         ::symlink((d + "/victim").c_str(), (d + "/prefs.json.tmp").c_str());
       },
       "best 4242 runs 19", "best 4242 runs 18", 4242, 19, ""},
      {"counts at the top", [](auto& d) { Put(d, Record("7", "2147483647"), ""); }, "best 12 runs 2147483647", "best 12 runs 2147483647", 12,
       2147483647, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir();
    c.plant(dir);
    Log::ForgetWarnings();
    PlayOneRun(dir, 3);
    std::vector<std::string> said = Log::Warnings();
    SaveData last = PlayOneRun(dir, 3);
    said.insert(said.end(), Log::Warnings().begin(), Log::Warnings().end());
    EXPECT_EQ(OnDisk(dir + "/prefs.json"), c.main);
    EXPECT_EQ(OnDisk(dir + "/prefs.json.bak"), c.backup);
    EXPECT_EQ(last.best, c.best);
    EXPECT_EQ(last.runs, c.runs);
    std::string all;
    for (auto& s : said) all += s + "\n";
    if (*c.said) {
      EXPECT_NE(all.find(c.said), std::string::npos) << all;
    } else {
      EXPECT_EQ(all, "");
    }
    struct stat st {};
    if (lstat((dir + "/victim").c_str(), &st) == 0) {
      EXPECT_EQ(ReadFile(dir + "/victim"), "precious");
    }
    EXPECT_NE(lstat((dir + "/prefs.json.tmp").c_str(), &st), 0) << "no temporary file is left behind";
  }
}
