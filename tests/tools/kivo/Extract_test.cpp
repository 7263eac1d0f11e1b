/*
 * Checks `kivo extract` end to end by running the tool. It writes a PO template from the example
 * forms and holds it up against several things: what `kivo translate --list` reports changing,
 * each dictionary format read back through `convert`, several forms at once, misuse, and a
 * gettext-tools workflow. Unquoted and Changes parse the `--list` output into place and old-text
 * pairs, and the first test matches these against the template's "#:" references. Each test works
 * in the fixture's folder, written "{dir}" in arguments and reached through Path, ReadFile and
 * Files.
 */
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Po.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

// The shipped example forms and dictionaries (this file is tests/tools/kivo/Extract_test.cpp).
std::string Example(const std::string& name) {
  // Four parent_path steps climb from this file past tests/tools/kivo to the folder that holds
  // examples, so moving the file changes the count.
  return (fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "examples" /
          "forms" / name)
      .string();
}

// The text of `quoted`, written by `kivo translate --list` between double quotes with '"', '\'
// and control characters escaped.
std::string Unquoted(const std::string& quoted) {
  std::string text;
  // The loop starts at 1 and stops before the last character, which skips the surrounding quotes.
  // For example, "a\tb" with its quotes yields a, a tab, then b. A string shorter than two
  // characters gives the empty text.
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      text += quoted[i];
      continue;
    }
    // This is the character after the backslash. For \x01, stoi reads the two digits "01" in base
    // 16, giving byte 1, and i then skips past both digits.
    const char c = quoted[++i];
    if (c == 't') {
      text += '\t';
    } else if (c == 'r') {
      text += '\r';
    } else if (c == 'n') {
      text += '\n';
    } else if (c == 'x') {
      text += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      // Any other escaped character, such as '"' or '\', stands for itself.
      text += c;
    }
  }
  return text;
}

// One line of `kivo translate --list`: "PATH PROPERTY: "OLD" -> "NEW"".
struct TChange {
  // This is the path and property joined by ':', the same form as the template's references, so it
  // can key keys_at.
  std::string place;  // PATH:PROPERTY
  std::string old_text;
};

// Each line is cut at its first space (the path), at the first ": \"" after it (the end of the
// property), and at the last "\" -> \"" (the end of the old text). For `Form.Btn Caption: "OK" ->
// "Gut"` the positions are space 8, colon 16 and arrow 21. That gives place "Form.Btn:Caption" and
// the quoted "\"OK\"", which Unquoted turns into OK.
std::vector<TChange> Changes(const std::string& list) {
  std::vector<TChange> changes;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    const size_t colon = line.find(": \"", space);
    const size_t arrow = line.rfind("\" -> \"");
    changes.push_back({line.substr(0, space) + ":" + line.substr(space + 1, colon - space - 1),
                       Unquoted(line.substr(colon + 2, arrow - colon - 1))});
  }
  return changes;
}

class Extract : public KivoTool {
 protected:
  // The entries of the PO file `name` in the test's folder, without its header.
  std::vector<TPoEntry> Entries(const std::string& name) {
    // The header entry is dropped, so tests see only the form's texts.
    std::vector<TPoEntry> entries = ReadPoFile(Path(name));
    std::erase_if(entries, [](const TPoEntry& entry) { return entry.IsHeader(); });
    return entries;
  }
};

TEST_F(Extract, TheTemplateHoldsEveryTextThatTranslatingTheFormChanges) {
  // "{dir}/t.pot" names the same file that Path("t.pot") and ReadFile("t.pot") reach below.
  const RunResult result = Run({"extract", Example("MainForm.dfm"), "-o", "{dir}/t.pot"});
  ASSERT_EQ(result.status, 0) << result.err;
  // A successful extract prints nothing on either stream.
  EXPECT_EQ(result.out + result.err, "");
  // The msgfmt check runs only where msgfmt is installed.
  if (HaveProgram("msgfmt")) {
    EXPECT_EQ(Shell("msgfmt --check -o /dev/null " + ShellQuoted(Path("t.pot"))).status, 0);
  }
  const std::string pot = ReadFile("t.pot");
  // rfind with start 0 returns 0 only when the template begins with the fuzzy header.
  EXPECT_EQ(pot.rfind("#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n", 0), 0u) << pot;
  EXPECT_NE(pot.find("\n#: MainForm.MainMenu.FileMenu.OpenItem:Caption\nmsgid \"&Open...\"\n"
                     "msgstr \"\"\n"),
            std::string::npos)
      << pot;

  std::map<std::string, std::set<std::string>> keys_at;  // place → the keys whose answer went there
  std::set<std::string> keys;
  for (const TPoEntry& entry : Entries("t.pot")) {
    // insert().second is false when a msgid has already been seen, so each text must appear in one
    // entry only, with all its places as references.
    EXPECT_TRUE(keys.insert(entry.id).second) << "twice: " << entry.id;
    EXPECT_EQ(entry.translation, "");
    // No context is written when no --seqno is given; the next test shows a sequence number
    // turning into the context.
    EXPECT_FALSE(entry.context);
    for (const std::string& place : entry.references) keys_at[place].insert(entry.id);
  }

  // Each text that translating the form with a shipped dictionary changes was asked for where
  // it changed: the whole text, or in a list view's row and a tree's node, each of its parts.
  const std::vector<std::vector<std::string>> dictionaries = {
      {"--use", "German"},
      {"--use", "Italian"},
      {"--dict", Example("French.ktf")},
      {"--dict", Example("Spanish.kbf")},
  };
  for (const std::vector<std::string>& dictionary : dictionaries) {
    SCOPED_TRACE(dictionary[1]);
    std::vector<std::string> args = {"translate", Example("MainForm.dfm"), "--codepage", "65001",
                                     "--list"};
    args.insert(args.end(), dictionary.begin(), dictionary.end());
    const RunResult list = Run(args);
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<TChange> changes = Changes(list.out);
    // Requiring at least 50 changes keeps the loop below from passing on an empty list.
    EXPECT_GE(changes.size(), 50u);
    for (const TChange& change : changes) {
      SCOPED_TRACE(change.place);
      // operator[] yields an empty set for a place the template never named, which the next
      // assertion rejects.
      const std::set<std::string>& asked = keys_at[change.place];
      ASSERT_FALSE(asked.empty());
      // Rows of a list view and nodes of a tree are translated part by part, so their old text
      // holds each key as a piece rather than being equal to one key.
      const bool composite = change.place.find(":Items.Rows[") != std::string::npos ||
                             change.place.find(":Items.Nodes[") != std::string::npos;
      if (!composite) {
        EXPECT_TRUE(asked.contains(change.old_text)) << change.old_text;
      }
      // Every key asked for at this place must occur inside the old text.
      for (const std::string& key : asked)
        EXPECT_NE(change.old_text.find(key), std::string::npos) << key;
    }
  }
}

TEST_F(Extract, TheTemplateTakesEveryFormatWithTheCodePageAndSequenceNumberGiven) {
  ASSERT_EQ(Run({"extract", Example("MainForm.dfm"), "-o", "{dir}/t.pot"}).status, 0);
  std::vector<std::string> keys;
  for (const TPoEntry& entry : Entries("t.pot")) keys.push_back(entry.id);

  // The output format follows the extension. The sequence number 2 becomes the PO context, and the
  // SeqNo field in the other formats.
  for (const std::string name : {"t.ktc", "t.ktf", "t.kbf", "t.csv", "t.po"}) {
    SCOPED_TRACE(name);
    const RunResult result = Run({"extract", Example("MainForm.dfm"), "-o", Path(name),
                                  "--codepage", "65001", "--seqno", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    if (name == "t.po") {
      const std::vector<TPoEntry> entries = Entries(name);
      // Entries come in the same order as the plain template's keys.
      ASSERT_EQ(entries.size(), keys.size());
      for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(entries[i].id, keys[i]);
        EXPECT_EQ(entries[i].context, std::optional<std::string>("2"));
      }
      continue;
    }
    // Through convert, which reads every format, into the CSV flavour.
    const RunResult converted = Run({"convert", Path(name), Path("check.ktc")});
    ASSERT_EQ(converted.status, 0) << converted.err;
    TFileStream file(Path("check.ktc"), fmOpenRead);
    TTextCSVStreamDDReader reader(file);
    // The fields are DDKey, CodePage, SeqNo and DisplayValue. The display value stays null because
    // nothing is translated yet.
    ASSERT_EQ(reader._GetFieldCount(), 4);
    EXPECT_EQ(reader._GetFieldName(0), "DDKey");
    EXPECT_EQ(reader._GetFieldName(3), "DisplayValue");
    size_t i = 0;
    for (; !reader._Eof(); reader._Next(), ++i) {
      ASSERT_LT(i, keys.size());
      EXPECT_EQ(reader._GetFieldValue(0), keys[i]);
      EXPECT_EQ(reader._GetFieldValue(1), "65001");
      EXPECT_EQ(reader._GetFieldValue(2), "2");
      EXPECT_TRUE(reader._FieldIsNull(3));
    }
    // This catches a dictionary with fewer records than the template has keys.
    EXPECT_EQ(i, keys.size());
  }
}

TEST_F(Extract, SeveralFormsGiveOneTemplate) {
  const RunResult result =
      Run({"extract", Example("MainForm.dfm"), Example("Foreign.dfm"), "-o", "{dir}/t.pot"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::set<std::string> roots;
  for (const TPoEntry& entry : Entries("t.pot"))
    for (const std::string& place : entry.references)
      roots.insert(place.substr(0, place.find_first_of(".:")));
  EXPECT_EQ(roots, (std::set<std::string>{"CustomerForm", "MainForm"}));
}

TEST_F(Extract, MisuseAndUnreadableFormsLeaveTheTemplateAsItWas) {
  // The old contents let each case show that a failure leaves the template untouched.
  WriteFile("t.pot", "old contents");
  WriteFile("Bad.dfm", "object Bad: TForm\n  Caption = 'x'\n  Captionx = 'y'\nend\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string hint = "Try 'kivo extract --help'.\n";
  // Misuse ends with status 2 and the help hint. A form that cannot be read ends with status 1 and
  // no hint.
  const std::vector<Case> cases = {
      {"no -o", {Example("MainForm.dfm")}, 2, "kivo: missing option -o TEMPLATE\n" + hint},
      {"no form", {"-o", "{dir}/t.pot"}, 2, "kivo: missing argument FORM\n" + hint},
      {"unknown extension",
       {Example("MainForm.dfm"), "-o", "{dir}/t.txt"},
       2,
       "kivo: unknown dictionary format of \"{dir}/t.txt\" (give --to ID)\n" + hint},
      {"--charset for a dictionary",
       {Example("MainForm.dfm"), "-o", "{dir}/t.ktc", "--charset", "UTF-8"},
       2,
       "kivo: option \"--charset\" applies only to a PO template\n" + hint},
      {"missing form",
       {"{dir}/None.dfm", "-o", "{dir}/t.pot"},
       1,
       "kivo: Cannot open file \"{dir}/None.dfm\". No such file or directory\n"},
      {"unknown property, strictly",
       {"{dir}/Bad.dfm", "-o", "{dir}/t.pot", "--strict"},
       1,
       "kivo: Unknown property 'Captionx' of Bad (TForm) at {dir}/Bad.dfm:3\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, Expand(row.err));
    EXPECT_EQ(ReadFile("t.pot"), "old contents");
    // No output file is left behind either, for example t.txt or t.ktc.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Bad.dfm", "t.pot"}));
  }
}

// The workflow of the README's "Translating with gettext tools": a template of the form's texts
// and of the messages the code passes to the message functions, a catalogue for German made
// from it, translated (here by msgmerge, from a compendium of the shipped German dictionary),
// converted into a dictionary that translates the form as the shipped one does.
TEST_F(Extract, TheGettextWorkflowTranslatesTheFormAsTheShippedDictionaryDoes) {
  // Each gettext program the commands need must be installed, or the test is skipped.
  for (const char* program : {"xgettext", "msgcat", "msginit", "msgmerge"})
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
  // This source is never compiled; only xgettext reads it.
  WriteFile("Messages.cpp",
            "void Ask(kivo::TKivoMsgBox* box) {\n"
            "  kivo::MultiShowMessage(\"File saved\", \"65001\", \"\", \"Main\");\n"
            "  kivo::MultiMessageBox(0, \"Delete the file?\", \"Confirm\", 0, \"65001\", \"\", "
            "\"Main\");\n"
            "  box->MessageDlg2(\"Saved %d files\", kivo::mtInformation, {}, 0, args, \"\");\n"
            "  kivo::KivoDDStorage->GetDisplayValue(\"Main\", \"Ready\", \"65001\", \"\");\n"
            "}\n");
  const std::string dir = ShellQuoted(dir_.string());
  // The bare "--keyword=" drops xgettext's default keywords. "N" names the argument that holds the
  // msgid, and "Nt" applies only to calls with N arguments, so GetDisplayValue:2,4t takes "Ready"
  // from the four-argument call.
  const std::string keywords =
      "--keyword= --keyword=MultiShowMessage:1 --keyword=MultiShowMessage2:1 "
      "--keyword=MultiMessageBox:2 --keyword=MultiMessageBox2:2 --keyword=MultiMessageDlg:1 "
      "--keyword=MultiMessageDlg2:1 --keyword=ShowMessage:1 --keyword=ShowMessage2:1 "
      "--keyword=MessageBox:2 --keyword=MessageBox2:2 --keyword=MessageDlg:1 "
      "--keyword=MessageDlg2:1 --keyword=GetDisplayValue:1,2t --keyword=GetDisplayValue:1,3t "
      "--keyword=GetDisplayValue:2,4t";
  // The second xgettext run adds the message box captions (argument 3, here "Confirm") to
  // messages.pot through -j.
  const std::string captions =
      "--keyword= --keyword=MultiMessageBox:3 --keyword=MultiMessageBox2:3 --keyword=MessageBox:3 "
      "--keyword=MessageBox2:3";
  const std::vector<std::string> commands = {
      "xgettext --c++ --from-code=UTF-8 " + keywords + " -o messages.pot Messages.cpp",
      "xgettext --c++ --from-code=UTF-8 -j " + captions + " -o messages.pot Messages.cpp",
      "msgcat forms.pot messages.pot -o app.pot",
      "msginit --no-translator -l de_DE.UTF-8 -i app.pot -o de.po",
      "msgmerge --quiet -C german.po -U de.po app.pot",
  };
  // The template must exist before msgcat reads forms.pot.
  ASSERT_EQ(
      Run({"extract", Example("MainForm.dfm"), "-o", "{dir}/forms.pot", "--codepage", "65001"})
          .status,
      0);
  // german.po serves as msgmerge's compendium (-C) and supplies the translations.
  ASSERT_EQ(Run({"convert", Example("German.ktc"), "{dir}/german.po"}).status, 0);
  for (const std::string& command : commands) {
    // Commands run in the test folder so that their relative file names resolve there.
    const ShellResult result = Shell("cd " + dir + " && " + command);
    ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
  }
  std::set<std::string> messages;
  for (const TPoEntry& entry : Entries("messages.pot")) messages.insert(entry.id);
  // The set holds the four message texts plus the "Confirm" caption.
  EXPECT_EQ(messages, (std::set<std::string>{"File saved", "Delete the file?", "Confirm",
                                             "Saved %d files", "Ready"}));

  const RunResult converted =
      Run({"convert", "{dir}/de.po", "{dir}/de.ktc", "--codepage", "65001"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  // What the shipped dictionary does not know stays untranslated: four of the code's messages
  // and the menu's separator "-".
  EXPECT_EQ(converted.err, Expand("kivo: left out 5 untranslated entries of \"{dir}/de.po\" "
                                  "(--untranslated to keep them)\n"));
  const RunResult ours =
      Run({"translate", Example("MainForm.dfm"), "--dict", "{dir}/de.ktc", "--codepage", "65001"});
  const RunResult shipped =
      Run({"translate", Example("MainForm.dfm"), "--use", "German", "--codepage", "65001"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(shipped.status, 0) << shipped.err;
  // The dictionary built by the workflow must produce exactly the shipped German translation of
  // the form.
  EXPECT_EQ(ours.out, shipped.out);
}

}  // namespace
}  // namespace kivo::tool
