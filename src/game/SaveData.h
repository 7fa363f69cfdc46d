#pragma once
// The persisted progress record. Its stored form is compact JSON with the keys in field order.
#include <cstdint>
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
  // Any JSON object: keys matched by field name, missing keys keep their defaults, unknown
  // keys are ignored. Nothing when the text is not an object or a field has the wrong type or
  // a number that does not fit.
  static std::optional<SaveData> FromJson(const std::string& text);
  bool operator==(const SaveData&) const = default;
};
