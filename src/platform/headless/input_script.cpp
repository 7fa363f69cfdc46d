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
const std::map<std::string, Key>& KeyNames() {
  static const std::map<std::string, Key> m = {
      {"A", Key::A},         {"D", Key::D},         {"S", Key::S},         {"W", Key::W},
      {"P", Key::P},         {"Space", Key::Space}, {"Left", Key::Left},   {"Right", Key::Right},
      {"Up", Key::Up},       {"Down", Key::Down},   {"Escape", Key::Escape}, {"Enter", Key::Enter},
  };
  return m;
}

const std::map<std::string, PadButton>& PadButtonNames() {
  static const std::map<std::string, PadButton> m = {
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
bool ToFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A frame number: plain decimal digits that fit in 63 bits.
bool ToFrame(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Splits on spaces, tabs and carriage returns (scripts written on any system).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\v' || line[i] == '\f')) ++i;
    size_t start = i;
    while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\v' || line[i] == '\f')) ++i;
    if (i > start) words.emplace_back(line, start, i - start);
  }
  return words;
}

// Scripts are small; anything larger than this is not one.
constexpr size_t kMaxScriptBytes = 16u << 20;

// Script pixels are top-left based; the input devices are bottom-left based.
Vec2 ScreenPos(float x, float y) { return {x, static_cast<float>(Screen::height) - y}; }
}  // namespace

bool InputScript::Parse(const std::string& text, std::string& error) {
  events_.clear();
  next_ = 0;
  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    ScriptEvent e;
    e.line = lineNo;
    if (!ToFrame(words[0], e.frame)) return fail("the frame must be a whole number from 0 to 999999999999999999");
    if (words.size() < 2) return fail("missing device");
    e.device = words[1];
    e.action = words.size() > 2 ? words[2] : "";
    e.args.assign(words.begin() + std::min<size_t>(3, words.size()), words.end());
    const std::string& d = e.device;
    if (d == "key") {
      if (e.action != "down" && e.action != "up" && e.action != "tap") return fail("key takes down, up or tap");
      if (e.args.size() != 1 || !KeyNames().count(e.args[0])) return fail("unknown key");
    } else if (d == "mouse" || d == "touch") {
      float x, y;
      if (e.action != "down" && e.action != "move" && e.action != "up") return fail(d + " takes down, move or up");
      if (e.args.size() != 2 || !ToFloat(e.args[0], x) || !ToFloat(e.args[1], y)) return fail(d + " needs X Y");
    } else if (d == "pad") {
      float x, y;
      if (e.action == "down" || e.action == "up" || e.action == "tap") {
        if (e.args.size() != 1 || !PadButtonNames().count(e.args[0])) return fail("unknown pad button");
      } else if (e.action == "stick") {
        if (e.args.size() != 2 || !ToFloat(e.args[0], x) || !ToFloat(e.args[1], y) || !(x >= -1 && x <= 1) || !(y >= -1 && y <= 1))
          return fail("pad stick needs X Y from -1 to 1");
      } else if (e.action != "connect" && e.action != "disconnect") {
        return fail("pad takes down, up, tap, stick, connect or disconnect");
      }
    } else if (d == "host") {
      if (e.action != "focus" && e.action != "blur" && e.action != "minimise" && e.action != "restore")
        return fail("host takes focus, blur, minimise or restore");
    } else if (d == "bridge" || d == "game") {
      if (e.action.empty()) return fail(d + " needs a name");
    } else if (d == "shot") {
      if (e.action.empty()) return fail("shot needs a file name");
    } else if (d == "quit") {
    } else {
      return fail("unknown device '" + d + "'");
    }
    events_.push_back(std::move(e));
  }
  std::stable_sort(events_.begin(), events_.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  std::string text;
  char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxScriptBytes) text.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad || text.size() > kMaxScriptBytes) {
    error = "cannot read " + path + (bad ? "" : ": larger than 16 MiB");
    return false;
  }
  if (!Parse(text, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool InputScript::Apply(int64_t frame) {
  shots.clear();
  // Taps of the previous frame come back up first.
  if (Keyboard* kb = Keyboard::current())
    for (int k : pendingTaps_) kb->Release(static_cast<Key>(k));
  pendingTaps_.clear();
  if (Gamepad* pad = Gamepad::Find(kScriptPad))
    for (int b : pendingPadTaps_) pad->Release(static_cast<PadButton>(b));
  pendingPadTaps_.clear();
  bool go = true;
  auto& hooks = FrameLoop::hooks();
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const ScriptEvent& e = events_[next_++];
    if (e.device == "key") {
      Keyboard* kb = Keyboard::current();
      if (!kb) continue;
      Key k = KeyNames().at(e.args[0]);
      if (e.action == "up") {
        kb->Release(k);
      } else {
        kb->Press(k);
        if (e.action == "tap") pendingTaps_.push_back(static_cast<int>(k));
      }
    } else if (e.device == "mouse" || e.device == "touch") {
      float x = 0, y = 0;
      ToFloat(e.args[0], x);
      ToFloat(e.args[1], y);
      Vec2 p = ScreenPos(x, y);
      if (e.device == "mouse") {
        Mouse* m = Mouse::current();
        if (!m) continue;
        if (e.action == "down") m->Down(p);
        else if (e.action == "up") m->Up(p);
        else m->Move(p);
      } else {
        Touchscreen* t = Touchscreen::current();
        if (!t) continue;
        if (e.action == "down") t->Begin(p);
        else if (e.action == "up") t->End(p);
        else t->Move(p);
      }
    } else if (e.device == "pad") {
      if (e.action == "disconnect") {
        Gamepad::Detach(kScriptPad);
        continue;
      }
      Gamepad* pad = ScriptPad();
      if (!pad || e.action == "connect") continue;
      if (e.action == "stick") {
        float x = 0, y = 0;
        ToFloat(e.args[0], x);
        ToFloat(e.args[1], y);
        pad->SetStick(Vec2(x, y));
      } else {
        PadButton b = PadButtonNames().at(e.args[0]);
        if (e.action == "up") {
          pad->Release(b);
        } else {
          pad->Press(b);
          if (e.action == "tap") pendingPadTaps_.push_back(static_cast<int>(b));
        }
      }
    } else if (e.device == "host") {
      if ((e.action == "focus" || e.action == "blur") && hooks.focus) hooks.focus(e.action == "focus");
      if ((e.action == "minimise" || e.action == "restore") && hooks.appPause) hooks.appPause(e.action == "minimise");
    } else if (e.device == "bridge") {
      if (hooks.bridge) hooks.bridge(e.action, e.args.empty() ? "" : e.args[0]);
    } else if (e.device == "game") {
      if (hooks.game) hooks.game(e.action);
    } else if (e.device == "shot") {
      shots.push_back(e.action);
    } else if (e.device == "quit") {
      go = false;
    }
  }
  return go;
}
