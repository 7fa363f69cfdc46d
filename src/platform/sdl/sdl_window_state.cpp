/*
 * Moves a window's size, place and fullscreen flag between SDL and a WindowState, which keeps the
 * last normal geometry while the window is fullscreen, maximized or minimized.
 */
#include "platform/sdl/sdl_window_state.h"

#include <cstdio>

std::vector<DisplayArea> SdlDisplays() {
  std::vector<DisplayArea> out;
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r;
    // Full bounds are the fallback when the usable area cannot be had; a display that gives
    // neither is skipped.
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

void TrackWindowState(SDL_Window* win, WindowState& s) {
  Uint32 flags = SDL_GetWindowFlags(win);
  s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  // Returning here keeps the earlier geometry: a 1280x720 window that is maximized still has
  // 1280x720 stored.
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
  SDL_GetWindowPosition(win, &s.x, &s.y);
  SDL_GetWindowSize(win, &s.w, &s.h);
  s.placed = true;
}

void KeepWindowState(SDL_Window* win, WindowState& s) {
  TrackWindowState(win, s);
  SaveWindowState(s);
}

void LeaveFullscreen(SDL_Window* win, const WindowState& windowed) {
  if (!windowed.placed) return;
  SDL_SetWindowSize(win, windowed.w, windowed.h);
  SDL_SetWindowPosition(win, windowed.x, windowed.y);
}

void LogWindow(SDL_Window* win) {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(win, &x, &y);
  SDL_GetWindowSize(win, &w, &h);
  bool full = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) != 0;
  std::fprintf(stderr, "nimbo: window %dx%d at %d,%d%s\n", w, h, x, y, full ? " fullscreen" : "");
}
