#pragma once
// Input scripts: timed events that replay a session exactly. One event a line:
//
//   FRAME DEVICE ACTION [ARGS...]      # comments and blank lines are ignored
//
// FRAME is the 0-based frame the event lands in (events of one frame apply in file order
// before that frame runs). Devices and actions:
//   key   down|up|tap KEY       KEY: A D S W P Space Left Right Up Down Escape Enter
//                               (tap = down in this frame, up before the next)
//   mouse down|move|up X Y      screen pixels, origin top-left, y down
//   touch down|move|up X Y      the primary touch, same coordinates
//   pad   down|up|tap BUTTON    BUTTON: South East West North Start Back DpadUp DpadDown
//                               DpadLeft DpadRight LeftShoulder RightShoulder
//   pad   stick X Y             the left stick, each axis -1 to 1, x right and y up
//   pad   connect|disconnect    the pad is plugged in or pulled out (any pad line plugs it in)
//   host  focus|blur            the window gains or loses input focus
//   host  minimise|restore      the operating system pauses or resumes the application
//   bridge CALLBACK [ARG]       a portal callback by name, e.g. "bridge OnVisibility hidden"
//   game  ACTION                an interface action by name, e.g. "game play"
//   shot  FILE.png              a screenshot of this frame (backends that render)
//   quit                        ends the session after this frame
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// One event, kept small: a script of a million lines costs a few times its size, not tens.
struct ScriptEvent {
  enum class Device : uint8_t { Key, Mouse, Touch, Pad, Host, Bridge, Game, Shot, Quit };
  enum class Action : uint8_t { None, Down, Up, Tap, Move, Stick, Connect, Disconnect, Focus, Blur, Minimise, Restore };
  int64_t frame = 0;
  Device device = Device::Quit;
  Action action = Action::None;
  uint8_t code = 0;      // the key or the pad button
  bool hasArg = false;   // a bridge event with an argument
  uint32_t argBytes = 0;
  union {
    float xy[2];         // mouse, touch: pixels; pad stick: -1 to 1
    uint32_t text[2];    // bridge, game, shot: where the name starts in the script's texts,
                         // and its length; a bridge argument follows it there
  };
  ScriptEvent() : xy{0, 0} {}
};

class InputScript {
 public:
  // False with a message naming the line when the text cannot be read.
  bool Parse(const std::string& text, std::string& error);
  // The file is read a piece at a time, never whole.
  bool Load(const std::string& path, std::string& error);
  size_t size() const { return events_.size(); }
  // Applies every event of this frame to the input devices and the host hooks.
  // Returns false once a quit event has been applied.
  bool Apply(int64_t frame);
  // Screenshots asked for in this frame, filled by Apply.
  std::vector<std::string> shots;
  int64_t LastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

 private:
  void Clear();
  bool ParseLine(std::string_view line, int lineNo, std::string& error);
  bool Finish();
  std::string_view Name(const ScriptEvent& e) const { return {texts_.data() + e.text[0], e.text[1]}; }
  std::string_view Arg(const ScriptEvent& e) const { return {texts_.data() + e.text[0] + e.text[1], e.argBytes}; }
  // In blocks, so that a long script never needs one piece of memory twice its size.
  std::deque<ScriptEvent> events_;
  std::string texts_;
  size_t next_ = 0;
  std::vector<int> pendingTaps_;
  std::vector<int> pendingPadTaps_;
};
