#include "engine/window_state.h"

#include <algorithm>
#include <cstdint>

#include "engine/json.h"
#include "engine/prefs.h"

std::string WindowState::ToJson() const {
  JsonWriter j;
  j.Int("x", x).Int("y", y).Int("w", w).Int("h", h).Bool("placed", placed).Bool("fullscreen", fullscreen);
  return j.str();
}

bool WindowState::FromJson(const std::string& text, WindowState& out) {
  JsonReader r;
  if (!r.Parse(text)) return false;
  WindowState s;
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool placed = false, full = false;
  // The size must be there and be numbers; the rest may be missing.
  if (!r.Has("w") || !r.Has("h") || !r.GetInt32("w", w) || !r.GetInt32("h", h)) return false;
  if (!r.GetInt32("x", x) || !r.GetInt32("y", y) || !r.GetBool("placed", placed) || !r.GetBool("fullscreen", full))
    return false;
  s.w = w;
  s.h = h;
  s.x = x;
  s.y = y;
  s.placed = placed && r.Has("x") && r.Has("y");
  s.fullscreen = full;
  out = s;
  return true;
}

namespace {
// How much of a window must be on a display for the window to count as on it: a grip's worth
// of its top, where the title bar is.
constexpr int kGrip = 64;

int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0)); }
}  // namespace

WindowState FitWindowState(WindowState s, const std::vector<DisplayArea>& displays) {
  if (displays.empty()) {
    // Nothing to check against: only the least size holds.
    s.w = std::max(s.w, WindowState::kMinW);
    s.h = std::max(s.h, WindowState::kMinH);
    return s;
  }
  DisplayArea primary{0, 0, 1280, 720};
  for (const DisplayArea& d : displays)
    if (d.w > 0 && d.h > 0) {
      primary = d;
      break;
    }
  // No display can show more than the biggest one.
  int maxW = primary.w, maxH = primary.h;
  for (const DisplayArea& d : displays) {
    maxW = std::max(maxW, d.w);
    maxH = std::max(maxH, d.h);
  }
  s.w = std::clamp(s.w, WindowState::kMinW, std::max(WindowState::kMinW, maxW));
  s.h = std::clamp(s.h, WindowState::kMinH, std::max(WindowState::kMinH, maxH));
  if (s.placed) {
    bool seen = false;
    for (const DisplayArea& d : displays) {
      // The top strip of the window must be on this display, wide and tall enough to grab.
      int64_t ox = Overlap(s.x, int64_t{s.x} + s.w, d.x, int64_t{d.x} + d.w);
      int64_t oy = Overlap(s.y, int64_t{s.y} + std::min(s.h, kGrip), d.y, int64_t{d.y} + d.h);
      if (ox >= std::min(kGrip, s.w) && oy >= std::min(kGrip, s.h) / 2) {
        seen = true;
        break;
      }
    }
    if (!seen) s.placed = false;
  }
  if (!s.placed) {
    s.x = primary.x + (primary.w - std::min(s.w, primary.w)) / 2;
    s.y = primary.y + (primary.h - std::min(s.h, primary.h)) / 2;
  }
  return s;
}

WindowState LoadWindowState(const WindowState& fallback, const std::vector<DisplayArea>& displays) {
  WindowState s = fallback;
  std::string text = Prefs::GetString(WindowState::PrefsKey);
  if (!text.empty()) WindowState::FromJson(text, s);
  return FitWindowState(s, displays);
}

void SaveWindowState(const WindowState& s) {
  std::string text = s.ToJson();
  if (Prefs::GetString(WindowState::PrefsKey) == text) return;
  Prefs::SetString(WindowState::PrefsKey, text);
  Prefs::Save();
}
