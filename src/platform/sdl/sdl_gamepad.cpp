/*
 * Opens and closes game controllers as their SDL events arrive, passes left stick and mapped
 * button changes to the matching Gamepad, and sends rumble pulses back to the controllers. Events
 * and pulses find their pad by joystick instance id. The list of open controllers holds the
 * handles that must be closed, either when a pad is pulled out or when the object is destroyed.
 */
#include "platform/sdl/sdl_gamepad.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/input.h"

namespace {
// The environment is read once, at the first call. Unset, empty and exactly "0" mean off; any
// other text, even "no", means on.
bool LogPads() {
  static const bool on = [] {
    const char* v = std::getenv("NIMBO_LOG_INPUT");
    return v && *v && std::string(v) != "0";
  }();
  return on;
}

// On false, `out` is left unwritten, so callers must test the result before they read it.
bool MapButton(Uint8 b, PadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::South; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::East; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::West; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::North; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
    default: return false;
  }
}

// Sint16 reaches one step further down than up, so each sign has its own divisor: -32768 gives
// exactly -1 and 32767 exactly 1.
float AxisValue(Sint16 v) { return v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f; }
}  // namespace

SdlPads::SdlPads() {
  // By position: the bottom face button jumps on every maker's pad, whatever it is labelled.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  Haptics::SetBackend(this);
}

SdlPads::~SdlPads() {
  // Unregistered before the loop closes the handles that Play would use.
  Haptics::SetBackend(nullptr);
  for (const Open& o : open_) {
    Gamepad::Detach(o.id);
    SDL_GameControllerClose(o.controller);
  }
}

void SdlPads::Play(const HapticPulse& p) {
  if (p.kind != HapticPulse::Kind::Rumble) return;  // a desktop has no motor of its own
  for (const Open& o : open_)
    if (o.id == p.pad) {
      // Scales 0..1 to the motor's 0..65535, rounded to nearest: 0.5 becomes 32768. Nothing clamps
      // here, so `v` must already lie in that range.
      auto motor = [](float v) { return static_cast<Uint16>(v * 65535.0f + 0.5f); };
      SDL_GameControllerRumble(o.controller, motor(p.low), motor(p.high), static_cast<Uint32>(p.ms));
      return;
    }
}

bool SdlPads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is a device index here, an instance id everywhere else.
      SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
      if (!gc) return true;
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      for (const Open& o : open_)
        if (o.id == id) {
          SDL_GameControllerClose(gc);  // opened twice: SDL counts references
          return true;
        }
      // Attaching comes before the push, so the list holds only ids that were accepted; a refused
      // pad gives its handle back at once.
      if (!Gamepad::Attach(id)) {
        SDL_GameControllerClose(gc);
        return true;
      }
      open_.push_back({id, gc});
      if (LogPads()) {
        const char* name = SDL_GameControllerName(gc);
        std::fprintf(stderr, "nimbo: input pad connected %d (%s)\n", static_cast<int>(id), name ? name : "?");
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      SDL_JoystickID id = e.cdevice.which;
      for (size_t i = 0; i < open_.size(); ++i)
        if (open_[i].id == id) {
          SDL_GameControllerClose(open_[i].controller);
          open_.erase(open_.begin() + static_cast<long>(i));
          break;
        }
      Gamepad::Detach(id);
      if (LogPads()) std::fprintf(stderr, "nimbo: input pad disconnected %d\n", static_cast<int>(id));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadButton b;
      Gamepad* pad = Gamepad::Find(e.cbutton.which);
      // The pad is tested first, then the button is mapped. An unknown pad or unmapped button
      // still returns true, since the event was a controller's.
      if (!pad || !MapButton(e.cbutton.button, b)) return true;
      if (e.type == SDL_CONTROLLERBUTTONDOWN) pad->Press(b);
      else pad->Release(b);
      if (LogPads())
        std::fprintf(stderr, "nimbo: input pad %s %d\n", e.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up",
                     static_cast<int>(b));
      return true;
    }
    // Only the left stick is used; other axes are consumed without effect. A stick pushed fully up
    // reads -32768 and is passed on as 1.
    case SDL_CONTROLLERAXISMOTION: {
      Gamepad* pad = Gamepad::Find(e.caxis.which);
      if (!pad) return true;
      // SDL's y grows downward; the pad's grows upward, as the screen's does.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad->SetStickX(AxisValue(e.caxis.value));
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad->SetStickY(-AxisValue(e.caxis.value));
      return true;
    }
    default:
      return false;
  }
}
