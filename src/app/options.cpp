/*
 * Turns the command line into an AppOptions for main. ParseOptions walks the arguments once, left
 * to right, and writes each result straight into the caller's struct, while the small converters
 * above it hold numbers and sizes to strict forms and ranges. The first bad argument stops the
 * walk with a message in `error`, which main prints with UsageText before it exits with 2.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Plain decimal only: no sign unless `negative` is allowed, no spaces, nothing after the
// digits, and nothing beyond what the type holds (strtoll would quietly give its limit).
bool ToInt(const char* s, long long& out) {
  // strtoll itself skips leading spaces and takes a plus sign, so the first character is checked
  // by hand. A minus before a digit passes, and callers that want no negatives test the range
  // themselves.
  if (!s || !((*s >= '0' && *s <= '9') || (*s == '-' && s[1] >= '0' && s[1] <= '9'))) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so a stale value
  // would reject a good number.
  errno = 0;
  out = std::strtoll(s, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// The first character must be a digit because strtoull accepts a minus and wraps it: "-1" would
// come back as 2^64 - 1.
bool ToUnsigned(const char* s, unsigned long long& out) {
  if (!s || !(*s >= '0' && *s <= '9')) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(s, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// "WxH" and nothing else.
bool ToSize(const char* s, int& w, int& h) {
  // Splits at the first x: "1280x720" gives "1280" and "720". In "1x2x3" the second part is "2x3",
  // which ToInt refuses.
  const char* x = s ? std::strchr(s, 'x') : nullptr;
  if (!x) return false;
  std::string ws(s, x);
  long long a = 0, b = 0;
  if (!ToInt(ws.c_str(), a) || !ToInt(x + 1, b)) return false;
  // The range is tested while the values are still long long, so the casts below cannot cut them.
  // w and h stay untouched on failure.
  if (a < 16 || b < 16 || a > 8192 || b > 8192) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}
}  // namespace

// The frame defaults quoted here, 600 and 180, are set in main, and 1280x720 in AppOptions; change
// them together.
const char* UsageText() {
  return "Usage: nimbo [options]\n"
         "  (no mode)                 play in a window\n"
         "  --headless                run the game with no window at a fixed step of 1/60 s;\n"
         "                            prints one JSON line per finished run\n"
         "  --screenshot FILE.png     render offscreen and write a PNG\n"
         "  --export-sounds DIR       write every synthesised clip as a 32-bit float WAV\n"
         "  --export-icon DIR         paint the game's icon into an icon theme folder,\n"
         "                            DIR/hicolor/NxN/apps/nimbo.png for N = 16 to 512\n"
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
         "  --render-scale S          draw the 3D scene at S (0.1 to 1) of the window's size;\n"
         "                            by default it follows the frame rate (screenshots: 1)\n"
         "  --reduced-motion          less shake, field-of-view kick and flash on the screen;\n"
         "                            kept for the next starts (--full-motion undoes it)\n"
         "  --font-dir DIR            where the fonts are looked for first\n"
         "  --help, --version\n";
}

// A repeated option overwrites the earlier one, and so does a second mode: "--headless
// --screenshot a.png" takes a screenshot. On false, `o` keeps what was read before the error.
bool ParseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as it stands and moves `i` past it, so the loop does not read it as
    // an option. A leading dash is no obstacle, which "--seed -5" relies on.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    // A folder or a file: an empty one (a script's unset variable) would quietly mean the
    // default place, the player's real save among them.
    auto path = [&](const char* what) -> const char* {
      const char* v = value(what);
      // A null means value() has already written its message, so just the empty string is handled
      // here.
      if (v && !*v) {
        error = a + " needs " + what + ", not an empty name";
        return nullptr;
      }
      return v;
    };
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.mode = AppOptions::Mode::Help;
    } else if (a == "--version") {
      o.mode = AppOptions::Mode::Version;
    } else if (a == "--headless") {
      o.mode = AppOptions::Mode::Headless;
    } else if (a == "--screenshot") {
      const char* v = path("a file name");
      if (!v) return false;
      o.mode = AppOptions::Mode::Screenshot;
      o.screenshotFile = v;
    } else if (a == "--export-sounds") {
      const char* v = path("a folder");
      if (!v) return false;
      o.mode = AppOptions::Mode::ExportSounds;
      o.exportDir = v;
    } else if (a == "--export-icon") {
      const char* v = path("a folder");
      if (!v) return false;
      o.mode = AppOptions::Mode::ExportIcon;
      o.exportDir = v;
    } else if (a == "--frames") {
      const char* v = value("a number");
      if (!v) return false;
      // Zero is a valid count, distinct from the -1 that leaves the choice to the mode.
      if (!ToInt(v, n) || n < 0) {
        error = "--frames needs a whole number from 0 to 9223372036854775807, not '" + std::string(v) + "'";
        return false;
      }
      o.frames = n;
    } else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) return false;
      // Any 64-bit pattern: 0 to 2^64 - 1, or a negative number down to -2^63.
      unsigned long long u = 0;
      // Unsigned is tried first to cover the upper half of the range, which ToInt would refuse as
      // overflow. A negative number then keeps its bit pattern: -1 gives the same seed as
      // 18446744073709551615.
      if (ToUnsigned(v, u)) {
        o.seed = u;
      } else if (v[0] == '-' && ToInt(v, n)) {
        o.seed = static_cast<uint64_t>(n);
      } else {
        error = "--seed needs a whole number that fits in 64 bits, not '" + std::string(v) + "'";
        return false;
      }
    } else if (a == "--size") {
      const char* v = value("WxH");
      if (!v) return false;
      int w = 0, h = 0;
      if (!ToSize(v, w, h)) {
        error = "--size needs WxH from 16x16 to 8192x8192, for example 1280x720, not '" + std::string(v) + "'";
        return false;
      }
      o.width = w;
      o.height = h;
      // Tells main not to restore the window's earlier size over the one asked for.
      o.sizeGiven = true;
    } else if (a == "--input") {
      const char* v = path("a file");
      if (!v) return false;
      o.inputFile = v;
    } else if (a == "--capture-audio") {
      const char* v = path("a file");
      if (!v) return false;
      o.captureAudio = v;
    } else if (a == "--data-dir") {
      const char* v = path("a folder");
      if (!v) return false;
      o.dataDir = v;
    } else if (a == "--lang") {
      // Uses value, not path: an empty code is allowed, and main then takes the language from the
      // environment.
      const char* v = value("a language code");
      if (!v) return false;
      o.lang = v;
    } else if (a == "--font-dir") {
      const char* v = path("a folder");
      if (!v) return false;
      o.fontDir = v;
    } else if (a == "--render-scale") {
      const char* v = value("a scale from 0.1 to 1");
      if (!v) return false;
      char* end = nullptr;
      float s = std::strtof(v, &end);
      // Written as a negated range so that "nan", which fails both comparisons, is refused. An
      // empty text parses as 0 and falls below 0.1.
      if (!end || *end != '\0' || !(s >= 0.1f && s <= 1.0f)) {
        error = "--render-scale needs a scale from 0.1 to 1, for example 0.75";
        return false;
      }
      o.renderScale = s;
    } else if (a == "--mobile") {
      o.mobile = true;
    } else if (a == "--reduced-motion") {
      // The optional has three states: true, false and absent. main saves the first two as the
      // player's choice and loads the saved one when it is absent.
      o.reducedMotion = true;
    } else if (a == "--full-motion") {
      o.reducedMotion = false;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else {
      // Names are compared whole, so "--size=640x480" and stray words end up here too.
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}
