// The command line: the input is the arguments, separated by NUL bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz_support.h"

// Parses the input as an argv and aborts when an accepted size or frame count is out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "nimbo");
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  // Input "a\0\0b" gives "a", "" and "b", but a final NUL adds no empty argument.
  if (!cur.empty()) words.push_back(cur);
  std::vector<char*> argv;
  // These pointers reach into the strings of words, which must not change from here on.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  AppOptions o;
  std::string error;
  bool ok = ParseOptions(static_cast<int>(words.size()), argv.data(), o, error);
  if (ok) {
    if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) std::abort();
    if (o.frames < -1) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
