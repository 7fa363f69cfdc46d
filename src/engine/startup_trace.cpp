#include "engine/startup_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point gOrigin = Clock::now();
std::vector<StartupTrace::Mark> gMarks;
std::vector<StartupTrace::Mark> gFigures;
std::vector<std::thread::id> gThreads;  // who made each mark
bool gShown = false;
// A window builds its scene on a helper while it opens, so two threads mark at once.
std::mutex gMutex;
}  // namespace

void StartupTrace::Begin() {
  std::lock_guard<std::mutex> lock(gMutex);
  gOrigin = Clock::now();
  gThreads.clear();
  gMarks.clear();
  gFigures.clear();
  gShown = false;
}

void StartupTrace::Note(const char* what) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gShown) return;
  gMarks.push_back({what, std::chrono::duration<double, std::milli>(Clock::now() - gOrigin).count()});
  gThreads.push_back(std::this_thread::get_id());
}

void StartupTrace::Figure(const char* what, double ms) {
  std::lock_guard<std::mutex> lock(gMutex);
  gFigures.push_back({what, ms});
}

void StartupTrace::FirstFrameShown() {
  if (gShown) return;
  Note("first frame");
  gShown = true;
  if (report) std::fprintf(stderr, "%s\n", Json().c_str());
}

const std::vector<StartupTrace::Mark>& StartupTrace::Marks() { return gMarks; }

std::string StartupTrace::Json() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::string s = "{\"startup\":{";
  char buf[160];
  // Each step lasts from the mark before it on the same thread; steps of a helper overlap
  // the main thread's.
  double last = 0;
  for (size_t i = 0; i < gMarks.size(); ++i) {
    double prev = 0;
    for (size_t j = i; j-- > 0;)
      if (gThreads[j] == gThreads[i]) {
        prev = gMarks[j].ms;
        break;
      }
    const bool helper = !gThreads.empty() && gThreads[i] != gThreads.back();
    std::snprintf(buf, sizeof buf, "\"%s%s\":%.1f,", helper ? "(beside) " : "", gMarks[i].what, gMarks[i].ms - prev);
    s += buf;
    last = std::max(last, gMarks[i].ms);
  }
  std::snprintf(buf, sizeof buf, "\"total\":%.1f", last);
  s += buf;
  for (const Mark& f : gFigures) {
    std::snprintf(buf, sizeof buf, ",\"%s\":%.1f", f.what, f.ms);
    s += buf;
  }
  return s + "}}";
}
