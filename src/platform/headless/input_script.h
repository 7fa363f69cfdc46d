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
#include <string>
#include <vector>

struct ScriptEvent {
  int64_t frame = 0;
  std::string device;
  std::string action;
  std::vector<std::string> args;
  int line = 0;
};

class InputScript {
 public:
  // False with a message naming the line when the text cannot be read.
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);
  const std::vector<ScriptEvent>& events() const { return events_; }
  // Applies every event of this frame to the input devices and the host hooks.
  // Returns false once a quit event has been applied.
  bool Apply(int64_t frame);
  // Screenshots asked for in this frame, filled by Apply.
  std::vector<std::string> shots;
  int64_t LastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

 private:
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  std::vector<int> pendingTaps_;
  std::vector<int> pendingPadTaps_;
};
