/*
 * Keeps one flag as a JSON object under PrefsKey in Prefs.
 */
#include "engine/motion_pref.h"

#include <string>

#include "engine/json.h"
#include "engine/prefs.h"

bool MotionPref::Load() {
  JsonReader r;
  bool reduced = false;
  // GetBool returns true for an absent key, so reduced stays false.
  if (!r.Parse(Prefs::GetString(PrefsKey)) || !r.GetBool("reduced", reduced)) return false;
  return reduced;
}

void MotionPref::Save(bool reduced) {
  JsonWriter j;
  j.Bool("reduced", reduced);
  if (Prefs::GetString(PrefsKey) == j.str()) return;
  Prefs::SetString(PrefsKey, j.str());
  Prefs::Save();
}
