/*
 * Holds the fixed table of coats and answers questions about it: whether a token total reaches a
 * price, how many tokens are missing, and what a coat is called. A coat is known everywhere by its
 * row number, and that number is also what the kept choice stores, so moving rows would change
 * what an existing choice means. Saving goes through ToJson into the preferences, and loading
 * comes back through FromJson, which checks the range but not the price; whether the coat is
 * earned is for the caller to check.
 */
#include "game/cat/coats.h"

#include <algorithm>
#include <limits>

#include "engine/json.h"
#include "engine/prefs.h"
#include "game/screens/loc.h"

namespace {
constexpr Color C(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Prices in lifetime tokens. A fair run takes fifty to a hundred and fifty, so the early coats
// come within the first sessions and the last after some three hours of play.
const std::array<Coat, kCoatCount> kCoats = {{
    {"Рыжик", "Ginger", 0, {}},
    {"Полночь", "Midnight", 150,
     {CoatPattern::Solid, C(0.1f, 0.1f, 0.13f), C(0.05f, 0.05f, 0.07f), C(0.32f, 0.32f, 0.38f), C(0.02f, 0.02f, 0.03f),
      C(1.0f, 0.85f, 0.2f), C(0.9f, 0.7f, 0.1f), C(0.45f, 0.3f, 0.35f)}},
    {"Серебро", "Silver tabby", 400,
     {CoatPattern::Tabby, C(0.72f, 0.74f, 0.78f), C(0.2f, 0.21f, 0.25f), C(0.95f, 0.95f, 0.97f), C(0.12f, 0.12f, 0.14f),
      C(0.35f, 0.85f, 1.0f), C(0.2f, 0.6f, 0.9f), C(0.95f, 0.55f, 0.6f)}},
    {"Снежок", "Snowball", 900,
     {CoatPattern::Solid, C(0.96f, 0.96f, 0.98f), C(0.86f, 0.88f, 0.93f), C(1.0f, 0.9f, 0.9f), C(0.75f, 0.72f, 0.78f),
      C(0.4f, 0.65f, 1.0f), C(0.25f, 0.45f, 0.95f), C(1.0f, 0.6f, 0.7f)}},
    {"Трёхцветка", "Calico", 1700,
     {CoatPattern::Patches, C(1.0f, 0.6f, 0.22f), C(0.14f, 0.1f, 0.08f), C(1.0f, 0.98f, 0.94f), C(0.14f, 0.1f, 0.08f),
      C(0.85f, 0.95f, 0.3f), C(0.6f, 0.75f, 0.15f), C(1.0f, 0.55f, 0.6f)}},
    {"Леопард", "Leopard", 2800,
     {CoatPattern::Spots, C(0.95f, 0.75f, 0.35f), C(0.25f, 0.15f, 0.05f), C(1.0f, 0.94f, 0.8f), C(0.2f, 0.12f, 0.05f),
      C(0.6f, 1.0f, 0.4f), C(0.4f, 0.8f, 0.25f), C(0.55f, 0.35f, 0.3f)}},
    {"Кобальт", "Cobalt", 4500,
     {CoatPattern::Bands, C(0.2f, 0.45f, 1.0f), C(0.08f, 0.15f, 0.45f), C(0.75f, 0.9f, 1.0f), C(0.05f, 0.08f, 0.25f),
      C(1.0f, 0.55f, 0.2f), C(1.0f, 0.45f, 0.1f), C(0.5f, 0.7f, 1.0f)}},
    {"Матрица", "Matrix", 7000,
     {CoatPattern::Circuit, C(0.06f, 0.16f, 0.1f), C(0.35f, 1.0f, 0.55f), C(0.12f, 0.3f, 0.18f), C(0.02f, 0.06f, 0.03f),
      C(0.35f, 1.0f, 0.55f), C(0.3f, 1.0f, 0.5f), C(0.2f, 0.6f, 0.3f)}},
    {"Золотой релиз", "Golden release", 10000,
     {CoatPattern::Tabby, C(1.0f, 0.84f, 0.35f), C(0.75f, 0.5f, 0.1f), C(1.0f, 0.97f, 0.85f), C(0.45f, 0.3f, 0.05f),
      C(0.35f, 0.88f, 1.0f), C(0.3f, 0.8f, 1.0f), C(1.0f, 0.6f, 0.15f)}},
}};

// Must be tested before a number indexes the table: a negative one cast to size_t would become a
// huge index.
bool InRange(int coat) { return coat >= 0 && coat < kCoatCount; }
}  // namespace

const std::array<Coat, kCoatCount>& Coats() { return kCoats; }

// Reaching the price exactly is enough: 150 tokens unlock coat 1, 149 do not. A number outside the
// table counts as locked.
bool CoatUnlocked(int coat, int32_t totalBatteries) { return InRange(coat) && totalBatteries >= kCoats[static_cast<size_t>(coat)].tokens; }

int32_t CoatTokensToGo(int coat, int32_t totalBatteries) {
  if (!InRange(coat)) return 0;
  int32_t need = kCoats[static_cast<size_t>(coat)].tokens;
  if (totalBatteries >= need) return 0;
  // A record is read as it stands, so its count may be negative, down to the least int32: the
  // gap is taken wide and stops at the largest int32.
  const int64_t gap = static_cast<int64_t>(need) - totalBatteries;
  // For coat 1 and a total of -2147483648 the gap is 2147483798, which is cut to 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(gap, std::numeric_limits<int32_t>::max()));
}

const char* CoatName(int coat) {
  if (!InRange(coat)) coat = 0;
  const Coat& c = kCoats[static_cast<size_t>(coat)];
  return Loc::IsRu() ? c.ru : c.en;
}

const char* CoatToGoFormat() { return Loc::IsRu() ? "Ещё токенов: {0}" : "Tokens to go: {0}"; }

std::string CoatChoice::ToJson(int coat) {
  JsonWriter j;
  j.Int("coat", coat);
  return j.str();
}

// Text that does not parse, a missing or unreadable number and a number outside the table all give
// 0, the first coat, so the result can index the table.
int CoatChoice::FromJson(const std::string& text) {
  JsonReader r;
  int32_t coat = 0;
  if (!r.Parse(text) || !r.Has("coat") || !r.GetInt32("coat", coat) || !InRange(coat)) return 0;
  return coat;
}

int CoatChoice::Load() { return FromJson(Prefs::GetString(PrefsKey)); }

void CoatChoice::Save(int coat) {
  // An out-of-range coat is stored as 0. The comparison is on the finished text, so an unchanged
  // choice returns before the store is touched.
  std::string text = ToJson(InRange(coat) ? coat : 0);
  if (Prefs::GetString(PrefsKey) == text) return;
  Prefs::SetString(PrefsKey, text);
  Prefs::Save();
}
