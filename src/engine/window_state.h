#pragma once
// Where the desktop window was and how big, and whether it was fullscreen: kept in the
// preferences store under a key of its own (never inside the game's save record) and brought
// back at the next start. What comes back from the store is checked against the displays that
// exist now: a size that no display can show is clamped, a window that would sit mostly off
// every display is centred on the first one, and text that does not read gives the defaults.
#include <string>
#include <vector>

struct WindowState {
  static constexpr const char* PrefsKey = "nimbo_window";
  static constexpr int kMinW = 320, kMinH = 240;
  // The windowed geometry, in the window system's points; kept while fullscreen so that
  // leaving fullscreen puts the window back where it was.
  int x = 0, y = 0, w = 1280, h = 720;
  bool placed = false;  // x and y mean something (false: centre the window)
  bool fullscreen = false;

  std::string ToJson() const;
  // False (and `out` untouched) when the text is not a window state.
  static bool FromJson(const std::string& text, WindowState& out);
};

struct DisplayArea {
  int x = 0, y = 0, w = 0, h = 0;  // a display's usable area, in the same points
};

// The stored state made sane for these displays (the first is the primary one).
WindowState FitWindowState(WindowState s, const std::vector<DisplayArea>& displays);

// The store's copy, fitted to the displays; the defaults (`fallback`) when there is none.
WindowState LoadWindowState(const WindowState& fallback, const std::vector<DisplayArea>& displays);
// Writes the state to the store and the store to its backend.
void SaveWindowState(const WindowState& s);
