// The handlers of RegisterMoreClassMethods, run by a whole-form walk over a form that holds every
// class they serve, and TranslateFilter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

// A dictionary that answers every key as "<key>" and notes the keys asked, in order.
class TMarkingDD : public TCustomMultiDD {
  // A test dictionary that answers every key on the spot and records each lookup, so a test can
  // see exactly which texts the handlers asked it to translate.
  KIVO_CLASS(TMarkingDD, TCustomMultiDD)

  explicit TMarkingDD(TComponent* owner) : TCustomMultiDD(owner) {}

  // There is nothing to load, because GetDisplayValue builds each answer from the key it is given.
  void BuildDictionary() override {}
  std::string GetDisplayValue(const std::string& dd_key, const std::string& /*code_page*/,
                              const std::string& /*seq_no*/) override {
    // Each call is recorded before the answer is made. A text that is looked up twice therefore
    // appears twice in asked, which is how the tests catch a text that was translated more than
    // once.
    asked.push_back(dd_key);
    // The angle brackets make a translated value stand apart from data that was left alone. For
    // example, "Kind" comes back as "<Kind>", while "user data" stays bare.
    return "<" + dd_key + ">";
  }

  // Keys are stored in the order of the walk. The tests sort this list before comparing it, so
  // only which keys were asked, and how often, matters.
  std::vector<std::string> asked;
};

KIVO_DESCRIBE_CLASS(TMarkingDD) {}

// A lookup that answers from a table, and the key itself for the rest.
class TableLocate : public IDataLocate {
 public:
  // The table is taken by value and moved into table_. Its pairs are compared in order.
  explicit TableLocate(std::vector<std::pair<std::string, std::string>> table)
      : table_(std::move(table)) {}
  std::string GetDisplayValue(const std::string& dd_key, const std::string& /*code_page*/,
                              const std::string& /*seq_no*/) override {
    asked.push_back(dd_key);
    // This is a linear search in which the first pair with a matching key wins.
    for (const auto& [key, value] : table_)
      if (key == dd_key) return value;
    // A key that is not in the table comes back unchanged, so in the filter rows "Unknown|*.u"
    // stays "Unknown|*.u".
    return dd_key;
  }
  std::vector<std::string> asked;

 private:
  std::vector<std::pair<std::string, std::string>> table_;
};

// Every class the handlers serve, with texts for the user and data beside them.
constexpr const char* kForm = R"(object TextsForm: TForm
  Caption = 'Texts'
  object Kind: TRadioGroup
    Caption = 'Kind'
    Columns = 2
    ItemIndex = 1
    Items.Strings = (
      'Letter'
      'Invoice')
  end
  object OkButton: TBitBtn
    Caption = 'OK'
    Glyph.Data = {0A0B0C}
    Kind = bkOK
  end
  object Note: TStaticText
    Caption = 'Note'
  end
  object Link: TLinkLabel
    Caption = 'Read the <a href="help.html">help</a>'
  end
  object Bar: TToolBar
    object NewButton: TToolButton
      Caption = 'New'
    end
  end
  object Search: TEdit
    Text = 'user data'
    TextHint = 'Search'
  end
  object Find: TButtonedEdit
    Text = 'more data'
    TextHint = 'Find'
  end
  object Memo: TMemo
    Lines.Strings = (
      'memo data')
  end
  object Colour: TComboBox
    Items.Strings = (
      'Red'
      'Green')
    Text = 'typed'
    TextHint = 'Choose a colour'
  end
  object Icons: TComboBoxEx
    ItemsEx = <
      item
        Caption = 'Folder'
        ImageIndex = 0
      end
      item
        Caption = 'File'
      end>
    Text = 'chosen'
    TextHint = 'Pick'
  end
  object Groups: TCategoryPanelGroup
    object General: TCategoryPanel
      Caption = 'General'
    end
  end
  object Open: TOpenDialog
    Filter = 'Text files (*.txt)|*.txt|All files|*.*'
    Title = 'Open a file'
  end
  object Save: TSaveDialog
    Filter = 'Documents|*.doc;*.txt'
    Title = 'Save as'
  end
  object FontChoice: TFontDialog
  end
  object ColourChoice: TColorDialog
  end
  object Print: TPrintDialog
  end
  object PrinterSetup: TPrinterSetupDialog
  end
  object PageSetup: TPageSetupDialog
  end
  object FindText: TFindDialog
    FindText = 'needle'
  end
  object ReplaceText: TReplaceDialog
    FindText = 'needle'
    ReplaceText = 'thread'
  end
  object Ask: TTaskDialog
    Buttons = <
      item
        Caption = 'Keep'
        CommandLinkHint = 'Keep the file as it is'
        ModalResult = 100
      end>
    Caption = 'Question'
    ExpandedText = 'More'
    FooterText = 'Footer'
    RadioButtons = <
      item
        Caption = 'Always'
      end>
    Text = 'The file changed.'
    Title = 'Keep it?'
    VerificationText = 'Do not ask again'
  end
end
)";

// The handlers of RegisterMoreClassMethods for a test, in the global registry of a core.
class MoreClassMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the combo box handler that is registered before this test. TearDown registers it again
    // rather than removing it, so the storage ends the test as it started.
    original_combo_ =
        KivoClassMethodStorage->GetClassMethod(TCustomComboBox::StaticClass())->Proc();
    // The handlers go into the global storage that every test shares. That is why TearDown must
    // take them back out.
    RegisterMoreClassMethods(*KivoClassMethodStorage);
  }
  void TearDown() override {
    // Removes each class this registration added. TCustomComboBox is left out of this list because
    // it is restored on the next line instead.
    for (TClass cls : {TCustomEdit::StaticClass(), TCustomComboBoxEx::StaticClass(),
                       TCustomRadioGroup::StaticClass(), TCustomStaticText::StaticClass(),
                       TCustomLinkLabel::StaticClass(), TOpenDialog::StaticClass(),
                       TCustomTaskDialog::StaticClass()})
      KivoClassMethodStorage->UnRegisterClassMethod(cls);
    KivoClassMethodStorage->RegisterClassMethod(TCustomComboBox::StaticClass(), original_combo_);
  }

  // Kept alive for the whole test, because the registry above belongs to a core.
  TKivoCore core_;
  // Stays null until SetUp has run, and is then used once by TearDown.
  TClassMethodProc original_combo_ = nullptr;
};

TEST_F(MoreClassMethods, AWholeFormWalkTranslatesEveryTextForTheUserAndNoData) {
  TFormReadOptions options;
  options.file_name = "Texts.dfm";
  // Default options read strictly, so every class in kForm must be known to the reader.
  const std::unique_ptr<TComponent> form = ReadForm(kForm, options);  // strict
  TComponent holder(nullptr);
  // The dictionary is given holder as its owner.
  auto* dd = new TMarkingDD(&holder);
  // Walks the whole form and sends each translatable text through dd's GetDisplayValue, one call
  // per text.
  dd->ReplaceComLanguage(form.get(), "de", "", nullptr, true, true, true, false);

  // The walk order is left out of the check by sorting a copy. Any duplicate lookup would still
  // show up as an extra entry.
  std::vector<std::string> asked = dd->asked;
  std::sort(asked.begin(), asked.end());
  // Data is absent from this list: edit, combo and memo texts, the find and replace strings,
  // filter patterns such as "*.txt", and the glyph bytes. The link caption is one key with its
  // markup, while each filter description is its own key.
  std::vector<std::string> expected = {"Texts",
                                       "Kind",
                                       "Letter",
                                       "Invoice",
                                       "OK",
                                       "Note",
                                       "Read the <a href=\"help.html\">help</a>",
                                       "New",
                                       "Search",
                                       "Find",
                                       "Red",
                                       "Green",
                                       "Choose a colour",
                                       "Folder",
                                       "File",
                                       "Pick",
                                       "General",
                                       "Text files (*.txt)",
                                       "All files",
                                       "Open a file",
                                       "Documents",
                                       "Save as",
                                       "Question",
                                       "Keep it?",
                                       "The file changed.",
                                       "More",
                                       "Footer",
                                       "Do not ask again",
                                       "Keep",
                                       "Keep the file as it is",
                                       "Always"};
  std::sort(expected.begin(), expected.end());
  // Equal sorted lists mean every listed text was asked for exactly once and nothing else was
  // asked.
  EXPECT_EQ(asked, expected);

  // Each answer went back where its text came from; the data stayed.
  auto find = [&](const char* name) { return form->FindComponent(name); };
  // The item list is joined with "\r\n" after every line, the last line included.
  EXPECT_EQ(static_cast<TRadioGroup*>(find("Kind"))->Items()->Text(), "<Letter>\r\n<Invoice>\r\n");
  EXPECT_EQ(static_cast<TRadioGroup*>(find("Kind"))->Caption(), "<Kind>");
  // An edit's Text is user data and keeps its value, while its TextHint is translated.
  EXPECT_EQ(static_cast<TEdit*>(find("Search"))->Text(), "user data");
  EXPECT_EQ(static_cast<TEdit*>(find("Search"))->TextHint(), "<Search>");
  EXPECT_EQ(static_cast<TButtonedEdit*>(find("Find"))->Text(), "more data");
  EXPECT_EQ(static_cast<TMemo*>(find("Memo"))->Text(), "memo data\r\n");
  EXPECT_EQ(static_cast<TComboBox*>(find("Colour"))->Text(), "typed");
  EXPECT_EQ(static_cast<TComboBox*>(find("Colour"))->TextHint(), "<Choose a colour>");
  auto* icons = static_cast<TComboBoxEx*>(find("Icons"));
  EXPECT_EQ(icons->Text(), "chosen");
  EXPECT_EQ(icons->ItemsEx()->Items(1)->Caption(), "<File>");
  // The filter is translated piece by piece: the descriptions are wrapped and the patterns stay in
  // their places.
  EXPECT_EQ(static_cast<TOpenDialog*>(find("Open"))->Filter(),
            "<Text files (*.txt)>|*.txt|<All files>|*.*");
  EXPECT_EQ(static_cast<TSaveDialog*>(find("Save"))->Title(), "<Save as>");
  // The replace string is data, just as FindText is, and is never looked up.
  EXPECT_EQ(static_cast<TReplaceDialog*>(find("ReplaceText"))->ReplaceText(), "thread");
  auto* ask = static_cast<TTaskDialog*>(find("Ask"));
  EXPECT_EQ(ask->Buttons()->Items(0)->CommandLinkHint(), "<Keep the file as it is>");
  // Non-text properties of a collection item, such as ModalResult, survive the translation of its
  // texts.
  EXPECT_EQ(ask->Buttons()->Items(0)->ModalResult(), 100);
  EXPECT_EQ(ask->RadioButtons()->Items(0)->Caption(), "<Always>");
  // The binary glyph property is written back unchanged, byte for byte.
  EXPECT_EQ(static_cast<TBitBtn*>(find("OkButton"))->Glyph()->Data(), "\x0A\x0B\x0C");
}

TEST_F(MoreClassMethods, RegisteringAgainKeepsOneEntryPerClass) {
  // A second registration in the same test must replace the entries rather than add to them.
  RegisterMoreClassMethods(*KivoClassMethodStorage);
  // The nearest lookup climbs from TEdit to the closest registered ancestor, which here is
  // TCustomEdit.
  const TClassMethod* entry = KivoClassMethodStorage->GetNearstClassMethod(TEdit::StaticClass());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->MethodClass(), TCustomEdit::StaticClass());
  // A bitmap button and a category panel need no handler of their own.
  EXPECT_EQ(KivoClassMethodStorage->GetNearstClassMethod(TBitBtn::StaticClass())->MethodClass(),
            TButtonControl::StaticClass());
  // TCategoryPanel likewise falls back to the generic TCustomControl entry, and TBitBtn to
  // TButtonControl.
  EXPECT_EQ(
      KivoClassMethodStorage->GetNearstClassMethod(TCategoryPanel::StaticClass())->MethodClass(),
      TCustomControl::StaticClass());
}

// Menu items read inside a component of an unknown class (a third party's popup menu) are
// translated with their sub-items; the items of a known menu once, by the menu.
TEST_F(MoreClassMethods, MenuItemsOutsideEveryMenuAreTranslatedOnce) {
  TFormReadOptions options;
  options.file_name = "Popup.dfm";
  // Non-strict reading lets the form load even though TPopupActionBar is not a known class.
  options.strict = false;
  const std::unique_ptr<TComponent> form = ReadForm(R"(object PopupForm: TForm
  object Bar: TPopupActionBar
    object ClearItem: TMenuItem
      Caption = 'Clear'
      object AllItem: TMenuItem
        Caption = 'All'
        Hint = 'Clears all'
      end
    end
  end
  object Popup: TPopupMenu
    object CopyItem: TMenuItem
      Caption = 'Copy'
    end
  end
end
)",
                                                    options);
  TComponent holder(nullptr);
  auto* dd = new TMarkingDD(&holder);
  // Same walk and flags as the whole-form test, this time over a form that holds a component of an
  // unknown class.
  dd->ReplaceComLanguage(form.get(), "de", "", nullptr, true, true, true, false);
  std::vector<std::string> asked = dd->asked;
  std::sort(asked.begin(), asked.end());
  // Four keys, each asked once. The nested item's caption and hint are reached through its parent
  // item, and the known popup menu's item is not translated a second time as a loose component.
  EXPECT_EQ(asked, (std::vector<std::string>{"All", "Clear", "Clears all", "Copy"}));
  // The nested item under the unknown component ends up translated.
  EXPECT_EQ(As<TMenuItem>(form->FindComponent("AllItem"))->Caption(), "<All>");
  EXPECT_EQ(As<TMenuItem>(form->FindComponent("CopyItem"))->Caption(), "<Copy>");
}

TEST(TranslateFilter, TranslatesTheDescriptionsAndKeepsThePatterns) {
  // The "Bars" entry maps to a value that contains '|', which is used in the row that checks a
  // translation cannot add a separator.
  TableLocate locate(
      {{"Text files", "Textdateien"}, {"All files", "Alle Dateien"}, {"Bars", "Striche | Balken"}});
  struct Row {
    const char* filter;
    const char* translated;
  };
  // Fields alternate between description and pattern, starting with a description. In "Text
  // files|All files|All files|*.*" the second field sits in a pattern slot and is kept, while the
  // third is translated. A translation that contains '|' is rejected and the original "Bars" is
  // kept, so the pairs do not shift. Empty fields and a trailing '|' survive unchanged.
  const Row rows[] = {
      {"", ""},
      {"Text files|*.txt", "Textdateien|*.txt"},
      {"Text files|*.txt|All files|*.*", "Textdateien|*.txt|Alle Dateien|*.*"},
      {"Text files|All files|All files|*.*", "Textdateien|All files|Alle Dateien|*.*"},
      {"All files", "Alle Dateien"},  // a description without patterns
      {"Text files|*.txt|", "Textdateien|*.txt|"},
      {"|*.txt|All files|*.*", "|*.txt|Alle Dateien|*.*"},
      {"||", "||"},
      {"Bars|*.bar|All files|*.*", "Bars|*.bar|Alle Dateien|*.*"},  // a '|' would shift
      {"Unknown|*.u", "Unknown|*.u"},
  };
  for (const Row& row : rows) {
    // Labels any failure with the input filter, so a failing row can be identified.
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(TranslateFilter(locate, row.filter, "1031", ""), row.translated);
  }
  // Empty descriptions are not looked up, patterns never.
  locate.asked.clear();
  // The input holds an empty description, two patterns and one real description.
  TranslateFilter(locate, "|*.txt|All files|*.*", "1031", "");
  // Only "All files" is looked up. The empty first description is skipped, and neither pattern is
  // sent to the lookup.
  EXPECT_EQ(locate.asked, std::vector<std::string>{"All files"});
}

}  // namespace
}  // namespace kivo
