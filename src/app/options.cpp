#include "app/options.h"

#include <cstring>

namespace {
bool ToInt(const char* s, long long& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  out = std::strtoll(s, &end, 10);
  return end && *end == '\0';
}
}  // namespace

const char* UsageText() {
  return "Usage: nimbo [options]\n"
         "  (no mode)                 play in a window\n"
         "  --headless                run the game with no window at a fixed step of 1/60 s;\n"
         "                            prints one JSON line per finished run\n"
         "  --screenshot FILE.png     render offscreen and write a PNG\n"
         "  --export-sounds DIR       write every synthesised clip as a 32-bit float WAV\n"
         "Options:\n"
         "  --frames N                frames to run (headless: 600, screenshot: 180)\n"
         "  --size WxH                screen size in pixels (default 1280x720)\n"
         "  --seed S                  seed the random generator, for exact replays\n"
         "  --input FILE              an input script (see the README)\n"
         "  --capture-audio FILE      headless: write the mixed sound, mono 32-bit float at\n"
         "                            22050 Hz, 1/60 s a frame, as raw samples\n"
         "  --autoplay                a bot plays: runs, dodges, jumps and tries again\n"
         "  --data-dir DIR            where the save lives (default $XDG_DATA_HOME/nimbo)\n"
         "  --lang CODE               the system language the game sees (ru, en, ...)\n"
         "  --mobile                  behave as a mobile platform\n"
         "  --font-dir DIR            where DejaVuSans.ttf lives\n"
         "  --help, --version\n";
}

bool ParseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.mode = AppOptions::Mode::Help;
    } else if (a == "--version") {
      o.mode = AppOptions::Mode::Version;
    } else if (a == "--headless") {
      o.mode = AppOptions::Mode::Headless;
    } else if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) return false;
      o.mode = AppOptions::Mode::Screenshot;
      o.screenshotFile = v;
    } else if (a == "--export-sounds") {
      const char* v = value("a folder");
      if (!v) return false;
      o.mode = AppOptions::Mode::ExportSounds;
      o.exportDir = v;
    } else if (a == "--frames") {
      const char* v = value("a number");
      if (!v) return false;
      if (!ToInt(v, n) || n < 0) {
        error = "--frames needs a whole number >= 0";
        return false;
      }
      o.frames = n;
    } else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) return false;
      if (!ToInt(v, n)) {
        error = "--seed needs a whole number";
        return false;
      }
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--size") {
      const char* v = value("WxH");
      if (!v) return false;
      int w = 0, h = 0;
      if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        error = "--size needs WxH, for example 1280x720";
        return false;
      }
      o.width = w;
      o.height = h;
      o.sizeGiven = true;
    } else if (a == "--input") {
      const char* v = value("a file");
      if (!v) return false;
      o.inputFile = v;
    } else if (a == "--capture-audio") {
      const char* v = value("a file");
      if (!v) return false;
      o.captureAudio = v;
    } else if (a == "--data-dir") {
      const char* v = value("a folder");
      if (!v) return false;
      o.dataDir = v;
    } else if (a == "--lang") {
      const char* v = value("a language code");
      if (!v) return false;
      o.lang = v;
    } else if (a == "--font-dir") {
      const char* v = value("a folder");
      if (!v) return false;
      o.fontDir = v;
    } else if (a == "--mobile") {
      o.mobile = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}
