#pragma once
// Marks on the way from the start of the process to the first frame on screen, for the
// start-up benchmark's breakdown (where the time goes: video, GL context, shaders, the
// scene's parts, the first frame). Marking costs a clock read; nothing is printed unless
// `report` is set, and then once, when the first frame is shown.
#include <string>
#include <vector>

struct StartupTrace {
  struct Mark {
    const char* what;
    double ms;  // since Begin
  };
  // Sets the origin (the backends call it as early as they can).
  static void Begin();
  static void Note(const char* what);
  // The first frame is on screen: the last mark, and the report when asked for.
  static void FirstFrameShown();
  static const std::vector<Mark>& Marks();
  // {"startup":{"what":ms,...}} with the time of each step since the mark before it, and
  // "total" since Begin.
  static std::string Json();
  static inline bool report = false;
  // Extra figures for the report (milliseconds), e.g. synthesis at creation.
  static void Figure(const char* what, double ms);
};
