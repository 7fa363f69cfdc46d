#pragma once
// The window's size, place and fullscreen state, brought back at start and kept at the end.
#include <SDL.h>

#include <vector>

#include "engine/window_state.h"

// The usable areas of the displays there are, the primary one first.
std::vector<DisplayArea> SdlDisplays();
// The window moved, was resized or changed fullscreen: keep its windowed geometry (a
// fullscreen or maximised window keeps the geometry it had before).
void TrackWindowState(SDL_Window* win, WindowState& s);
// Out of fullscreen, back to the windowed geometry it had (some window systems, or none at
// all, leave the window at the display's size).
void LeaveFullscreen(SDL_Window* win, const WindowState& windowed);
// For the window tests: "nimbo: window WxH at X,Y[ fullscreen]" on standard error.
void LogWindow(SDL_Window* win);
// The session ends: the last geometry and the fullscreen state go to the store.
void KeepWindowState(SDL_Window* win, WindowState& s);
