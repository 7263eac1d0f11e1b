// kivo translate and kivo extract on the texts beyond the standard handlers: the classes of
// RegisterMoreClassMethods, the kept texts of classes the platform does not know, and --texts.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "support/CsvDictionary.h"
#include "tools/kivo/Po.h"

namespace kivo::tool {
namespace {

// A form of another application with every class that has texts beyond the standard handlers.
// The form of every class whose texts people see, tests/data/faultforms/visible-texts.dfm.
std::string VisibleTextsForm() {
  // KIVO_TEST_DATA overrides the data folder. Without it, the relative "tests/data" is found only
  // when the tests run from the folder that holds tests.
  const char* data = std::getenv("KIVO_TEST_DATA");
  const std::string path =
      std::string(data != nullptr ? data : "tests/data") + "/faultforms/visible-texts.dfm";
  std::ifstream file(path, std::ios::binary);
  // A missing file fails the test but still returns an empty string, so SetUp goes on and writes
  // an empty form.
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every text of that form for the user, with the place `kivo translate --list` names.
const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"TextsForm:Caption", "Texts"},
    {"TextsForm.Kind:Caption", "Kind"},
    {"TextsForm.Kind:Items.Strings[0]", "Letter"},
    {"TextsForm.Kind:Items.Strings[1]", "Invoice"},
    {"TextsForm.OkButton:Caption", "OK"},
    {"TextsForm.Note:Caption", "Note"},
    {"TextsForm.Link:Caption", "See <a>help</a>"},
    {"TextsForm.Bar.NewButton:Caption", "New"},
    {"TextsForm.Search:TextHint", "Search"},
    {"TextsForm.Colour:Items.Strings[0]", "Red"},
    {"TextsForm.Colour:TextHint", "Colour"},
    {"TextsForm.Icons:ItemsEx[0].Caption", "Folder"},
    {"TextsForm.Groups.General:Caption", "General"},
    {"TextsForm.Open:Filter", "Text files|*.txt|All files|*.*"},
    {"TextsForm.Open:Title", "Open"},
    {"TextsForm.Ask:Buttons[0].Caption", "Keep"},
    {"TextsForm.Ask:Title", "Keep it?"},
    {"TextsForm.Grid:Hint", "Orders"},
    {"TextsForm.Grid:Caption", "Grid"},
    {"TextsForm.Grid:Items.Strings[0]", "One"},
    {"TextsForm.Grid:Columns[0].Title.Caption", "Name"},
};

// The keys the form's translation asks for.
const std::set<std::string> kKeys = {
    "Texts",  "Kind",     "Letter", "Invoice", "OK",      "Note",       "See <a>help</a>", "New",
    "Search", "Red",      "Colour", "Folder",  "General", "Text files", "All files",       "Open",
    "Keep",   "Keep it?", "Orders", "Grid",    "One",     "Name"};

// Every test starts from Texts.dfm and de.ktc, which maps each key of kKeys to "DE " followed by
// the key.
class Texts : public KivoTool {
 protected:
  void SetUp() override {
    KivoTool::SetUp();
    WriteFile("Texts.dfm", VisibleTextsForm());
    std::vector<std::vector<std::string>> rows;
    // The key and its "DE " value fill the first and fourth columns; the code page and sequence
    // columns stay empty. kKeys is a std::set, so the records come in sorted order.
    for (const std::string& key : kKeys) rows.push_back({key, "", "", "DE " + key});
    // The standard rules never ask for NAME. Only the test whose rules add Columns.FieldName
    // expects it to be translated.
    rows.push_back({"NAME", "", "", "DE NAME"});  // data the rules may be told to translate
    WriteFile("de.ktc", testing::CsvDictionary(rows));
  }

  // The places and old texts of `kivo translate --list` output.
  static std::set<std::pair<std::string, std::string>> Changes(const std::string& list) {
    // A set, so a text listed twice counts once and the order of the lines does not matter.
    std::set<std::pair<std::string, std::string>> changes;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
      // A line such as `TextsForm.Open Filter: "Text files|*.txt|All files|*.*" -> "…"` becomes
      // ("TextsForm.Open:Filter", "Text files|*.txt|All files|*.*"). The place runs up to the
      // first space, the property up to `: "`, and the old text up to the last `" -> "`, so a new
      // text holding that sequence would cut the old one short.
      const size_t space = line.find(' ');
      const size_t colon = line.find(": \"", space);
      const size_t arrow = line.rfind("\" -> \"");
      changes.emplace(line.substr(0, space) + ":" + line.substr(space + 1, colon - space - 1),
                      line.substr(colon + 3, arrow - colon - 3));
    }
    return changes;
  }
};

// The listed changes must equal kTexts as a set: every text for the user changes and nothing else
// does, including NAME.
TEST_F(Texts, TranslateChangesEveryTextForTheUserAndNoData) {
  const RunResult result =
      Run({"translate", "{dir}/Texts.dfm", "--dict", "{dir}/de.ktc", "--list", "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::set<std::pair<std::string, std::string>> expected(kTexts.begin(), kTexts.end());
  EXPECT_EQ(Changes(result.out), expected) << result.out;
  // A filter is translated piece by piece. Its two descriptions are separate keys, and its
  // patterns are left as they are.
  EXPECT_NE(result.out.find("TextsForm.Open Filter: \"Text files|*.txt|All files|*.*\" -> "
                            "\"DE Text files|*.txt|DE All files|*.*\"\n"),
            std::string::npos)
      << result.out;
}

TEST_F(Texts, ExtractListsExactlyTheKeysTranslateAsksFor) {
  // The comparison runs one way only. The keys must equal kKeys exactly, and every place of kTexts
  // must be referenced, though the file may name more places.
  const RunResult result = Run({"extract", "{dir}/Texts.dfm", "-o", "{dir}/t.pot"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::set<std::string> keys;
  std::set<std::string> places;
  for (const TPoEntry& entry : ReadPoFile(Path("t.pot"))) {
    // The header entry carries no key of the form.
    if (entry.IsHeader()) continue;
    keys.insert(entry.id);
    places.insert(entry.references.begin(), entry.references.end());
  }
  EXPECT_EQ(keys, kKeys);
  for (const auto& [place, text] : kTexts) EXPECT_TRUE(places.contains(place)) << place;
}

// In the first file, "+" adds FieldName of TMyGrid's columns and "-TMy*" drops Items.Strings from
// every class whose name starts with TMy; a trailing "#" comment is allowed. The second file then
// drops TMyGrid's Caption, and the two --texts files apply together.
TEST_F(Texts, AUserTableAddsAndRemovesTexts) {
  WriteFile("app.rules",
            "# Our grid's column names are shown as they are.\n"
            "+TMyGrid Columns.FieldName\n"
            "-TMy* Items.Strings   # data\n");
  WriteFile("more.rules", "-TMyGrid Caption\n");
  const RunResult result =
      Run({"translate", "{dir}/Texts.dfm", "--dict", "{dir}/de.ktc", "--list", "--quiet", "--texts",
           "{dir}/app.rules", "--texts", "{dir}/more.rules"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::set<std::pair<std::string, std::string>> expected(kTexts.begin(), kTexts.end());
  expected.erase({"TextsForm.Grid:Items.Strings[0]", "One"});
  expected.erase({"TextsForm.Grid:Caption", "Grid"});
  expected.insert({"TextsForm.Grid:Columns[0].FieldName", "NAME"});
  EXPECT_EQ(Changes(result.out), expected) << result.out;

  // extract takes the same rules, so NAME becomes a key and One does not. The quotes keep "One"
  // from matching inside another string.
  const RunResult extract = Run({"extract", "{dir}/Texts.dfm", "-o", "{dir}/t.ktc", "--texts",
                                 "{dir}/app.rules", "--texts", "{dir}/more.rules"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  const std::string dictionary = ReadFile("t.ktc");
  EXPECT_NE(dictionary.find("\"NAME\""), std::string::npos) << dictionary;
  EXPECT_EQ(dictionary.find("\"One\""), std::string::npos) << dictionary;
}

TEST_F(Texts, AFaultyOrMissingTableIsAnErrorNamingItsFileAndLine) {
  WriteFile("bad.rules", "+* Prompt\nTMyGrid Caption\n");
  WriteFile("out.pot", "before");
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{"translate", "{dir}/Texts.dfm", "--dict", "{dir}/de.ktc", "--texts", "{dir}/bad.rules"},
       "kivo: text rule \"TMyGrid Caption\" does not start with '+' or '-' at {dir}/bad.rules:2\n"},
      {{"extract", "{dir}/Texts.dfm", "-o", "{dir}/out.pot", "--texts", "{dir}/bad.rules"},
       "kivo: text rule \"TMyGrid Caption\" does not start with '+' or '-' at {dir}/bad.rules:2\n"},
      {{"translate", "{dir}/Texts.dfm", "--dict", "{dir}/de.ktc", "--texts", "{dir}/none.rules"},
       "kivo: Cannot open file \"{dir}/none.rules\". No such file or directory\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, 1);
    // Errors go only to standard error.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err));
  }
  // extract fails before writing, so out.pot keeps its contents.
  EXPECT_EQ(ReadFile("out.pot"), "before");
  // --texts with no file after it is a usage error, status 2.
  const RunResult usage = Run({"translate", "{dir}/Texts.dfm", "--texts"});
  EXPECT_EQ(usage.status, 2);
}

}  // namespace
}  // namespace kivo::tool
