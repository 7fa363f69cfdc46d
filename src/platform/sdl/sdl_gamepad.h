#pragma once
// SDL's game controllers, fed to the pads of the input layer. Pads come and go at any time:
// one plugged in (or already in at start-up, which SDL announces the same way) is opened and
// attached, one pulled out is closed and detached. Buttons are taken by position (south,
// east, ...), whatever their labels say. While it lives it is the haptics backend: a rumble
// asked of a pad goes to that pad's motors (a pad without motors lets it pass).
#include <SDL.h>

#include <vector>

#include "engine/haptics.h"

class SdlPads : public HapticsBackend {
 public:
  SdlPads();
  ~SdlPads();
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;
  // True when the event was a game controller's.
  bool Handle(const SDL_Event& e);
  int open() const { return static_cast<int>(open_.size()); }
  void Play(const HapticPulse& p) override;

 private:
  struct Open {
    SDL_JoystickID id;
    SDL_GameController* controller;
  };
  std::vector<Open> open_;
};
