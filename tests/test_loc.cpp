/*
 * Checks the text table, the choice of language and the filling of placeholders, all of which go
 * through one language setting shared by the whole program.
 */
#include <gtest/gtest.h>

#include "game/screens/loc.h"

TEST(Loc, TableAndFallThrough) {
  Loc::SetLanguage("");
  EXPECT_EQ(Loc::Count(), 35);
  EXPECT_EQ(Loc::T("play"), "Вайбкодить!");
  EXPECT_EQ(Loc::T("{0}"), "{0}");
  // An unknown key comes back as itself.
  EXPECT_EQ(Loc::T("no_such_key"), "no_such_key");
  EXPECT_FALSE(Loc::Has("hint_bug"));
  EXPECT_TRUE(Loc::Has("hint_bug_keys"));
  for (bool ru : {true, false}) {
    Loc::SetLanguage(ru ? "ru" : "en");
    EXPECT_EQ(Loc::T("cells"), "{0}");
  }
  // Relies on the loop above ending on English.
  EXPECT_EQ(Loc::T("stat_tokens"), "Tokens: {0}   Combo: ×{1}");
  EXPECT_EQ(std::string(Loc::Brand), "Quorvo");
}

TEST(Loc, LanguageCodes) {
  struct Case {
    const char* code;
    bool ru;
  };
  for (Case c : {Case{"RU", true}, {"Uk", true}, {"be", true}, {"kk", true}, {"uz", true}, {"", true}, {"en", false},
                 {"de", false}, {"ru-RU", false}, {"russian", false}}) {
    // Starting from English shows that the code itself switched the language. Codes match whole
    // and in either case.
    Loc::SetLanguage("en");
    Loc::SetLanguage(c.code);
    EXPECT_EQ(Loc::IsRu(), c.ru) << c.code;
  }
}

TEST(Loc, FormatPlaceholders) {
  Loc::SetLanguage("en");
  EXPECT_EQ(Loc::Format(Loc::T("sector"), 3), "Commit #3 pushed!");
  EXPECT_EQ(Loc::Format(Loc::T("stat_tokens"), 12, 1), "Tokens: 12   Combo: ×1");
  EXPECT_EQ(Loc::Format("{0}", -1234567), "-1234567");
  EXPECT_EQ(Loc::Format("{0}", 1000000), "1000000");  // no digit grouping
  // Argument 2 is not given and the last brace is unclosed, so both stay as written.
  EXPECT_EQ(Loc::Format("{2} {0", 5), "{2} {0");
  Loc::SetLanguage("ru");
  EXPECT_EQ(Loc::Format(Loc::T("distance"), 42), "42 строк кода");
}
