// PatchFormText: a form's bytes with the changed strings replaced and nothing else touched.
#include "kivo/rtl/formfile/FormPatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// Small forms in the layouts a form file meets: line ends, indentation, pieces, codes, raw UTF-8,
// binary data, unknown classes, lists and collections.
struct TSample {
  const char* name;
  std::string text;
};

const std::vector<TSample>& Samples() {
  static const std::vector<TSample> samples = {
      {"CR LF, tabs, odd indentation",
       "object F: TForm\r\n"
       "\tCaption = 'Open'\r\n"
       "   object B: TButton\r\n"
       "\t Left = 8\r\n"
       "\t Caption = '&Save'  \r\n"
       "   end\r\n"
       "end\r\n"},
      {"pieces joined with +",
       "object F: TForm\n"
       "  Hint = 'The quick brown fox ' +\n"
       "    'jumps over the lazy dog ' +\n"
       "    'and runs away'\n"
       "  Caption = 'Open'\n"
       "end\n"},
      {"codes for non-ASCII, a surrogate pair",
       "object F: TForm\n"
       "  Caption = 'Caf'#233' '#8364' '#55357#56832\n"
       "  Hint = #1055#1088#1080#1074#1077#1090\n"
       "  Tag = 3\n"
       "end\n"},
      {"raw UTF-8",
       "object F: TForm\n"
       "  Caption = 'Gr\xC3\xBC\xC3\x9F"
       "e'\n"
       "  Hint = 'Open'\n"
       "end\n"},
      {"binary data, unknown classes, sets, lists, collections",
       "object F: TVendorForm\n"
       "  Glyph.Data = {\n"
       "    0A0B0C0D\n"
       "    FF}\n"
       "  Vendor.Options = [voA, voB]\n"
       "  Items.Strings = (\n"
       "    'One'\n"
       "    'Two'#9'Three')\n"
       "  Columns = <\n"
       "    item\n"
       "      Caption = 'Name'\n"
       "      Width = 80\n"
       "    end\n"
       "    item\n"
       "      Width = 40\n"
       "    end>\n"
       "  object TVendorThing\n"
       "    Text = 'Open'\n"
       "  end\n"
       "end\n"},
      {"several values on one line, no final line end",
       "object F: TForm Caption = 'Open' Hint = 'Save' object B: TButton Caption = 'Open' end end"},
  };
  return samples;
}

// `text` with the span of every changed string of `changes` cut out: the bytes a patch must not
// touch.
std::string Untouched(const std::string& text, const std::vector<TFormChange>& changes) {
  const TFormObject tree = ParseFormText(text, "t.dfm");
  std::vector<std::pair<size_t, size_t>> spans;
  // visit_value and visit_object are declared as std::function before they are assigned, so each
  // lambda can call itself and the other one recursively.
  std::function<void(const TFormValue&)> visit_value;
  std::function<void(const TFormObject&)> visit_object;
  // The texts of `changes` are unique in the samples' translations: a string is cut when its
  // text is one of them.
  const auto changed = [&](const std::string& s) {
    for (const TFormChange& c : changes)
      if (c.text == s) return true;
    return false;
  };
  visit_value = [&](const TFormValue& v) {
    // Only string values are cut: numbers, sets, identifiers and binary data stay in the output.
    // Recursion reaches the strings inside lists like Items.Strings and the properties of each
    // collection item.
    if (v.kind == TFormValue::kString && changed(v.text))
      spans.emplace_back(v.source_begin, v.source_end);
    for (const TFormValue& item : v.items) visit_value(item);
    for (const auto& item : v.collection)
      for (const auto& p : item) visit_value(p.value);
  };
  visit_object = [&](const TFormObject& o) {
    for (const auto& p : o.properties) visit_value(p.value);
    for (const auto& child : o.children) visit_object(child);
  };
  visit_object(tree);
  std::string out;
  size_t pos = 0;
  // The cut relies on the spans arriving in ascending source order. The walk gives that order when
  // every object's properties come before its children in the text, as they do in each sample.
  for (const auto& [begin, end] : spans) {
    // Each span collapses to the marker "<>". For example, "A 'x' B" with the span [2, 5) becomes
    // "A <> B", so two texts compare equal exactly when everything outside the strings matches.
    out += text.substr(pos, begin - pos) + "<>";
    pos = end;
  }
  return out + text.substr(pos);
}

// The translation the tests apply: "Open" and "&Save" get German, everything else gets a prefix
// with non-ASCII characters, so that the style of the codes shows.
std::string Translation(const std::string& text) {
  // "Open" and "&Save" get fixed replacements. Any other text is wrapped between a non-ASCII
  // prefix and suffix, so every result differs from its input and each string is really rewritten.
  if (text == "Open")
    return "\xC3\x96"
           "ffnen";
  if (text == "&Save") return "&Speichern";
  return "\xC2\xBB" + text + "\xE2\x82\xAC";
}

TEST(FormPatchTest, WithoutChangesOrWithTheSameTextsTheOutputIsTheInput) {
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    // With no changes, the output must be the input byte for byte, including CR LF line ends, odd
    // indentation and the missing final line end.
    EXPECT_EQ(PatchFormText(sample.text, {}, {}), sample.text);
    // Every string set to its own text: every path is found and nothing is rewritten.
    const std::vector<TFormChange> same = FormStrings(ParseFormText(sample.text, "t.dfm"));
    // A sample without strings would make the next check pass without testing anything.
    ASSERT_FALSE(same.empty());
    EXPECT_EQ(PatchFormText(sample.text, same, {}), sample.text);
  }
}

TEST(FormPatchTest, OnlyTheChangedStringsDiffer) {
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    std::vector<TFormChange> changes = FormStrings(ParseFormText(sample.text, "t.dfm"));
    // Every string is changed, so every path that FormStrings reports must be placed.
    for (TFormChange& change : changes) change.text = Translation(change.text);
    const std::string patched = PatchFormText(sample.text, changes, {});
    // The patched form holds every new text at its place …
    const std::vector<TFormChange> now = FormStrings(ParseFormText(patched, "t.dfm"));
    // Equal counts mean the patch neither added nor lost a string. The pairwise checks rely on
    // FormStrings listing the strings in the same order for both texts.
    ASSERT_EQ(now.size(), changes.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].object, changes[i].object);
      EXPECT_EQ(now[i].property, changes[i].property);
      EXPECT_EQ(now[i].text, changes[i].text);
    }
    // … and every other byte as it was.
    EXPECT_EQ(Untouched(patched, changes),
              Untouched(sample.text, FormStrings(ParseFormText(sample.text, "t.dfm"))));
  }
}

TEST(FormPatchTest, NewTextsAreWrittenInTheStyleOfTheOldOnes) {
  struct Case {
    const char* name;
    // Written into the form exactly as it stands in the file, quotes and #codes included.
    std::string form;  // the value of Caption
    std::string text;  // the new text
    // The expected replacement for the value of Caption.
    std::string written;
    // Empty means no charset is declared; otherwise the form's bytes are in this charset.
    std::string charset;
  };
  // The style of the old value decides the new one. In "codes with quoted ASCII", the quote inside
  // the text is doubled to ''' and CR LF becomes #13#10. In the ASCII form, the first character
  // becomes a #code and the ASCII rest a quoted piece.
  const std::vector<Case> cases = {
      {"codes stay codes", "'Caf'#233", "\xC2\xA9\xC3\xA9\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80",
       "#169#233#1055#8364#55357#56832", ""},
      {"codes with quoted ASCII", "#1055'x'", "a\xC3\xA9'b\r\n", "'a'#233'''b'#13#10", ""},
      {"raw UTF-8 stays raw",
       "'Gr\xC3\xBC\xC3\x9F"
       "e'",
       "\xC3\x96"
       "ffnen \xE2\x82\xAC",
       "'\xC3\x96"
       "ffnen \xE2\x82\xAC'",
       ""},
      {"an ASCII string in an ASCII form takes codes", "'Open'",
       "\xC3\x96"
       "ffnen",
       "#214'ffnen'", ""},
      {"the declared charset's bytes, codes for what it lacks", "'\xCE\xF2\xEA\xF0\xFB\xF2\xFC'",
       "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA \xCE\xA9", "'\xCF\xF3\xF1\xEA '#937", "CP1251"},
      {"an empty text", "'Open'", "", "''", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame around the value is the same in the input and the expected output, so only the
    // value may change.
    const std::string form = "object F: TForm\r\n  Caption = " + c.form + "\r\nend\r\n";
    TFormPatchOptions options;
    options.charset = c.charset;
    // A change names the object path, the property and the new UTF-8 text.
    EXPECT_EQ(PatchFormText(form, {{"F", "Caption", c.text}}, options),
              "object F: TForm\r\n  Caption = " + c.written + "\r\nend\r\n");
  }
}

TEST(FormPatchTest, ACharsetFormReadsBackItsTranslation) {
  // A CP1251 form: what the patch writes is CP1251 again, and reads back to the new text.
  const std::string form = "object F: TForm\n  Caption = '\xCE\xF2\xEA\xF0\xFB\xF2\xFC'\nend\n";
  TFormPatchOptions options;
  options.charset = "CP1251";
  const std::string text =
      "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C";
  const std::string patched = PatchFormText(form, {{"F", "Caption", text}}, options);
  EXPECT_EQ(patched, "object F: TForm\n  Caption = '\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC'\nend\n");
  // Reading the patched bytes with the same charset gives back the UTF-8 text, so the write is
  // reversible.
  EXPECT_EQ(ParseFormText(patched, "t.dfm", "CP1251").properties[0].value.text, text);
}

TEST(FormPatchTest, SplitStringsStaySplitInPiecesOfTheirLength) {
  const std::string form =
      "object F: TForm\r\n"
      "  Hint = 'abcdefghij' +\r\n"
      "      'klmnopqrst' +\r\n"
      "      'uv'\r\n"
      "end\r\n";
  // The old pieces hold 10, 10 and 2 characters. The 25-character text is cut into pieces of 10
  // and 10, and the last piece takes the remaining 5, each piece keeping its line and indentation.
  EXPECT_EQ(PatchFormText(form, {{"F", "Hint", "0123456789012345678901234"}}, {}),
            "object F: TForm\r\n"
            "  Hint = '0123456789' +\r\n"
            "      '0123456789' +\r\n"
            "      '01234'\r\n"
            "end\r\n");
  // A short text is one piece.
  EXPECT_EQ(PatchFormText(form, {{"F", "Hint", "short"}}, {}),
            "object F: TForm\r\n  Hint = 'short'\r\nend\r\n");
}

TEST(FormPatchTest, AStringTheInputLacksIsAddedAsALine) {
  const std::string form =
      "object F: TForm\r\n"
      "    Left = 8\r\n"
      "    object B: TButton\r\n"
      "    end\r\n"
      "    Columns = <\r\n"
      "      item\r\n"
      "      end>\r\n"
      "end\r\n";
  // (The collection after the child is not a form the reader accepts; this one is.)
  const std::string good =
      "object F: TForm\r\n"
      "    Left = 8\r\n"
      "    Columns = <\r\n"
      "      item\r\n"
      "      end>\r\n"
      "    object B: TButton\r\n"
      "    end\r\n"
      "end\r\n";
  // The reader rejects properties that follow a child object, so the patch runs on the accepted
  // layout.
  EXPECT_THROW(ParseFormText(form, "t.dfm"), EFormFileError);
  // Missing strings are added after the last property line of their object, at that line's
  // indentation. B has no properties, so its new line is indented two spaces past its "object"
  // line, and the collection item's line is indented inside "item".
  EXPECT_EQ(PatchFormText(good,
                          {{"F", "Caption", "Haupt"},
                           {"F.B", "Caption",
                            "\xC3\x96"
                            "ffnen"},
                           {"F", "Columns[0].Caption", "Name"}},
                          {}),
            "object F: TForm\r\n"
            "    Left = 8\r\n"
            "    Columns = <\r\n"
            "      item\r\n"
            "        Caption = 'Name'\r\n"
            "      end>\r\n"
            "    Caption = 'Haupt'\r\n"
            "    object B: TButton\r\n"
            "      Caption = #214'ffnen'\r\n"
            "    end\r\n"
            "end\r\n");
}

TEST(FormPatchTest, FindsObjectsByNameInAnyCaseAndUnnamedOnesByClassAndPlace) {
  const std::string form =
      "object Main: TForm\n"
      "  object TLabel\n"
      "    Caption = 'a'\n"
      "  end\n"
      "  object Panel: TPanel\n"
      "    object Ok: TButton\n"
      "      caption = 'OK'\n"
      "    end\n"
      "  end\n"
      "end\n";
  // "MAIN" matches Main because names are compared in any case. "(TLabel#0)" picks the first
  // unnamed TLabel by class and place. "Main.Ok" finds Ok although Ok sits inside Panel, and the
  // file's lower-case "caption" is kept as written.
  EXPECT_EQ(PatchFormText(form,
                          {{"MAIN.(TLabel#0)", "Caption", "b"},
                           {"Main.Ok", "Caption", "Gut"}},  // written elsewhere: found by name
                          {}),
            "object Main: TForm\n"
            "  object TLabel\n"
            "    Caption = 'b'\n"
            "  end\n"
            "  object Panel: TPanel\n"
            "    object Ok: TButton\n"
            "      caption = 'Gut'\n"
            "    end\n"
            "  end\n"
            "end\n");
}

TEST(FormPatchTest, AChangeThatCannotBePlacedIsAnError) {
  // The last line holds both Hint and the end of Main, which the final case depends on.
  const std::string form =
      "object Main: TForm\n"
      "  Tag = 1\n"
      "  Items.Strings = (\n"
      "    'a')\n"
      "  Hint = 'x' end\n";
  struct Case {
    TFormChange change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"Main.Nothing", "Caption", "x"},
       "Cannot place the text of Main.Nothing Caption: the form has no object \"Main.Nothing\" at "
       "m.dfm:1"},
      {{"Main", "Tag", "x"},
       "Cannot place the text of Main Tag: the value there is not a string at m.dfm:2"},
      {{"Main", "Items.Strings[1]", "x"},
       "Cannot place the text of Main Items.Strings[1]: the value has no item 1 at m.dfm:3"},
      {{"Main", "Items.Strings[x]", "x"},
       "Cannot place the text of Main Items.Strings[x]: the property path is malformed at m.dfm:1"},
      {{"Main", "Lines.Strings[0]", "x"},
       "Cannot place the text of Main Lines.Strings[0]: the form has no value \"Lines.Strings\" to "
       "hold it at m.dfm:1"},
      {{"Main", "Hint", "\xC3"},
       "Cannot place the text of Main Hint: the text is not valid UTF-8 at m.dfm:5"},
      {{"Main", "Caption", "x"},  // the last property's line holds the end of the object too
       "Cannot place the text of Main Caption: no line to add it after at m.dfm:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TFormPatchOptions options;
    // The name given here is the one the error messages report, in place of "t.dfm".
    options.file_name = "m.dfm";
    EXPECT_TRUE(
        Raises<EFormFileError>([&] { PatchFormText(form, {c.change}, options); }, c.message));
  }
}

}  // namespace
}  // namespace kivo
