#pragma once
// JSON for plain records: flat objects of integers, booleans, floats and texts. The writer
// emits keys in the order they are written, with no whitespace; the reader accepts any JSON
// object and reports type faults instead of throwing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Texts longer than this, or nested deeper than kJsonMaxDepth, are not read: a real record is
// about a hundred bytes one level deep, and a hostile file must not cost the parser gigabytes.
constexpr size_t kJsonMaxBytes = 1 << 20;
constexpr int kJsonMaxDepth = 64;
// True when `text` is within both limits. Counts brackets outside strings only, in one pass.
bool JsonWithinLimits(const std::string& text, size_t maxBytes = kJsonMaxBytes, int maxDepth = kJsonMaxDepth);

// A text as a JSON string: quotes, backslashes and control characters escaped, UTF-8 kept
// (a byte that is no UTF-8 becomes U+FFFD).
std::string JsonQuote(const std::string& text);
// The same, appended to `out` (which allocates nothing once `out` has the room).
void JsonQuoteTo(std::string& out, const std::string& text);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

class JsonWriter {
 public:
  JsonWriter() = default;
  // Writes into `into` instead, from its start: a buffer kept with room for the text makes
  // the writing allocate nothing. Close() ends the object and returns the text.
  explicit JsonWriter(std::string& into);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  const std::string& Close();
  JsonWriter& Int(const char* key, int64_t v);
  JsonWriter& Bool(const char* key, bool v);
  JsonWriter& Float(const char* key, double v);
  JsonWriter& Text(const char* key, const std::string& v);
  std::string str() const { return *out_ + "}"; }

 private:
  void Key(const char* key);
  std::string own_ = "{";
  std::string* out_ = &own_;
};

class JsonReader {
 public:
  JsonReader();
  ~JsonReader();
  // False when the text is not JSON, not an object, or beyond the limits above.
  bool Parse(const std::string& text);
  bool Has(const char* key) const;
  // Each getter leaves `out` alone when the key is absent. It returns false when the key is
  // there but holds the wrong type or a number that does not fit; true otherwise. An integer
  // is any number whose value is whole (4242, 4242.0, 4.242e3); 1.5 is none.
  bool GetInt32(const char* key, int32_t& out) const;
  bool GetBool(const char* key, bool& out) const;
  bool GetFloat(const char* key, float& out) const;
  bool GetText(const char* key, std::string& out) const;
  // The keys of the object read, in sorted order.
  std::vector<std::string> Keys() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
