#pragma once
// Every text the player reads, in Russian and English, and the language choice.
#include <string>

struct Loc {
  static constexpr const char* Brand = "Quorvo";
  // The text of key in the current language; a key that is not in the table comes back as is
  // (then the reference is the argument itself, so keep it no longer than the argument).
  static const std::string& T(const std::string& key);
  static bool Has(const std::string& key);
  static void SetLanguage(const std::string& lang);
  static bool IsRu();
  // Fills "{0}" and "{1}" with plain decimal integers.
  static std::string Format(const std::string& fmt, long long a0, long long a1 = 0);
  // The same into a caller's buffer, so a steady frame formats without allocating once the
  // buffer has grown.
  static void FormatTo(std::string& out, const std::string& fmt, long long a0, long long a1 = 0);
  static int Count();
  // Every text of the current language run together: what a screen may ever need to draw.
  static const std::string& AllTexts();
};
