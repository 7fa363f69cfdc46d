// The command line refuses what it cannot take whole, and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "temp_dir.h"

namespace {
// The exit code and standard error of one finished command. The code is -1 when the command could
// not be started or ended without an exit code.
struct Outcome {
  int code;
  std::string err;
};

// `as`: a prefix of the command that runs the binary: as someone else, under a limit, with
// other environment variables.
Outcome RunNimbo(const std::string& args, const std::string& as = "") {
  // The order of the redirections matters: standard error is pointed at the pipe first, then
  // standard output alone goes to /dev/null. The other way round both would be lost. The shell
  // splits the line, so '' in args reaches the game as an empty argument, and `as` must end in a
  // space to stay apart from the binary's name.
  std::string cmd = as + std::string(NIMBO_BINARY) + " " + args + " 2>&1 >/dev/null";
  Outcome o{-1, ""};
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return o;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) o.err += buf;
  // The exit status comes only from pclose, and only after the loop has read to the end of the
  // pipe; closing earlier could cut the game off while it still writes.
  int st = pclose(p);
  o.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so a
// comparison with a known text fails in both cases.
std::string Slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}
}  // namespace

// The seeds sit on the edges of 64 bits: 2^64 - 1 and -2^63 are taken, one step beyond either is
// refused. The two audio rows fail at different moments: /dev/full opens but refuses the bytes,
// while a path in a folder that does not exist cannot be opened.
TEST(CommandLine, BadValuesExitNonZeroWithAMessage) {
  struct Case {
    const char* args;
    bool ok;
    const char* said;
  } cases[] = {
      {"--headless --frames 2", true, ""},
      {"--headless --frames 2 --seed 18446744073709551615", true, ""},
      {"--headless --frames 2 --seed -9223372036854775808", true, ""},
      {"--headless --frames 99999999999999999999", false, "--frames needs"},
      {"--headless --frames -1", false, "--frames needs"},
      {"--headless --frames 12abc", false, "--frames needs"},
      {"--headless --frames ''", false, "--frames needs"},
      {"--headless --frames 2 --seed 18446744073709551616", false, "--seed needs"},
      {"--headless --frames 2 --seed -9223372036854775809", false, "--seed needs"},
      {"--headless --frames 2 --seed 0x10", false, "--seed needs"},
      {"--headless --frames 2 --size 100x100junk", false, "--size needs"},
      {"--headless --frames 2 --size 100x", false, "--size needs"},
      {"--headless --frames 2 --size 99999999999x100", false, "--size needs"},
      {"--headless --frames 2 --size 8x8", false, "--size needs"},
      {"--headless --frames 2 --input", false, "--input needs"},
      {"--headless --frames 2 --input /nonexistent/script.txt", false, "cannot read"},
      {"--headless --frames 120 --capture-audio /dev/full", false, "cannot write the captured audio to /dev/full"},
      {"--headless --frames 2 --capture-audio /nonexistent/x.raw", false, "cannot write"},
      {"--bogus", false, "unknown option"},
  };
  for (const auto& c : cases) {
    Outcome o = RunNimbo(c.args);
    if (c.ok) {
      EXPECT_EQ(o.code, 0) << c.args << "\n" << o.err;
    } else {
      // Any failing code will do in this table; the message is what shows that the right option
      // was refused.
      EXPECT_NE(o.code, 0) << c.args;
      EXPECT_NE(o.err.find(c.said), std::string::npos) << c.args << "\n" << o.err;
    }
  }
}

// A damaged font in --font-dir starts the game all the same: the other face, or no text.
TEST(CommandLine, DamagedFontDirReachesTheMenu) {
  TempDir folder("fonts");
  // With an empty path the names below would start at the root of the disk: dir + "/save" would be
  // /save.
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path(), src = NIMBO_FONT_DIR;
  struct Case {
    const char* regular;  // how many bytes of the real face; "" for noise
    const char* bold;
  } cases[] = {{"100000", "all"}, {"100000", ""}, {"", "300000"}, {"0", "0"}};
  for (const auto& c : cases) {
    auto make = [&](const char* how, const std::string& from, const std::string& to) {
      std::string h = how;
      // "all" copies the face whole, an empty word writes 20000 random bytes, and a number keeps
      // that many bytes from the start of the real face, so "0" gives an empty file.
      std::string cmd = h == "all" ? "cp " + from + " " + to
                        : h.empty() ? "head -c 20000 /dev/urandom > " + to
                                    : "head -c " + h + " " + from + " > " + to;
      // A failed ASSERT leaves this lambda only; the loop around it goes on with the next name.
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    };
    // Under every name the scene looks for in the font folder, so none is taken from elsewhere.
    for (const char* name : {"DejaVuSans.ttf", "Manrope-SemiBold.ttf"}) make(c.regular, src + "/DejaVuSans.ttf", dir + "/" + name);
    for (const char* name : {"DejaVuSans-Bold.ttf", "Manrope-ExtraBold.ttf", "JetBrainsMono-Bold.ttf"})
      make(c.bold, src + "/DejaVuSans-Bold.ttf", dir + "/" + name);
    Outcome o = RunNimbo("--headless --frames 30 --data-dir " + dir + "/save --font-dir " + dir);
    EXPECT_EQ(o.code, 0) << c.regular << " / " << c.bold << "\n" << o.err;
    EXPECT_NE(o.err.find("\"state\":\"Menu\""), std::string::npos) << o.err;
    // Each row damages at least one of the two faces, so the warning is due in all of them, even
    // where the bold face is whole.
    EXPECT_NE(o.err.find("cannot read the font"), std::string::npos) << o.err;
  }
}

// A save the player cannot read (here: root's file, mode 000, and the game run as nobody) may
// hold newer progress than its backup: it is left exactly as it is, and nothing is written.
TEST(CommandLine, UnreadableSaveIsNeverReplaced) {
  // Root reads a file whatever its mode, so the game has to run as another user for mode 000 to
  // count, and only root can switch users that way.
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir folder("eacces");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path();
  // The record is JSON text inside a JSON string, hence the escaped quotes. Its numbers differ
  // from the backup's, so one copied over the other would show.
  const std::string mainText = R"({"orvane_save":"{\"best\":9999,\"runs\":50,\"tutorialDone\":true}"})";
  const std::string backup = R"({"orvane_save":"{\"best\":4242,\"runs\":17,\"tutorialDone\":true}"})";
  auto put = [](const std::string& path, const std::string& text, mode_t mode) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ::chmod(path.c_str(), mode);
  };
  ::chmod(dir.c_str(), 0777);
  // The folder is open to everyone by now, so the game could create or rename files in it: if the
  // save stays untouched, that is the game's doing and not the folder's permissions.
  put(dir + "/prefs.json", mainText, 0);
  put(dir + "/prefs.json.bak", backup, 0644);
  put(dir + "/play.txt", "0 game play\n", 0644);
  Outcome o = RunNimbo("--headless --frames 1500 --input " + dir + "/play.txt --data-dir " + dir, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("(Permission denied); it is left as it is and nothing is saved this session; playing on from its backup"),
            std::string::npos)
      << o.err;
  ::chmod((dir + "/prefs.json").c_str(), 0644);
  EXPECT_EQ(Slurp(dir + "/prefs.json"), mainText);
  EXPECT_EQ(Slurp(dir + "/prefs.json.bak"), backup);
  struct stat st {};
  // A temporary file left behind would mean that a save had been started.
  EXPECT_NE(::stat((dir + "/prefs.json.tmp").c_str(), &st), 0);
}

namespace {
// The save folder in the table's words: each name in it, a record with its count of runs.
std::string Folder(const std::string& dir) {
  std::string out;
  for (const char* name : {"prefs.json", "prefs.json.bak", "prefs.json.tmp", "prefs.json.bak.tmp", "prefs.lock"}) {
    struct stat st {};
    // lstat looks at the name itself, so even a link that leads nowhere is listed.
    if (::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
    out += out.empty() ? "" : ", ";
    out += name;
    if (std::string(name) == "prefs.json") {
      std::string text = Slurp(dir + "/" + name);
      size_t at = text.find("\\\"runs\\\":");
      // The 9 is the length of the key with its escaped quotes and colon. From there to the next
      // comma is the count: a record holding 17 runs gives "runs 17".
      out += at == std::string::npos ? " (no record)" : " (runs " + text.substr(at + 9, text.find(',', at) - at - 9) + ")";
    } else if (st.st_size == 0) {
      out += " (empty)";
    }
  }
  struct stat st {};
  // A folder that was never made is told apart from one that holds none of the five names; other
  // files in it are not reported.
  return ::stat(dir.c_str(), &st) != 0 ? "no folder" : out.empty() ? "empty folder" : out;
}

// A failed command ends this helper and marks the test as failed, but the calling test carries on.
void Sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
}  // namespace

// The hostile edges of the desktop build, each as the player meets it: how the game ends, what
// it says, what the player sees (the session's summary), and what is in the save folder after.
TEST(CommandLine, HostileEdgesTable) {
  TempDir folder("edges");
  ASSERT_FALSE(folder.path().empty());
  const std::string root = folder.path(), fonts = NIMBO_FONT_DIR;
  const std::string faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "Manrope-SemiBold.ttf", "Manrope-ExtraBold.ttf", "JetBrainsMono-Bold.ttf"};
  struct Edge {
    const char* name;
    // May be null for a row that needs nothing prepared; the loop tests it before the call.
    std::function<void(const std::string& dir)> plant;
    // The prefix is shell text in front of the binary, so the `ulimit -f 0;` of one row binds that
    // command's own shell and leaves the test process and the later rows without a limit.
    std::string prefix, args;  // {d}: the case's folder
    // 0 for a session that was played to its end, 2 for a command line or script refused at the
    // start.
    int code;
    const char* said;   // a piece of standard error; empty: no warning at all
    const char* sees;   // a piece of the session's summary; empty: refused before it starts
    const char* folder; // the save folder afterwards ({d}/save)
  } edges[] = {
      {"a FIFO under every font name of --font-dir",
       [&](const std::string& d) {
         // Opening a FIFO to read waits until someone writes, and here nobody does. A game that
         // opened one would hang, and the row's timeout turns that into a failing exit code.
         Sh("mkdir -p " + d + "/fonts");
         for (const auto& f : faces) Sh("mkfifo " + d + "/fonts/" + f);
       },
       "timeout 60 ", "--headless --frames 30 --font-dir {d}/fonts --data-dir {d}/save", 0, "", "\"state\":\"Menu\"", "no folder"},
      {"a 70 MB font",
       [&](const std::string& d) {
         // truncate makes files with a length but no data, so five fonts of 70 MB take next to no
         // room on disk.
         Sh("mkdir -p " + d + "/fonts");
         for (const auto& f : faces) Sh("truncate -s 70M " + d + "/fonts/" + f);
       },
       "timeout 60 ", "--headless --frames 30 --font-dir {d}/fonts --data-dir {d}/save", 0, "(larger than 64 MiB)", "\"state\":\"Menu\"",
       "no folder"},
      {"a file size limit of 0 (ulimit -f 0), a run played and saved",
       [](const std::string& d) { Sh("printf '0 game play\\n' > " + d + "/play.txt"); }, "ulimit -f 0; timeout 60 ",
       "--headless --frames 1500 --input {d}/play.txt --data-dir {d}/save", 0,
       "/save: cannot write the temporary file (File too large); progress is kept in memory for this session", "\"runs\":1",
       "prefs.lock (empty)"},
      {"--data-dir '' (an unset variable)", [](const std::string& d) { Sh("mkdir -p " + d + "/home"); }, "HOME={d}/home XDG_DATA_HOME= ",
       "--headless --frames 30 --data-dir ''", 2, "--data-dir needs a folder, not an empty name", "", "no folder"},
      {"--font-dir ''", nullptr, "", "--headless --frames 30 --font-dir '' --data-dir {d}/save", 2, "--font-dir needs a folder, not an empty name",
       "", "no folder"},
      {"--input ''", nullptr, "", "--headless --frames 30 --input '' --data-dir {d}/save", 2, "--input needs a file, not an empty name", "",
       "no folder"},
      {"--screenshot ''", nullptr, "", "--screenshot '' --data-dir {d}/save", 2, "--screenshot needs a file name, not an empty name", "",
       "no folder"},
      {"an input script of 16 MiB",
       [](const std::string& d) {
         // Taps, four a frame, to just under the reader's cap.
         Sh("python3 -c \"import itertools, sys\nn = 0\nfor i in itertools.count():\n  l = '%d key tap A\\n' % (i // 4)\n  n += len(l)\n  if n > (16 << 20) - 64: break\n  "
            "sys.stdout.write(l)\" > " + d + "/big.txt");
       },
       "timeout 120 ", "--headless --frames 600 --input {d}/big.txt --data-dir {d}/save", 0, "", "\"frames\":600", "no folder"},
      {"an input script over 16 MiB", [](const std::string& d) { Sh("truncate -s 17M " + d + "/huge.txt"); }, "",
       "--headless --frames 600 --input {d}/huge.txt --data-dir {d}/save", 2, "larger than 16 MiB", "", "no folder"},
  };
  auto fill = [](std::string s, const std::string& d) {
    // Replaces every {d}, searching from the start each time: in row 0 "{d}/save" becomes root +
    // "/0/save". The folder's own path must not contain {d}, or the loop would not end.
    for (size_t at; (at = s.find("{d}")) != std::string::npos;) s.replace(at, 3, d);
    return s;
  };
  int n = 0;
  for (const auto& e : edges) {
    SCOPED_TRACE(e.name);
    const std::string d = root + "/" + std::to_string(n++);
    // Only the case's folder is made, not the save folder in it, so "no folder" in the table means
    // the game did not create one.
    Sh("mkdir -p " + d);
    if (e.plant) e.plant(d);
    Outcome o = RunNimbo(fill(e.args, d), fill(e.prefix, d));
    EXPECT_EQ(o.code, e.code) << o.err;
    if (*e.said) {
      EXPECT_NE(o.err.find(e.said), std::string::npos) << o.err;
    } else {
      // The session's summary also goes to standard error, so that is not empty even without a
      // warning; the check looks for the "nimbo: " prefix instead.
      EXPECT_EQ(o.err.find("nimbo: "), std::string::npos) << o.err;
    }
    if (*e.sees) {
      EXPECT_NE(o.err.find(e.sees), std::string::npos) << o.err;
    }
    EXPECT_EQ(Folder(d + "/save"), e.folder);
    // Picks its row by the word "unset" in the name, so renaming that row would drop this check
    // without a sound. HOME points into the case's folder there, which keeps the player's real
    // save out of reach.
    if (std::string(e.name).find("unset") != std::string::npos) {
      EXPECT_EQ(Folder(d + "/home/.local/share/nimbo"), "no folder") << "the default folder was written";
    }
  }
}

// Two windows on one save folder, each playing runs one after another: every run of both is in
// the record, and its best is the best of both.
TEST(CommandLine, TwoWindowsOnOneSaveKeepEveryRun) {
  TempDir folder("windows");
  ASSERT_FALSE(folder.path().empty());
  const std::string d = folder.path();
  std::string script = "0 game play\n";
  // Asks for another run every 30 frames up to the end, so that one run follows another and both
  // windows keep saving to the same record.
  for (int f = 60; f < 20000; f += 30) script += std::to_string(f) + " game again\n";
  {
    std::FILE* f = std::fopen((d + "/again.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string run = std::string(NIMBO_BINARY) + " --headless --frames 20000 --input " + d + "/again.txt --data-dir " + d + "/save";
  // Both games run in the background at once, with different seeds so that their runs differ. A
  // bare wait succeeds whatever they return, so the proof lies in the output and the record read
  // below.
  Sh("(" + run + " --seed 1 >" + d + "/a.txt 2>/dev/null & " + run + " --seed 2 >" + d + "/b.txt 2>/dev/null & wait)");
  int runs = 0, best = 0, tokens = 0;
  for (const char* who : {"/a.txt", "/b.txt"}) {
    std::string text = Slurp(d + who);
    int mine = 0;
    // Stepping one past each match lets the next search find the following run and not the same
    // one again.
    for (size_t at = 0; (at = text.find("{\"run\":", at)) != std::string::npos; ++at) {
      int score = 0, got = 0;
      ASSERT_EQ(std::sscanf(text.c_str() + text.find("\"score\":", at), "\"score\":%d,\"tokens\":%d", &score, &got), 2);
      best = std::max(best, score);
      tokens += got;
      ++mine;
    }
    // With only a few runs the two windows would hardly have saved over each other, and the sums
    // below would prove little.
    EXPECT_GT(mine, 10) << who;
    runs += mine;
  }
  const std::string saved = Slurp(d + "/save/prefs.json");
  // The comma belongs to the search: without it a count of 12 would also be found in 120. Runs and
  // tokens are sums over both windows, the best is the larger of the two.
  EXPECT_NE(saved.find("\\\"runs\\\":" + std::to_string(runs) + ","), std::string::npos) << saved << " after " << runs << " runs";
  EXPECT_NE(saved.find("\\\"best\\\":" + std::to_string(best) + ","), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\\"totalBatteries\\\":" + std::to_string(tokens) + ","), std::string::npos) << saved;
}
