/*
 * Tests TTextRules, the table that decides whether a property path on an object is translated.
 * Translates takes the object's class names, its own class first and then its ancestors, and the
 * path split at dots. Parse adds rules from text, one per line, each recording its file and line;
 * where several rules match, the last one decides. The tests cover the default table, a user table
 * read on top of it, an empty table, and the errors Parse raises for faulty lines.
 */
#include "kivo/formtexts/TextRules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Errors.h"

namespace kivo {
namespace {

using Names = std::vector<std::string>;

// Texts a user reads are translated by default; values and data, such as Text, Lines, FieldName
// and Font.Name, are not.
TEST(TextRules, DefaultTableTranslatesTextsForTheUserAndLeavesData) {
  const TTextRules rules = TTextRules::Default();
  struct Row {
    Names classes;
    Names path;
    bool translated;
  };
  const Row rows[] = {
      {{"TJvButton"}, {"Caption"}, true},
      {{"TJvButton"}, {"caption"}, true},  // names as files spell them, in any letter case
      {{"TJvButton"}, {"Hint"}, true},
      {{"TsEdit"}, {"TextHint"}, true},
      {{"TJvOpenDialog"}, {"Title"}, true},
      {{"TJvOpenDialog"}, {"Filter"}, true},
      {{"TStringField"}, {"DisplayLabel"}, true},
      {{"TJvComboBox"}, {"Items", "Strings"}, true},
      {{"TJvTabBar"}, {"Tabs", "Strings"}, true},
      {{"TJvDBGrid"}, {"Columns", "Title", "Caption"}, true},
      {{"TJvListView"}, {"Columns", "Caption"}, true},
      {{"TJvStatusBar"}, {"Panels", "Text"}, true},
      {{"TLabeledEdit"}, {"EditLabel", "Caption"}, true},
      // Data, and what is no text at all.
      {{"TsEdit"}, {"Text"}, false},
      {{"TJvComboBox"}, {"Text"}, false},
      {{"TJvMemo"}, {"Lines", "Strings"}, false},
      {{"TJvButton"}, {"Name"}, false},
      {{"TJvButton"}, {"Font", "Name"}, false},
      {{"TJvDBGrid"}, {"Columns", "FieldName"}, false},
      {{"TJvDBGrid"}, {"Columns", "Title", "Font", "Name"}, false},
  };
  for (const Row& row : rows) {
    std::string path;
    // The dotted path is built only to label the trace.
    for (const std::string& part : row.path) path += (path.empty() ? "" : ".") + part;
    SCOPED_TRACE(row.classes[0] + " " + path);
    EXPECT_EQ(rules.Translates(row.classes, row.path), row.translated);
  }
}

TEST(TextRules, TheLastMatchingRuleDecides) {
  TTextRules rules = TTextRules::Default();
  // Comments after #, blank lines, a tab before the sign, a space after it, double spaces and a
  // CRLF ending are all accepted, as the TMemoX row shows.
  rules.Parse(
      "# Additions and removals for one application.\n"
      "\n"
      "+TMyGrid Columns.Title.Hint   # a column's tip\n"
      "-TSynEdit Hint\n"
      "-TJv* Caption\n"
      "+TJvLabel Caption\n"
      "\t+ TMemoX  Lines.Strings \r\n"
      "-* Title\n"
      "+TCustomEdit Text\n",
      "app.rules");
  struct Row {
    Names classes;
    Names path;
    bool translated;
  };
  // "-TJv* Caption" matches by class prefix; "-* Title" removes Title only as a whole path, so
  // Columns.Title keeps its earlier rule.
  const Row rows[] = {
      {{"TMyGrid"}, {"Columns", "Title", "Hint"}, true},
      {{"TOtherGrid"}, {"Columns", "Title", "Hint"}, false},  // only TMyGrid's
      {{"TSynEdit"}, {"Hint"}, false},
      {{"TSynMemo"}, {"Hint"}, true},
      {{"TJvButton"}, {"Caption"}, false},  // a prefix
      {{"tjvbutton"}, {"Caption"}, false},
      {{"TJvLabel"}, {"Caption"}, true},  // a later rule wins
      {{"TMemoX"}, {"Lines", "Strings"}, true},
      {{"TJvOpenDialog"}, {"Title"}, false},
      {{"TJvGrid"}, {"Columns", "Title"}, true},  // *.Title is another path
      // A known class answers to its ancestors' names.
      {{"TEdit", "TCustomEdit", "TWinControl"}, {"Text"}, true},
      {{"TMemoX"}, {"Text"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.classes[0] + " " + row.path[0]);
    EXPECT_EQ(rules.Translates(row.classes, row.path), row.translated);
  }
  ASSERT_FALSE(rules.Rules().empty());
  EXPECT_EQ(rules.Rules().back().file_name, "app.rules");
  EXPECT_EQ(rules.Rules().back().line, 9);
}

TEST(TextRules, AnEmptyTableTranslatesNothing) {
  TTextRules rules;
  // A default-constructed table has no rules, so no path matches.
  EXPECT_FALSE(rules.Translates({"TJvButton"}, {"Caption"}));
  // Comment-only and blank lines add no rules.
  rules.Parse("# nothing\n\n   \n", "empty.rules");
  EXPECT_TRUE(rules.Rules().empty());
}

TEST(TextRules, FaultyLinesAreErrorsNamingTheFileAndLine) {
  struct Row {
    const char* line;
    const char* message;
  };
  // A trailing comment is stripped before the checks, as the messages quoting "*TMyGrid Caption"
  // and "+TMyGrid" show.
  const Row rows[] = {
      {"TMyGrid Caption", "text rule \"TMyGrid Caption\" does not start with '+' or '-'"},
      {"*TMyGrid Caption  # x", "text rule \"*TMyGrid Caption\" does not start with '+' or '-'"},
      {"+TMyGrid", "text rule \"+TMyGrid\" names no property"},
      {"+TMyGrid # Caption", "text rule \"+TMyGrid\" names no property"},
      {"-", "text rule \"-\" names no property"},
      {"+TMyGrid Caption Hint",
       "text rule \"+TMyGrid Caption Hint\" has more than a class and a "
       "property"},
      {"+TMy-Grid Caption", "text rule \"+TMy-Grid Caption\": invalid class \"TMy-Grid\""},
      {"+*TMyGrid Caption", "text rule \"+*TMyGrid Caption\": invalid class \"*TMyGrid\""},
      {"+TMyGrid Columns..Caption",
       "text rule \"+TMyGrid Columns..Caption\": invalid property \"Columns..Caption\""},
      {"+TMyGrid Caption.", "text rule \"+TMyGrid Caption.\": invalid property \"Caption.\""},
      {"+TMyGrid Items[0]", "text rule \"+TMyGrid Items[0]\": invalid property \"Items[0]\""},
      {"+TMyGrid Col*", "text rule \"+TMyGrid Col*\": invalid property \"Col*\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TTextRules rules;
    // The faulty line is third, after a rule and a comment, so each message ends with "at
    // app.rules:3".
    const std::string text = std::string("+* Caption\n# fine so far\n") + row.line + "\n+* Hint\n";
    EXPECT_TRUE(testing::Raises<Exception>([&] { rules.Parse(text, "app.rules"); },
                                           std::string(row.message) + " at app.rules:3"));
    // Only the rule read before the faulty line stays; the rule after it is never added.
    EXPECT_EQ(rules.Rules().size(), 1u);  // the lines before stay
  }
}

}  // namespace
}  // namespace kivo
