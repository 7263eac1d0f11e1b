/*
 * Tests the rules that compare one dictionary key with its translation, and the checks on the raw
 * bytes of text-file fields. Placeholders are found in printf and Format style and compared by
 * argument number and type. Accelerators, leading and trailing spaces and final punctuation are
 * read from a string, and CheckTranslation turns differences into rule findings. Quote and percent
 * traps are located in CSV-flavoured fields, and text outside quoted runs in DFM-flavoured fields.
 * Each test runs over a table, and SCOPED_TRACE names the failing row.
 */
#include "tools/kivo/CheckRules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kivo::tool {
namespace {

// Rows that expect "nothing found" compare against this.
constexpr size_t npos = std::string_view::npos;

TEST(CheckRules, PlaceholdersTakeArgumentsAsFormatNumbersThem) {
  std::vector<TPlaceholder> found;
  // The string mixes Format indexes ("%1:s"), printf flags, width and precision, a length ("ll"),
  // a star width, printf positions ("%2$s"), the literal "%%" and stray percents ("% o" and a
  // final "%"). Only real placeholders may come out.
  FindPlaceholders("a %1:s b %-10.3f %%s %lld %*d 50% off %2$s %", found);
  struct Expected {
    std::string_view text;
    int argument;
    std::string_view length;
    char conversion;
  };
  // Argument numbers count from zero. "%-10.3f" follows the explicit "%1:s", so it takes 2. "%*d"
  // yields two entries, the star as argument 4 and "d" as 5. "%2$s" maps printf's 1-based position
  // 2 to argument 1. "%%s", "% o" and the trailing "%" yield nothing.
  const std::vector<Expected> expected = {
      {"%1:s", 1, "", 's'}, {"%-10.3f", 2, "", 'f'}, {"%lld", 3, "ll", 'd'},
      {"%*d", 4, "", '*'},  {"%*d", 5, "", 'd'},     {"%2$s", 1, "", 's'},
  };
  // Stops before the loop would index past the shorter vector.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].text, expected[i].text);
    EXPECT_EQ(found[i].argument, expected[i].argument);
    EXPECT_EQ(found[i].length, expected[i].length);
    EXPECT_EQ(found[i].conversion, expected[i].conversion);
  }
}

TEST(CheckRules, PlaceholdersCompareByArgumentAndType) {
  struct Case {
    const char* key;
    const char* translation;
    bool same;
  };
  // Equality ignores width, precision and the letter's case, and treats "d" and "i" as one type. A
  // star or a printf length changes the placeholder. Reordering by Format index or printf position
  // is allowed. An argument used several times matches one use, but every argument number must
  // appear on both sides.
  const Case cases[] = {
      {"%s", "%s", true},
      {"Delete %s?", "%s löschen?", true},
      {"%s of %d", "%d of %s", false},      // the types trade places
      {"%s of %d", "%1:d von %0:s", true},  // Format indexes reorder
      {"%s of %d", "%2$d von %1$s", true},  // printf positions reorder
      {"%5.2f", "%.1f", true},              // width and precision are free
      {"%-10.3f", "%f", true},
      {"%d", "%i", true},
      {"%x", "%X", true},
      {"%m", "%M", true},    // Format's letters in any case
      {"%*d", "%d", false},  // the width takes an argument
      {"%.*f", "%.2f", false},
      {"%lld", "%d", false},  // printf's length counts
      {"%s", "s", false},
      {"%s", "%s %s", false},
      {"%s %s", "%0:s %0:s", false},  // argument 1 left out
      {"%0:s and %0:s", "%s", true},  // one argument, used twice or once
      {"%1:s", "%s", false},
      {"100%%", "100%", true},          // a literal percent, and a "%" at the end
      {"50% off", "50% Rabatt", true},  // "% o" is no placeholder
      {"%d%%", "%d %%", true},
      {"%s", "%d", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.key) + " | " + row.translation);
    std::vector<TPlaceholder> key, translation;
    FindPlaceholders(row.key, key);
    FindPlaceholders(row.translation, translation);
    EXPECT_EQ(SamePlaceholders(key, translation), row.same);
  }
}

TEST(CheckRules, AcceleratorsSpacesAndPunctuation) {
  EXPECT_TRUE(HasAccelerator("&File"));
  EXPECT_TRUE(HasAccelerator("文件(&F)"));
  // "&" at the very end and a doubled "&&" never count, so neither does an empty string.
  EXPECT_TRUE(HasAccelerator("Save &&& Exit"));  // "&&", then "& "
  EXPECT_FALSE(HasAccelerator("Fish && Chips"));
  EXPECT_FALSE(HasAccelerator("Fish &"));
  EXPECT_FALSE(HasAccelerator(""));

  // Tabs count as spaces. A string of spaces only is all leading.
  EXPECT_EQ(LeadingSpaces(" \tName: "), " \t");
  EXPECT_EQ(TrailingSpaces(" \tName: "), " ");
  EXPECT_EQ(LeadingSpaces("   "), "   ");
  EXPECT_EQ(TrailingSpaces("Name"), "");

  struct Case {
    const char* text;
    TPunctuation kind;
    std::string_view bytes;
  };
  // Multi-byte UTF-8 marks from several scripts fall under the same kinds as their ASCII forms. A
  // trailing space is passed over before the mark is read ("Done. ").
  const Case cases[] = {
      {"Open...", TPunctuation::kEllipsis, "..."},
      {"Öffnen…", TPunctuation::kEllipsis, "…"},
      {"Done. ", TPunctuation::kPeriod, "."},
      {"完成。", TPunctuation::kPeriod, "。"},
      {"पूर्ण।", TPunctuation::kPeriod, "।"},
      {"Name:", TPunctuation::kColon, ":"},
      {"名称：", TPunctuation::kColon, "："},
      {"Quit?", TPunctuation::kQuestion, "?"},
      {"退出吗？", TPunctuation::kQuestion, "？"},
      {"هل؟", TPunctuation::kQuestion, "؟"},
      {"Stop!", TPunctuation::kExclamation, "!"},
      {"a;", TPunctuation::kSemicolon, ";"},
      {"OK", TPunctuation::kNone, ""},
      {"", TPunctuation::kNone, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    // Pre-filled so the rows with kNone prove that FinalPunctuation also writes the empty result.
    std::string_view bytes = "unset";
    EXPECT_EQ(FinalPunctuation(row.text, &bytes), row.kind);
    EXPECT_EQ(bytes, row.bytes);
  }
}

TEST(CheckRules, TranslationFindingsNameBothSides) {
  struct Case {
    const char* key;
    const char* translation;
    std::vector<std::string> findings;  // "rule: message"
  };
  // Placeholder lists are joined with ", ", and "none" stands for an empty side. "..." and "…"
  // count as the same punctuation. An empty translation yields no findings at all.
  const std::vector<Case> cases = {
      {"&Open...", "&Öffnen...", {}},
      {"Delete \"%s\"?", "删除“%s”？", {}},
      {"%s files in %s",
       "%d Dateien",
       {"placeholders: placeholders differ: \"%s, %s\" in the key, \"%d\" in the translation"}},
      {"%*d",
       "%d",
       {"placeholders: placeholders differ: \"%*d\" in the key, \"%d\" in the translation"}},
      {"Total",
       "Summe %s",
       {"placeholders: placeholders differ: none in the key, \"%s\" in the translation"}},
      {"&File",
       "Datei",
       {"accelerator: the key has an accelerator (\"&\"), the translation none (\"&&\" is a "
        "literal \"&\")"}},
      {"Fish && Chips",
       "&Fisch",
       {"accelerator: the translation has an accelerator (\"&\"), the key none (\"&&\" is a "
        "literal \"&\")"}},
      {"  Name: ",
       "Name:",
       {"spaces: leading spaces differ: \"  \" in the key, none in the translation",
        "spaces: trailing spaces differ: \" \" in the key, none in the translation"}},
      {"Quit?",
       "Beenden.",
       {"punctuation: final punctuation differs: \"?\" in the key, \".\" in the translation"}},
      {"Open...",
       "Öffnen",
       {"punctuation: final punctuation differs: \"...\" in the key, none in the translation"}},
      {"Open...", "Öffnen…", {}},
      {"&Open", "", {}},  // untranslated: not checked
  };
  // One scratch serves every row, so no row's result may depend on what an earlier row left in it.
  TRuleScratch scratch;
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.key) + " | " + row.translation);
    std::vector<TRuleFinding> found;
    CheckTranslation(row.key, row.translation, scratch, found);
    std::vector<std::string> texts;
    for (const TRuleFinding& finding : found) {
      // The placeholders rule is the only one reported as an error; every other rule is a warning.
      EXPECT_EQ(finding.severity, std::string(finding.rule) == "placeholders"
                                      ? TSeverity::kError
                                      : TSeverity::kWarning);
      texts.push_back(std::string(finding.rule) + ": " + finding.message);
    }
    EXPECT_EQ(texts, row.findings);
  }
}

TEST(CheckRules, CsvFieldTrapsFollowTheDecoder) {
  struct Case {
    std::string_view field;
    size_t stray_percent;
    size_t lone_quote;
  };
  // Both finders return the byte offset of the first trap, with the field's own outer quotes
  // counted. In "\"File %s\"" the quote is 0, "F" is 1 and the "%" is 6. In "\"Say \"hi\"\"" the
  // undoubled quote sits at 5. "%%", "%0", "%c" and "%n" are escapes, and a "%" right before the
  // closing quote or at the end is stray.
  const Case cases[] = {
      {"\"50%%%c%nmore\"", npos, npos},  // the escapes
      {"\"File %s\"", 6, npos},          // "%s" reads as "s"
      {"\"100%\"", 4, npos},             // "%" before the closing quote
      {"50%", 2, npos},                  // "%" at the end
      {"\"%0\"", npos, npos},
      {"\"\"", npos, npos},                // the empty value
      {"\"Say \"\"hi\"\"\"", npos, npos},  // quotes doubled
      {"\"Say \"hi\"\"", npos, 5},         // the quote before "hi" is dropped
      {"\"\"\"hi\"\"\"", npos, npos},      // "hi" in quotes
      {"\"\"\"\"", npos, npos},            // one quote
      {"5\" screen", npos, 1},             // unquoted, a lone quote
      {"File", npos, npos},                // unquoted
      {"\"a\"b\"", npos, 2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.field);
    // The second argument is the quote character to look for.
    EXPECT_EQ(FindStrayPercent(row.field, '"'), row.stray_percent);
    EXPECT_EQ(FindLoneCsvQuote(row.field, '"'), row.lone_quote);
  }
}

TEST(CheckRules, DfmFieldTrapsAndTheOtherFlavoursMarks) {
  // The result is the offset of the first byte that lies neither in a quoted run nor in a "#"
  // code. In "\"Say \"hi\"\"" the run closes at 5, so "h" at 6 is outside. In "\"a\" \"b\"" the
  // space at 3 is outside.
  EXPECT_EQ(FindTextOutsideDfmQuotes("\"50%\"#13#10\"more\"", '"'), npos);
  EXPECT_EQ(FindTextOutsideDfmQuotes("\"Say \"\"hi\"\"\"", '"'), npos);
  EXPECT_EQ(FindTextOutsideDfmQuotes("\"Say \"hi\"\"", '"'), 6u);  // "hi" after the run closed
  EXPECT_EQ(FindTextOutsideDfmQuotes("\"a\" \"b\"", '"'), 3u);
  EXPECT_EQ(FindTextOutsideDfmQuotes("File", '"'), npos);  // no quotes: plain text
  EXPECT_EQ(FindTextOutsideDfmQuotes("#65#66\"C\"", '"'), npos);

  // A DFM field needs at least one quoted run and one "#" code with digits, joined with nothing
  // between them, and every run closed.
  EXPECT_TRUE(LooksLikeDfmField("\"50%\"#13#10\"more\"", '"'));
  EXPECT_TRUE(LooksLikeDfmField("#9\"X\"", '"'));
  EXPECT_FALSE(LooksLikeDfmField("\"File\"", '"'));     // no code
  EXPECT_FALSE(LooksLikeDfmField("#13#10", '"'));       // no quoted run
  EXPECT_FALSE(LooksLikeDfmField("\"a\"#x", '"'));      // "#" without digits
  EXPECT_FALSE(LooksLikeDfmField("\"a\" #13", '"'));    // a space between
  EXPECT_FALSE(LooksLikeDfmField("\"a\"#13\"b", '"'));  // a run left open

  // A quoted value with a CSV escape looks like CSV. A lone "%" before the closing quote, or DFM
  // "#" codes, do not.
  EXPECT_TRUE(LooksLikeCsvField("\"50%%%c%nmore\""));
  EXPECT_TRUE(LooksLikeCsvField("\"File %%s not found\""));
  EXPECT_TRUE(LooksLikeCsvField("\"%%d files\""));
  EXPECT_FALSE(LooksLikeCsvField("\"100%\""));
  EXPECT_FALSE(LooksLikeCsvField("\"50%\"#13#10\"more\""));
}

}  // namespace
}  // namespace kivo::tool
