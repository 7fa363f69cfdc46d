#pragma once
// The command line.
#include <cstdint>
#include <optional>
#include <string>

struct AppOptions {
  enum class Mode { Window, Headless, Screenshot, ExportSounds, ExportIcon, Help, Version } mode = Mode::Window;
  int64_t frames = -1;  // -1: the mode's default
  std::optional<uint64_t> seed;
  std::string inputFile;
  std::string dataDir;
  std::string lang;
  bool mobile = false;
  bool autoplay = false;
  std::string screenshotFile;
  int width = 1280, height = 720;
  bool sizeGiven = false;  // --size was on the command line
  std::string exportDir;
  std::string fontDir;
  std::string captureAudio;  // headless: the raw float file the mixed audio goes to
  float renderScale = 0.0f;
  // --reduced-motion / --full-motion: set and kept; absent, the kept choice holds.
  std::optional<bool> reducedMotion;  // the 3D passes' scale; 0: adaptive (window), 1 (screenshot)
};

// False with a message when the arguments cannot be read.
bool ParseOptions(int argc, char** argv, AppOptions& out, std::string& error);
const char* UsageText();
