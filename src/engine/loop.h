#pragma once
// One frame of the engine, shared by every backend: the clock, the hooks, the GUI pass and
// the input frame boundary. Backends differ only in where the time, the events and the
// pixels come from.
#include <functional>
#include <string>

class Scene;

struct FrameLoop {
  static void RunFrame(Scene& scene, float realDelta);
  // Host events a backend can raise; the app wires them to the game.
  struct Hooks {
    std::function<void(bool focused)> focus;
    std::function<void(bool paused)> appPause;  // minimise/restore, page hidden/shown by the OS
    // A host callback of the portal bridge by name, with its text argument.
    std::function<bool(const std::string& name, const std::string& arg)> bridge;
    // A stand-in for an interface action ("play", ...), for scripts.
    std::function<bool(const std::string& action)> game;
  };
  static Hooks& hooks();
  // Called after the hooks and before the GUI pass; the app uses it for per-frame reports.
  static inline std::function<void()> afterFrame;
};
