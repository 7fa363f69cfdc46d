#include "platform/headless/input_script.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/host.h"
#include "platform/input.h"
#include "platform/loop.h"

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

bool ToFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Script pixels are top-left based; the input devices are bottom-left based.
Vec2 ScreenPos(float x, float y) { return {x, static_cast<float>(Screen::height) - y}; }
}  // namespace

bool InputScript::Parse(const std::string& text, std::string& error) {
  events_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> words;
    for (std::string w; ls >> w;) words.push_back(w);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    ScriptEvent e;
    e.line = lineNo;
    try {
      size_t used = 0;
      long long f = std::stoll(words[0], &used);
      if (used != words[0].size() || f < 0) return fail("the frame must be a whole number >= 0");
      e.frame = f;
    } catch (...) {
      return fail("the frame must be a whole number >= 0");
    }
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
  std::ifstream f(path);
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  if (!Parse(ss.str(), error)) {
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
      Vec2 p = ScreenPos(std::stof(e.args[0]), std::stof(e.args[1]));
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
        pad->SetStick(Vec2(std::stof(e.args[0]), std::stof(e.args[1])));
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
