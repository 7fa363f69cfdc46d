/*
 * Builds flat JSON objects by appending to a string, and reads them through nlohmann. Parse checks
 * size and nesting before the library sees the text. The typed getters return true and leave `out`
 * alone when the key is absent, so callers keep their defaults; false means a value of the wrong
 * type or range.
 */
#include "platform/json.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace {
std::string Quote(const std::string& s) { return nlohmann::json(s).dump(); }
}  // namespace

bool JsonWithinLimits(const std::string& text, size_t maxBytes, int maxDepth) {
  if (text.size() > maxBytes) return false;
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    // Brackets inside a string are not nesting, and the character after a backslash is skipped so
    // that an escaped quote does not end the string.
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With maxDepth 2, "[[[" fails at its third bracket.
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

void JsonWriter::Key(const char* key) {
  // Past one character out_ already holds a member, so a comma goes before the next.
  if (out_.size() > 1) out_ += ',';
  out_ += Quote(key);
  out_ += ':';
}

JsonWriter& JsonWriter::Int(const char* key, int64_t v) {
  Key(key);
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::Bool(const char* key, bool v) {
  Key(key);
  out_ += v ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Float(const char* key, double v) {
  Key(key);
  out_ += nlohmann::json(v).dump();
  return *this;
}

JsonWriter& JsonWriter::Text(const char* key, const std::string& v) {
  Key(key);
  out_ += Quote(v);
  return *this;
}

struct JsonReader::Impl {
  nlohmann::json doc;
};

JsonReader::JsonReader() : impl_(std::make_unique<Impl>()) {}
JsonReader::~JsonReader() = default;

bool JsonReader::Parse(const std::string& text) {
  if (!JsonWithinLimits(text)) {
    // Drops any earlier document, so the getters cannot answer from it.
    impl_->doc = nullptr;
    return false;
  }
  // Malformed text gives a discarded value instead of an exception; that is not an object, so the
  // result is false.
  impl_->doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return impl_->doc.is_object();
}

bool JsonReader::Has(const char* key) const { return impl_->doc.is_object() && impl_->doc.contains(key); }

bool JsonReader::GetInt32(const char* key, int32_t& out) const {
  if (!Has(key)) return true;
  const auto& v = impl_->doc[key];
  if (v.is_number_integer()) {
    // nlohmann keeps parsed non-negative integers as unsigned: 3000000000 is refused here, while
    // -5 takes the signed path below.
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
      out = static_cast<int32_t>(u);
      return true;
    }
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(i);
    return true;
  }
  // A number written as 3.0 is a float and is refused too.
  return false;
}

bool JsonReader::GetBool(const char* key, bool& out) const {
  if (!Has(key)) return true;
  const auto& v = impl_->doc[key];
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool JsonReader::GetFloat(const char* key, float& out) const {
  if (!Has(key)) return true;
  const auto& v = impl_->doc[key];
  if (!v.is_number()) return false;
  out = v.get<float>();
  return true;
}

bool JsonReader::GetText(const char* key, std::string& out) const {
  if (!Has(key)) return true;
  const auto& v = impl_->doc[key];
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
