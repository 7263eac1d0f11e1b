// kivo translate writes the input's bytes with only the translated strings replaced, each in the
// style of the string it replaces; --normalize writes the writer's layout; --form-charset reads
// and writes a form's raw bytes in another character set.
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/formfile/FormPatch.h"
#include "tools/kivo/FormRun.h"

namespace kivo::tool {
namespace {

class TranslatePatch : public KivoTool {
 protected:
  // Writes the dictionary `name` in the CSV flavour: code page 65001, one record per pair.
  void WriteDictionary(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& records) const {
    // The header row comes first. Keys and values go between quotes without doubling, so a record
    // must hold no quote character.
    std::string text = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
    for (const auto& [key, value] : records)
      text += "\"" + key + "\",\"65001\",,\"" + value + "\",\r\n";
    WriteFile(name, text);
  }
};

struct TSample {
  const char* name;
  std::string text;
};

// Forms in layouts the writer does not write: CR LF, tabs and odd indentation, a string in `+`
// pieces, codes, raw UTF-8, binary data, an unknown class, a list.
const std::vector<TSample> kSamples = {
    {"CR LF and odd indentation",
     "object Main: TForm\r\n"
     "   Caption = 'Open'\r\n"
     "   object Ok: TButton\r\n"
     "\tLeft = 8\r\n"
     "\tCaption = 'Save'\r\n"
     "\tHint = 'Save the file'\r\n"
     "   end\r\n"
     "end\r\n"},
    {"pieces and codes",
     "object Main: TForm\n"
     "  Caption = 'Caf'#233\n"
     "  object L: TLabel\n"
     "    Caption = 'Open the file ' +\n"
     "      'and read it'\n"
     "    Width = 100\n"
     "  end\n"
     "end\n"},
    {"raw UTF-8, binary data, an unknown class, a list",
     "object Main: TForm\n"
     "  Caption = 'Gr\xC3\xBC\xC3\x9F"
     "e'\n"
     "  object Grid: TVendorGrid\n"
     "    Vendor.Data = {\n"
     "      0A0B0C}\n"
     "    Vendor.Title = 'Open'\n"
     "  end\n"
     "  object Box: TListBox\n"
     "    Items.Strings = (\n"
     "      'Open'\n"
     "      'Save')\n"
     "  end\n"
     "end\n"},
};

// The keys are the decoded texts: "Caf" with é matches 'Caf'#233, and "Open the file and read it"
// matches the two pieces joined.
const std::vector<std::pair<std::string, std::string>> kGerman = {
    {"Open",
     "\xC3\x96"
     "ffnen"},
    {"Save", "Speichern"},
    {"Save the file", "Die Datei speichern"},
    {"Caf\xC3\xA9", "Caf\xC3\xA9 au lait"},
    // About as long as the original: two pieces again.
    {"Open the file and read it", "Datei lesen und so"},
    {"Gr\xC3\xBC\xC3\x9F"
     "e",
     "Gr\xC3\xBC\xC3\x9F"
     "e aus K\xC3\xB6ln"},
};

// Splits after each "\n" and keeps it, along with any "\r" before it, so a changed line end counts
// as a change. A last line without "\n" is kept, so "a\nb" gives {"a\n", "b"}; empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl + 1 - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line with its string replaced by "S" (and the string in `string`): the property name,
// indentation, a `+` or `)` after it and the line end stay.
std::string Shape(const std::string& line, std::string& string) {
  // With no " = ", the line continues a value, either a later piece or a list item, and the string
  // starts at its first non-blank. For example, "    Caption = 'Open the file ' +\n" gives the
  // string "'Open the file '" and the shape "    Caption = S +\n", while "      'Save')\n" gives
  // "'Save'" and "      S)\n".
  size_t begin = line.find(" = ");
  begin = begin == std::string::npos ? line.find_first_not_of(" \t") : begin + 3;
  size_t end = line.find_last_not_of("\r\n") + 1;
  if (line.compare(end - 2, 2, " +") == 0) end -= 2;
  if (line[end - 1] == ')') --end;  // the last string of a list
  string = line.substr(begin, end - begin);
  return line.substr(0, begin) + "S" + line.substr(end);
}

// With nothing to translate, the output must equal the input byte for byte: CR LF, tabs, pieces,
// codes, binary data and unknown classes all stay.
TEST_F(TranslatePatch, AnEmptyDictionaryGivesTheInputByteForByte) {
  WriteDictionary("empty.ktc", {});
  for (const TSample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    WriteFile("form.dfm", sample.text);
    const RunResult result = Run({"translate", "{dir}/form.dfm", "--dict", "{dir}/empty.ktc",
                                  "--codepage", "65001", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, sample.text);
  }
}

// The line counts must match, so a translation never adds or removes lines. Each line that differs
// must keep its shape, and its new string must come from a translation.
TEST_F(TranslatePatch, EveryLineThatDiffersHoldsATranslatedStringAndNothingElse) {
  WriteDictionary("de.ktc", kGerman);
  for (const TSample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    WriteFile("form.dfm", sample.text);
    const RunResult result = Run({"translate", "{dir}/form.dfm", "--dict", "{dir}/de.ktc",
                                  "--codepage", "65001", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> before = Lines(sample.text), after = Lines(result.out);
    ASSERT_EQ(after.size(), before.size()) << result.out;
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) continue;
      SCOPED_TRACE(after[i]);
      ++differing;
      std::string old_string, new_string;
      EXPECT_EQ(Shape(after[i], new_string), Shape(before[i], old_string));
      // The new string is (a piece of) a translation.
      const std::string text =
          ParseFormText("object F: TX\n  A = " + new_string + "\nend\n", "line")
              .properties[0]
              .value.text;
      bool found = false;
      // A substring test, because one piece of a string in pieces holds only part of a
      // translation.
      for (const auto& [key, value] : kGerman)
        found = found || value.find(text) != std::string::npos;
      EXPECT_TRUE(found) << text;
    }
    // Without at least one changed line, the dictionary would not have been applied at all.
    EXPECT_GT(differing, 0);
  }
}

// Codes are decoded to UTF-8 before the lookup. In this form, every character that is not ASCII is
// written back as a code and ASCII stays quoted; for example 'Caf'#233 becomes 'Caf'#233' au
// lait'. The emoji, a pair of surrogate codes, matches as one character and is written back as the
// same pair.
TEST_F(TranslatePatch, CodesAreTranslatedAsUtf8AndWrittenBackAsCodes) {
  WriteFile("form.dfm",
            "object Main: TForm\n"
            "  Caption = 'Copyright '#169\n"
            "  object A: TLabel\n"
            "    Caption = 'Caf'#233\n"
            "  end\n"
            "  object B: TLabel\n"
            "    Caption = #1055#1088#1080#1074#1077#1090\n"
            "  end\n"
            "  object C: TLabel\n"
            "    Caption = '5 '#8364\n"
            "  end\n"
            "  object D: TLabel\n"
            "    Caption = 'Smile '#55357#56832\n"
            "  end\n"
            "end\n");
  WriteDictionary("uk.ktc", {{"Copyright \xC2\xA9", "Urheberrecht \xC2\xA9"},
                             {"Caf\xC3\xA9", "Caf\xC3\xA9 au lait"},
                             {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82"},
                             {"5 \xE2\x82\xAC", "5 \xE2\x82\xAC netto"},
                             {"Smile \xF0\x9F\x98\x80",
                              "L\xC3\xA4"
                              "cheln \xF0\x9F\x98\x80"}});
  // No --quiet here, yet standard error must still stay empty.
  const RunResult result =
      Run({"translate", "{dir}/form.dfm", "--dict", "{dir}/uk.ktc", "--codepage", "65001"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "object Main: TForm\n"
            "  Caption = 'Urheberrecht '#169\n"
            "  object A: TLabel\n"
            "    Caption = 'Caf'#233' au lait'\n"
            "  end\n"
            "  object B: TLabel\n"
            "    Caption = #1055#1088#1080#1074#1110#1090\n"
            "  end\n"
            "  object C: TLabel\n"
            "    Caption = '5 '#8364' netto'\n"
            "  end\n"
            "  object D: TLabel\n"
            "    Caption = 'L'#228'cheln '#55357#56832\n"
            "  end\n"
            "end\n");
}

// Each form fails with the line it names, and out.dfm must not appear. An unknown set is a usage
// error, status 2; the other cases give status 1.
TEST_F(TranslatePatch, FormsThatAreNoTextAreErrorsNamingTheLine) {
  WriteDictionary("de.ktc", kGerman);
  struct Case {
    const char* name;
    std::string form;
    std::vector<std::string> options;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a lone surrogate",
       "object Main: TForm\n  Caption = 'x'\n  Hint = 'a'#55357\nend\n",
       {},
       1,
       "kivo: Surrogate code #55357 without its partner at {dir}/form.dfm:3\n"},
      {"Latin-1 without --form-charset",
       "object Main: TForm\n  Caption = 'Caf\xE9'\nend\n",
       {},
       1,
       "kivo: String is not valid UTF-8 at {dir}/form.dfm:2\n"},
      {"a byte the declared set lacks",
       "object Main: TForm\n  Caption = '\x98'\nend\n",
       {"--form-charset", "CP1251"},
       1,
       "kivo: String is not valid CP1251 at {dir}/form.dfm:2\n"},
      {"an unknown set",
       "object Main: TForm\nend\n",
       {"--form-charset", "NO-SUCH-SET"},
       2,
       "kivo: unknown character set \"NO-SUCH-SET\" for --form-charset\n"
       "Try 'kivo translate --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("form.dfm", c.form);
    std::vector<std::string> args = {"translate",  "{dir}/form.dfm", "--dict", "{dir}/de.ktc",
                                     "--codepage", "65001",          "-o",     "{dir}/out.dfm"};
    // The extra options come after the standard arguments.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, Expand(c.err));
    EXPECT_FALSE(std::filesystem::exists(Path("out.dfm")));
  }
}

// With --form-charset, the form's bytes are decoded before the lookup and the translations are
// encoded back into the same set. A character the set cannot hold is written as a code, while the
// rest stays quoted.
TEST_F(TranslatePatch, ADeclaredCharsetIsReadAndWrittenBack) {
  // "Открыть" and "Сохранить" in CP1251, translated into Ukrainian; "Ö" has no CP1251 byte.
  WriteFile("form.dfm",
            "object Main: TForm\r\n"
            "  Caption = '\xCE\xF2\xEA\xF0\xFB\xF2\xFC'\r\n"
            "  Hint = '\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC'\r\n"
            "end\r\n");
  WriteDictionary("uk.ktc",
                  {{"\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C",
                    "\xD0\x92\xD1\x96\xD0\xB4\xD0\xBA\xD1\x80\xD0\xB8\xD1\x82\xD0\xB8"},
                   {"\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C",
                    "\xC3\x96"
                    "ffnen"}});
  const RunResult result =
      Run({"translate", "{dir}/form.dfm", "--dict", "{dir}/uk.ktc", "--codepage", "65001",
           "--form-charset", "CP1251", "-o", "{dir}/out.dfm"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile("out.dfm"),
            "object Main: TForm\r\n"
            "  Caption = '\xC2\xB3\xE4\xEA\xF0\xE8\xF2\xE8'\r\n"
            "  Hint = #214'ffnen'\r\n"
            "end\r\n");
  // Read back in its set, the output translates to itself with an empty dictionary.
  WriteDictionary("empty.ktc", {});
  // No --codepage is given here; with the empty dictionary, reading the output in CP1251 must give
  // it back unchanged.
  const RunResult again = Run({"translate", "{dir}/out.dfm", "--dict", "{dir}/empty.ktc",
                               "--form-charset", "CP1251", "--quiet"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, ReadFile("out.dfm"));
  // --normalize writes the writer's layout, in UTF-8.
  const RunResult layout = Run({"translate", "{dir}/form.dfm", "--dict", "{dir}/uk.ktc",
                                "--codepage", "65001", "--form-charset", "CP1251", "--normalize"});
  ASSERT_EQ(layout.status, 0) << layout.err;
  EXPECT_EQ(layout.out,
            "object Main: TForm\n"
            "  Left = 0\n"
            "  Top = 0\n"
            "  Width = 320\n"
            "  Height = 240\n"
            "  Hint = '\xC3\x96"
            "ffnen'\n"
            "  Caption = '\xD0\x92\xD1\x96\xD0\xB4\xD0\xBA\xD1\x80\xD0\xB8\xD1\x82\xD0\xB8'\n"
            "end\n");
}

TEST_F(TranslatePatch, ExtractReadsTheDeclaredCharsetToo) {
  WriteFile("form.dfm", "object Main: TForm\n  Caption = '\xCE\xF2\xEA\xF0\xFB\xF2\xFC'\nend\n");
  // Without the set named, the CP1251 bytes are rejected as UTF-8 at the line of the caption.
  const RunResult refused = Run({"extract", "{dir}/form.dfm", "-o", "{dir}/form.ktc"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, Expand("kivo: String is not valid UTF-8 at {dir}/form.dfm:2\n"));
  const RunResult result =
      Run({"extract", "{dir}/form.dfm", "-o", "{dir}/form.ktc", "--form-charset", "CP1251"});
  ASSERT_EQ(result.status, 0) << result.err;
  // With CP1251 named, the key appears in the dictionary as UTF-8, the same bytes the dictionary
  // keys above use.
  EXPECT_NE(
      ReadFile("form.ktc").find("\"\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C\""),
      std::string::npos)
      << ReadFile("form.ktc");
}

TEST_F(TranslatePatch, TheToolsPathsAreThePatchersPaths) {
  // The changes the tool hands to PatchFormText name texts as CollectObject does: for every
  // string of the example forms both name the same object and property.
  const std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
      "examples" / "forms";
  for (const char* form : {"MainForm.dfm", "Foreign.dfm"}) {
    SCOPED_TRACE(form);
    const TFormObject tree = ParseFormText(ReadText((examples / form).string()), form);
    std::vector<TFormText> texts;
    CollectObject(tree, "", 0, texts);
    const std::vector<TFormChange> strings = FormStrings(tree);
    // Compared index by index, so both lists must give the strings in the same order. Requiring
    // more than ten keeps two empty or near-empty lists from passing.
    ASSERT_EQ(texts.size(), strings.size());
    ASSERT_GT(texts.size(), 10u);
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].object, strings[i].object);
      EXPECT_EQ(texts[i].property, strings[i].property);
      EXPECT_EQ(texts[i].text, strings[i].text);
    }
  }
}

}  // namespace
}  // namespace kivo::tool
