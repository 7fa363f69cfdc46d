#pragma once
// The desktop's choice of less motion on the screen, kept in the preferences store under a
// key of its own (beside the save record, never inside it): `--reduced-motion` switches it
// on and `--full-motion` off, and a start without either takes what was kept. The page has
// no such key: it follows the browser's prefers-reduced-motion.
struct MotionPref {
  static constexpr const char* PrefsKey = "nimbo_motion";
  // The kept choice; false when there is none or it does not read.
  static bool Load();
  // Keeps the choice (the store is written only when it changes).
  static void Save(bool reduced);
};
