// The JSON reader and writer of plain records: exactly the JSON grammar, nothing more, and
// what it writes reads back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/json.h"

namespace {
struct ParseCase {
  const char* name;
  std::string text;
  bool ok;
};
}  // namespace

// The top level must be an object, yet nested values that are skipped still have to be well
// formed: "[1,2}" inside a member fails the whole text. Text outside the object may be whitespace
// or a leading byte-order mark.
TEST(Json, ReadsObjectsAndRefusesEverythingElse) {
  const ParseCase cases[] = {
      {"empty object", "{}", true},
      {"spaces around", " \t\r\n{ \"a\" : 1 }\n", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", true},
      {"nested values skipped", R"({"a":[1,{"b":[true,null,"x"]},-0.5e-3],"c":{}})", true},
      {"empty text", "", false},
      {"an array", "[1]", false},
      {"a number", "42", false},
      {"trailing junk", R"({"a":1} x)", false},
      {"trailing comma", R"({"a":1,})", false},
      {"single quotes", "{'a':1}", false},
      {"leading zero", R"({"a":01})", false},
      {"bare point", R"({"a":1.})", false},
      {"plus sign", R"({"a":+1})", false},
      {"raw control character", "{\"a\":\"x\ty\"}", false},
      {"bad escape", R"({"a":"\x"})", false},
      {"lone low surrogate", R"({"a":"\udc00"})", false},
      {"high surrogate unpaired", R"({"a":"\ud800x"})", false},
      {"invalid UTF-8", "{\"a\":\"\xC3\x28\"}", false},
      {"overlong UTF-8", "{\"a\":\"\xC0\xAF\"}", false},
      {"number beyond a double", R"({"a":1e400})", false},
      {"truncated", R"({"a":)", false},
      {"unclosed nested", R"({"a":[1,2})", false},
  };
  for (const auto& c : cases) {
    JsonReader r;
    EXPECT_EQ(r.Parse(c.text), c.ok) << c.name;
  }
}

// A getter returns false when the member is there but does not fit the type asked for, and the
// caller's variable then keeps its value.
TEST(Json, ValuesKeepTheirTypesAndRanges) {
  JsonReader r;
  ASSERT_TRUE(r.Parse(R"({"i":-2147483648,"big":2147483648,"u":18446744073709551615,"huge":18446744073709551616,)"
                      R"("f":3.0,"e":2.5e2,"half":2.5,"far":-3e9,"b":true,"s":"a\"b\\c\/\u00e9\ud83d\ude00\n","n":null,"dup":1,"dup":2})"));
  int32_t i = 0;
  EXPECT_TRUE(r.GetInt32("i", i));
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_FALSE(r.GetInt32("big", i));   // does not fit
  EXPECT_FALSE(r.GetInt32("u", i));
  EXPECT_FALSE(r.GetInt32("huge", i));  // beyond 64 bits: a float
  EXPECT_TRUE(r.GetInt32("f", i));      // a float whose value is whole
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(r.GetInt32("e", i));
  EXPECT_EQ(i, 250);
  EXPECT_FALSE(r.GetInt32("half", i));  // a fraction
  EXPECT_FALSE(r.GetInt32("far", i));   // whole, but beyond int32
  // Still the 250 from "e": the two refused reads above did not touch it.
  EXPECT_EQ(i, 250);
  float f = 0;
  EXPECT_TRUE(r.GetFloat("e", f));
  EXPECT_EQ(f, 250.0f);
  // Too big for 64 bits but well within a float's range, so the same member that GetInt32 refuses
  // is readable here.
  EXPECT_TRUE(r.GetFloat("huge", f));
  EXPECT_TRUE(r.GetFloat("i", f));
  bool b = false;
  EXPECT_TRUE(r.GetBool("b", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(r.GetBool("n", b));
  std::string s;
  EXPECT_TRUE(r.GetText("s", s));
  EXPECT_EQ(s, "a\"b\\c/\xC3\xA9\xF0\x9F\x98\x80\n");
  EXPECT_FALSE(r.GetText("i", s));
  EXPECT_TRUE(r.GetInt32("dup", i));
  EXPECT_EQ(i, 2);  // the last of a key given twice
  i = 7;
  // A missing key is not an error: the result is true and the default stays. True therefore does
  // not prove that the key was there, unlike the null above, which is refused.
  EXPECT_TRUE(r.GetInt32("absent", i));
  EXPECT_EQ(i, 7);
}

TEST(Json, WhatIsWrittenReadsBackTheSame) {
  // The explicit length 11 must match the bytes of the literal. The zero byte is added separately,
  // since a plain C string would end at it.
  const std::string odd = std::string("q\"b\\s\x01\x1f/\xD0\xB9\x7f", 11) + std::string(1, '\0') + "end";
  const std::string text = JsonWriter()
                               .Int("i", -12)
                               .Bool("t", true)
                               .Float("f", 0.1)
                               .Float("w", 3.0)
                               .Float("nan", std::nan(""))
                               .Text("s", odd)
                               .str();
  EXPECT_EQ(text, "{\"i\":-12,\"t\":true,\"f\":0.1,\"w\":3.0,\"nan\":null,\"s\":\"q\\\"b\\\\s\\u0001\\u001f/\xD0\xB9\x7f\\u0000end\"}");
  JsonReader r;
  ASSERT_TRUE(r.Parse(text));
  std::string s;
  ASSERT_TRUE(r.GetText("s", s));
  // Compares whole strings, so text cut off at the zero byte would fail.
  EXPECT_EQ(s, odd);
  float f = 0;
  EXPECT_TRUE(r.GetFloat("f", f));
  EXPECT_EQ(f, 0.1f);
  // A byte that is no UTF-8 is written as U+FFFD, so the text stays JSON.
  EXPECT_EQ(JsonQuote("a\xFF"), "\"a\xEF\xBF\xBD\"");
}
