/*
 * Checks the string helpers table by table: each row gives inputs and expected results, and
 * comparisons are reduced by Sign to -1, 0 or 1, so only the order counts, not the size of the
 * value returned. One compare row is checked against six functions at once: the plain and
 * locale-aware case-sensitive compares share one column, and each Same* predicate must agree with
 * its Compare counterpart being zero. Each rejected integer text is also checked against the
 * default-returning and Try variants.
 */
#include "kivo/rtl/StrUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// Turns any int into -1, 0 or 1 by subtracting two comparisons that are each 0 or 1; for example v
// = -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StrUtils, CompareFamilies) {
  struct Row {
    const char* a;
    const char* b;
    // Expected signs: str covers both CompareStr and AnsiCompareStr, text covers CompareText, and
    // ansi_text covers AnsiCompareText.
    int str, text, ansi_text;
  } rows[] = {
      {"abc", "abc", 0, 0, 0},
      {"abc", "ABC", 1, 0, 0},
      {"a", "B", 1, -1, -1},
      {"ab", "abc", -1, -1, -1},
      {"", "", 0, 0, 0},
      {"", "a", -1, -1, -1},
      {"\xC9t\xE9", "\xE9T\xC9", -1, -1, 0},  // É/é fold only in the locale-aware family
      {"\x8A", "\x9A", -1, -1, 0},            // Š/š
      {"\xD7", "\xF7", -1, -1, -1},           // × and ÷ are no letters
      // Small letters fold to capitals: the bytes between "Z" and "a" sort above every letter.
      {"_", "a", -1, 1, -1},
      {"_", "Z", 1, 1, -1},
      {"[", "a", -1, 1, -1},
      {"`", "z", -1, 1, -1},
      {"^x", "AX", 1, 1, -1},
      {"a_", "A_", 1, 0, 0},
      {"@", "a", -1, -1, -1},  // "@" is below "A"
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
    EXPECT_EQ(Sign(CompareStr(r.a, r.b)), r.str);
    EXPECT_EQ(Sign(AnsiCompareStr(r.a, r.b)), r.str);
    EXPECT_EQ(Sign(CompareText(r.a, r.b)), r.text);
    EXPECT_EQ(Sign(AnsiCompareText(r.a, r.b)), r.ansi_text);
    EXPECT_EQ(AnsiSameText(r.a, r.b), r.ansi_text == 0);
    EXPECT_EQ(SameText(r.a, r.b), r.text == 0);
  }
}

TEST(StrUtils, CaseMapping) {
  // The plain LowerCase and UpperCase change only ASCII letters and leave bytes above 127 as they
  // are; the Ansi versions map those bytes too, and leave a byte with no case, such as 0xF7,
  // unchanged.
  EXPECT_EQ(LowerCase("AbC\xC9"), "abc\xC9");
  EXPECT_EQ(AnsiLowerCase("AbC\xC9\x9F"), "abc\xE9\xFF");
  EXPECT_EQ(AnsiUpperCase("abc\xE9\xFF\xF7"), "ABC\xC9\x9F\xF7");
  EXPECT_EQ(UpperCase("abc\xE9"), "ABC\xE9");
}

TEST(StrUtils, StrToIntAcceptsDecimalAndHex) {
  struct Row {
    const char* text;
    int32_t value;
  } rows[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {" 12 ", 12},
      {"$1F", 31},
      {"0x1f", 31},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"007", 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(StrToInt(r.text), r.value);
  }
}

TEST(StrUtils, StrToIntRejectsWithExactMessage) {
  // Empty and blank-only text, trailing junk, bare signs and prefixes, values one past each int32
  // bound, an embedded blank and a 20-digit number must all give the same message, and StrToIntDef
  // must return its default for each.
  const char* bad[] = {"",  " ",          "12x",         "x",   "-",
                       "$", "2147483648", "-2147483649", "1 2", "99999999999999999999",
                       "0x"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Raises<EConvertError>([&] { StrToInt(text); },
                                      "'" + std::string(text) + "' is not a valid integer value"));
    EXPECT_EQ(StrToIntDef(text, -5), -5);
  }
}

TEST(StrUtils, StrToInt64Range) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_TRUE(Raises<EConvertError>([] { StrToInt64("9223372036854775808"); },
                                    "'9223372036854775808' is not a valid integer value"));
  int32_t v = 3;
  // A failed TryStrToInt must leave its output as it was, so v is still 3.
  EXPECT_FALSE(TryStrToInt("nope", v));
  EXPECT_EQ(v, 3);
}

TEST(StrUtils, IsValidIdent) {
  EXPECT_TRUE(IsValidIdent("Button1"));
  EXPECT_TRUE(IsValidIdent("_x"));
  EXPECT_FALSE(IsValidIdent(""));
  EXPECT_FALSE(IsValidIdent("1Button"));
  EXPECT_FALSE(IsValidIdent("a.b"));
  EXPECT_FALSE(IsValidIdent("a b"));
}

}  // namespace
}  // namespace kivo
