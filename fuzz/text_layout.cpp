// The UTF-8 text layout of the GUI: any bytes as a label's text, with the style and the
// rectangle taken from the first bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/gui.h"
#include "engine/render.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  // The faces are read and checked once; a fresh atlas over them now and then, since random
  // text brings thousands of characters and an atlas that fills up only slows the search down.
  static const std::unique_ptr<Font> read = Font::Load(NIMBO_FONT_DIR "/DejaVuSans.ttf", "DejaVuSans", NIMBO_FONT_DIR "/DejaVuSans-Bold.ttf");
  static std::unique_ptr<Font> face;
  static int uses = 0;
  if (!read) return 0;
  if (!face || ++uses % 64 == 0) face = Font::Copy(*read, "DejaVuSans");
  Font* font = face.get();
  if (!font || size < 6) return 0;
  GuiStyle style = Gui::skin().label;
  style.font = font;
  style.fontSize = 6 + (data[0] % 8) * 7;  // a few sizes, as the game uses, so the atlas settles
  style.bold = data[1] & 1;
  style.wordWrap = data[1] & 2;
  style.shrinkToFit = data[1] & 4;
  style.alignment = static_cast<TextAnchor>(data[2] % 9);
  style.padding = RectOffset::All(data[3] % 8);
  Rect r(0, 0, 1.0f + data[4] * 3, 1.0f + data[5] * 2);
  // A screen's worth of text at most: a longer label lays out as its first lines do, and only
  // costs the search time.
  std::string text(reinterpret_cast<const char*>(data + 6), std::min<size_t>(size - 6, 1024));
  Gui::BeginFrame();
  Gui::Label(r, text, style);
  Gui::Button(r, text, style);
  (void)Gui::TextWidth(text, style);
  Gui::EndFrame();
  return 0;
}
