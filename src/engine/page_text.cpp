/*
 * Copies page bytes into a PageText, or refuses them, keeping only the size for the message.
 */
#include "engine/page_text.h"

PageText TakePageText(const char* bytes, size_t size) {
  PageText t;
  t.bytes = size;
  if (!bytes || size > kPageTextMaxBytes) {
    t.refused = true;
    return t;
  }
  t.text.assign(bytes, size);
  return t;
}

std::string PageTextRefusal(const PageText& t) {
  // The shift turns bytes into MiB: 4194304 gives 4.
  return std::to_string(t.bytes) + " bytes or more, over the " + std::to_string(kPageTextMaxBytes >> 20) + " MiB a text may have";
}
