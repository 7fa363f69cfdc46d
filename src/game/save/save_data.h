#pragma once
// The persisted progress record. Its stored form is compact JSON with the keys in field order.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

struct SaveData {
  int32_t best = 0;
  int32_t totalBatteries = 0;
  int32_t runs = 0;
  int32_t bestCombo = 0;
  bool tutorialDone = false;
  bool muted = false;

  std::string ToJson() const;
  // The same text written into `out` (from its start): with room kept in `out`, storing the
  // record allocates nothing.
  void WriteJson(std::string& out) const;
  // The longest text WriteJson can give (every counter at its most negative).
  static constexpr size_t MaxJsonBytes = 127;
  // Any JSON object: keys matched by field name, missing keys keep their defaults, unknown
  // keys are ignored, and a record is taken as it stands (a negative counter stays negative,
  // 4242.0 is 4242, `{}` is a fresh record). Nothing when the text is not an object or a field
  // cannot be read as its field: anything but a whole number within int32 where a counter
  // goes (a text, a fraction, 3e9), anything but true or false for a flag. Such a record is
  // damaged, and an older whole copy wins over it.
  static std::optional<SaveData> FromJson(const std::string& text);
  bool operator==(const SaveData&) const = default;
};

// Two copies of the game on one save folder (two windows): `theirs` is the record the other
// copy stored, `mine` this copy's, `base` what this copy last read or wrote. The bests are the
// larger, the counters add what was played here since `base`, a finished tutorial stays
// finished, and the sound setting is the one changed last here, else theirs.
SaveData MergeRecords(const SaveData& base, const SaveData& mine, const SaveData& theirs);
// The same over the stored texts; false when `mine` or `theirs` does not read (a `base` that
// does not read is a fresh record: this copy started from nothing).
bool MergeRecordTexts(const std::string& base, const std::string& mine, const std::string& theirs, std::string& out);

// Counters stop at the largest int32 instead of wrapping round to a negative number.
inline int32_t SaturatingAdd(int32_t a, int64_t b) {
  int64_t s = static_cast<int64_t>(a) + b;
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(s);
}
