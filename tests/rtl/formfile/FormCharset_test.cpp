// The strings of form files as UTF-8: #nnn codes as UTF-16 code units, raw bytes as UTF-8 or in
// a declared character set, and the writer's way back.
#include "kivo/rtl/formfile/FormCharset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// The form text with one property A = `value` on line 2.
std::string FormWith(const std::string& value) {
  return "object F: TX\n  A = " + value + "\nend\n";
}

std::string StringOf(const std::string& value, const std::string& charset = "") {
  return ParseFormText(FormWith(value), "c.dfm", charset).properties.at(0).value.text;
}

TEST(FormCharsetTest, CodesAreUtf16CodeUnitsReadAsUtf8) {
  struct Case {
    const char* written;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"#169", "\xC2\xA9"},                  // ©, the first code that was a Latin-1 byte
      {"#233", "\xC3\xA9"},                  // é
      {"#$E9", "\xC3\xA9"},                  // the same in hexadecimal
      {"#128#255", "\xC2\x80\xC3\xBF"},      // the edges of the former byte range
      {"#1055", "\xD0\x9F"},                 // П
      {"#8364", "\xE2\x82\xAC"},             // €
      {"#55357#56832", "\xF0\x9F\x98\x80"},  // a surrogate pair: one 4-byte character
      {"'a'#56256#56320'b'",
       "a\xF4\x80\x80\x80"
       "b"},                                           // U+100000 between quoted pieces
      {"#13#10#0#127", std::string("\r\n\0\x7F", 4)},  // below 128: the bytes
      {"'Gr\xC3\xBC\xC3\x9F"
       "e'",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},  // raw UTF-8 stays as it is
      {"'\xF0\x9F\x98\x80' + #8364", "\xF0\x9F\x98\x80\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(StringOf(c.written), c.text);
  }
}

TEST(FormCharsetTest, WhatIsNotACharacterIsAnErrorNamingTheLine) {
  struct Case {
    std::string written;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"#55357", "Surrogate code #55357 without its partner at c.dfm:2"},
      {"#55357'x'", "Surrogate code #55357 without its partner at c.dfm:2"},
      {"#55357#65", "Surrogate code #55357 without its partner at c.dfm:2"},
      {"#55357#55357", "Surrogate code #55357 without its partner at c.dfm:2"},
      {"#56832#55357", "Surrogate code #56832 without its partner at c.dfm:2"},
      {"'x'#$DC00", "Surrogate code #56320 without its partner at c.dfm:2"},
      {"#55357 + #56832", "Surrogate code #55357 without its partner at c.dfm:2"},
      {"'caf\xE9'", "String is not valid UTF-8 at c.dfm:2"},                   // Latin-1
      {"'\xC0\xAF'", "String is not valid UTF-8 at c.dfm:2"},                  // overlong '/'
      {"'\xED\xA0\xBD\xED\xB8\x80'", "String is not valid UTF-8 at c.dfm:2"},  // CESU-8
      {"'\xF4\x90\x80\x80'", "String is not valid UTF-8 at c.dfm:2"},          // above U+10FFFF
      {"'\xE2\x82' + '\xAC'", "String is not valid UTF-8 at c.dfm:2"},         // cut between pieces
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_TRUE(Raises<EFormFileError>([&] { StringOf(c.written); }, c.message));
  }
  EXPECT_TRUE(Raises<EFormFileError>(
      [] { ParseFormText("object F: TX\n  A = 'x' +\n    #55357\nend\n", "c.dfm"); },
      "Surrogate code #55357 without its partner at c.dfm:3"));
}

TEST(FormCharsetTest, DeclaredCharsetConvertsRawBytesOnce) {
  // "Привет" in CP1251, codes as usual, ASCII as it is.
  EXPECT_EQ(StringOf("'\xCF\xF0\xE8\xE2\xE5\xF2'#8364'!'", "CP1251"),
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\xE2\x82\xAC!");
  // UTF-8 bytes read as CP1251 are other characters, not an error: the declaration decides.
  EXPECT_EQ(StringOf("'\xC3\xA9'", "CP1252"), "\xC3\x83\xC2\xA9");
  // 0x98 is no character of CP1251.
  EXPECT_TRUE(Raises<EFormFileError>([] { StringOf("'ok' +\n 'x\x98'", "CP1251"); },
                                     "String is not valid CP1251 at c.dfm:3"));
  EXPECT_TRUE(Raises<EFormFileError>([] { StringOf("'x'", "NO-SUCH-SET"); },
                                     "Unknown character set 'NO-SUCH-SET' for c.dfm"));
}

TEST(FormCharsetTest, TheReaderTakesTheCharsetFromItsOptions) {
  TFormReadOptions options;
  options.file_name = "old.dfm";
  options.strict = false;
  options.charset = "CP1251";
  const std::unique_ptr<TComponent> root =
      ReadForm("object OldForm: TForm\n  Caption = '\xCF\xF0\xE8\xE2\xE5\xF2'\nend\n", options);
  auto* form = As<TForm>(root.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Caption(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  options.charset.clear();
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] { ReadForm("object OldForm: TForm\n  Caption = '\xCF\xF0'\nend\n", options); },
      "String is not valid UTF-8 at old.dfm:2"));
}

TEST(FormCharsetTest, TheLayoutWritesUtf8InsideQuotesAndReadsBackTheSame) {
  TFormObject obj =
      ParseFormText(FormWith("#233't'#233' '#8364#13#10#55357#56832' ''q'''#127"), "c.dfm");
  const std::string layout = FormObjectToText(obj);
  EXPECT_EQ(layout, FormWith("'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC'#13#10'\xF0\x9F\x98\x80 ''q'''#127"));
  EXPECT_EQ(FormObjectToText(ParseFormText(layout, "c.dfm")), layout);

  // A byte that is not part of UTF-8 (a text set in memory, not read from a form) is written as
  // its code: the layout still parses.
  obj.properties[0].value.text = "caf\xE9 \xE2\x82";
  EXPECT_EQ(FormObjectToText(obj), FormWith("'caf'#233' '#226#130"));
  EXPECT_EQ(StringOf("'caf'#233' '#226#130"), "caf\xC3\xA9 \xC3\xA2\xC2\x82");
}

TEST(FormCharsetTest, Utf8CharLengthRefusesWhatIsNotACharacter) {
  struct Case {
    std::string bytes;
    size_t length;
  };
  const std::vector<Case> cases = {
      {"a", 1},
      {"\xC2\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"", 0},
      {"\x80", 0},
      {"\xC1\xBF", 0},
      {"\xE0\x9F\xBF", 0},
      {"\xED\xA0\x80", 0},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xF4\x90\x80\x80", 0},
      {"\xE2\x82", 0},
      {"\xC3(", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8CharLength(c.bytes), c.length);
  }
}

}  // namespace
}  // namespace kivo
