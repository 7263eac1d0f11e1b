/*
 * Tests the translate command of the kivo tool from end to end. Each test runs the tool through
 * the KivoTool fixture's Run on copies of the example forms and dictionaries, then checks the exit
 * status, standard output and standard error. Translated forms are checked against a model built
 * here: Flatten turns a form's text into an ordered list of object path, property, kind and text;
 * ReadDictionary reads a dictionary's keys and display values; Translated applies those records to
 * one text. SetUp copies the examples into dir_ before each test, because the tests read, change
 * and delete those copies by name. Status 0 is success, possibly with warnings; 1 is a failure
 * while reading or writing; 2 is a usage error.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

// The shipped example forms and dictionaries (this file is tests/tools/kivo/Translate_test.cpp).
fs::path ExamplesDir() {
  // Four parent_path steps climb from the source file to the repository root: tests/tools/kivo,
  // then tests/tools, then tests, then the root, under which examples/forms is found. The result
  // is only as absolute as __FILE__ is.
  return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "examples" /
         "forms";
}

// One value of a form's syntax tree, written out: where it is, its kind and its text.
struct TFlatValue {
  std::string object;    // Form.Panel.Button
  std::string property;  // Caption, Items.Strings[2], Columns[0].Caption
  // The kind as parsed. It is never kList or kCollection, since FlattenValue replaces those with
  // one entry per element. The pseudo-property "(class)" uses kIdent.
  TFormValue::Kind kind;
  std::string text;  // strings, identifiers, binary data as they are; numbers in decimal; sets
                     // as "[a,b]"
};

// Appends one TFlatValue for each scalar in `value`, recursing through lists and collections and
// adding the position to `property`, so two forms can be compared entry by entry. An empty list or
// collection appends nothing, so losing one shows up only as a different number of entries.
void FlattenValue(const TFormValue& value, const std::string& object, const std::string& property,
                  std::vector<TFlatValue>& values) {
  switch (value.kind) {
    // List items are named by index: Items.Strings = ('a', 'b') becomes Items.Strings[0] with text
    // a and Items.Strings[1] with text b. Nested lists add further brackets.
    case TFormValue::kList:
      for (size_t i = 0; i < value.items.size(); ++i)
        FlattenValue(value.items[i], object, property + "[" + std::to_string(i) + "]", values);
      return;
    // Each collection item adds its fields under the item's index, so the second grid column's
    // Title.Caption becomes Columns[1].Title.Caption, the same spelling that --list prints.
    case TFormValue::kCollection:
      for (size_t i = 0; i < value.collection.size(); ++i)
        for (const TFormValue::Property& field : value.collection[i])
          FlattenValue(field.value, object, property + "[" + std::to_string(i) + "]." + field.name,
                       values);
      return;
    case TFormValue::kSet: {
      std::string text = "[";
      // Every item is followed by a comma, so a set of a and b yields "[a,b,]" and an empty set
      // yields "[]". Sets are only ever compared between two flattenings, so any consistent shape
      // works.
      for (const TFormValue& item : value.items) text += item.text + ",";
      values.push_back({object, property, value.kind, text + "]"});
      return;
    }
    // Integers are compared by their number through std::to_string, not by how the form text
    // spells them.
    case TFormValue::kInteger:
      values.push_back({object, property, value.kind, std::to_string(value.integer)});
      return;
    // Strings, identifiers, binary data and any other kind keep the parser's text, so a translated
    // string appears as a changed text with the same kind.
    default:
      values.push_back({object, property, value.kind, value.text});
      return;
  }
}

// Walks an object depth first: its class, then its properties in order, then its children. This is
// the order of the form text.
void FlattenObject(const TFormObject& object, const std::string& parent,
                   std::vector<TFlatValue>& values) {
  // The root has no parent and is named on its own; a child of Panel in Form becomes
  // Form.Panel.Child, the same path that --list prints.
  const std::string path = parent.empty() ? object.name : parent + "." + object.name;
  // The class is kept as a pseudo-property, so a changed class, or an object that moved, breaks
  // the entry-by-entry comparison.
  values.push_back({path, "(class)", TFormValue::kIdent, object.class_name});
  for (const TFormValue::Property& property : object.properties)
    FlattenValue(property.value, path, property.name, values);
  for (const TFormObject& child : object.children) FlattenObject(child, path, values);
}

// Every value of the form text `text`, in the order of the text.
std::vector<TFlatValue> Flatten(const std::string& text) {
  std::vector<TFlatValue> values;
  FlattenObject(ParseFormText(text, "form"), "", values);
  return values;
}

// The key and display value of every record of a dictionary file.
std::map<std::string, std::string> ReadDictionary(const std::string& file_name) {
  TKivoCore core;
  TFileStream file(file_name, fmOpenRead);
  // ReaderIDForFile picks the reader class from the file name, so the .ktc, .ktf and .kbf examples
  // each get their own format. The file is declared before the reader, so it is destroyed after
  // it.
  const std::unique_ptr<TCustomStreamDDReader> reader =
      GetDDReaderClass(ReaderIDForFile(file_name)).create(file);
  std::map<std::string, std::string> records;
  // Field 0 is DDKey and field 3 is DisplayValue, matching the header
  // "DDKey","CodePage","SeqNo","DisplayValue". Code page and sequence number are ignored, so a key
  // that appears more than once keeps the display value of its last record.
  for (reader->_First(); !reader->_Eof(); reader->_Next())
    records[reader->_GetFieldValue(0)] = reader->_GetFieldValue(3);
  return records;
}

// True for the string properties that hold interface texts, which the walk translates; the
// others (dictionary settings, action categories, memo lines) are data.
bool IsInterfaceText(const std::string& property) {
  // Takes the text after the last dot: "Columns[0].Title.Caption" gives "Caption". Without a dot,
  // rfind returns npos, npos + 1 wraps to 0, and the whole name is kept. Lists are matched by
  // prefix instead, because their last segment is an index such as "Strings[2]"; a memo's
  // Lines.Strings therefore stays data.
  const std::string last = property.substr(property.rfind('.') + 1);
  return last == "Caption" || last == "Hint" || last == "Text" ||
         property.rfind("Items.", 0) == 0 || property.rfind("Tabs.", 0) == 0;
}

// `text` of `property` as the dictionary `records` translates it: list-view rows cell by cell,
// tree nodes after their level.
std::string Translated(const std::map<std::string, std::string>& records,
                       const std::string& property, const std::string& text) {
  // A text without a record comes back unchanged.
  const auto lookup = [&records](const std::string& key) {
    const auto it = records.find(key);
    return it == records.end() ? key : it->second;
  };
  // A node text keeps everything up to and including its first colon and translates the rest:
  // "1:&File" gives "1:" followed by the record for "&File". Without a colon, find returns npos,
  // npos + 1 is 0, and the whole text is looked up.
  if (property.rfind("Items.Nodes[", 0) == 0) {
    const size_t colon = text.find(':');
    return text.substr(0, colon + 1) + lookup(text.substr(colon + 1));
  }
  // Each tab-separated cell is looked up on its own and the tabs are kept: "Name\tSize" gives
  // lookup("Name"), a tab, then lookup("Size"). An empty text is one empty cell, and a trailing
  // tab adds an empty last cell.
  if (property.rfind("Items.Rows[", 0) == 0) {
    std::string row;
    size_t start = 0;
    // When no tab is left, tab is npos and substr takes the rest of the text. The break comes
    // after that last cell is added, so no tab follows it.
    for (size_t tab = text.find('\t');; tab = text.find('\t', start)) {
      row += lookup(text.substr(start, tab - start));
      if (tab == std::string::npos) break;
      row += '\t';
      start = tab + 1;
    }
    return row;
  }
  return lookup(text);
}

// Fixture for the translate command, giving every test its own copies of the example files in
// dir_.
class Translate : public KivoTool {
 protected:
  // Calls the base set-up before copying, then copies each entry of the examples folder into dir_
  // under the same name. Subfolders are not searched.
  void SetUp() override {
    KivoTool::SetUp();
    for (const auto& entry : fs::directory_iterator(ExamplesDir()))
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
  }

  // Checks that `output` is `input` with exactly its interface texts translated by the
  // dictionary `records`: the same objects, properties and values in the same order, every
  // interface text changed (but a menu separator) and every other value as it was. Returns the
  // number of texts that changed.
  int ExpectTranslated(const std::string& input, const std::string& output,
                       const std::map<std::string, std::string>& records) {
    // Both texts are flattened the same way, so the comparison runs entry by entry in text order.
    // Any added, dropped or reordered value shows up.
    const std::vector<TFlatValue> before = Flatten(input);
    const std::vector<TFlatValue> after = Flatten(output);
    EXPECT_EQ(before.size(), after.size());
    int changed = 0;
    // The loop stops at the shorter list, so a size mismatch, already reported above, never
    // indexes past either vector.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
      const TFlatValue& old_value = before[i];
      const TFlatValue& new_value = after[i];
      SCOPED_TRACE(old_value.object + " " + old_value.property);
      EXPECT_EQ(new_value.object, old_value.object);
      EXPECT_EQ(new_value.property, old_value.property);
      EXPECT_EQ(new_value.kind, old_value.kind);
      // Only string values of interface properties must match the model's translation.
      // Identifiers, numbers, sets, binary data and strings of data properties must come back
      // unchanged.
      if (old_value.kind == TFormValue::kString && IsInterfaceText(old_value.property)) {
        EXPECT_EQ(new_value.text, Translated(records, old_value.property, old_value.text));
        // A separator "-" does not have to change, but it still has to equal whatever the model's
        // translation gives.
        if (old_value.text != "-") {
          EXPECT_NE(new_value.text, old_value.text);
        }
      } else {
        EXPECT_EQ(new_value.text, old_value.text);
      }
      // Counts every value that differs. When all expectations hold, this is the number of
      // translated texts, and --list prints one line for each.
      if (new_value.text != old_value.text) ++changed;
    }
    return changed;
  }

  // Counts newline characters, so a last line without one is not counted: "a\nb\n" gives 2 and
  // "a\nb" gives 1.
  static int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  // The example form with its replacer translating it (AutoReplace on) with the dictionary
  // named `dd_name`.
  std::string AutoReplacingForm(const std::string& dd_name) const {
    // Deleting the stored "AutoReplace = False" line leaves AutoReplace unstored, which these
    // tests take as on. The dictionary name is swapped in the line the example already has.
    std::string text = ReadFile("MainForm.dfm");
    const std::string off = "    AutoReplace = False\n";
    const std::string name = "OwnerOption.DDName = 'Italian'";
    // Both checks report a changed example text before erase and replace act on the positions
    // found.
    EXPECT_NE(text.find(off), std::string::npos);
    EXPECT_NE(text.find(name), std::string::npos);
    text.erase(text.find(off), off.size());
    text.replace(text.find(name), name.size(), "OwnerOption.DDName = '" + dd_name + "'");
    return text;
  }

  // `text` without its replacer's "AutoReplace = False" line.
  static std::string WithoutAutoReplaceLine(std::string text) {
    // Lets a translated copy of the unchanged example, which still has this line, be compared with
    // output from a form built by AutoReplacingForm, which lacks it. A text without the line is
    // returned as it is.
    const std::string off = "    AutoReplace = False\n";
    const size_t at = text.find(off);
    if (at != std::string::npos) text.erase(at, off.size());
    return text;
  }
};

TEST_F(Translate, ExampleFormIsInTheWritersLayoutAndStoresItalianAsCSVBytes) {
  const std::string text = ReadFile("MainForm.dfm");
  // Parsing the example and writing it back gives the same text, so later output differences come
  // from translation, not from the writer's layout.
  EXPECT_EQ(FormObjectToText(ParseFormText(text, "MainForm.dfm")), text);
  WriteFile("none.ktc", "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n");
  // Strict: the example needs nothing that the platform does not know.
  const RunResult result = Run({"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/none.ktc",
                                "--codepage", "65001", "--strict"});
  // The header-only dictionary can change no text and draws a "has no records" warning, so only
  // the status and the unchanged output are checked. --strict also makes any unknown class or
  // property a failure.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, text);

  // Binary data is flattened as its bytes, so the Data of the ItalianDictionary component can be
  // compared directly with the Italian.ktc file.
  std::string data;
  for (const TFlatValue& value : Flatten(text))
    if (value.object == "MainForm.ItalianDictionary" && value.property == "Dictionary.Data")
      data = value.text;
  EXPECT_EQ(data, ReadFile("Italian.ktc"));
}

// German and Italian are named by --use: one is loaded from a file the form names, the other is
// stored in the form. French and Spanish come in by --dict in the .ktf and .kbf formats.
TEST_F(Translate, ExampleGetsEveryInterfaceTextTranslatedInEachLanguage) {
  struct Language {
    const char* name;
    std::vector<std::string> dictionary;  // the options that choose the dictionary
    std::string records;                  // the file that holds its records
    std::string caption;                  // the --list line of the form's caption
  };
  const std::vector<Language> languages = {
      {"German, the form's own file dictionary",
       {"--use", "German"},
       "German.ktc",
       "MainForm Caption: \"Document Manager\" -> \"Dokumentverwaltung\""},
      {"French, DFM flavour",
       {"--dict", "{dir}/French.ktf"},
       "French.ktf",
       "MainForm Caption: \"Document Manager\" -> \"Gestionnaire de documents\""},
      {"Spanish, binary",
       {"--dict", "{dir}/Spanish.kbf"},
       "Spanish.kbf",
       "MainForm Caption: \"Document Manager\" -> \"Gestor de documentos\""},
      {"Italian, stored in the form",
       {"--use", "Italian"},
       "Italian.ktc",
       "MainForm Caption: \"Document Manager\" -> \"Gestione documenti\""},
  };
  const std::string input = ReadFile("MainForm.dfm");
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    std::vector<std::string> args = {"translate", "{dir}/MainForm.dfm", "--codepage", "65001"};
    args.insert(args.end(), language.dictionary.begin(), language.dictionary.end());
    const RunResult form = Run(args);
    EXPECT_EQ(form.status, 0);
    EXPECT_EQ(form.err, "");
    // Italian's records are read from Italian.ktc, which the previous test shows is byte for byte
    // the dictionary stored in the form.
    const int changed = ExpectTranslated(input, form.out, ReadDictionary(Path(language.records)));

    args.push_back("--list");
    const RunResult list = Run(args);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    // With --list the tool prints one line per changed text instead of the form. Its line count
    // therefore equals the changes ExpectTranslated counted, and the form's own caption comes
    // first.
    EXPECT_EQ(Lines(list.out), changed);
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), language.caption);
  }
  // The form file itself is never written; every translation went to standard output.
  EXPECT_EQ(ReadFile("MainForm.dfm"), input);
}

TEST_F(Translate, ListShowsPathPropertyAndQuotedTexts) {
  WriteFile("Dialog.dfm",
            "object Dialog: TForm\n"
            "  Caption = 'Say \"hi\"'\n"
            "  object Tabs: TTabControl\n"
            "    Tabs.Strings = (\n"
            "      'One'\n"
            "      'Two')\n"
            "  end\n"
            "  object Header: THeaderControl\n"
            "    Sections = <\n"
            "      item\n"
            "        Text = 'Left'\n"
            "      end\n"
            "      item\n"
            "        Text = 'Right'\n"
            "      end>\n"
            "  end\n"
            "  object Panel: TPanel\n"
            "    Hint = 'C:\\Temp'\n"
            "    object Label: TLabel\n"
            "      Caption = 'Two'\n"
            "    end\n"
            "    object TLabel\n"
            "      Caption = 'Right'\n"
            "    end\n"
            "  end\n"
            "end\n");
  WriteFile("de.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"Say \"\"hi\"\"\",\"1252\",,\"Sag \"\"hallo\"\"\t!\",\r\n"
            "\"Two\",\"1252\",,\"Zwei\",\r\n"
            "\"Right\",\"1252\",,\"Rechts\",\r\n"
            "\"C:\\Temp\",\"1252\",,\"D:\\Tmp\",\r\n");
  const RunResult result = Run(
      {"translate", "{dir}/Dialog.dfm", "--dict", "{dir}/de.ktc", "--codepage", "1252", "--list"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "Dialog Caption: \"Say \\\"hi\\\"\" -> \"Sag \\\"hallo\\\"\\t!\"\n"
            "Dialog.Tabs Tabs.Strings[1]: \"Two\" -> \"Zwei\"\n"
            "Dialog.Header Sections[1].Text: \"Right\" -> \"Rechts\"\n"
            "Dialog.Panel Hint: \"C:\\\\Temp\" -> \"D:\\\\Tmp\"\n"
            "Dialog.Panel.Label Caption: \"Two\" -> \"Zwei\"\n"
            "Dialog.Panel.(TLabel#1) Caption: \"Right\" -> \"Rechts\"\n");

  // Every record has code page 1252, so with 936 nothing is translated. The listing is empty and
  // the status is still 0; the code-page warning goes to standard error.
  const RunResult nothing = Run(
      {"translate", "{dir}/Dialog.dfm", "--dict", "{dir}/de.ktc", "--codepage", "936", "--list"});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.out, "");
}

// A grid column without a caption of its own shows a default one (here its field's name); when
// the walk translates it, the listing shows that default as the old text, wherever the grid sits.
TEST_F(Translate, ListShowsTheDefaultTitleOfAGridColumnItTranslated) {
  WriteFile("Grids.dfm",
            "object Grids: TForm\n"
            "  object Top: TDBGrid\n"
            "    Columns = <\n"
            "      item\n"
            "        FieldName = 'Price'\n"
            "      end\n"
            "      item\n"
            "        FieldName = 'Qty'\n"
            "        Title.Caption = 'Count'\n"
            "      end\n"
            "      item\n"
            "        FieldName = 'Code'\n"
            "      end>\n"
            "  end\n"
            "  object Panel: TPanel\n"
            "    object Bottom: TDBGrid\n"
            "      Columns = <\n"
            "        item\n"
            "          FieldName = 'Code'\n"
            "        end\n"
            "        item\n"
            "          FieldName = 'Price'\n"
            "        end>\n"
            "    end\n"
            "  end\n"
            "end\n");
  WriteFile("de.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"Price\",\"1252\",,\"Preis\",\r\n"
            "\"Count\",\"1252\",,\"Anzahl\",\r\n");
  const RunResult result = Run(
      {"translate", "{dir}/Grids.dfm", "--dict", "{dir}/de.ktc", "--codepage", "1252", "--list"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Column 0 has no Title.Caption, so the listing shows its field name Price as the old text.
  // Column 2's default, Code, has no record and is not listed. In the first grid, the stored
  // caption of column 1 comes before the default title of column 0, and the grid inside the panel
  // is handled too.
  EXPECT_EQ(result.out,
            "Grids.Top Columns[1].Title.Caption: \"Count\" -> \"Anzahl\"\n"
            "Grids.Top Columns[0].Title.Caption: \"Price\" -> \"Preis\"\n"
            "Grids.Panel.Bottom Columns[1].Title.Caption: \"Price\" -> \"Preis\"\n");
}

TEST_F(Translate, EveryWayOfNamingADictionaryGivesTheSameForm) {
  // The output of --use German, the dictionary the form itself names, is the reference that every
  // other way of loading German.ktc must reproduce.
  const RunResult reference =
      Run({"translate", "{dir}/MainForm.dfm", "--use", "German", "--codepage", "65001"});
  ASSERT_EQ(reference.status, 0) << reference.err;
  // A copy whose name gives no format, so it can only be read with --reader.
  fs::copy_file(Path("German.ktc"), Path("words.txt"));
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  // Names compare without regard to case (de and DE), and so does the reader ID (kivotextcsv). The
  // last case repeats --codepage in the option=value spelling.
  const std::vector<Case> cases = {
      {"a --dict under a name of its own", {"--dict", "{dir}/German.ktc=de"}},
      {"a --dict in another format", {"--dict", "{dir}/words.txt", "--reader", "kivotextcsv"}},
      {"--use picks one of several --dict",
       {"--dict", "{dir}/French.ktf", "--dict", "{dir}/German.ktc=de", "--use", "DE"}},
      {"the options' other spelling", {"--dict={dir}/German.ktc=de", "--codepage=65001"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate", "{dir}/MainForm.dfm", "--codepage", "65001"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, reference.out);
  }
}

TEST_F(Translate, AFormsOwnReplacerTranslatesItWhileItIsRead) {
  // Three references from the unchanged example: the Italian translation, its listing, and the
  // German translation under the name de.
  const RunResult italian =
      Run({"translate", "{dir}/MainForm.dfm", "--use", "Italian", "--codepage", "65001"});
  const RunResult italian_list =
      Run({"translate", "{dir}/MainForm.dfm", "--use", "Italian", "--codepage", "65001", "--list"});
  const RunResult german = Run(
      {"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/German.ktc=de", "--codepage", "65001"});
  ASSERT_EQ(italian.status, 0);
  ASSERT_EQ(german.status, 0);

  // The replacer names the form's stored dictionary: no dictionary option is needed.
  WriteFile("Auto.dfm", AutoReplacingForm("Italian"));
  // Without options, the AutoReplace replacer translates the form while it is read, using the
  // Italian dictionary stored in it. The result matches --use Italian except for the deleted
  // AutoReplace line.
  const RunResult automatic = Run({"translate", "{dir}/Auto.dfm"});
  EXPECT_EQ(automatic.status, 0) << automatic.err;
  EXPECT_EQ(automatic.out, WithoutAutoReplaceLine(italian.out));
  // The list compares with the form as read without the replacer's translation.
  const RunResult automatic_list = Run({"translate", "{dir}/Auto.dfm", "--list"});
  EXPECT_EQ(automatic_list.status, 0) << automatic_list.err;
  EXPECT_EQ(automatic_list.out, italian_list.out);

  // The replacer names a dictionary that only --dict supplies, registered before the form is
  // read; the walk does not run again.
  WriteFile("AutoDe.dfm", AutoReplacingForm("de"));
  // No record has code page 1. The output still equals the German translation, so the text came
  // from the replacer using the form's own code-page setting, not from a walk with --codepage.
  const RunResult by_dict =
      Run({"translate", "{dir}/AutoDe.dfm", "--dict", "{dir}/German.ktc=de", "--codepage", "1"});
  EXPECT_EQ(by_dict.status, 0) << by_dict.err;
  std::string expected = WithoutAutoReplaceLine(german.out);
  const std::string name = "OwnerOption.DDName = 'Italian'";
  // DDName is data, not an interface text, so the output keeps 'de' where the German reference,
  // built from the unchanged example, has 'Italian'.
  expected.replace(expected.find(name), name.size(), "OwnerOption.DDName = 'de'");
  EXPECT_EQ(by_dict.out, expected);
}

TEST_F(Translate, RelativeFileNamesInTheFormAreTheFormsFolders) {
  const fs::path cwd = fs::current_path();
  // The current folder must differ from the form's folder; otherwise resolving names against it
  // could pass by chance.
  ASSERT_NE(cwd, dir_);
  const RunResult found =
      Run({"translate", "{dir}/MainForm.dfm", "--use", "German", "--codepage", "65001", "--list"});
  EXPECT_EQ(found.status, 0) << found.err;
  // The form names German.ktc by a relative name, and it is found in the form's folder without the
  // tool changing the current folder.
  EXPECT_NE(found.out.find("\"&File\" -> \"&Datei\""), std::string::npos);
  EXPECT_EQ(fs::current_path(), cwd);

  fs::remove(Path("German.ktc"));
  const RunResult missing =
      Run({"translate", "{dir}/MainForm.dfm", "--use", "German", "--codepage", "65001"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  // The error names the file as the form writes it, not as a resolved path.
  EXPECT_EQ(missing.err, "kivo: Cannot open file \"German.ktc\". No such file or directory\n");
  EXPECT_EQ(fs::current_path(), cwd);

  // OUT and --dict are taken from the current folder, not the form's.
  fs::create_directory(dir_ / "forms");
  fs::rename(Path("MainForm.dfm"), dir_ / "forms" / "MainForm.dfm");
  // The form now lives in dir_/forms, while French.ktf and out.dfm are given relative to dir_.
  fs::current_path(dir_);
  const RunResult relative = Run({"translate", "forms/MainForm.dfm", "--dict", "French.ktf",
                                  "--codepage", "65001", "-o", "out.dfm"});
  // The folder is read right after the run and restored before any expectation, so later tests
  // never run inside dir_ whatever happens here.
  const fs::path after = fs::current_path();
  fs::current_path(cwd);
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_EQ(after, dir_);
  // ReadFile looks in dir_, so finding out.dfm there shows that OUT was taken from the current
  // folder and not from forms.
  EXPECT_NE(ReadFile("out.dfm").find("Caption = 'Gestionnaire de documents'"), std::string::npos);
}

TEST_F(Translate, OutIsReplacedOnlyByACompleteTranslation) {
  WriteFile("out.dfm", "previous");
  // The files in dir_ before any run, used to show that no run leaves a temporary file behind.
  const std::vector<std::string> before = Files();

  fs::remove(Path("German.ktc"));  // the walk's lookups fail
  const RunResult failed = Run({"translate", "{dir}/MainForm.dfm", "--use", "German", "--codepage",
                                "65001", "-o", "{dir}/out.dfm"});
  EXPECT_EQ(failed.status, 1);
  // The failed run leaves the existing OUT untouched.
  EXPECT_EQ(ReadFile("out.dfm"), "previous");
  std::vector<std::string> expected = before;
  // SetUp copied German.ktc, so find succeeds; deleting it is the only change expected in the
  // folder.
  expected.erase(std::find(expected.begin(), expected.end(), "German.ktc"));
  EXPECT_EQ(Files(), expected);

  const RunResult to_stdout = Run(
      {"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/Spanish.kbf", "--codepage", "65001"});
  const RunResult to_file = Run({"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/Spanish.kbf",
                                 "--codepage", "65001", "-o", "{dir}/out.dfm"});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_file.err, "");
  // -o receives exactly what would go to standard output, and standard output stays empty; out.dfm
  // already existed, so the file list is unchanged.
  EXPECT_EQ(ReadFile("out.dfm"), to_stdout.out);
  EXPECT_EQ(Files(), expected);

  const RunResult list = Run({"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/Spanish.kbf",
                              "--codepage", "65001", "--list", "-o", "{dir}/out.txt"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "");
  // With --list, -o receives the listing, whose first line starts with the form's root path.
  EXPECT_EQ(ReadFile("out.txt").substr(0, 9), "MainForm ");

  // A folder that does not exist means OUT cannot be created: status 1, with the error naming the
  // path as given.
  const RunResult no_folder = Run({"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/Spanish.kbf",
                                   "--codepage", "65001", "-o", "{dir}/none/out.dfm"});
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_EQ(no_folder.err,
            Expand("kivo: Cannot create file \"{dir}/none/out.dfm\". No such file or directory\n"));
}

TEST_F(Translate, MisuseIsAUsageError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "translate"
    std::string message;            // the first line of the error, after "kivo: "
  };
  // Usage errors include bad option syntax, names that clash (es and ES count as one), a form with
  // no way to translate it and an unknown --use name. Each gives status 2 and ends with the
  // pointer to the help.
  const std::vector<Case> cases = {
      {"no form", {}, "missing argument FORM"},
      {"two forms",
       {"{dir}/MainForm.dfm", "{dir}/Foreign.dfm"},
       "unexpected argument \"{dir}/Foreign.dfm\""},
      {"unknown option", {"{dir}/MainForm.dfm", "--force"}, "unknown option \"--force\""},
      {"flag with a value",
       {"{dir}/MainForm.dfm", "--list=yes"},
       "option \"--list\" takes no value"},
      {"option without its value",
       {"{dir}/MainForm.dfm", "--dict"},
       "missing value for option \"--dict\""},
      {"empty OUT",
       {"{dir}/MainForm.dfm", "--use", "German", "-o", ""},
       "missing value for option \"-o\""},
      {"empty --dict", {"{dir}/MainForm.dfm", "--dict="}, "missing value for option \"--dict\""},
      {"dictionary of an unknown format",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/words.txt"},
       "unknown dictionary format of \"{dir}/words.txt\" (give --reader ID)"},
      {"empty dictionary name",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/German.ktc="},
       "missing dictionary name in \"{dir}/German.ktc=\""},
      {"one name twice",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/Spanish.kbf=es", "--dict", "{dir}/French.ktf=ES"},
       "dictionary name \"ES\" given twice"},
      {"nothing to translate with",
       {"{dir}/MainForm.dfm", "--codepage", "65001"},
       "\"{dir}/MainForm.dfm\" has no replacer with AutoReplace on; give --dict FILE or --use "
       "NAME"},
      {"--use naming no dictionary",
       {"{dir}/MainForm.dfm", "--use", "Klingon"},
       "no dictionary named \"Klingon\""},
      {"quiet and verbose",
       {"{dir}/MainForm.dfm", "--use", "German", "--quiet", "--verbose"},
       "options \"--quiet\" and \"--verbose\" exclude each other"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Expand replaces {dir} in the expected message with the test folder, as it did in the
    // arguments.
    EXPECT_EQ(result.err, Expand("kivo: " + row.message + "\nTry 'kivo translate --help'.\n"));
  }
}

TEST_F(Translate, ForeignFormKeepsWhatThePlatformDoesNotKnow) {
  const RunResult result = Run({"translate", "{dir}/Foreign.dfm", "--dict", "{dir}/Foreign.ktc",
                                "--codepage", "65001", "-o", "{dir}/out.dfm"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::map<std::string, std::string> records = ReadDictionary(Path("Foreign.ktc"));
  // Output values are looked up by object and property, not by position.
  std::map<std::string, const TFlatValue*> output;
  const std::vector<TFlatValue> after = Flatten(ReadFile("out.dfm"));
  // The pointers refer into after, which is not changed after this loop and lives until the end of
  // the test.
  for (const TFlatValue& value : after) output[value.object + " " + value.property] = &value;
  int translated = 0;
  for (const TFlatValue& value : Flatten(ReadFile("Foreign.dfm"))) {
    SCOPED_TRACE(value.object + " " + value.property);
    const auto it = output.find(value.object + " " + value.property);
    ASSERT_NE(it, output.end());
    EXPECT_EQ(it->second->kind, value.kind);
    // A value should change only when it is an interface string with a record; classes the
    // platform does not know are translated like known ones.
    const bool translates = value.kind == TFormValue::kString && records.contains(value.text) &&
                            IsInterfaceText(value.property);
    // records.at runs only when contains has found the key.
    EXPECT_EQ(it->second->text, translates ? records.at(value.text) : value.text);
    translated += translates;
  }
  // Every record was used: no text of a known control was left out.
  EXPECT_EQ(translated, static_cast<int>(records.size()));
  // Unknown classes keep their names, unknown properties their values.
  EXPECT_NE(ReadFile("out.dfm").find("  object CustomerGrid: TVendorGrid\n"), std::string::npos);
  EXPECT_NE(ReadFile("out.dfm").find("    Vendor.Options = [voGradient, voRoundCorners]\n"),
            std::string::npos);
}

TEST_F(Translate, StrictReadingRefusesWhatThePlatformDoesNotKnow) {
  WriteFile("Grid.dfm",
            "object Form1: TForm\n"
            "  object Grid: TVendorGrid\n"
            "  end\n"
            "end\n");
  struct Case {
    const char* name;
    std::string form;
    std::string err;
  };
  // Unknown properties and classes fail the read with status 1, and the message names the object,
  // its class and the file line.
  const std::vector<Case> cases = {
      {"unknown property", "{dir}/Foreign.dfm",
       "kivo: Unknown property 'OldCreateOrder' of CustomerForm (TCustomerForm) at "
       "{dir}/Foreign.dfm:8\n"},
      {"unknown class", "{dir}/Grid.dfm",
       "kivo: Class TVendorGrid not found, for Grid at {dir}/Grid.dfm:2\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const RunResult result =
        Run({"translate", row.form, "--dict", "{dir}/Foreign.ktc", "--strict"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err));
  }
}

TEST_F(Translate, UnreadableFormsAreErrorsNamingFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    int line;
  };
  const std::vector<Case> cases = {
      {"not a form", "hello\n", {}, 1},
      {"empty file", "", {}, 1},
      {"unterminated string", "object A: TForm\n  Caption = 'x\nend\n", {}, 2},
      {"missing end", "object A: TForm\n  object B: TButton\n  end\n", {}, 4},
      {"reference to nothing",
       "object A: TForm\n  object B: TButton\n    Action = Nowhere\n  end\nend\n",
       {},
       3},
      {"unfitting value, strict", "object A: TForm\n  Left = True\nend\n", {"--strict"}, 2},
      {"dictionary name taken by --dict",
       "object A: TForm\n  object D: TKivoMultiStreamDD\n    DDName = 'Foreign'\n  end\nend\n",
       {},
       3},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    WriteFile("Bad.dfm", row.text);
    std::vector<std::string> args = {"translate", "{dir}/Bad.dfm", "--dict", "{dir}/Foreign.ktc"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // rfind at position 0 tests for a prefix: the message must start with "kivo: ".
    EXPECT_EQ(result.err.rfind("kivo: ", 0), 0u) << result.err;
    const std::string place = Expand("{dir}/Bad.dfm:") + std::to_string(row.line);
    EXPECT_NE(result.err.find(place), std::string::npos) << result.err;
    EXPECT_EQ(Lines(result.err), 1) << result.err;
  }

  const RunResult missing = Run({"translate", "{dir}/None.dfm", "--dict", "{dir}/Foreign.ktc"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            Expand("kivo: Cannot open file \"{dir}/None.dfm\". No such file or directory\n"));
  // An unknown --reader ID is a usage error with status 2, and the message lists the IDs that
  // exist.
  const RunResult reader = Run(
      {"translate", "{dir}/MainForm.dfm", "--dict", "{dir}/Foreign.ktc", "--reader", "KivoXML"});
  EXPECT_EQ(reader.status, 2);
  EXPECT_EQ(reader.err,
            "kivo: unknown dictionary format \"KivoXML\" for --reader (known: KivoBinary, "
            "KivoTextCSV, KivoTextDFM)\nTry 'kivo translate --help'.\n");
}

// A warning line of the tool.
std::string Warning(const std::string& message) { return "kivo: warning: " + message + "\n"; }

// `bytes` in hexadecimal, as a form file stores binary data.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // High nibble first, then low, in upper case: byte 0x4A gives "4A". The cast to unsigned char
    // keeps bytes from 0x80 upward from shifting as negative numbers.
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// A form whose caption is "&File", with a dictionary "Stored" that holds `dictionary`.
std::string FormStoring(const std::string& dictionary) {
  // The bytes are stored as the hexadecimal Dictionary.Data block of a TKivoMultiStreamDD named
  // Stored, the way the example stores Italian.
  return "object Dialog: TForm\n"
         "  Caption = '&File'\n"
         "  object Stored: TKivoMultiStreamDD\n"
         "    DDName = 'Stored'\n"
         "    Dictionary.Data = {\n"
         "      " +
         Hex(dictionary) +
         "}\n"
         "  end\n"
         "end\n";
}

TEST_F(Translate, WarnsWhenTheDictionaryHasNoRecordForTheCodePage) {
  WriteFile("pages.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"&File\",\"1252\",,\"&Datei\",\r\n"
            "\"&File\",\"936\",,\"&File\",\r\n"
            "\"&File\",,,\"&File\",\r\n");
  WriteFile("empty.ktc", "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n");
  // A copy of the auto-replacing form whose replacer asks for code page 1252, for which the
  // Italian dictionary has no record.
  std::string auto_1252 = AutoReplacingForm("Italian");
  const std::string page = "OwnerOption.CodePage = '65001'";
  auto_1252.replace(auto_1252.find(page), page.size(), "OwnerOption.CodePage = '1252'");
  WriteFile("Auto1252.dfm", auto_1252);
  // A replacer that names no existing dictionary.
  WriteFile("AutoNone.dfm", AutoReplacingForm("Klingon"));
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "translate"
    std::string form;               // written unchanged to standard output
    std::string warning;
  };
  // Every case leaves the form as it was. The warning lists the code pages the dictionary does
  // have, in string order (so 1252 comes before 936), with the empty one quoted. A replacer's
  // warning names the replacer, Translator. --use Klingon is a usage error, but a replacer naming
  // Klingon is only a warning.
  const std::vector<Case> cases = {
      {"no --codepage",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/French.ktf"},
       "MainForm.dfm",
       "\"{dir}/French.ktf\" has no record for code page \"\" (it has 65001); give --codepage"},
      {"other code page",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/French.ktf", "--codepage", "1252"},
       "MainForm.dfm",
       "\"{dir}/French.ktf\" has no record for code page \"1252\" (it has 65001); give "
       "--codepage"},
      {"the form's file dictionary",
       {"{dir}/MainForm.dfm", "--use", "German", "--codepage", "1252"},
       "MainForm.dfm",
       "\"German.ktc\" has no record for code page \"1252\" (it has 65001); give --codepage"},
      {"the form's stored dictionary",
       {"{dir}/MainForm.dfm", "--use", "Italian", "--codepage", "1252"},
       "MainForm.dfm",
       "the dictionary \"Italian\" stored in \"{dir}/MainForm.dfm\" has no record for code page "
       "\"1252\" (it has 65001); give --codepage"},
      {"several code pages, the empty one among them",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/pages.ktc", "--codepage", "65001"},
       "MainForm.dfm",
       "\"{dir}/pages.ktc\" has no record for code page \"65001\" (it has \"\", 1252, 936); give "
       "--codepage"},
      {"no records at all",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/empty.ktc", "--codepage", "65001"},
       "MainForm.dfm",
       "\"{dir}/empty.ktc\" has no records"},
      {"the form's replacer",
       {"{dir}/Auto1252.dfm"},
       "Auto1252.dfm",
       "the dictionary \"Italian\" stored in \"{dir}/Auto1252.dfm\" has no record for code page "
       "\"1252\" (it has 65001), which the replacer Translator asks for"},
      {"the form's replacer naming no dictionary",
       {"{dir}/AutoNone.dfm"},
       "AutoNone.dfm",
       "no dictionary named \"Klingon\", which the replacer Translator asks for"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, ReadFile(row.form));
    EXPECT_EQ(result.err, Expand(Warning(row.warning)));
    // --quiet drops the warning and changes nothing else.
    args.push_back("--quiet");
    const RunResult quiet = Run(args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, result.out);
    EXPECT_EQ(quiet.err, "");
  }
}

TEST_F(Translate, WarnsWhenNoTextChanged) {
  WriteFile("other.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"Elsewhere\",\"65001\",,\"Anderswo\",\r\n");
  WriteFile("Auto.dfm", AutoReplacingForm("Italian"));
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "translate"
    std::string err;
  };
  // The warning names the dictionary and code page, and adds the sequence number only when --seqno
  // was given.
  const std::vector<Case> cases = {
      {"none of the form's texts",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/other.ktc", "--codepage", "65001"},
       Warning("no text of \"{dir}/MainForm.dfm\" changed (dictionary \"{dir}/other.ktc\", code "
               "page \"65001\")")},
      {"--list",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/other.ktc", "--codepage", "65001", "--list"},
       Warning("no text of \"{dir}/MainForm.dfm\" changed (dictionary \"{dir}/other.ktc\", code "
               "page \"65001\")")},
      {"another sequence number",
       {"{dir}/MainForm.dfm", "--use", "German", "--codepage", "65001", "--seqno", "3"},
       Warning("no text of \"{dir}/MainForm.dfm\" changed (dictionary \"German.ktc\", code page "
               "\"65001\", sequence number \"3\")")},
      // The walk after the replacer finds the texts translated already: not a fault.
      {"a walk after the replacer",
       {"{dir}/Auto.dfm", "--use", "Italian", "--codepage", "65001"},
       ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, Expand(row.err));
  }
}

TEST_F(Translate, LenientReadingTellsWhatItKept) {
  WriteFile("Dialog.dfm",
            "object Dialog: TForm\n"
            "  Caption = 'Hello'\n"
            "  object OkButton: TButon\n"
            "    Caption = 'OK'\n"
            "  end\n"
            "  object CancelButton: TButon\n"
            "    Caption = 'Cancel'\n"
            "  end\n"
            "  object Panel: TPanel\n"
            "    Left = True\n"
            "    Bogus = 1\n"
            "  end\n"
            "end\n");
  WriteFile("de.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"Hello\",\"1252\",,\"Hallo\",\r\n"
            "\"OK\",\"1252\",,\"Gut\",\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string err;
  };
  // By default, the first unknown class is named with a count of further objects of that class,
  // and the rest is summed up. That gives 3 unknown properties (the two button captions and Bogus)
  // and 1 value that does not fit (Left = True). --verbose names each problem in file order;
  // --quiet prints none.
  const std::vector<Case> cases = {
      {"default",
       {},
       Warning("kept as read: Class TButon not found, for OkButton at {dir}/Dialog.dfm:3 (and 1 "
               "more object of class TButon)") +
           Warning("kept as read in \"{dir}/Dialog.dfm\": 3 unknown properties and 1 value that "
                   "does not fit (--verbose lists them)")},
      {"--verbose",
       {"--verbose"},
       Warning("kept as read: Class TButon not found, for OkButton at {dir}/Dialog.dfm:3") +
           Warning("kept as read: Unknown property 'Caption' of OkButton (TButon) at "
                   "{dir}/Dialog.dfm:4") +
           Warning("kept as read: Class TButon not found, for CancelButton at {dir}/Dialog.dfm:6") +
           Warning("kept as read: Unknown property 'Caption' of CancelButton (TButon) at "
                   "{dir}/Dialog.dfm:7") +
           Warning("kept as read: Invalid value for property 'Left' of Panel (TPanel) at "
                   "{dir}/Dialog.dfm:10") +
           Warning("kept as read: Unknown property 'Bogus' of Panel (TPanel) at "
                   "{dir}/Dialog.dfm:11")},
      {"--quiet", {"--quiet"}, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate",    "{dir}/Dialog.dfm", "--dict",
                                     "{dir}/de.ktc", "--codepage",       "1252"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, Expand(row.err));
    // The misspelled button is written back as read, its caption translated by the default
    // text rules.
    EXPECT_NE(result.out.find("  Caption = 'Hallo'\n"), std::string::npos);
    EXPECT_NE(result.out.find("  object OkButton: TButon\n    Caption = 'Gut'\n"),
              std::string::npos);
  }
  const RunResult strict = Run({"translate", "{dir}/Dialog.dfm", "--dict", "{dir}/de.ktc",
                                "--codepage", "1252", "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err,
            Expand("kivo: Class TButon not found, for OkButton at {dir}/Dialog.dfm:3\n"));
}

TEST_F(Translate, DictionaryErrorsNameTheDictionary) {
  // Both records have DDKey &File and code page 65001. Their sequence numbers, one an empty field
  // and one an empty quoted string, are equal too, so both map to the entry "&File", tab, "65001",
  // tab, empty.
  const std::string duplicates =
      "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
      "\"&File\",\"65001\",,\"&Datei\",\r\n"
      "\"&File\",\"65001\",\"\",\"&Fichier\",\r\n";
  WriteFile("dup.ktc", duplicates);
  // A dictionary whose header lacks DisplayValue.
  WriteFile("nodisplay.ktc", "\"DDKey\",\"CodePage\",\r\n\"&File\",\"65001\",\r\n");
  // A replacer told to load dup, which --dict supplies, so the duplicate is met while the form is
  // read.
  WriteFile("AutoDup.dfm", AutoReplacingForm("dup"));
  WriteFile("Stored.dfm", FormStoring(duplicates));
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "translate"
    std::string err;
  };
  // Each message ends with the dictionary it concerns, either a file or a dictionary stored in a
  // form. An error met while loading the replacer also names the replacer and the form, and a
  // missing file is named only once.
  const std::vector<Case> cases = {
      {"duplicate, loaded by the walk",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/dup.ktc", "--codepage", "65001"},
       "kivo: Duplicate hash list entry: \"&File\\t65001\\t\" in \"{dir}/dup.ktc\"\n"},
      {"duplicate, loaded by the form's replacer while the form is read",
       {"{dir}/AutoDup.dfm", "--dict", "{dir}/dup.ktc"},
       "kivo: Duplicate hash list entry: \"&File\\t65001\\t\" (loading Translator "
       "(TKivoMultiReplacer) from {dir}/AutoDup.dfm) in \"{dir}/dup.ktc\"\n"},
      {"duplicate in a dictionary stored in the form",
       {"{dir}/Stored.dfm", "--use", "Stored", "--codepage", "65001"},
       "kivo: Duplicate hash list entry: \"&File\\t65001\\t\" in the dictionary \"Stored\" stored "
       "in \"{dir}/Stored.dfm\"\n"},
      {"missing field",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/nodisplay.ktc", "--codepage", "65001"},
       "kivo: data dictionary: the source has no field \"DisplayValue\". in "
       "\"{dir}/nodisplay.ktc\"\n"},
      {"missing file, named once",
       {"{dir}/MainForm.dfm", "--dict", "{dir}/none.ktc", "--codepage", "65001"},
       "kivo: Cannot open file \"{dir}/none.ktc\". No such file or directory\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"translate"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    // Dictionary errors are failures: status 1, with nothing on standard output.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err));
  }
}

}  // namespace
}  // namespace kivo::tool
