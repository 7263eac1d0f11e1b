// The controls layer's class list: every class of the layer registers here and nowhere else.
#include "kivo/rtl/controls/ControlClasses.h"

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/controls/Graphics.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"

namespace kivo {

// The whole body sits in the initializer of a function-local static, so the list reaches
// RegisterClasses at most once per run and every later call returns at once. Standard C++ makes
// that initialization thread-safe: a second thread calling at the same time waits until the first
// has finished, so no caller returns before the classes are registered. If RegisterClasses throws,
// the static stays uninitialized and the next call runs the whole list again.
void RegisterControlClasses() {
  // The lambda exists only to run RegisterClasses inside the static's initializer; its bool result
  // carries nothing beyond marking that the initializer has completed.
  static const bool registered = [] {
    // Each entry is the class object returned by StaticClass, grouped under comments by area.
    // Where this document's code shows inheritance, the base comes before its descendants, as
    // TControl does before TGraphicControl, TWinControl and TCustomControl. A class of this layer
    // that is left out of the list cannot be found by name through FindClass or while a form file
    // is read.
    RegisterClasses({
        // Graphics and actions.
        TGraphicsObject::StaticClass(),
        TFont::StaticClass(),
        TBasicActionLink::StaticClass(),
        TBasicAction::StaticClass(),
        TContainedAction::StaticClass(),
        TCustomAction::StaticClass(),
        TAction::StaticClass(),
        TCustomActionList::StaticClass(),
        TActionList::StaticClass(),
        // Controls and forms.
        TControl::StaticClass(),
        TControlActionLink::StaticClass(),
        TGraphicControl::StaticClass(),
        TWinControl::StaticClass(),
        TCustomControl::StaticClass(),
        TScrollingWinControl::StaticClass(),
        TCustomForm::StaticClass(),
        TForm::StaticClass(),
        TCustomFrame::StaticClass(),
        TFrame::StaticClass(),
        TDataModule::StaticClass(),
        TScreen::StaticClass(),
        // Standard and extended controls, buttons.
        TButtonControl::StaticClass(),
        TButton::StaticClass(),
        TCustomCheckBox::StaticClass(),
        TCheckBox::StaticClass(),
        TRadioButton::StaticClass(),
        TListControlStrings::StaticClass(),
        TCustomListControl::StaticClass(),
        TCustomMultiSelectListControl::StaticClass(),
        TCustomCombo::StaticClass(),
        TCustomComboBox::StaticClass(),
        TComboBox::StaticClass(),
        TCustomListBox::StaticClass(),
        TListBox::StaticClass(),
        TCustomLabel::StaticClass(),
        TLabel::StaticClass(),
        TCustomEdit::StaticClass(),
        TEdit::StaticClass(),
        TCustomButtonedEdit::StaticClass(),
        TButtonedEdit::StaticClass(),
        TCustomMemo::StaticClass(),
        TMemo::StaticClass(),
        TCustomStaticText::StaticClass(),
        TStaticText::StaticClass(),
        TCustomGroupBox::StaticClass(),
        TGroupBox::StaticClass(),
        TCustomPanel::StaticClass(),
        TPanel::StaticClass(),
        TCustomRadioGroup::StaticClass(),
        TRadioGroup::StaticClass(),
        TCustomLinkLabel::StaticClass(),
        TLinkLabel::StaticClass(),
        TCustomCategoryPanel::StaticClass(),
        TCategoryPanel::StaticClass(),
        TCustomCategoryPanelGroup::StaticClass(),
        TCategoryPanelGroup::StaticClass(),
        TBitmap::StaticClass(),
        TSpeedButton::StaticClass(),
        TBitBtn::StaticClass(),
        // Menus.
        TMenuItem::StaticClass(),
        TMenuActionLink::StaticClass(),
        TMenu::StaticClass(),
        TMainMenu::StaticClass(),
        TPopupMenu::StaticClass(),
        // Common controls.
        TCustomTabControl::StaticClass(),
        TTabControl::StaticClass(),
        TPageControl::StaticClass(),
        TTabSheet::StaticClass(),
        TTreeNode::StaticClass(),
        TTreeNodes::StaticClass(),
        TCustomTreeView::StaticClass(),
        TTreeView::StaticClass(),
        TListColumn::StaticClass(),
        TListColumns::StaticClass(),
        TListItem::StaticClass(),
        TListItems::StaticClass(),
        TCustomListView::StaticClass(),
        TListView::StaticClass(),
        THeaderSection::StaticClass(),
        THeaderSections::StaticClass(),
        TCustomHeaderControl::StaticClass(),
        THeaderControl::StaticClass(),
        TStatusPanel::StaticClass(),
        TStatusPanels::StaticClass(),
        TCustomStatusBar::StaticClass(),
        TStatusBar::StaticClass(),
        TToolWindow::StaticClass(),
        TToolBar::StaticClass(),
        TToolButton::StaticClass(),
        TCoolBand::StaticClass(),
        TCoolBands::StaticClass(),
        TCoolBar::StaticClass(),
        TComboExItem::StaticClass(),
        TComboExItems::StaticClass(),
        TCustomComboBoxEx::StaticClass(),
        TComboBoxEx::StaticClass(),
        // Dialog components.
        TCommonDialog::StaticClass(),
        TOpenDialog::StaticClass(),
        TSaveDialog::StaticClass(),
        TFontDialog::StaticClass(),
        TColorDialog::StaticClass(),
        TPrintDialog::StaticClass(),
        TPrinterSetupDialog::StaticClass(),
        TPageSetupDialog::StaticClass(),
        TFindDialog::StaticClass(),
        TReplaceDialog::StaticClass(),
        TTaskDialogBaseButtonItem::StaticClass(),
        TTaskDialogButtonItem::StaticClass(),
        TTaskDialogRadioButtonItem::StaticClass(),
        TTaskDialogButtons::StaticClass(),
        TTaskDialogRadioButtons::StaticClass(),
        TCustomTaskDialog::StaticClass(),
        TTaskDialog::StaticClass(),
    });
    // The value is read only by the (void) cast below, which keeps the otherwise unread variable
    // from counting as unused.
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
