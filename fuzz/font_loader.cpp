// The font loader: any bytes as a font file; whatever loads must also lay out and draw.
#include <cstdint>
#include <string>

#include "engine/render.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  const std::string path = FuzzScratch() + "/font.ttf";
  FuzzWriteFile(path, data, size);
  auto f = Font::Load(path, "fuzz");
  if (!f) return 0;
  // Small sizes keep the runs quick; the outlines and maps walked are the same at any size.
  static const char kText[] = "Nimbo \xD0\x9D\xD0\x98\xD0\x9C\xD0\x91\xD0\x9E \xC3\x97\xE2\x80\x94 0123456789 \xD0\x81\xD0\xB9?!\xEF\xBF\xBD";
  for (int px : {7, 19}) {
    f->RequestCharacters(kText, px, false);
    Font::Glyph g;
    f->GetGlyph('N', px, false, g);
    (void)f->Kerning('A', 'V', px, false);
    (void)f->Kerning(0x41D, 0x418, px, false);
    (void)f->Ascent(px);
    (void)f->Descent(px);
    (void)f->LineHeight(px);
  }
  // And a title size, where outlines land on many more pixels; one whose digits and letters
  // still fit the first atlas, as a real face's do: every input is a new font, and growing and
  // repacking its atlas each time would only slow the search.
  f->RequestCharacters("N\xD0\x81@", 80, false);
  return 0;
}
