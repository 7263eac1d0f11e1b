// The controls with texts beyond the first sixteen classes of handlers, in a form file: read
// strictly and written back, every value stays where it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

// Every new class, each property given a value other than its default, in the writer's layout.
constexpr const char* kForm = R"(object TextsForm: TForm
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  Caption = 'Texts'
  object Open: TOpenDialog
    DefaultExt = 'txt'
    FileName = 'a.txt'
    Filter = 'Text files (*.txt)|*.txt|All files|*.*'
    FilterIndex = 2
    InitialDir = 'C:\'
    Options = [ofOverwritePrompt, ofHideReadOnly, ofEnableSizing]
    Title = 'Open a file'
  end
  object Save: TSaveDialog
    HelpContext = 7
  end
  object FontChoice: TFontDialog
    Font.Name = 'Arial'
  end
  object ColourChoice: TColorDialog
    Color = clRed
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
  object Kind: TRadioGroup
    Left = 0
    Top = 0
    Width = 185
    Height = 105
    Caption = 'Kind'
    Columns = 2
    ItemIndex = 1
    Items.Strings = (
      'Letter'
      'Invoice')
  end
  object OkButton: TBitBtn
    Left = 0
    Top = 0
    Width = 75
    Height = 25
    Caption = 'OK'
    Glyph.Data = {
      0A0B0C}
    Kind = bkOK
    Layout = blGlyphTop
    NumGlyphs = 2
  end
  object Speed: TSpeedButton
    Left = 0
    Top = 0
    Width = 23
    Height = 22
    Glyph.Data = {
      01}
  end
  object Note: TStaticText
    Left = 0
    Top = 0
    Width = 65
    Height = 17
    Caption = 'Note'
  end
  object Link: TLinkLabel
    Left = 0
    Top = 0
    Width = 53
    Height = 17
    Caption = 'Read the <a href="help.html">help</a>'
  end
  object Search: TEdit
    Left = 0
    Top = 0
    Width = 121
    Height = 21
    Text = 'user data'
    TextHint = 'Search'
  end
  object Find: TButtonedEdit
    Left = 0
    Top = 0
    Width = 121
    Height = 21
    TextHint = 'Find'
  end
  object Colour: TComboBox
    Left = 0
    Top = 0
    Width = 145
    Height = 21
    Text = 'typed'
    TextHint = 'Choose a colour'
  end
  object Icons: TComboBoxEx
    Left = 0
    Top = 0
    Width = 145
    Height = 21
    ItemsEx = <
      item
        Caption = 'Folder'
        ImageIndex = 0
        SelectedImageIndex = 1
        OverlayImageIndex = 2
        Indent = 1
      end
      item
        Caption = 'File'
      end>
    TextHint = 'Pick'
  end
  object Groups: TCategoryPanelGroup
    Left = 0
    Top = 0
    Width = 200
    Height = 400
    object General: TCategoryPanel
      Left = 0
      Top = 0
      Width = 185
      Height = 200
      Caption = 'General'
      Collapsed = True
    end
  end
end
)";

// Reads kForm and writes it straight back; the two texts must match exactly, including
// indentation, property order and the newline after the final end, so any edit to kForm has to
// stay in the writer's layout. The checks that follow confirm that a few values also reached their
// typed properties, not only the text.
TEST(TextControls, AFormReadStrictlyWritesBackByteForByte) {
  TFormReadOptions options;
  // Only the file name is set; every other read option keeps its default.
  options.file_name = "Texts.dfm";
  const std::unique_ptr<TComponent> form = ReadForm(kForm, options);
  EXPECT_EQ(WriteForm(*form), kForm);

  // FindComponent on the form finds General even though kForm nests it inside Groups; the ASSERT
  // stops the test before a null pointer would be used.
  auto* panel = As<TCategoryPanel>(form->FindComponent("General"));
  ASSERT_NE(panel, nullptr);
  // Being written inside Groups in the file is what must make Groups the panel's parent.
  EXPECT_EQ(panel->Parent(), form->FindComponent("Groups"));  // nested: a child control
  auto* button = As<TBitBtn>(form->FindComponent("OkButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Kind(), bkOK);
  // kForm gives Kind but no ModalResult, so ModalResult has to stay at 0.
  EXPECT_EQ(button->ModalResult(), 0);  // the kind changes no other property
  // The hex digits 0A0B0C of Glyph.Data come back as three raw bytes, not as hex text.
  EXPECT_EQ(button->Glyph()->Data(), "\x0A\x0B\x0C");
  auto* open = As<TOpenDialog>(form->FindComponent("Open"));
  ASSERT_NE(open, nullptr);
  // The set is compared whole, so a dropped or extra option from the bracketed list fails the
  // check.
  EXPECT_EQ(open->Options(), (TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing}));
}

// Creates one component of each dialog class, with no name and no property set, and expects each
// to write as an empty object block.
TEST(TextControls, NewDialogsWriteNothing) {
  RegisterFormFileClasses();  // as reading a form does, so that FindClass finds them
  TForm form(nullptr);
  form.SetName("F");
  // Passing &form as the owner is what puts each dialog into the form's written output.
  for (const char* name :
       {"TOpenDialog", "TSaveDialog", "TFontDialog", "TColorDialog", "TPrintDialog",
        "TPrinterSetupDialog", "TPageSetupDialog", "TFindDialog", "TReplaceDialog", "TTaskDialog"})
    FindClass(name)->CreateComponent(&form);
  // The form still writes its bounds, the same 0, 0, 320 and 240 as kForm, but no Caption because
  // none was set. Each unnamed dialog writes as "object" followed only by its class, with no
  // property lines, because all its properties keep their defaults.
  EXPECT_EQ(WriteForm(form),
            "object F: TForm\n"
            "  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n"
            "  object TOpenDialog\n  end\n  object TSaveDialog\n  end\n"
            "  object TFontDialog\n  end\n  object TColorDialog\n  end\n"
            "  object TPrintDialog\n  end\n  object TPrinterSetupDialog\n  end\n"
            "  object TPageSetupDialog\n  end\n  object TFindDialog\n  end\n"
            "  object TReplaceDialog\n  end\n  object TTaskDialog\n  end\n"
            "end\n");
}

}  // namespace
}  // namespace kivo
