// The command line refuses what it cannot take whole, and says why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
struct Outcome {
  int code;
  std::string err;
};

Outcome RunNimbo(const std::string& args) {
  std::string cmd = std::string(NIMBO_BINARY) + " " + args + " 2>&1 >/dev/null";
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
  char tmpl[] = "/tmp/nimbo-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, src = NIMBO_FONT_DIR;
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
