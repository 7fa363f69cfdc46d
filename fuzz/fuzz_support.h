#pragma once
// Shared by the fuzz targets: quiet logging, and a scratch folder for readers that take files.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../tests/temp_dir.h"
#include "engine/host.h"

inline void FuzzQuiet() {
  Log::capture = true;
  Log::quiet = true;
  Log::Captured().clear();
  Log::ForgetWarnings();
}

// One folder per process, made on first use and removed at exit.
inline const std::string& FuzzScratch() {
  static const TempDir dir("fuzz");
  if (dir.path().empty()) abort();  // nowhere to put the files the readers take
  return dir.path();
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
