// Paints the game's icon at one size into a PNG, for the page's own icon: the same painter as
// the desktop icon theme's (`nimbo --export-icon`), built for the host beside the charset tool.
// Usage: nimbo_icon FILE.png SIZE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/png.h"
#include "scene/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: nimbo_icon FILE.png SIZE\n", stderr);
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fputs("nimbo_icon: SIZE is 16 to 1024\n", stderr);
    return 2;
  }
  if (!WritePngWithAlpha(argv[1], size, size, PaintAppIcon(size))) {
    std::fprintf(stderr, "nimbo_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
