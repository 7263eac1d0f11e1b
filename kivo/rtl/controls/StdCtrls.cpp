/*
 * Registers the form-file properties of the standard controls and implements their state. The
 * constructors set each control's default bounds and, for edit, combo and list controls, the
 * window colour that WindowColor redeclares as default. TListControlStrings is the item list of
 * combo and list boxes: while the list is sorted and inside an update, writes go in place and a
 * pending flag defers the re-sort to the outermost EndUpdate, during which notifications are
 * suppressed. Combo boxes clamp the item index against the items and keep the text in step with
 * it, and a memo's text is built from, and written into, its line list.
 */
#include "kivo/rtl/controls/StdCtrls.h"

#include <utility>

#include "kivo/rtl/Exceptions.h"

namespace kivo {

// Names in the order of TCheckBoxState's enumerators; a name's position stands for its value.
const TEnumInfo& CheckBoxStateInfo() {
  static const TEnumInfo info{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
  return info;
}

const TEnumInfo& ComboBoxStyleInfo() {
  static const TEnumInfo info{
      "TComboBoxStyle",
      {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};
  return info;
}

namespace {

// Redeclares TControl's Color with the default of the controls that show text to edit or pick
// from, in the classes whose constructors set it.
template <class C>
void WindowColor(TClassBuilder<C>& b) {
  // Matches the SetColor(clWindow) in the constructors of TCustomCombo, TCustomListBox and
  // TCustomEdit, so an unchanged colour counts as the default.
  b.Integer("Color", &C::Color, &C::SetColor).Default(clWindow).Idents(ColorIdents());
}

}  // namespace

KIVO_DESCRIBE_CLASS(TButtonControl) {}

KIVO_DESCRIBE_CLASS(TButton) {
  b.Boolean("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  b.String("Caption", &TButton::Caption, &TButton::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Boolean("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  b.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
}

KIVO_DESCRIBE_CLASS(TCustomCheckBox) {}

KIVO_DESCRIBE_CLASS(TCheckBox) {
  b.Boolean("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  b.String("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Enumeration("State", CheckBoxStateInfo(), &TCheckBox::State, &TCheckBox::SetState)
      .Default(cbUnchecked);
}

KIVO_DESCRIBE_CLASS(TRadioButton) {
  b.String("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Boolean("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
}

KIVO_DESCRIBE_CLASS(TListControlStrings) {}
KIVO_DESCRIBE_CLASS(TCustomListControl) {}
KIVO_DESCRIBE_CLASS(TCustomMultiSelectListControl) {}
KIVO_DESCRIBE_CLASS(TCustomCombo) { WindowColor(b); }
KIVO_DESCRIBE_CLASS(TCustomComboBox) {}

KIVO_DESCRIBE_CLASS(TComboBox) {
  b.Enumeration("Style", ComboBoxStyleInfo(), &TComboBox::Style, &TComboBox::SetStyle)
      .Default(csDropDown);
  // The lambda is the getter the builder receives, yielding the item list as a TStringList*.
  b.StringList(
      "Items", [](const TComboBox& box) -> TStringList* { return box.Items(); },
      &TComboBox::SetItems);
  // Default -1 matches the no-selection value that ItemIndex reports.
  b.Integer("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1);
  b.Boolean("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
  b.String("Text", &TComboBox::Text, &TComboBox::SetText);
  b.String("TextHint", &TComboBox::TextHint, &TComboBox::SetTextHint);
  b.Event("OnChange", &TComboBox::OnChange);
}

KIVO_DESCRIBE_CLASS(TCustomListBox) { WindowColor(b); }

KIVO_DESCRIBE_CLASS(TListBox) {
  b.StringList(
      "Items", [](const TListBox& box) -> TStringList* { return box.Items(); },
      &TListBox::SetItems);
  b.Integer("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex).Default(-1);
  b.Boolean("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
  b.Boolean("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
}

KIVO_DESCRIBE_CLASS(TCustomLabel) {}

KIVO_DESCRIBE_CLASS(TLabel) {
  b.String("Caption", &TLabel::Caption, &TLabel::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Boolean("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
}

KIVO_DESCRIBE_CLASS(TCustomEdit) { WindowColor(b); }

KIVO_DESCRIBE_CLASS(TEdit) {
  b.Integer("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  b.Boolean("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  b.String("Text", &TEdit::Text, &TEdit::SetText);
  b.String("TextHint", &TEdit::TextHint, &TEdit::SetTextHint);
  b.Event("OnChange", &TEdit::OnChange);
}

KIVO_DESCRIBE_CLASS(TCustomButtonedEdit) {}

KIVO_DESCRIBE_CLASS(TButtonedEdit) {
  b.Integer("MaxLength", &TButtonedEdit::MaxLength, &TButtonedEdit::SetMaxLength).Default(0);
  b.Boolean("ReadOnly", &TButtonedEdit::ReadOnly, &TButtonedEdit::SetReadOnly).Default(false);
  b.String("Text", &TButtonedEdit::Text, &TButtonedEdit::SetText);
  b.String("TextHint", &TButtonedEdit::TextHint, &TButtonedEdit::SetTextHint);
  b.Event("OnChange", &TButtonedEdit::OnChange);
}

KIVO_DESCRIBE_CLASS(TCustomMemo) {}

KIVO_DESCRIBE_CLASS(TMemo) {
  b.StringList("Lines", &TMemo::Lines, &TMemo::SetLines);
  b.Integer("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  b.Boolean("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  b.Boolean("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
  b.Event("OnChange", &TMemo::OnChange);
}

KIVO_DESCRIBE_CLASS(TCustomStaticText) {}

KIVO_DESCRIBE_CLASS(TStaticText) {
  b.String("Caption", &TStaticText::Caption, &TStaticText::SetCaption)
      .Stored(detail::StoredWithoutAction());
}

KIVO_DESCRIBE_CLASS(TCustomGroupBox) {}

KIVO_DESCRIBE_CLASS(TGroupBox) {
  b.String("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
}

// --- Buttons

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
}

TCheckBox::TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool checked) {
  // Unchecking touches only this button.
  checked_ = checked;
  if (!checked || Parent() == nullptr) return;
  // Checking clears every other radio button among the parent's controls by writing checked_
  // directly, so no nested SetChecked runs; without a parent there is no group to clear.
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = As<TRadioButton>(Parent()->Controls(i));
    if (other != nullptr && other != this) other->checked_ = false;
  }
}

// --- List controls

namespace {

// Restores a flag or setting when the scope is left, also by an exception.
template <class Restore>
class TScopeExit {
 public:
  explicit TScopeExit(Restore restore) : restore_(std::move(restore)) {}
  // Runs the stored action on scope exit, including during stack unwinding after a throw.
  ~TScopeExit() { restore_(); }

  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  Restore restore_;
};

}  // namespace

void TListControlStrings::SetStrings(int index, std::string s) {
  if (!Sorted()) {
    TStringList::SetStrings(index, std::move(s));
    return;
  }
  CheckIndex(index);
  // Inside an update, sorting is switched off the first time only and the string is written in
  // place; the outermost EndUpdate sorts it later.
  if (UpdateCount() > 0) {
    // Deferred: in place now, sorted by the outermost EndUpdate.
    if (!sort_pending_) {
      TStringList::SetSorted(false);
      sort_pending_ = true;
    }
    TStringList::SetStrings(index, std::move(s));
    return;
  }
  // The object is fetched before Delete removes the entry, so the re-added string keeps it.
  TObject* object = Objects(index);
  // Delete plus AddObject are reported as one change. Example: sorted ["a","c","e"], set index 0
  // to "d": delete gives ["c","e"], add gives ["c","d","e"].
  TStringsUpdate update(*this);  // one change
  TStringList::Delete(index);
  const TDuplicates duplicates = Duplicates();
  SetDuplicates(dupAccept);  // the entry is rewritten, never refused or dropped
  // The old duplicates setting comes back even if AddObject throws.
  TScopeExit restore([this, duplicates] { SetDuplicates(duplicates); });
  TStringList::AddObject(s, object);
}

void TListControlStrings::Insert(int index, const std::string& s) {
  // Positional inserts are refused while a sort is pending.
  CheckNoSortPending();
  TStringList::Insert(index, s);
}

void TListControlStrings::InsertObject(int index, const std::string& s, TObject* o) {
  CheckNoSortPending();
  TStringList::InsertObject(index, s, o);
}

int TListControlStrings::AddObject(const std::string& s, TObject* o) {
  // While a sort is pending the base list is unsorted, so duplicates are checked here and the
  // string is appended; dupIgnore returns the existing index and dupError throws.
  if (!sort_pending_) return TStringList::AddObject(s, o);
  if (Duplicates() != dupAccept) {
    const int existing = IndexOf(s);  // linear: the list is out of order
    if (existing >= 0) {
      if (Duplicates() == dupError) throw EStringListError(SDuplicateString);
      return existing;
    }
  }
  TStringList::InsertObject(Count(), s, o);
  return Count() - 1;
}

void TListControlStrings::Exchange(int i, int j) {
  CheckNoSortPending();
  TStringList::Exchange(i, j);
}

void TListControlStrings::Move(int cur, int new_index) {
  CheckNoSortPending();
  TStringList::Move(cur, new_index);
}

void TListControlStrings::SetSorted(bool sorted) {
  // While a sort is pending, SetSorted(true) changes nothing, since EndUpdate will sort;
  // SetSorted(false) cancels the pending sort and keeps the current order.
  if (sort_pending_) {
    if (!sorted) sort_pending_ = false;  // keeps the current order
    return;
  }
  TStringList::SetSorted(sorted);
}

void TListControlStrings::Sort() {
  // Skipped while a sort is pending, as EndUpdate sorts anyway.
  if (!sort_pending_) TStringList::Sort();
}

void TListControlStrings::CustomSort(const TStringListSortCompare& compare) {
  CheckNoSortPending();
  TStringList::CustomSort(compare);
}

void TListControlStrings::SetUpdateState(bool updating) {
  // The deferred sort runs before the base leaves its update state; resorting_ silences the
  // Changing and Changed that the sort would report, and the scope exit clears it even if the sort
  // throws.
  if (!updating && sort_pending_) {
    sort_pending_ = false;
    resorting_ = true;
    TScopeExit restore([this] { resorting_ = false; });
    TStringList::SetSorted(true);
  }
  TStringList::SetUpdateState(updating);
}

void TListControlStrings::Changing() {
  if (!resorting_) TStringList::Changing();
}

void TListControlStrings::Changed() {
  if (!resorting_) TStringList::Changed();
}

void TListControlStrings::CheckNoSortPending() const {
  if (sort_pending_) throw EStringListError(SSortedListError);
}

TCustomListControl::TCustomListControl(TComponent* owner) : TWinControl(owner) {}

TCustomMultiSelectListControl::TCustomMultiSelectListControl(TComponent* owner)
    : TCustomListControl(owner) {}

TCustomCombo::TCustomCombo(TComponent* owner)
    : TCustomListControl(owner), items_(std::make_unique<TListControlStrings>()) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
}

int TCustomCombo::ItemIndex() const {
  // The stored index may be out of range, for example after items are removed or while loading
  // before the items arrive; it is then reported as -1.
  return item_index_ >= 0 && item_index_ < items_->Count() ? item_index_ : -1;
}

void TCustomCombo::SetItemIndex(int index) {
  // A form file stores the index before the items: while loading, the index waits for them and
  // the text stays as the file stores it.
  if (ComponentState().Contains(csLoading)) {
    item_index_ = index;
    return;
  }
  item_index_ = index >= 0 && index < items_->Count() ? index : -1;
  SetText(item_index_ >= 0 ? items_->Strings(item_index_) : std::string());
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomCombo(owner) {}

void TCustomComboBox::SetText(std::string text) {
  // OnChange fires only for a real change of text.
  if (text == Text()) return;
  TCustomCombo::SetText(std::move(text));
  if (OnChange) OnChange(this);
}

TComboBox::TComboBox(TComponent* owner) : TCustomComboBox(owner) {}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomMultiSelectListControl(owner), items_(std::make_unique<TListControlStrings>()) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

int TCustomListBox::ItemIndex() const {
  return item_index_ >= 0 && item_index_ < items_->Count() ? item_index_ : -1;
}

TListBox::TListBox(TComponent* owner) : TCustomListBox(owner) {}

// --- Labels, edits, group boxes

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 13); }

TLabel::TLabel(TComponent* owner) : TCustomLabel(owner) {}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
}

void TCustomEdit::SetText(std::string text) {
  // Equal text returns before Change, so OnChange fires only when the text differs.
  if (text == Text()) return;
  TWinControl::SetText(std::move(text));
  Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

TCustomButtonedEdit::TCustomButtonedEdit(TComponent* owner) : TCustomEdit(owner) {}

TButtonedEdit::TButtonedEdit(TComponent* owner) : TCustomButtonedEdit(owner) {}

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 89);
  // Any change to the lines, including those from SetText, reaches Change and so fires OnChange.
  lines_->OnChange = [this](TObject*) { Change(); };
}

// Detaching the handler keeps lines_ from calling back into this memo after its destructor body
// has run.
TCustomMemo::~TCustomMemo() { lines_->OnChange = nullptr; }

const std::string& TCustomMemo::GetText() const {
  // The text is rebuilt from the lines on each call and kept in lines_text_ so a reference can be
  // returned; that reference holds only until the next call.
  lines_text_ = lines_->Text();
  return lines_text_;
}

// The lines split the text, and OnChange comes through their OnChange handler rather than through
// TCustomEdit::SetText's equality check.
void TCustomMemo::SetText(std::string text) { lines_->SetText(text); }

TMemo::TMemo(TComponent* owner) : TCustomMemo(owner) {}

TCustomStaticText::TCustomStaticText(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 65, 17);
}

TStaticText::TStaticText(TComponent* owner) : TCustomStaticText(owner) {}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 105);
}

TGroupBox::TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}

}  // namespace kivo
