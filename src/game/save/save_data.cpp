#include "game/save/save_data.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/json.h"

std::string SaveData::ToJson() const {
  std::string out;
  WriteJson(out);
  return out;
}

void SaveData::WriteJson(std::string& out) const {
  JsonWriter(out)
      .Int("best", best)
      .Int("totalBatteries", totalBatteries)
      .Int("runs", runs)
      .Int("bestCombo", bestCombo)
      .Bool("tutorialDone", tutorialDone)
      .Bool("muted", muted)
      .Close();
}

namespace {
// Reads the record in exactly the form WriteJson gives it, without building a parse tree (the
// store judges every text it writes, in the frame that writes it). False, with `d` in any
// state, for any other text: that goes to the full reader. Only plain digits are taken as a
// number here (no sign, no leading zero, within int32), so a text read here reads the same
// through the full reader.
bool ReadWrittenForm(const std::string& text, SaveData& d) {
  const char* p = text.data();
  const char* const end = p + text.size();
  auto literal = [&](const char* s) {
    const size_t n = std::strlen(s);
    if (static_cast<size_t>(end - p) < n || std::memcmp(p, s, n) != 0) return false;
    p += n;
    return true;
  };
  auto count = [&](int32_t& out) {
    if (p == end || *p < '0' || *p > '9' || (*p == '0' && p + 1 < end && p[1] >= '0' && p[1] <= '9')) return false;
    auto [next, ec] = std::from_chars(p, end, out);
    if (ec != std::errc()) return false;
    p = next;
    return true;
  };
  auto flag = [&](bool& out) {
    if (literal("true")) return out = true, true;
    if (literal("false")) return out = false, true;
    return false;
  };
  return literal("{\"best\":") && count(d.best) && literal(",\"totalBatteries\":") && count(d.totalBatteries) &&
         literal(",\"runs\":") && count(d.runs) && literal(",\"bestCombo\":") && count(d.bestCombo) &&
         literal(",\"tutorialDone\":") && flag(d.tutorialDone) && literal(",\"muted\":") && flag(d.muted) && literal("}") &&
         p == end;
}
}  // namespace

std::optional<SaveData> SaveData::FromJson(const std::string& text) {
  SaveData d;
  if (ReadWrittenForm(text, d)) return d;
  d = SaveData{};
  JsonReader r;
  if (!r.Parse(text)) return std::nullopt;
  bool ok = r.GetInt32("best", d.best) && r.GetInt32("totalBatteries", d.totalBatteries) && r.GetInt32("runs", d.runs) &&
            r.GetInt32("bestCombo", d.bestCombo) && r.GetBool("tutorialDone", d.tutorialDone) && r.GetBool("muted", d.muted);
  if (!ok) return std::nullopt;
  return d;
}

SaveData MergeRecords(const SaveData& base, const SaveData& mine, const SaveData& theirs) {
  // What this copy added since it last read; never less than nothing.
  auto added = [](int32_t now, int32_t then) { return std::max<int64_t>(0, static_cast<int64_t>(now) - then); };
  SaveData m;
  m.best = std::max(mine.best, theirs.best);
  m.bestCombo = std::max(mine.bestCombo, theirs.bestCombo);
  m.runs = SaturatingAdd(theirs.runs, added(mine.runs, base.runs));
  m.totalBatteries = SaturatingAdd(theirs.totalBatteries, added(mine.totalBatteries, base.totalBatteries));
  m.tutorialDone = mine.tutorialDone || theirs.tutorialDone;
  m.muted = mine.muted != base.muted ? mine.muted : theirs.muted;
  return m;
}

bool MergeRecordTexts(const std::string& base, const std::string& mine, const std::string& theirs, std::string& out) {
  auto m = SaveData::FromJson(mine);
  auto t = SaveData::FromJson(theirs);
  if (!m || !t) return false;
  SaveData b = SaveData::FromJson(base).value_or(SaveData{});
  MergeRecords(b, *m, *t).WriteJson(out);
  return true;
}
