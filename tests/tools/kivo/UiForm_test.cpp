// kivo translate and kivo extract over Qt Designer forms.
#include <string>

#include "tests/tools/kivo/KivoTool.h"

namespace kivo::tool {
namespace {

// The dialog's windowTitle and the line edit's text both read Options, and the notr placeholder
// holds it too; the tests expect the title alone to change.
constexpr const char* kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QDialog" name="Dialog">
  <property name="windowTitle">
   <string>Options</string>
  </property>
  <widget class="QLabel" name="label">
   <property name="text"><string>&amp;Name:</string></property>
  </widget>
  <widget class="QLineEdit" name="edit">
   <property name="text"><string>Options</string></property>
   <property name="placeholderText"><string notr="true">Options</string></property>
  </widget>
 </widget>
</ui>
)";

// A dictionary in the CSV flavour with CRLF lines and an empty SeqNo. Options has one record for
// code page 65001 and one for 1252 whose last byte is not UTF-8. &Name: translates to itself, so
// it never counts as changed.
constexpr const char* kGerman =
    "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
    "\"Options\",\"65001\",,\"Optionen & <mehr>\",\r\n"
    "\"&Name:\",\"65001\",,\"&Name:\",\r\n"
    "\"Options\",\"1252\",,\"Options \xE9\",\r\n";

class UiForm : public KivoTool {
 protected:
  void SetUp() override {
    KivoTool::SetUp();
    WriteFile("Dialog.ui", kForm);
    WriteFile("de.ktc", kGerman);
  }
};

TEST_F(UiForm, TranslateReplacesTheTranslatedStringsAlone) {
  std::string expected = kForm;
  // The newline after the title's string tells it apart from the line edit's text, whose end tag
  // is followed directly by </property>, so find hits the title alone.
  const std::string old_title = "<string>Options</string>\n  </property>";
  expected.replace(expected.find(old_title), old_title.size(),
                   "<string>Optionen &amp; &lt;mehr&gt;</string>\n  </property>");
  RunResult result =
      Run({"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--codepage", "65001"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected);

  // Another code page converts the keys and the translations through iconv.
  expected = kForm;
  expected.replace(expected.find(old_title), old_title.size(),
                   "<string>Options \xC3\xA9</string>\n  </property>");
  // With 1252 the other Options record is chosen, and its byte E9 comes out as the UTF-8 pair C3
  // A9.
  result = Run({"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--codepage", "1252"});
  EXPECT_EQ(result.out, expected);

  // The label is absent from the list because its translation equals its text.
  result = Run(
      {"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--codepage", "65001", "--list"});
  EXPECT_EQ(result.out, "Dialog windowTitle: \"Options\" -> \"Optionen & <mehr>\"\n");

  // Nothing to translate: the same bytes, and a warning.
  result = Run({"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--codepage", "936", "-o",
                "{dir}/out.ui"});
  // Code page 936 has no record in de.ktc, so nothing changes, yet the run still succeeds and
  // out.ui receives the input bytes.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile("out.ui"), kForm);
  EXPECT_EQ(result.err, "kivo: warning: no text of \"" + Path("Dialog.ui") + "\" changed\n");
}

TEST_F(UiForm, ExtractListsTheBridgesTextsWithTheirPlaces) {
  RunResult result =
      Run({"extract", "{dir}/Dialog.ui", "-o", "{dir}/t.pot", "--codepage", "65001"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string pot = ReadFile("t.pot");
  // A reference names the root object by itself and a child as parent.child, then the property
  // after a colon.
  EXPECT_NE(pot.find("#: Dialog:windowTitle\nmsgid \"Options\""), std::string::npos) << pot;
  EXPECT_NE(pot.find("#: Dialog.label:text\nmsgid \"&Name:\""), std::string::npos) << pot;
  EXPECT_EQ(pot.find("edit"), std::string::npos) << pot;  // a user's text, a notr string
}

TEST_F(UiForm, RefusesWhatDoesNotApplyAndHostileForms) {
  WriteFile("Bomb.ui",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE ui [<!ENTITY a \"aaaaaaaaaa\">]>\n<ui>&a;</ui>\n");
  // The status is 2 for an option or dictionary that cannot be used and 1 for a refused form.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--normalize"},
       2,
       "kivo: option \"--normalize\" does not apply to a Qt Designer form\n"},
      {{"translate", "{dir}/Dialog.ui", "--dict", "{dir}/de.ktc", "--use", "fr"},
       2,
       "kivo: no dictionary named \"fr\"\n"},
      {{"translate", "{dir}/Bomb.ui", "--dict", "{dir}/de.ktc"},
       1,
       "kivo: " + Path("Bomb.ui") + ":2: a Qt Designer form has no DOCTYPE\n"},
      {{"extract", "{dir}/Bomb.ui", "-o", "{dir}/t.pot"},
       1,
       "kivo: " + Path("Bomb.ui") + ":2: a Qt Designer form has no DOCTYPE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    RunResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status);
    // Only a prefix is compared, so text after the expected message does not fail a case.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
  }
}

}  // namespace
}  // namespace kivo::tool
