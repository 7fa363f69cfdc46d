#pragma once
// Texts that the page hands the game (a save text, a language, a portal adapter's answers, a
// value kept in the page's storage) cross as UTF-8 bytes with their length, copied into the
// heap by the page: never as C strings (a NUL inside one would cut it short), never on the
// stack (a long one would overflow it). Nothing real comes near the limit: a record is about a
// hundred bytes. A text over it is refused whole, as a damaged one is.
#include <cstddef>
#include <string>

constexpr size_t kPageTextMaxBytes = size_t{4} << 20;

struct PageText {
  std::string text;
  // Its length in bytes as the page measured it (for a refused one, at least that).
  size_t bytes = 0;
  // Too long, or the page could not copy it: `text` is then empty.
  bool refused = false;
};

// Takes `size` bytes at `bytes`. A null `bytes` is a text the page did not copy (it was
// longer than the limit, or the heap had no room): refused, as is any text over the limit.
PageText TakePageText(const char* bytes, size_t size);

// Why a text was refused, for a message: "N bytes or more, over the 4 MiB a text may have".
std::string PageTextRefusal(const PageText& t);
