// The command line refuses what it cannot take whole, and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace {
struct Outcome {
  int code;
  std::string err;
};

// `as`: a prefix that runs the binary as someone else.
Outcome RunNimbo(const std::string& args, const std::string& as = "") {
  std::string cmd = as + std::string(NIMBO_BINARY) + " " + args + " 2>&1 >/dev/null";
  Outcome o{-1, ""};
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return o;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) o.err += buf;
  int st = pclose(p);
  o.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}
}  // namespace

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
      EXPECT_NE(o.code, 0) << c.args;
      EXPECT_NE(o.err.find(c.said), std::string::npos) << c.args << "\n" << o.err;
    }
  }
}

// A damaged font in --font-dir starts the game all the same: the other face, or no text.
TEST(CommandLine, DamagedFontDirReachesTheMenu) {
  TempDir folder("fonts");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path(), src = NIMBO_FONT_DIR;
  struct Case {
    const char* regular;  // how many bytes of the real face; "" for noise
    const char* bold;
  } cases[] = {{"100000", "all"}, {"100000", ""}, {"", "300000"}, {"0", "0"}};
  for (const auto& c : cases) {
    auto make = [&](const char* how, const std::string& from, const std::string& to) {
      std::string h = how;
      std::string cmd = h == "all" ? "cp " + from + " " + to
                        : h.empty() ? "head -c 20000 /dev/urandom > " + to
                                    : "head -c " + h + " " + from + " > " + to;
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    };
    // Under every name the scene looks for in the font folder, so none is taken from elsewhere.
    for (const char* name : {"DejaVuSans.ttf", "Manrope-SemiBold.ttf"}) make(c.regular, src + "/DejaVuSans.ttf", dir + "/" + name);
    for (const char* name : {"DejaVuSans-Bold.ttf", "Manrope-ExtraBold.ttf", "JetBrainsMono-Bold.ttf"})
      make(c.bold, src + "/DejaVuSans-Bold.ttf", dir + "/" + name);
    Outcome o = RunNimbo("--headless --frames 30 --data-dir " + dir + "/save --font-dir " + dir);
    EXPECT_EQ(o.code, 0) << c.regular << " / " << c.bold << "\n" << o.err;
    EXPECT_NE(o.err.find("\"state\":\"Menu\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("cannot read the font"), std::string::npos) << o.err;
  }
}

// A save the player cannot read (here: root's file, mode 000, and the game run as nobody) may
// hold newer progress than its backup: it is left exactly as it is, and nothing is written.
TEST(CommandLine, UnreadableSaveIsNeverReplaced) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir folder("eacces");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path();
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
  put(dir + "/prefs.json", mainText, 0);
  put(dir + "/prefs.json.bak", backup, 0644);
  put(dir + "/play.txt", "0 game play\n", 0644);
  Outcome o = RunNimbo("--headless --frames 1500 --input " + dir + "/play.txt --data-dir " + dir, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("(Permission denied); it is left as it is and nothing is saved this session; playing on from its backup"),
            std::string::npos)
      << o.err;
  ::chmod((dir + "/prefs.json").c_str(), 0644);
  auto read = [](const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[256];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  EXPECT_EQ(read(dir + "/prefs.json"), mainText);
  EXPECT_EQ(read(dir + "/prefs.json.bak"), backup);
  struct stat st {};
  EXPECT_NE(::stat((dir + "/prefs.json.tmp").c_str(), &st), 0);
}
