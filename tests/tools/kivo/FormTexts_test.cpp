#include "tools/kivo/FormTexts.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "support/Errors.h"

namespace kivo::tool {
namespace {

using Lookups = std::vector<std::pair<std::string, std::string>>;

// A dialog whose replacer translates it with a dictionary of the form whose file does not exist,
// a panel with options of its own and a label it must leave alone.
std::string DialogForm(bool auto_replace) {
  return std::string(
             "object Dialog: TForm\n"
             "  Caption = 'Options'\n"
             "  object Files: TKivoMultiFileDD\n"
             "    DDName = 'Main'\n"
             "    FileName = 'missing.ktc'\n"
             "  end\n"
             "  object Replacer: TKivoMultiReplacer\n"
             "    ReplaceComs = <\n"
             "      item\n"
             "        Component = Details\n"
             "        ReplaceOption.DDName = 'Other'\n"
             "        ReplaceOption.CodePage = '936'\n"
             "        ReplaceOption.SeqNo = '2'\n"
             "      end>\n"
             "    UnReplaceComs = <\n"
             "      item\n"
             "        Component = Secret\n"
             "      end>\n") +
         (auto_replace ? "" : "    AutoReplace = False\n") +
         "    OwnerOption.DDName = 'Main'\n"
         "    OwnerOption.CodePage = '1252'\n"
         "  end\n"
         "  object OkButton: TButton\n"
         "    Hint = 'Close the dialog'\n"
         "    Caption = 'OK'\n"
         "  end\n"
         "  object Details: TPanel\n"
         "    Caption = 'Details'\n"
         "    object Inner: TLabel\n"
         "      Caption = 'Inner'\n"
         "    end\n"
         "  end\n"
         "  object Secret: TLabel\n"
         "    Caption = 'Secret'\n"
         "  end\n"
         "end\n";
}

struct Expected {
  std::string key;
  std::vector<std::string> references;
  Lookups lookups;
};

void ExpectTexts(const std::vector<TExtractedText>& texts, const std::vector<Expected>& expected) {
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(texts[i].key, expected[i].key);
    EXPECT_EQ(texts[i].references, expected[i].references);
    EXPECT_EQ(texts[i].lookups, expected[i].lookups);
  }
}

TEST_F(KivoTool, FormTextsAreWhatTheFormsReplacerAsksFor) {
  WriteFile("Dialog.dfm", DialogForm(true));
  TFormTextOptions options;
  options.code_page = "65001";  // not the replacer's: it has its own
  const std::vector<TExtractedText> texts = CollectFormTexts(Path("Dialog.dfm"), options);
  // The panel first, with its own options, then what it contains; then the form with the
  // owner's options; the label the replacer leaves alone is not asked for.
  ExpectTexts(texts, {
                         {"Details", {"Dialog.Details:Caption"}, {{"936", "2"}}},
                         {"Inner", {"Dialog.Details.Inner:Caption"}, {{"936", "2"}}},
                         {"Options", {"Dialog:Caption"}, {{"1252", ""}}},
                         {"Close the dialog", {"Dialog.OkButton:Hint"}, {{"1252", ""}}},
                         {"OK", {"Dialog.OkButton:Caption"}, {{"1252", ""}}},
                     });
}

TEST_F(KivoTool, FormTextsOfAFormThatDoesNotTranslateItselfAreThoseOfTheWholeWalk) {
  WriteFile("Dialog.dfm", DialogForm(false));
  TFormTextOptions options;
  options.code_page = "65001";
  options.seq_no = "7";
  const Lookups walk = {{"65001", "7"}};
  ExpectTexts(CollectFormTexts(Path("Dialog.dfm"), options),
              {
                  {"Options", {"Dialog:Caption"}, walk},
                  {"Close the dialog", {"Dialog.OkButton:Hint"}, walk},
                  {"OK", {"Dialog.OkButton:Caption"}, walk},
                  {"Details", {"Dialog.Details:Caption"}, walk},
                  {"Inner", {"Dialog.Details.Inner:Caption"}, walk},
                  {"Secret", {"Dialog.Secret:Caption"}, walk},
              });
}

// The list box sorts its items when it is read; the tags keep that order while they are answered,
// so that the references count the items as the form file holds them.
TEST_F(KivoTool, FormTextsOfOneTextInSeveralPlacesListEveryPlace) {
  WriteFile("Twice.dfm",
            "object Twice: TForm\n"
            "  Caption = 'OK'\n"
            "  object Box: TListBox\n"
            "    Hint = 'OK'\n"
            "    Items.Strings = (\n"
            "      'Zebra'\n"
            "      'OK'\n"
            "      'Apple')\n"
            "    Sorted = True\n"
            "  end\n"
            "end\n");
  ExpectTexts(
      CollectFormTexts(Path("Twice.dfm"), {}),
      {
          {"OK", {"Twice:Caption", "Twice.Box:Hint", "Twice.Box:Items.Strings[1]"}, {{"", ""}}},
          {"Apple", {"Twice.Box:Items.Strings[0]"}, {{"", ""}}},
          {"Zebra", {"Twice.Box:Items.Strings[2]"}, {{"", ""}}},
      });
}

TEST_F(KivoTool, FormTextsRefuseADictionaryOutsideTheFormUnderAReplacersName) {
  WriteFile("Dialog.dfm", DialogForm(true));
  TKivoCore core;
  auto outside = std::make_unique<TKivoMultiFileDD>(nullptr);
  outside->SetDDName("Other");
  EXPECT_TRUE(testing::Raises<Exception>(
      [&] { CollectFormTexts(Path("Dialog.dfm"), {}); },
      Expand("a dictionary named \"Other\" is registered outside the form \"{dir}/Dialog.dfm\"")));
  EXPECT_EQ(KivoDDStorage->FindDD("Other"), outside.get());
  EXPECT_EQ(KivoDDStorage->GetDDCount(), 1);
}

}  // namespace
}  // namespace kivo::tool
