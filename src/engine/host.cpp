/*
 * Reads the language and core count from the environment and the system, and keeps the quality
 * level and the log. Written lines and warnings are stored apart, and only while capture is on.
 */
#include "engine/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

std::string Host::LanguageFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    if (s == "C" || s == "POSIX") continue;
    // "pt_BR.UTF-8" is cut at the underscore to "pt"; without a separator the cut is npos and the
    // whole value is kept.
    size_t cut = s.find_first_of("_.@-");
    return s.substr(0, cut);
  }
  return "en";
}

const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n = {"Mobile", "PC"};
  return n;
}

void QualitySettings::SetQualityLevel(int index, bool) {
  // An index out of range leaves the level as it was, so ShadowsEnabled can index names() with it.
  if (index >= 0 && index < static_cast<int>(names().size())) level_ = index;
}

bool QualitySettings::ShadowsEnabled() { return names()[level_] == "PC"; }

std::vector<std::string>& Log::Captured() {
  static std::vector<std::string> lines;
  return lines;
}

void Log::Write(const std::string& line) {
  if (capture) Captured().push_back(line);
  if (!quiet) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

namespace {
std::set<std::string>& Said() {
  static std::set<std::string> said;
  return said;
}
}  // namespace

std::vector<std::string>& Log::Warnings() {
  static std::vector<std::string> lines;
  return lines;
}

void Log::ForgetWarnings() {
  Said().clear();
  Warnings().clear();
}

void Log::WarnOnce(const std::string& key, const std::string& line) {
  // The key alone decides: another line under a known key is dropped.
  if (!Said().insert(key).second) return;
  if (capture) Warnings().push_back(line);
  // Quiet silences a warning only while capture keeps it.
  if (!quiet || !capture) std::fprintf(stderr, "nimbo: %s\n", line.c_str());
}

unsigned Host::UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}
