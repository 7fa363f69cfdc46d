#pragma once
// Shared by the fuzz targets: quiet logging, and a scratch folder for readers that take files.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/host.h"

inline void FuzzQuiet() {
  Log::capture = true;
  Log::quiet = true;
  Log::Captured().clear();
  Log::ForgetWarnings();
}

// One folder per process, made on first use.
inline const std::string& FuzzScratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/nimbo-fuzz-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
