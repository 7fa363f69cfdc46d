/*
 * Reads a text script of timed input and replays it into the input devices and the frame loop's
 * hooks. Parse and Load both feed ParseLine one line at a time and end with Finish, which puts the
 * events in frame order. Apply then moves a cursor through them, so it is to be called once per
 * frame with rising numbers. Names live together in one string, and events refer to them by offset
 * and length.
 */
#include "platform/headless/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"

namespace {
// Names match exactly, capitals included. The transparent comparison lets a string_view be looked
// up without building a string.
const std::map<std::string, Key, std::less<>>& KeyNames() {
  static const std::map<std::string, Key, std::less<>> m = {
      {"A", Key::A},         {"D", Key::D},         {"S", Key::S},         {"W", Key::W},
      {"P", Key::P},         {"Space", Key::Space}, {"Left", Key::Left},   {"Right", Key::Right},
      {"Up", Key::Up},       {"Down", Key::Down},   {"Escape", Key::Escape}, {"Enter", Key::Enter},
  };
  return m;
}

const std::map<std::string, PadButton, std::less<>>& PadButtonNames() {
  static const std::map<std::string, PadButton, std::less<>> m = {
      {"South", PadButton::South},       {"East", PadButton::East},           {"West", PadButton::West},
      {"North", PadButton::North},       {"Start", PadButton::Start},         {"Back", PadButton::Back},
      {"DpadUp", PadButton::DpadUp},     {"DpadDown", PadButton::DpadDown},   {"DpadLeft", PadButton::DpadLeft},
      {"DpadRight", PadButton::DpadRight}, {"LeftShoulder", PadButton::LeftShoulder},
      {"RightShoulder", PadButton::RightShoulder},
  };
  return m;
}

// The script's one pad; a pad line plugs it in when it is not in already.
constexpr int32_t kScriptPad = 0;
Gamepad* ScriptPad() { return Gamepad::Attach(kScriptPad); }

// A finite number written whole, such as "640" or "12.5"; no "nan", no "1e999".
bool ToFloat(std::string_view s, float& out) {
  if (s.empty() || s.size() > 64) return false;
  // strtof needs a terminated string, which a view into the script is not; the buffer holds the 64
  // characters allowed plus the terminator.
  char buf[65];
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(buf, &end);
  // Each test catches something else: errno a number out of range, the end pointer trailing
  // characters as in "12x", and isfinite the words "nan" and "inf", which strtof accepts.
  if (errno != 0 || end != buf + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A frame number: plain decimal digits that fit in 63 bits.
bool ToFrame(std::string_view s, int64_t& out) {
  // Eighteen digits reach at most 999999999999999999, well below the 63-bit limit of about 9.2e18,
  // so the sum below cannot overflow.
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The first words of a line (spaces, tabs and carriage returns between, scripts written on any
// system), and how many there are in all.
struct Words {
  // Enough for the longest form: frame, device, action, X and Y. Further words are counted but not
  // kept, so "10 mouse down 5 6 7" has three arguments and is refused.
  static constexpr int kKept = 5;
  std::string_view w[kKept];
  int count = 0;
  explicit Words(std::string_view line) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && Space(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !Space(line[i])) ++i;
      if (i > start) {
        if (count < kKept) w[count] = line.substr(start, i - start);
        ++count;
      }
    }
  }
  // A missing word reads as empty, so ParseLine can look at any position before it checks the
  // count.
  std::string_view operator[](int i) const { return i < count && i < kKept ? w[i] : std::string_view(); }
};

// Scripts are small; anything larger than this is not one.
constexpr size_t kMaxScriptBytes = 16u << 20;

// Script pixels are top-left based; the input devices are bottom-left based.
Vec2 ScreenPos(float x, float y) { return {x, static_cast<float>(Screen::height) - y}; }

using Device = ScriptEvent::Device;
using Action = ScriptEvent::Action;

// Leaves `out` alone when the word is not one of its own, so the pad branch can go on to try its
// other actions.
bool ButtonAction(std::string_view a, Action& out) {
  if (a == "down") out = Action::Down;
  else if (a == "up") out = Action::Up;
  else if (a == "tap") out = Action::Tap;
  else return false;
  return true;
}

bool PointerAction(std::string_view a, Action& out) {
  if (a == "down") out = Action::Down;
  else if (a == "up") out = Action::Up;
  else if (a == "move") out = Action::Move;
  else return false;
  return true;
}
}  // namespace

// Also rewinds the cursor, so a newly read script starts at its first event.
void InputScript::Clear() {
  events_.clear();
  texts_.clear();
  next_ = 0;
}

// Adds one event for a line, or none for a blank one or a comment. On failure `error` names the
// line and no event is added.
bool InputScript::ParseLine(std::string_view line, int lineNo, std::string& error) {
  // The cut comes before the split into words, so a name cannot contain this character.
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  Words words(line);
  if (words.count == 0) return true;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  ScriptEvent e;
  if (!ToFrame(words[0], e.frame)) return fail("the frame must be a whole number from 0 to 999999999999999999");
  if (words.count < 2) return fail("missing device");
  const std::string_view d = words[1], action = words[2];
  // The words after frame, device and action; "5 quit" has only two words, and the max keeps that
  // at 0.
  const int args = std::max(0, words.count - 3);
  auto text = [&](std::string_view name, std::string_view arg) {
    // Offsets and lengths are stored in 32 bits, so the whole text must stay within them.
    if (texts_.size() + name.size() + arg.size() > UINT32_MAX) return false;
    e.text[0] = static_cast<uint32_t>(texts_.size());
    e.text[1] = static_cast<uint32_t>(name.size());
    e.argBytes = static_cast<uint32_t>(arg.size());
    // The argument directly follows the name. With 10 bytes stored, "open" and "door" give offset
    // 10 and two lengths of 4, and the text grows to 18.
    texts_.append(name);
    texts_.append(arg);
    return true;
  };
  if (d == "key") {
    e.device = Device::Key;
    if (!ButtonAction(action, e.action)) return fail("key takes down, up or tap");
    auto k = KeyNames().find(words[3]);
    // When the name is missing, the lookup was for an empty word and found nothing, so this test
    // covers that too.
    if (args != 1 || k == KeyNames().end()) return fail("unknown key");
    // Apply casts this byte back to a Key, so the enum's values have to fit in 8 bits.
    e.code = static_cast<uint8_t>(k->second);
  } else if (d == "mouse" || d == "touch") {
    e.device = d == "mouse" ? Device::Mouse : Device::Touch;
    if (!PointerAction(action, e.action)) return fail(std::string(d) + " takes down, move or up");
    if (args != 2 || !ToFloat(words[3], e.xy[0]) || !ToFloat(words[4], e.xy[1])) return fail(std::string(d) + " needs X Y");
  } else if (d == "pad") {
    e.device = Device::Pad;
    if (ButtonAction(action, e.action)) {
      auto b = PadButtonNames().find(words[3]);
      if (args != 1 || b == PadButtonNames().end()) return fail("unknown pad button");
      e.code = static_cast<uint8_t>(b->second);
    } else if (action == "stick") {
      e.action = Action::Stick;
      float x = 0, y = 0;
      // The ends of the range are allowed, so a stick can be pushed fully to 1 or -1.
      if (args != 2 || !ToFloat(words[3], x) || !ToFloat(words[4], y) || !(x >= -1 && x <= 1) || !(y >= -1 && y <= 1))
        return fail("pad stick needs X Y from -1 to 1");
      e.xy[0] = x;
      e.xy[1] = y;
    } else if (action == "connect" || action == "disconnect") {
      e.action = action == "connect" ? Action::Connect : Action::Disconnect;
    } else {
      return fail("pad takes down, up, tap, stick, connect or disconnect");
    }
  } else if (d == "host") {
    e.device = Device::Host;
    if (action == "focus") e.action = Action::Focus;
    else if (action == "blur") e.action = Action::Blur;
    else if (action == "minimise") e.action = Action::Minimise;
    else if (action == "restore") e.action = Action::Restore;
    else return fail("host takes focus, blur, minimise or restore");
  } else if (d == "bridge" || d == "game" || d == "shot") {
    e.device = d == "bridge" ? Device::Bridge : d == "game" ? Device::Game : Device::Shot;
    if (action.empty()) return fail(d == "shot" ? "shot needs a file name" : std::string(d) + " needs a name");
    // Only a bridge event carries an argument; the flag records whether one was written.
    e.hasArg = e.device == Device::Bridge && args > 0;
    if (!text(action, e.hasArg ? words[3] : std::string_view())) return fail("the script's texts are too long");
  } else if (d == "quit") {
    e.device = Device::Quit;
  } else {
    return fail("unknown device '" + std::string(d) + "'");
  }
  events_.push_back(e);
  return true;
}

// Apply stops at the first event later than its frame, so an early event placed behind a late one
// would be held back.
bool InputScript::Finish() {
  // Events of one frame keep their order in the file. Scripts are usually written in order;
  // only one that is not pays for the sort's buffer.
  auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
  if (!std::is_sorted(events_.begin(), events_.end(), byFrame)) std::stable_sort(events_.begin(), events_.end(), byFrame);
  // The script does not grow after this, so the spare capacity is given back.
  events_.shrink_to_fit();
  texts_.shrink_to_fit();
  return true;
}

// Reads a script held in memory. A bad line leaves the script empty, not half read.
bool InputScript::Parse(const std::string& text, std::string& error) {
  Clear();
  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    // The last line may lack its newline. The step past `eol` then lands beyond the end and stops
    // the loop.
    if (eol == std::string::npos) eol = text.size();
    if (!ParseLine(std::string_view(text).substr(at, eol - at), ++lineNo, error)) {
      Clear();
      return false;
    }
    at = eol + 1;
  }
  return Finish();
}

// Reads like Parse but from a file, and prefixes a bad line's message with the path. The script is
// cleared first, so a file that cannot be opened leaves it empty too.
bool InputScript::Load(const std::string& path, std::string& error) {
  Clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  // A piece at a time; only the line being read is kept whole.
  std::string line;
  char buf[65536];
  size_t n, total = 0;
  int lineNo = 0;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    total += n;
    // Leaves with `ok` still true; the size is tested again after the file is closed, where the
    // error is set.
    if (total > kMaxScriptBytes) break;
    for (size_t at = 0; ok && at < n;) {
      const char* eol = static_cast<const char*>(std::memchr(buf + at, '\n', n - at));
      const size_t end = eol ? static_cast<size_t>(eol - buf) : n;
      // The piece ends inside a line: its start is kept and joined with the rest from the next
      // piece.
      if (!eol) {
        line.append(buf + at, end - at);
        break;
      }
      // A line lying whole in the buffer is parsed in place, without a copy.
      if (line.empty()) {
        ok = ParseLine(std::string_view(buf + at, end - at), ++lineNo, error);
      } else {
        line.append(buf + at, end - at);
        ok = ParseLine(line, ++lineNo, error);
        line.clear();
      }
      at = end + 1;
    }
  }
  // Asked before fclose, after which the stream can no longer be used.
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  // A bad line found earlier keeps its own message.
  if (ok && (bad || total > kMaxScriptBytes)) {
    Clear();
    error = "cannot read " + path + (bad ? "" : ": larger than 16 MiB");
    return false;
  }
  // What is left over is a last line without a newline.
  if (ok && !line.empty()) ok = ParseLine(line, ++lineNo, error);
  if (!ok) {
    Clear();
    error = path + ": " + error;
    return false;
  }
  return Finish();
}

// Applies every event due up to `frame`, including those of frames that were skipped, and returns
// false once a quit is among them. Names of wanted screenshots stay in `shots` until the next
// call.
bool InputScript::Apply(int64_t frame) {
  shots.clear();
  // Taps of the previous frame come back up first.
  if (Keyboard* kb = Keyboard::current())
    for (int k : pendingTaps_) kb->Release(static_cast<Key>(k));
  // A tap thus lasts one frame: pressed on frame 10, released at the start of frame 11. Releasing
  // before this frame's events lets the same key be tapped on both.
  pendingTaps_.clear();
  // Looks the pad up without attaching it, so releasing buttons never plugs one in.
  if (Gamepad* pad = Gamepad::Find(kScriptPad))
    for (int b : pendingPadTaps_) pad->Release(static_cast<PadButton>(b));
  pendingPadTaps_.clear();
  bool go = true;
  auto& hooks = FrameLoop::hooks();
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const ScriptEvent& e = events_[next_++];
    switch (e.device) {
      case Device::Key: {
        Keyboard* kb = Keyboard::current();
        // Without a device the event is used up, not kept for later.
        if (!kb) break;
        Key k = static_cast<Key>(e.code);
        if (e.action == Action::Up) {
          kb->Release(k);
        } else {
          kb->Press(k);
          if (e.action == Action::Tap) pendingTaps_.push_back(static_cast<int>(k));
        }
        break;
      }
      case Device::Mouse: {
        Mouse* m = Mouse::current();
        if (!m) break;
        Vec2 p = ScreenPos(e.xy[0], e.xy[1]);
        if (e.action == Action::Down) m->Down(p);
        else if (e.action == Action::Up) m->Up(p);
        else m->Move(p);
        break;
      }
      case Device::Touch: {
        Touchscreen* t = Touchscreen::current();
        if (!t) break;
        Vec2 p = ScreenPos(e.xy[0], e.xy[1]);
        if (e.action == Action::Down) t->Begin(p);
        else if (e.action == Action::Up) t->End(p);
        else t->Move(p);
        break;
      }
      case Device::Pad: {
        // Handled before ScriptPad, which would attach the pad again.
        if (e.action == Action::Disconnect) {
          Gamepad::Detach(kScriptPad);
          break;
        }
        Gamepad* pad = ScriptPad();
        // For a connect, the attach just above was all there was to do.
        if (!pad || e.action == Action::Connect) break;
        if (e.action == Action::Stick) {
          pad->SetStick(Vec2(e.xy[0], e.xy[1]));
        } else {
          PadButton b = static_cast<PadButton>(e.code);
          if (e.action == Action::Up) {
            pad->Release(b);
          } else {
            pad->Press(b);
            if (e.action == Action::Tap) pendingPadTaps_.push_back(static_cast<int>(b));
          }
        }
        break;
      }
      case Device::Host:
        // Each hook serves a pair of actions and is told which by a bool: true for focus here,
        // true for minimise below. An unset hook is skipped.
        if ((e.action == Action::Focus || e.action == Action::Blur) && hooks.focus) hooks.focus(e.action == Action::Focus);
        if ((e.action == Action::Minimise || e.action == Action::Restore) && hooks.appPause) hooks.appPause(e.action == Action::Minimise);
        break;
      case Device::Bridge:
        if (hooks.bridge) hooks.bridge(std::string(Name(e)), std::string(Arg(e)));
        break;
      case Device::Game:
        if (hooks.game) hooks.game(std::string(Name(e)));
        break;
      case Device::Shot:
        shots.emplace_back(Name(e));
        break;
      case Device::Quit:
        // The loop goes on, so the remaining events of this frame are still applied.
        go = false;
        break;
    }
  }
  return go;
}
