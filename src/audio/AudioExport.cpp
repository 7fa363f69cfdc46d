#include "audio/AudioExport.h"

#include <cstdio>

// Scaffolding until the synthesiser lands.
int ExportSounds(const std::string&) {
  std::fprintf(stderr, "nimbo: no sounds to export yet\n");
  return 1;
}
