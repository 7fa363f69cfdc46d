/*
 * Writes flat JSON objects into a caller's string and reads them back by key. Reading first scans
 * the text for size and depth, then a recursive parser fills a map of members, from which the
 * typed getters convert on request. Nested objects and arrays are checked for grammar but their
 * contents are not kept. Writing appends one member at a time, and the text is a complete object
 * only after Close. Both directions share the same UTF-8 check.
 */
#include "engine/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

// A reader and writer of its own rather than a general JSON library: the records are flat and
// small, and the browser build downloads every byte of code. It reads exactly the JSON grammar
// (RFC 8259): UTF-8 checked in texts, \u escapes with their surrogate pairs, numbers as
// integers when they have no fraction or exponent and fit 64 bits, a byte-order mark skipped;
// anything else is not JSON. A key given twice keeps its last value.
namespace {


// The length of the well-formed UTF-8 sequence at p (RFC 3629), or 0.
size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
  unsigned c = p[0];
  size_t n;
  // The bounds apply to the second byte only. They narrow after E0 and F0 to shut out overlong
  // forms, after ED to shut out surrogates, and after F4 to stop at U+10FFFF. C0 and C1 could only
  // begin overlong forms, so they are refused outright.
  unsigned lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else return 0;
  // The length is tested before any later byte is read, so a sequence cut off by the end gives 0.
  // The first byte is read without a test: p must be below end.
  if (static_cast<size_t>(end - p) < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  return n;
}

// Appends `s` as a JSON string to `out`.
void QuoteTo(std::string& out, const char* s, size_t size) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const auto* end = p + size;
  while (p < end) {
    // Each case moves p on by itself and continues the while loop, so only bytes without a short
    // escape reach the code below the switch.
    unsigned c = *p;
    switch (c) {
      case '"': out += "\\\""; ++p; continue;
      case '\\': out += "\\\\"; ++p; continue;
      case '\b': out += "\\b"; ++p; continue;
      case '\f': out += "\\f"; ++p; continue;
      case '\n': out += "\\n"; ++p; continue;
      case '\r': out += "\\r"; ++p; continue;
      case '\t': out += "\\t"; ++p; continue;
      default: break;
    }
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++p;
      continue;
    }
    size_t n = Utf8Length(p, end);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // a byte that is no UTF-8 is written as U+FFFD
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  out += '"';
}

std::string Quote(const std::string& s) {
  std::string out;
  QuoteTo(out, s.data(), s.size());
  return out;
}

// The kind says which field holds the value: b, i, u, d or s. Other marks an object or array, of
// which nothing more is stored.
struct Value {
  enum Kind { Null, Bool, Int, Uint, Float, Text, Other } kind = Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string s;
};

// A recursive-descent reader with one cursor, p_, running through the caller's text, which must
// outlive it. A method that returns false may leave the cursor midway, since a failure ends the
// whole parse and there is no backtracking.
class Parser {
 public:
  Parser(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
        static_cast<unsigned char>(p_[2]) == 0xBF)
      p_ += 3;
  }
  // The whole text as one object of members; false when it is anything else.
  bool Object(std::map<std::string, Value>& members) {
    Space();
    if (!Eat('{')) return false;
    Space();
    if (!Eat('}')) {
      for (;;) {
        Space();
        std::string key;
        if (!String(key)) return false;
        Space();
        if (!Eat(':')) return false;
        Value v;
        if (!Element(&v, 1)) return false;
        members[key] = std::move(v);
        Space();
        // After a comma the loop demands another key, so a trailing comma as in {"a":1,} is
        // refused.
        if (Eat(',')) continue;
        if (Eat('}')) break;
        return false;
      }
    }
    Space();
    // Anything but space after the closing brace makes the whole text fail.
    return p_ == end_;
  }

 private:
  const char* p_;
  const char* end_;

  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool Eat(char c) {
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    for (; *w; ++w, ++p_)
      if (p_ >= end_ || *p_ != *w) return false;
    return true;
  }
  // One value with the space around it; `out` may be null (nested values are only checked).
  bool Element(Value* out, int depth) {
    // Members of the outer object come in at depth 1 and each nesting adds one, which bounds the
    // recursion and so the stack it uses.
    if (depth > kJsonMaxDepth) return false;
    Space();
    if (p_ >= end_) return false;
    // With no place to store it, a nested value is parsed into this scratch and dropped.
    Value scratch;
    Value& v = out ? *out : scratch;
    bool ok;
    switch (*p_) {
      case '{': ok = Nested('{', '}', true, depth); v.kind = Value::Other; break;
      case '[': ok = Nested('[', ']', false, depth); v.kind = Value::Other; break;
      case '"': ok = String(v.s); v.kind = Value::Text; break;
      case 't': ok = Word("true"); v.kind = Value::Bool; v.b = true; break;
      case 'f': ok = Word("false"); v.kind = Value::Bool; v.b = false; break;
      case 'n': ok = Word("null"); v.kind = Value::Null; break;
      default: ok = Number(v); break;
    }
    Space();
    return ok;
  }
  bool Nested(char open, char close, bool object, int depth) {
    // Element has already seen the opening bracket, so it is stepped over without a test.
    ++p_;
    (void)open;
    Space();
    if (Eat(close)) return true;
    for (;;) {
      if (object) {
        Space();
        std::string key;
        if (!String(key)) return false;
        Space();
        if (!Eat(':')) return false;
      }
      if (!Element(nullptr, depth + 1)) return false;
      if (Eat(',')) continue;
      return Eat(close);
    }
  }
  // Reads four hex digits in either case; -1 means a bad digit or too little text, and cannot be
  // mistaken for a value, which lies in 0 to 0xFFFF.
  int Hex4() {
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return -1;
    }
    return v;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    out.clear();
    for (;;) {
      if (p_ >= end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      // A raw control character, such as a line break inside a text, must be escaped in JSON.
      if (c < 0x20) return false;
      if (c == '\\') {
        ++p_;
        if (p_ >= end_) return false;
        char e = *p_++;
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            int a = Hex4();
            if (a < 0) return false;
            uint32_t cp = static_cast<uint32_t>(a);
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low half alone
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (!Word("\\u")) return false;
              int b = Hex4();
              // This range test also catches the -1 of a failed Hex4.
              if (b < 0xDC00 || b > 0xDFFF) return false;
              cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(b) - 0xDC00);
            }
            AppendUtf8(out, cp);
            break;
          }
          default: return false;
        }
        continue;
      }
      size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) return false;
      out.append(p_, n);
      p_ += n;
    }
  }
  bool Number(Value& v) {
    const char* start = p_;
    bool negative = Eat('-');
    if (p_ >= end_) return false;
    // A leading zero stands alone: in 012 the number ends after the 0, and the caller then fails
    // on the 1.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    bool integer = true;
    if (Eat('.')) {
      integer = false;
      if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    // The copy ends the digits with a null, which both the loop below and strtod rely on.
    const std::string digits(start, p_);
    if (integer) {
      // Whole numbers that fit 64 bits stay whole: signed when negative, unsigned otherwise.
      const char* q = digits.c_str() + (negative ? 1 : 0);
      uint64_t u = 0;
      bool fits = true;
      for (; *q; ++q) {
        unsigned d = static_cast<unsigned>(*q - '0');
        // Tests for overflow before multiplying. At u = 1844674407370955161 a next digit of 5
        // still fits, giving the largest uint64_t, while a 6 does not.
        if (u > (std::numeric_limits<uint64_t>::max() - d) / 10) {
          fits = false;
          break;
        }
        u = u * 10 + d;
      }
      if (fits && !negative) {
        v.kind = Value::Uint;
        v.u = u;
        return true;
      }
      // A negative number may have a magnitude one above the largest int64_t. That one value is
      // returned as the minimum directly, because its magnitude cannot be held as an int64_t to be
      // negated. Whole numbers that do not fit go on to be read as Float.
      if (fits && u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
        v.kind = Value::Int;
        v.i = u == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                                  : -static_cast<int64_t>(u);
        return true;
      }
    }
    v.kind = Value::Float;
    v.d = std::strtod(digits.c_str(), nullptr);
    return std::isfinite(v.d);  // a number too big for a double is refused, not made infinite
  }
};

}  // namespace

// Picks one to four bytes by the size of cp; U+20AC takes three, E2 82 AC. The value must be a
// real code point: surrogate halves are not tested here, so String joins them before calling.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A single pass without recursion that counts open brackets and ignores those inside strings. It
// does not match bracket kinds or check grammar; the parser does that.
bool JsonWithinLimits(const std::string& text, size_t maxBytes, int maxDepth) {
  if (text.size() > maxBytes) return false;
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // An escape covers just the next character, so an escaped quote does not end the string, but
      // a quote after an escaped backslash does.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Clears the caller's string and keeps a pointer to it, so the string must outlive the writer.
JsonWriter::JsonWriter(std::string& into) : out_(&into) {
  into.clear();
  into += '{';
}

// Adds the closing brace, so it is called once, after the last member.
const std::string& JsonWriter::Close() {
  *out_ += '}';
  return *out_;
}

void JsonWriter::Key(const char* key) {
  // A length of 1 means only the opening brace is there, so the first member gets no comma. This
  // holds because the constructor emptied the string.
  if (out_->size() > 1) *out_ += ',';
  QuoteTo(*out_, key, std::strlen(key));
  *out_ += ':';
}

JsonWriter& JsonWriter::Int(const char* key, int64_t v) {
  Key(key);
  char buf[24];
  // The longest int64_t takes 20 characters, so the buffer is large enough and ec needs no test.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out_->append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::Bool(const char* key, bool v) {
  Key(key);
  *out_ += v ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Float(const char* key, double v) {
  Key(key);
  // JSON has no infinity or NaN. GetFloat refuses the null written in their place.
  if (!std::isfinite(v)) {
    *out_ += "null";
    return *this;
  }
  // The shortest text that reads back as the same double, always with a point or an exponent.
  char buf[40];
  // Tries more digits until the text reads back equal: 0.25 fails with one digit and stops at two.
  // 17 digits are enough for any double.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string t = buf;
  // A plain 3 becomes 3.0, so the parser reads it back as Float and not as Uint; 100 comes out as
  // 1e+02 and needs nothing added.
  if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
  *out_ += t;
  return *this;
}

JsonWriter& JsonWriter::Text(const char* key, const std::string& v) {
  Key(key);
  QuoteTo(*out_, v.data(), v.size());
  return *this;
}

struct JsonReader::Impl {
  bool ok = false;
  std::map<std::string, Value> members;
  const Value* Find(const char* key) const {
    if (!ok) return nullptr;
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

JsonReader::JsonReader() : impl_(std::make_unique<Impl>()) {}
JsonReader::~JsonReader() = default;

bool JsonReader::Parse(const std::string& text) {
  impl_->members.clear();
  // The limits are checked first, so a text that is too big or too deep never reaches the parser.
  // A new call replaces the earlier result, and a failed one leaves no members behind.
  impl_->ok = JsonWithinLimits(text) && Parser(text).Object(impl_->members);
  if (!impl_->ok) impl_->members.clear();
  return impl_->ok;
}

// A member whose value is null counts as present.
bool JsonReader::Has(const char* key) const { return impl_->Find(key) != nullptr; }

// The keys come in the map's sorted order, not in the order of the text; after a failed parse the
// list is empty.
std::vector<std::string> JsonReader::Keys() const {
  std::vector<std::string> keys;
  if (impl_->ok)
    for (const auto& [k, v] : impl_->members) keys.push_back(k);
  return keys;
}

// Like the other getters, it returns true for a missing key and leaves out alone, so the caller's
// default stands. False means the member is there but has the wrong kind or, here, does not fit;
// out is untouched then too.
bool JsonReader::GetInt32(const char* key, int32_t& out) const {
  const Value* v = impl_->Find(key);
  if (!v) return true;
  if (v->kind == Value::Uint) {
    if (v->u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v->u);
    return true;
  }
  if (v->kind == Value::Int) {
    if (v->i < std::numeric_limits<int32_t>::min() || v->i > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v->i);
    return true;
  }
  if (v->kind == Value::Float) {
    // Written with a point or an exponent, a number whose value is whole reads as that whole
    // number (4242.0, 1e3); one with a fraction, or beyond the range, does not.
    const double d = v->d;
    // The range is tested before the cast, because converting a double outside int32_t's range is
    // undefined.
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()) || d != std::trunc(d)) return false;
    out = static_cast<int32_t>(d);
    return true;
  }
  return false;
}

bool JsonReader::GetBool(const char* key, bool& out) const {
  const Value* v = impl_->Find(key);
  if (!v) return true;
  if (v->kind != Value::Bool) return false;
  out = v->b;
  return true;
}

bool JsonReader::GetFloat(const char* key, float& out) const {
  const Value* v = impl_->Find(key);
  if (!v) return true;
  switch (v->kind) {
    // Large whole numbers are rounded to what a float can hold: 16777217 reads as 16777216.
    case Value::Uint: out = static_cast<float>(v->u); return true;
    case Value::Int: out = static_cast<float>(v->i); return true;
    case Value::Float: out = static_cast<float>(v->d); return true;
    default: return false;
  }
}

bool JsonReader::GetText(const char* key, std::string& out) const {
  const Value* v = impl_->Find(key);
  if (!v) return true;
  // Numbers and booleans are not turned into text; they are refused.
  if (v->kind != Value::Text) return false;
  out = v->s;
  return true;
}

std::string JsonQuote(const std::string& text) { return Quote(text); }

// Appends to what out already holds, where JsonQuote returns a new string.
void JsonQuoteTo(std::string& out, const std::string& text) { QuoteTo(out, text.data(), text.size()); }
