#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/json.h"
#include "temp_dir.h"
#include "world.h"

namespace {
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
  TempDir folder("prefs");
  const std::string& dir = folder.path();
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
  TempDir folder("prefs");
  const std::string dir = folder.path(), mainFile = dir + "/prefs.json", backupFile = dir + "/prefs.json.bak";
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
  // Judged, not merged: no merger of an earlier game in this process is left registered.
  Prefs::ClearValidators();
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
  // A whole record put there by anything else becomes the backup as usual.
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
  TempDir folder("prefs");
  const std::string& dir = folder.path();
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
  TempDir folder("prefs");
  const std::string& dir = folder.path();
  WriteFile(dir + "/file", "x");
  std::string bad = dir + "/file/save";
  SaveData d = PlayOneRun(bad, 2);
  EXPECT_EQ(d.runs, 1);
  EXPECT_EQ(d.totalBatteries, 2);
  struct stat st {};
  EXPECT_NE(stat(bad.c_str(), &st), 0);
}

TEST(SaveFolder, StoreIsCompactJsonOfTexts) {
  TempDir folder("prefs");
  const std::string& dir = folder.path();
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
      {"best as 4242.0", [](auto& d) { Put(d, Record("4242.0")); }, "best 4242 runs 5", "best 4242 runs 4", 4242, 5, ""},
      {"best as 4242.5", [](auto& d) { Put(d, Record("4242.5")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"best as 3e9", [](auto& d) { Put(d, Record("3e9")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"best as {}", [](auto& d) { Put(d, Record("{}")); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19, "using the one in"},
      {"truncated record", [](auto& d) { Put(d, R"({"best":4242,"runs":)"); }, "best 4242 runs 19", "best 4242 runs 18", 4242, 19,
       "using the one in"},
      {"negative runs", [](auto& d) { Put(d, Record("9000", "-5")); }, "best 9000 runs -3", "best 9000 runs -4", 9000, -3, ""},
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
    TempDir folder("prefs");
    const std::string& dir = folder.path();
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

// Records that the reader takes as they stand, each the only copy in the folder: a negative
// counter stays (the adds saturate, so it never wraps), a whole number written as a float is
// that number, a missing field is its default. Then two runs of 3 tokens (score 12, combo 3),
// each saved: what the player has after the second save, and nothing was called damaged. A
// field that cannot be read as its field still damages the copy, and the whole backup wins.
TEST(SaveFolder, RecordsReadAsTheyStand) {
  struct Case {
    const char* name;
    const char* main;
    const char* backup;  // "": none
    SaveData read;       // what start-up reads
    SaveData after;      // what the player has after two saved runs
    const char* said;    // a piece of what standard error said; empty: nothing
  };
  const Case cases[] = {
      {"a negative run count", R"({"best":4242,"totalBatteries":3,"runs":-1,"tutorialDone":true})", "",
       {4242, 3, -1, 0, true, false}, {4242, 9, 1, 3, true, false}, ""},
      {"every counter negative", R"({"best":-7,"totalBatteries":-2,"runs":-3,"bestCombo":-1,"tutorialDone":true,"muted":true})", "",
       {-7, -2, -3, -1, true, true}, {12, 4, -1, 3, true, true}, ""},
      {"counters at the bottom", R"({"best":-2147483648,"totalBatteries":-2147483648,"runs":-2147483648})", "",
       {INT32_MIN, INT32_MIN, INT32_MIN, 0, false, false}, {12, INT32_MIN + 6, INT32_MIN + 2, 3, true, false}, ""},
      {"whole floats", R"({"best":4242.0,"totalBatteries":9e1,"runs":1.7E+1,"bestCombo":5.00,"tutorialDone":true})", "",
       {4242, 90, 17, 5, true, false}, {4242, 96, 19, 5, true, false}, ""},
      {"minus zero", R"({"best":-0.0,"runs":-0})", "", {0, 0, 0, 0, false, false}, {12, 6, 2, 3, true, false}, ""},
      {"only the best", R"({"best":4242})", "", {4242, 0, 0, 0, false, false}, {4242, 6, 2, 3, true, false}, ""},
      {"an empty object", "{}", "", {}, {12, 6, 2, 3, true, false}, ""},
      {"keys that name no field", R"({"coins":-4,"best":50,"name":"x","tags":[1]})", "", {50, 0, 0, 0, false, false},
       {50, 6, 2, 3, true, false}, ""},
      {"a negative count over a backup", R"({"best":4242,"runs":-1,"tutorialDone":true})", kGoodRecord,
       {4242, 0, -1, 0, true, false}, {4242, 6, 1, 3, true, false}, ""},
      // Still damage: the newest whole copy, the backup, is read instead.
      {"a fraction", R"({"best":4242.5,"runs":1})", kGoodRecord, {4242, 90, 17, 5, true, false}, {4242, 96, 19, 5, true, false},
       "using the one in"},
      {"a text for a number", R"({"best":"4242"})", kGoodRecord, {4242, 90, 17, 5, true, false}, {4242, 96, 19, 5, true, false},
       "using the one in"},
      {"beyond 32 bits", R"({"runs":-2147483649})", kGoodRecord, {4242, 90, 17, 5, true, false}, {4242, 96, 19, 5, true, false},
       "using the one in"},
      {"not JSON", "best=4242", kGoodRecord, {4242, 90, 17, 5, true, false}, {4242, 96, 19, 5, true, false}, "using the one in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder("prefs");
    const std::string& dir = folder.path();
    Put(dir, c.main, c.backup);
    // Each start is a session of its own, which says its warnings afresh.
    std::string all;
    auto heard = [&all] {
      for (auto& w : Log::Warnings()) all += w + "\n";
    };
    EXPECT_EQ(LoadRecord(dir), c.read);
    heard();
    PlayOneRun(dir, 3);
    heard();
    SaveData last = PlayOneRun(dir, 3);
    heard();
    EXPECT_EQ(last, c.after);
    PrefsMap m;
    ASSERT_TRUE(ParseStore(ReadFile(dir + "/prefs.json"), m));
    EXPECT_EQ(m[OrvikBridge::PrefsKey], c.after.ToJson()) << "the second save";
    EXPECT_EQ(LoadRecord(dir), c.after) << "and the next start reads it back";
    heard();
    if (*c.said) {
      EXPECT_NE(all.find(c.said), std::string::npos) << all;
    } else {
      EXPECT_EQ(all, "");
    }
  }
}

namespace {
// One window's share of a pair: `runs` runs, one after another, each ending in a crash and a
// save. Each run's score, tokens and best combo go to `report`, one line a run.
int PlayWindow(World& w, int pair, int window, int runs, const std::string& report) {
  std::FILE* out = std::fopen(report.c_str(), "w");
  if (!out) return 3;
  for (int r = 0; r < runs; ++r) {
    GameManager& gm = w.gm();
    gm.Data.tutorialDone = true;
    gm.StartRun();
    const int tokens = 1 + (r * 7 + window * 3 + pair * 5) % (11 + pair);
    for (int i = 0; i < tokens; ++i) gm.CollectBattery({});
    const int32_t score = gm.Score(), combo = gm.BestComboRun;
    gm.Crash({});
    if (gm.State != GameState::Dying) return 4;
    std::fprintf(out, "%d %d %d\n", score, tokens, combo);
  }
  return std::fclose(out) == 0 ? 0 : 5;
}
}  // namespace

// Two windows on one save folder, saving as fast as they can: 40 pairs, each pair opened on
// what the pairs before left. Every run of both windows is counted, the best is the best of
// all, and a watcher reading the folder all the while never finds prefs.json missing or
// damaged, nor its best or its count going backwards.
TEST(SaveFolder, TwoWindowsOnOneFolderKeepEveryRun) {
  TempDir folder("prefs");
  const std::string dir = folder.path();
  int64_t runs = 0, tokens = 0;
  int32_t best = 0, combo = 0;
  int32_t seenBest = 0, seenRuns = 0;
  int watched = 0;
  for (int pair = 0; pair < 40; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    pid_t kids[2];
    {
      World w("", true, false, dir);
      ASSERT_EQ(w.gm().Data.runs, runs);
      for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) _exit(PlayWindow(w, pair, k, 8, dir + "/window" + std::to_string(k) + ".txt"));
      }
      // The watcher: the folder as another program sees it while both windows save.
      for (;;) {
        bool running = false;
        for (pid_t k : kids) {
          siginfo_t info{};
          running |= waitid(P_PID, k, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        }
        PrefsMap m;
        struct stat st {};
        if (pair > 0 || ::stat((dir + "/prefs.json").c_str(), &st) == 0) {
          ASSERT_TRUE(ParseStore(ReadFile(dir + "/prefs.json"), m)) << "prefs.json missing or damaged";
          auto d = SaveData::FromJson(m[OrvikBridge::PrefsKey]);
          ASSERT_TRUE(d.has_value());
          EXPECT_GE(d->best, seenBest) << "the best went backwards";
          EXPECT_GE(d->runs, seenRuns) << "the count went backwards";
          seenBest = d->best;
          seenRuns = d->runs;
          ++watched;
        }
        if (!running) break;
        usleep(200);
      }
      for (pid_t k : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(k, &status, 0), k);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "window exit " << status;
      }
    }
    for (int k = 0; k < 2; ++k) {
      std::istringstream lines(ReadFile(dir + "/window" + std::to_string(k) + ".txt"));
      int32_t s, t, c;
      int n = 0;
      while (lines >> s >> t >> c) ++runs, tokens += t, best = std::max(best, s), combo = std::max(combo, c), ++n;
      ASSERT_EQ(n, 8);
    }
    PrefsMap m;
    ASSERT_TRUE(ParseStore(ReadFile(dir + "/prefs.json"), m));
    auto d = SaveData::FromJson(m[OrvikBridge::PrefsKey]);
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->runs, runs) << "a run was lost";
    ASSERT_EQ(d->totalBatteries, tokens);
    ASSERT_EQ(d->best, best);
    ASSERT_EQ(d->bestCombo, combo);
    EXPECT_TRUE(d->tutorialDone);
  }
  std::printf("40 pairs, %lld runs, %lld tokens, best %d; the watcher read the folder %d times\n", static_cast<long long>(runs),
              static_cast<long long>(tokens), best, watched);
}

namespace {
// A layer between a folder store and the disk that does every change for real and keeps a
// journal of them: files by number, what was written to each, the syncs, the names.
class Journal : public FolderIo {
 public:
  enum Kind { Created, Wrote, Synced, SyncedFolder, Renamed, Linked, Unlinked };
  struct Op {
    Kind kind;
    int file = -1;
    std::string a, b;  // names in the folder, or the bytes written
  };
  std::vector<Op> ops;

  int Open(const char* path, int flags, int mode) override {
    struct stat st {};
    const bool existed = ::lstat(path, &st) == 0;
    int fd = ::open(path, flags, mode);
    if (fd < 0) return fd;
    if (flags & O_DIRECTORY) {
      fds_[fd] = kFolder;
    } else if (!existed) {
      fds_[fd] = names_[Name(path)] = files_++;
      ops.push_back({Created, fds_[fd], Name(path), ""});
    } else {
      fds_[fd] = names_.count(Name(path)) ? names_[Name(path)] : -2;
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t bytes) override {
    ssize_t n = ::write(fd, data, bytes);
    if (n > 0) ops.push_back({Wrote, fds_[fd], std::string(static_cast<const char*>(data), static_cast<size_t>(n)), ""});
    return n;
  }
  int Fsync(int fd) override {
    int r = ::fsync(fd);
    if (r == 0) ops.push_back({fds_[fd] == kFolder ? SyncedFolder : Synced, fds_[fd], "", ""});
    return r;
  }
  int Close(int fd) override {
    fds_.erase(fd);
    return ::close(fd);
  }
  int Rename(const char* from, const char* to) override { return Did(::rename(from, to), Renamed, from, to); }
  int Link(const char* from, const char* to) override { return Did(::link(from, to), Linked, from, to); }
  int Unlink(const char* path) override { return Did(::unlink(path), Unlinked, path, ""); }

 private:
  static constexpr int kFolder = -1;
  static std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  int Did(int r, Kind kind, const std::string& a, const std::string& b) {
    if (r != 0) return r;
    ops.push_back({kind, -1, Name(a), b.empty() ? "" : Name(b)});
    if (kind == Renamed) names_[Name(b)] = names_[Name(a)];
    if (kind == Linked) names_[Name(b)] = names_[Name(a)];
    if (kind == Renamed || kind == Unlinked) names_.erase(Name(a));
    return r;
  }
  std::map<int, int> fds_;
  std::map<std::string, int> names_;
  int files_ = 0;
};

// What a power cut after the first `upTo` changes may leave: the folder's names as of its last
// sync, plus any of the later changes to names (in order, each kept or lost on its own), and
// in every file only what was synced into it. One folder per choice of kept changes.
std::vector<std::map<std::string, std::string>> AfterPowerCut(const std::vector<Journal::Op>& ops, size_t upTo) {
  std::map<int, std::string> data, synced;
  std::map<std::string, int> names, durable;
  std::vector<const Journal::Op*> pending;
  for (size_t i = 0; i < upTo; ++i) {
    const Journal::Op& op = ops[i];
    switch (op.kind) {
      case Journal::Wrote: data[op.file] += op.a; break;
      case Journal::Synced: synced[op.file] = data[op.file]; break;
      case Journal::SyncedFolder: durable = names, pending.clear(); break;
      default: pending.push_back(&op);
    }
    if (op.kind == Journal::Created) names[op.a] = op.file;
    if ((op.kind == Journal::Renamed || op.kind == Journal::Linked) && names.count(op.a)) names[op.b] = names[op.a];
    if ((op.kind == Journal::Renamed || op.kind == Journal::Unlinked)) names.erase(op.a);
  }
  std::vector<std::map<std::string, std::string>> out;
  for (uint32_t keep = 0; keep < (1u << pending.size()); ++keep) {
    std::map<std::string, int> n = durable;
    for (size_t j = 0; j < pending.size(); ++j) {
      if (!(keep >> j & 1)) continue;
      const Journal::Op& op = *pending[j];
      if (op.kind == Journal::Created) n[op.a] = op.file;
      if ((op.kind == Journal::Renamed || op.kind == Journal::Linked) && n.count(op.a)) n[op.b] = n[op.a];
      if (op.kind == Journal::Renamed || op.kind == Journal::Unlinked) n.erase(op.a);
    }
    std::map<std::string, std::string> files;
    for (auto& [name, file] : n) files[name] = synced.count(file) ? synced[file] : "";
    out.push_back(files);
  }
  return out;
}
}  // namespace

// A power cut at any moment of a run of stores, with every change the disk had not been made to
// keep lost (or kept, one by one): the record read back at the next start is never older than
// the last store that had returned.
TEST(SaveFolder, APowerCutNeverLosesAStoreThatReturned) {
  ResetGlobals();
  Prefs::SetBackend(nullptr);
  Prefs::ClearValidators();
  Prefs::SetValidator(OrvikBridge::PrefsKey, [](const std::string& t) { return SaveData::FromJson(t).has_value(); });
  TempDir folder("prefs");
  const std::string dir = folder.path();
  Journal journal;
  std::vector<size_t> returned;  // the journal's length when each store returned
  {
    FolderPrefs store(dir, journal);
    store.Load();
    for (int runs = 1; runs <= 4; ++runs) {
      SaveData d;
      d.runs = runs;
      d.best = 100 * runs;
      ASSERT_TRUE(store.Store({{OrvikBridge::PrefsKey, d.ToJson()}, {"window", "800x600"}}));
      returned.push_back(journal.ops.size());
    }
  }
  int folders = 0;
  for (size_t cut = 0; cut <= journal.ops.size(); ++cut) {
    const int done = static_cast<int>(std::upper_bound(returned.begin(), returned.end(), cut) - returned.begin());
    for (const auto& files : AfterPowerCut(journal.ops, cut)) {
      TempDir afterFolder("prefs");
      const std::string after = afterFolder.path();
      for (const auto& [name, text] : files) WriteFile(after + "/" + name, text);
      FolderPrefs reread(after);
      PrefsMap m = reread.Load();
      auto d = SaveData::FromJson(m[OrvikBridge::PrefsKey]);
      std::string seen;
      for (const auto& [name, text] : files) seen += " " + name + "=" + std::to_string(text.size());
      if (done > 0) {
        ASSERT_TRUE(d.has_value()) << "cut after " << cut << " changes:" << seen;
        EXPECT_GE(d->runs, done) << "cut after " << cut << " changes, " << done << " stores returned:" << seen;
        EXPECT_EQ(m["window"], "800x600");
      }
      ++folders;
    }
  }
  std::printf("%zu changes, %d folders a power cut could leave, none older than the last store that returned\n", journal.ops.size(),
              folders);
  Prefs::ClearValidators();
}
