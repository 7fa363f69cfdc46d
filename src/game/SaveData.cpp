/*
 * Writes the progress record as JSON and reads it back; a key renamed in only one direction would
 * load as its default.
 */
#include "game/SaveData.h"

#include "platform/json.h"

std::string SaveData::ToJson() const {
  return JsonWriter()
      .Int("best", best)
      .Int("totalBatteries", totalBatteries)
      .Int("runs", runs)
      .Int("bestCombo", bestCombo)
      .Bool("tutorialDone", tutorialDone)
      .Bool("muted", muted)
      .str();
}

std::optional<SaveData> SaveData::FromJson(const std::string& text) {
  JsonReader r;
  if (!r.Parse(text)) return std::nullopt;
  SaveData d;
  bool ok = r.GetInt32("best", d.best) && r.GetInt32("totalBatteries", d.totalBatteries) && r.GetInt32("runs", d.runs) &&
            r.GetInt32("bestCombo", d.bestCombo) && r.GetBool("tutorialDone", d.tutorialDone) && r.GetBool("muted", d.muted);
  // One negative count, say runs at -1, rejects the whole record, and the fields already read into
  // d go with it.
  if (!ok || d.best < 0 || d.totalBatteries < 0 || d.runs < 0 || d.bestCombo < 0) return std::nullopt;
  return d;
}
