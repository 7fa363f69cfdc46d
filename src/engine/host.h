#pragma once
// What the game may ask of the machine it runs on: whether it is a phone, the system language,
// the quality levels, the log. Backends and the command line fill these in before the scene
// is built.
#include <string>
#include <vector>

#include "engine/math.h"

struct Host {
  static bool IsMobilePlatform() { return mobile_; }
  // A language code such as "ru" or "en", as the system reports it.
  static const std::string& SystemLanguage() { return language_; }
  static void SetMobile(bool m) { mobile_ = m; }
  static void SetLanguage(std::string lang) { language_ = std::move(lang); }
  // The player asked for less motion on the screen (the page's prefers-reduced-motion, the
  // desktop's --reduced-motion and its kept preference). Looks only: the game plays the same.
  static bool ReducedMotion() { return reducedMotion_; }
  static void SetReducedMotion(bool on) { reducedMotion_ = on; }
  // Reads LANG / LC_ALL / LC_MESSAGES ("ru_RU.UTF-8" gives "ru"); "en" when none is set.
  static std::string LanguageFromEnvironment();
  // The cores this process may run on (fewer than the machine's when it is pinned); at least 1.
  static unsigned UsableCores();

 private:
  static inline bool mobile_ = false;
  static inline std::string language_ = "en";
  static inline bool reducedMotion_ = false;
};

struct QualitySettings {
  static const std::vector<std::string>& names();
  static int GetQualityLevel() { return level_; }
  static void SetQualityLevel(int index, bool applyExpensiveChanges);
  // The renderer's reading: shadows only on the desktop level.
  static bool ShadowsEnabled();
  static void Reset() { level_ = 1; }

 private:
  static inline int level_ = 1;
};

// The log: one line each, to standard output. Faults of the platform layer go to standard
// error once each through Warn.
struct Log {
  static void Write(const std::string& line);
  static void WarnOnce(const std::string& key, const std::string& line);
  // Tests read what was written, and may let every warning be said again.
  static std::vector<std::string>& Captured();
  static std::vector<std::string>& Warnings();
  static void ForgetWarnings();
  static inline bool capture = false;
  static inline bool quiet = false;
};

// The drawable surface, in pixels. Backends set it every frame.
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  // The part of the screen clear of notches and rounded corners: pixels, origin bottom-left.
  static inline Rect safeArea{0, 0, 1280, 720};
  static inline float dpiScale = 1.0f;
  static void SetSize(int w, int h) {
    width = w;
    height = h;
    safeArea = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
  }
};
