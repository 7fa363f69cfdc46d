/*
 * Looks up the player's texts by key and fills numbers into them. One flag, gRu, picks the Russian
 * or English half of each table entry, and SetLanguage is what changes it; lookups read it at call
 * time, so a switch shows at the next call. Texts with placeholders go from T to Format or
 * FormatTo, which write the numbers without any locale's grouping.
 */
#include "game/screens/loc.h"

#include <array>
#include <unordered_map>

namespace {
// Russian holds until SetLanguage is called.
bool gRu = true;

// Each pair is Russian first, English second, the order T and AllTexts index by. The table is
// built on first use and never changes, so references to its texts stay valid.
const std::unordered_map<std::string, std::array<std::string, 2>>& Strings() {
  static const std::unordered_map<std::string, std::array<std::string, 2>> table = {
      {"title", {"НИМБО", "NIMBO"}},
      {"brand", {"от Quorvo", "by Quorvo"}},
      {"story",
       {"Ночь перед релизом Quorvo. Нимбо бежит по коду к кнопке Deploy!",
        "The night before the Quorvo release. Nimbo races through the code to Deploy!"}},
      {"play", {"Вайбкодить!", "Start vibing!"}},
      {"best", {"Рекорд: {0}", "Best: {0}"}},
      {"controls_touch",
       {"Свайп влево/вправо — полоса, вверх — прыжок, вниз — нырок", "Swipe left/right to change lane, up to jump, down to dive"}},
      {"controls_keys",
       {"A/D или стрелки — полоса, Пробел/W — прыжок, S — нырок", "A/D or arrows to change lane, Space/W to jump, S to dive"}},
      {"distance", {"{0} строк кода", "{0} lines of code"}},
      {"cells", {"{0}", "{0}"}},
      {"energy", {"ВАЙБ", "VIBE"}},
      {"paused", {"Пауза", "Paused"}},
      {"resume", {"Продолжить", "Resume"}},
      {"menu", {"В меню", "Menu"}},
      {"crashed", {"Поймал баг!", "Caught a bug!"}},
      {"depleted", {"Вайб кончился!", "Out of vibe!"}},
      {"score", {"Очки: {0}", "Score: {0}"}},
      {"newbest", {"Новый рекорд!", "New best!"}},
      {"to_best", {"До рекорда не хватило {0}", "{0} short of your best"}},
      {"revive", {"Откатить баг (реклама)", "Roll back (watch ad)"}},
      {"again", {"Ещё раз", "Try again"}},
      {"sector", {"Коммит #{0} запушен!", "Commit #{0} pushed!"}},
      {"loading", {"Загрузка...", "Loading..."}},
      {"combo", {"КОМБО ×{0}", "COMBO ×{0}"}},
      {"nearmiss", {"Чуть не словил! +{0}", "Close call! +{0}"}},
      {"perfect", {"Идеальный прыжок! +{0}", "Perfect jump! +{0}"}},
      {"stat_lines", {"Строк кода: {0}", "Lines of code: {0}"}},
      {"stat_tokens", {"Токенов: {0}   Комбо: ×{1}", "Tokens: {0}   Combo: ×{1}"}},
      {"hint_tokens", {"Собирай голубые токены — они держат ВАЙБ", "Grab blue tokens to keep your VIBE up"}},
      {"hint_bug_touch", {"BUG не перепрыгнуть! Свайп влево или вправо", "You can't jump a BUG! Swipe left or right"}},
      {"hint_bug_keys", {"BUG не перепрыгнуть! Жми A/D или стрелки", "You can't jump a BUG! Press A/D or arrows"}},
      {"hint_conflict_touch", {"CONFLICT — свайп вверх, чтобы перепрыгнуть", "CONFLICT — swipe up to jump over"}},
      {"hint_conflict_keys", {"CONFLICT — жми Пробел, чтобы перепрыгнуть", "CONFLICT — press Space to jump over"}},
      {"hint_go", {"Отлично! Теперь — к Deploy!", "Nice! Now run to Deploy!"}},
      {"tutorial_oops", {"Ой! В первый раз прощаем", "Oops! First one's on us"}},
      {"low_vibe", {"Вайб на нуле — собирай токены!", "Vibe is low — grab tokens!"}},
  };
  return table;
}

void AppendInt(std::string& out, long long v) {
  char buf[24];
  int n = 0;
  // Negating in unsigned arithmetic also works for the most negative value, which has no positive
  // counterpart in long long.
  unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Digits come out lowest first and are then copied backwards: 305 fills the buffer with 5, 0, 3.
  // The do loop makes zero print one digit.
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) out += '-';
  while (n) out += buf[--n];
}
}  // namespace

const std::string& Loc::T(const std::string& key) {
  auto it = Strings().find(key);
  if (it == Strings().end()) return key;
  return it->second[gRu ? 0 : 1];
}

bool Loc::Has(const std::string& key) { return Strings().count(key) != 0; }

void Loc::SetLanguage(const std::string& lang) {
  if (lang.empty()) {
    gRu = true;
    return;
  }
  std::string l;
  l.reserve(lang.size());
  for (char c : lang) l += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // The whole code must match after ASCII lowering, so "RU" counts as Russian, while "en" or an
  // unknown code gives English.
  gRu = l == "ru" || l == "be" || l == "kk" || l == "uk" || l == "uz";
}

bool Loc::IsRu() { return gRu; }

int Loc::Count() { return static_cast<int>(Strings().size()); }

const std::string& Loc::AllTexts() {
  // One cache per language, filled on first request, so switching back and forth rebuilds nothing.
  // The order of the texts follows the hash table and means nothing.
  static std::string all[2];
  std::string& out = all[gRu ? 0 : 1];
  if (out.empty())
    for (const auto& [key, texts] : Strings()) out += texts[gRu ? 0 : 1];
  return out;
}

void Loc::FormatTo(std::string& out, const std::string& fmt, long long a0, long long a1) {
  // Clearing comes first, so fmt must not be the same string as out.
  out.clear();
  for (size_t i = 0; i < fmt.size(); ++i) {
    // With a0 = 3, "Commit #{0} pushed!" becomes "Commit #3 pushed!". Any other brace is copied as
    // it stands. Working byte by byte is fine for Cyrillic, since a UTF-8 multibyte character
    // never contains an ASCII brace.
    if (fmt[i] == '{' && i + 2 < fmt.size() && fmt[i + 2] == '}' && (fmt[i + 1] == '0' || fmt[i + 1] == '1')) {
      AppendInt(out, fmt[i + 1] == '0' ? a0 : a1);
      i += 2;
    } else {
      out += fmt[i];
    }
  }
}

std::string Loc::Format(const std::string& fmt, long long a0, long long a1) {
  std::string s;
  FormatTo(s, fmt, a0, a1);
  return s;
}
