/*
 * Keeps translation handlers by class in a forest: each entry's children are entries for classes
 * that descend from its class. The roots sit in the TList base, and deeper levels hang from
 * first-child and next-sibling links with a parent back-link. A lookup walks from the roots down
 * to the most derived registered ancestor of a class, so that entry serves the class and any
 * descendant without an entry of its own. The file also holds the standard handlers, each casting
 * the object and rewriting its visible texts through GetDisplayValue, plus the filter translator
 * and the start-up that fills the global registry.
 */
#include "kivo/core/KivoMultiClassMethod.h"

#include <memory>
#include <utility>
#include <vector>

#include "kivo/rtl/Bracket.h"
#include "kivo/rtl/Strings.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"

namespace kivo {

// The global handler registry. It is null until InitializeClassMethods and null again after
// FinalizeClassMethods.
TMultiClassMethodStorage* KivoClassMethodStorage = nullptr;

KIVO_DESCRIBE_CLASS(TClassMethod) {}
KIVO_DESCRIBE_CLASS(TMultiClassMethodStorage) {}

// --- TClassMethod

TClassMethod::TClassMethod(TClass method_class, TClassMethodProc proc)
    : class_(method_class), proc_(proc) {}

// Deleting an entry frees its whole subtree and every sibling after it. The links are cleared
// first so that the chains handed to DestroyChain never lead back here. Removing one entry alone
// therefore needs it unlinked beforehand.
TClassMethod::~TClassMethod() {
  TClassMethod* next = next_sibling_;
  TClassMethod* child = first_child_;
  next_sibling_ = nullptr;
  first_child_ = nullptr;
  DestroyChain(next);
  DestroyChain(child);
}

// Example: entry A has first child B, B has sibling C, and A has sibling D. B is rotated up, so
// A's first child becomes C and B's sibling becomes A. B has no child, so it is deleted and A
// comes next. C is rotated up the same way and deleted, then A, then D.
void TClassMethod::DestroyChain(TClassMethod* entry) {
  // Seen as a binary tree (first child left, next sibling right): an entry with a left subtree
  // is rotated right until the entry on top has none; that one is unlinked and destroyed, and
  // its right subtree comes next. No recursion and no allocation, however long the chains.
  while (entry != nullptr) {
    TClassMethod* child = entry->first_child_;
    if (child != nullptr) {
      entry->first_child_ = child->next_sibling_;
      child->next_sibling_ = entry;
      entry = child;
    } else {
      TClassMethod* next = entry->next_sibling_;
      entry->next_sibling_ = nullptr;
      delete entry;  // without links: destroys nothing else
      entry = next;
    }
  }
}

// --- TMultiClassMethodStorage

TMultiClassMethodStorage::~TMultiClassMethodStorage() { TMultiClassMethodStorage::Clear(); }

// A null class is ignored. A class that already has an entry only gets its handler replaced, and
// its place in the forest stays as it is.
void TMultiClassMethodStorage::RegisterClassMethod(TClass method_class, TClassMethodProc proc) {
  if (method_class == nullptr) return;
  if (TClassMethod* existing = GetClassMethod(method_class)) {
    existing->proc_ = proc;
    return;
  }
  // From here the entry belongs to the forest. It is freed with its root's tree or by
  // UnRegisterClassMethod.
  auto* entry = new TClassMethod(method_class, proc);
  // Roots that descend from the new class become its children, in their list order.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* root = static_cast<TClassMethod*>(Items(i));
    if (!root->class_->InheritsFrom(method_class)) continue;
    Delete(i);
    root->next_sibling_ = entry->first_child_;
    root->parent_ = entry;
    entry->first_child_ = root;
  }
  // After the move, no root descends from the new class. The search can therefore only find an
  // ancestor of it, or nothing, in which case the entry becomes a new root at the end of the list.
  TClassMethod* parent = GetNearstClassMethod(method_class);
  if (parent == nullptr) {
    Add(entry);
    return;
  }
  // Children of the parent that descend from the new class move under it.
  TClassMethod** link = &parent->first_child_;
  while (*link != nullptr) {
    TClassMethod* child = *link;
    if (child->class_->InheritsFrom(method_class)) {
      *link = child->next_sibling_;
      child->next_sibling_ = entry->first_child_;
      child->parent_ = entry;
      entry->first_child_ = child;
    } else {
      link = &child->next_sibling_;
    }
  }
  // The new entry is put in front of its parent's children, after the descendants that stay there
  // have been moved out.
  entry->next_sibling_ = parent->first_child_;
  entry->parent_ = parent;
  parent->first_child_ = entry;
}

// The class must have an entry of its own. An entry that serves it only as an ancestor gives null
// here.
TClassMethod* TMultiClassMethodStorage::GetClassMethod(TClass method_class) const {
  // An entry lies on the path that the nearest lookup follows for its own class, so the nearest
  // entry is the exact one when the class has one; no other entry needs to be looked at.
  TClassMethod* entry = GetNearstClassMethod(method_class);
  return entry != nullptr && entry->class_ == method_class ? entry : nullptr;
}

// Deleting a root frees its subtree through the destructor. Roots carry no next-sibling link,
// because UnRegisterClassMethod clears it when it promotes children, so each delete stays inside
// one tree.
void TMultiClassMethodStorage::Clear() {
  for (int i = Count() - 1; i >= 0; --i) delete static_cast<TClassMethod*>(Items(i));
  TList::Clear();
}

// Only an exact entry is removed. A class served only by an ancestor's entry leaves the forest
// unchanged.
void TMultiClassMethodStorage::UnRegisterClassMethod(TClass method_class) {
  TClassMethod* entry = GetNearstClassMethod(method_class);
  if (entry == nullptr || entry->class_ != method_class) return;
  TClassMethod* parent = entry->parent_;
  if (parent != nullptr) {
    TClassMethod** link = &parent->first_child_;
    while (*link != entry) link = &(*link)->next_sibling_;
    if (entry->first_child_ == nullptr) {
      *link = entry->next_sibling_;
    } else {
      *link = entry->first_child_;
      TClassMethod* last = entry->first_child_;
      for (TClassMethod* child = last; child != nullptr; child = child->next_sibling_) {
        child->parent_ = parent;
        last = child;
      }
      last->next_sibling_ = entry->next_sibling_;
    }
  } else {
    // The children of a removed root become roots at the end of the list. Their sibling links are
    // cleared so that deleting one root later does not also delete its former siblings.
    TClassMethod* child = entry->first_child_;
    while (child != nullptr) {
      TClassMethod* next = child->next_sibling_;
      child->parent_ = nullptr;
      child->next_sibling_ = nullptr;
      Add(child);
      child = next;
    }
    Delete(IndexOf(entry));
  }
  // With every link cleared, the delete below frees only this entry.
  entry->first_child_ = nullptr;
  entry->next_sibling_ = nullptr;
  entry->parent_ = nullptr;
  delete entry;
}

// The search takes the first root whose class the given class inherits from. It then descends: a
// matching child becomes the candidate and its children are searched next, while a child that does
// not match passes the search to its next sibling. Example: with A as a root and B under it, a
// class derived from B ends at B, and a class derived from A but not from B ends at A.
TClassMethod* TMultiClassMethodStorage::GetNearstClassMethod(TClass method_class) const {
  if (method_class == nullptr) return nullptr;
  TClassMethod* candidate = nullptr;
  for (int i = 0; i < Count() && candidate == nullptr; ++i) {
    auto* root = static_cast<TClassMethod*>(Items(i));
    if (method_class->InheritsFrom(root->class_)) candidate = root;
  }
  if (candidate == nullptr) return nullptr;
  for (TClassMethod* child = candidate->first_child_; child != nullptr;) {
    if (method_class->InheritsFrom(child->class_)) {
      candidate = child;
      child = child->first_child_;
    } else {
      child = child->next_sibling_;
    }
  }
  return candidate;
}

// Replaces the tree view's nodes with one node per entry, named after its class, under the node of
// its parent entry.
void TMultiClassMethodStorage::DumpToTree(TCustomTreeView& tree_view) const {
  TTreeNodes& nodes = *tree_view.Items();
  TUpdateScope<TTreeNodes> update(nodes);
  nodes.Clear();
  // Each entry is added when it is taken from the stack: its children first (pushed last), so
  // that a whole subtree is added before the entry's next sibling.
  std::vector<std::pair<const TClassMethod*, TTreeNode*>> pending;
  // Each root is pushed alone and its tree is drained before the next root. The pending stack
  // therefore never holds entries from two roots, and the nodes come out depth first with siblings
  // in list order.
  for (int i = 0; i < Count(); ++i) {
    pending.emplace_back(static_cast<const TClassMethod*>(Items(i)), nullptr);
    while (!pending.empty()) {
      auto [entry, parent_node] = pending.back();
      pending.pop_back();
      TTreeNode* node = nodes.AddChild(parent_node, entry->MethodClass()->Name());
      if (entry->NextSibling() != nullptr) pending.emplace_back(entry->NextSibling(), parent_node);
      if (entry->FirstChild() != nullptr) pending.emplace_back(entry->FirstChild(), node);
    }
  }
}

// --- The standard handlers

namespace {

// Translates every string of `strings`, index 0 upwards, in place.
void TranslateStrings(IDataLocate& locate, TStrings& strings, const std::string& code_page,
                      const std::string& seq_no) {
  const int count = strings.Count();
  for (int i = 0; i < count; ++i) {
    strings.SetStrings(i, GetDisplayValue(locate, strings.Strings(i), code_page, seq_no));
  }
}

// Translates the items of a list or combo box. A sorted control would move an item as soon as
// it is rewritten; inside an update bracket it keeps every item in place and sorts once at the
// end, so that each original item is translated exactly once.
void TranslateListItems(IDataLocate& locate, TListControlStrings& items,
                        const std::string& code_page, const std::string& seq_no) {
  // An unsorted control keeps its order anyway, so no update bracket is opened.
  if (!items.Sorted()) {
    TranslateStrings(locate, items, code_page, seq_no);
    return;
  }
  // The bracket stays open until the function returns, so any sorting waits until the last item
  // has been rewritten.
  TStringsUpdate update(items);
  TranslateStrings(locate, items, code_page, seq_no);
}

// Translates the Text of `control`.
void TranslateText(IDataLocate& locate, TControl& control, const std::string& code_page,
                   const std::string& seq_no) {
  control.SetText(GetDisplayValue(locate, control.GetText(), code_page, seq_no));
}

// Translates the Text of every item of a collection of items with Text/SetText.
template <class TItems>
void TranslateItemTexts(IDataLocate& locate, TItems& items, const std::string& code_page,
                        const std::string& seq_no) {
  const int count = items.Count();
  for (int i = 0; i < count; ++i) {
    auto* item = items.Items(i);
    item->SetText(GetDisplayValue(locate, item->Text(), code_page, seq_no));
  }
}

// Every handler casts `object` with static_cast, so the registry may call it only for an object of
// its registered class or a descendant. The font parameter is not used by these handlers.
void Proc_TCustomControl(IDataLocate& locate, TObject* object, const std::string& code_page,
                         const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TCustomControl*>(object), code_page, seq_no);
}

void Proc_TCustomTabControl(IDataLocate& locate, TObject* object, const std::string& code_page,
                            const std::string& seq_no, TFont* /*font*/) {
  // The tab captions are rewritten in place through the Tabs strings.
  TranslateStrings(locate, *static_cast<TCustomTabControl*>(object)->Tabs(), code_page, seq_no);
}

void Proc_TPageControl(IDataLocate& locate, TObject* object, const std::string& code_page,
                       const std::string& seq_no, TFont* /*font*/) {
  auto* pages = static_cast<TPageControl*>(object);
  // Only each page's own Text is translated here. The controls placed on a page are separate
  // objects.
  const int count = pages->GetPageCount();
  for (int i = 0; i < count; ++i) TranslateText(locate, *pages->GetPage(i), code_page, seq_no);
}

void Proc_TButtonControl(IDataLocate& locate, TObject* object, const std::string& code_page,
                         const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TButtonControl*>(object), code_page, seq_no);
}

void Proc_TCustomComboBox(IDataLocate& locate, TObject* object, const std::string& code_page,
                          const std::string& seq_no, TFont* /*font*/) {
  TranslateListItems(locate, *static_cast<TCustomComboBox*>(object)->Items(), code_page, seq_no);
}

void Proc_TCustomTreeView(IDataLocate& locate, TObject* object, const std::string& code_page,
                          const std::string& seq_no, TFont* /*font*/) {
  // Every node in the flat Items list is rewritten, nested ones included, inside one update
  // bracket.
  TTreeNodes& nodes = *static_cast<TCustomTreeView*>(object)->Items();
  TUpdateScope<TTreeNodes> update(nodes);
  const int count = nodes.Count();
  for (int i = 0; i < count; ++i) {
    TTreeNode* node = nodes.Item(i);
    node->SetText(GetDisplayValue(locate, node->Text(), code_page, seq_no));
  }
}

void Proc_TCustomListView(IDataLocate& locate, TObject* object, const std::string& code_page,
                          const std::string& seq_no, TFont* /*font*/) {
  auto* view = static_cast<TCustomListView*>(object);
  TListColumns& columns = *view->Columns();
  TListItems& items = *view->Items();
  TUpdateScope<TListColumns> columns_update(columns);
  TUpdateScope<TListItems> items_update(items);  // closed first
  // Column captions are translated first, then each item's caption and its sub-item strings.
  const int column_count = columns.Count();
  for (int i = 0; i < column_count; ++i) {
    TListColumn* column = columns.Items(i);
    column->SetCaption(GetDisplayValue(locate, column->Caption(), code_page, seq_no));
  }
  const int item_count = items.Count();
  for (int i = 0; i < item_count; ++i) {
    TListItem* item = items.Item(i);
    item->SetCaption(GetDisplayValue(locate, item->Caption(), code_page, seq_no));
    TranslateStrings(locate, *item->SubItems(), code_page, seq_no);
  }
}

void Proc_TCustomListBox(IDataLocate& locate, TObject* object, const std::string& code_page,
                         const std::string& seq_no, TFont* /*font*/) {
  TranslateListItems(locate, *static_cast<TCustomListBox*>(object)->Items(), code_page, seq_no);
}

void Proc_TCustomHeaderControl(IDataLocate& locate, TObject* object, const std::string& code_page,
                               const std::string& seq_no, TFont* /*font*/) {
  TranslateItemTexts(locate, *static_cast<TCustomHeaderControl*>(object)->Sections(), code_page,
                     seq_no);
}

void Proc_TCustomStatusBar(IDataLocate& locate, TObject* object, const std::string& code_page,
                           const std::string& seq_no, TFont* /*font*/) {
  auto* bar = static_cast<TCustomStatusBar*>(object);
  // The panels are translated first, then the bar's own Text.
  TranslateItemTexts(locate, *bar->Panels(), code_page, seq_no);
  TranslateText(locate, *bar, code_page, seq_no);
}

void Proc_TCustomLabel(IDataLocate& locate, TObject* object, const std::string& code_page,
                       const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TCustomLabel*>(object), code_page, seq_no);
}

void Proc_TSpeedButton(IDataLocate& locate, TObject* object, const std::string& code_page,
                       const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TSpeedButton*>(object), code_page, seq_no);
}

void Proc_TToolBar(IDataLocate& locate, TObject* object, const std::string& code_page,
                   const std::string& seq_no, TFont* /*font*/) {
  auto* bar = static_cast<TToolBar*>(object);
  // Each button's Text is looked up separately.
  const int count = bar->GetButtonCount();
  for (int i = 0; i < count; ++i) TranslateText(locate, *bar->GetButton(i), code_page, seq_no);
}

void Proc_TCoolBar(IDataLocate& locate, TObject* object, const std::string& code_page,
                   const std::string& seq_no, TFont* /*font*/) {
  TranslateItemTexts(locate, *static_cast<TCoolBar*>(object)->Bands(), code_page, seq_no);
}

void Proc_TCustomForm(IDataLocate& locate, TObject* object, const std::string& code_page,
                      const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TCustomForm*>(object), code_page, seq_no);
}

// Translates the caption and hint of `item`, then its sub-items, depth first.
void TranslateMenuItem(IDataLocate& locate, TMenuItem& item, const std::string& code_page,
                       const std::string& seq_no) {
  // Caption and hint are separate lookups, so each needs its own dictionary entry.
  item.SetCaption(GetDisplayValue(locate, item.Caption(), code_page, seq_no));
  item.SetHint(GetDisplayValue(locate, item.Hint(), code_page, seq_no));
  const int count = item.Count();
  for (int i = 0; i < count; ++i) TranslateMenuItem(locate, *item.Items(i), code_page, seq_no);
}

void Proc_TMenu(IDataLocate& locate, TObject* object, const std::string& code_page,
                const std::string& seq_no, TFont* /*font*/) {
  // The root item is the menu's container, and only its sub-items are visited.
  TMenuItem& root = *static_cast<TMenu*>(object)->Items();  // not translated itself
  const int count = root.Count();
  for (int i = 0; i < count; ++i) TranslateMenuItem(locate, *root.Items(i), code_page, seq_no);
}

// --- The handlers of RegisterMoreClassMethods

// A menu's handler translates its items; an item outside every menu (read nested in a component
// of a class the platform does not know, say a third party's popup menu) is translated with its
// sub-items as the top item of its own tree.
void Proc_TMenuItem(IDataLocate& locate, TObject* object, const std::string& code_page,
                    const std::string& seq_no, TFont* /*font*/) {
  auto* item = static_cast<TMenuItem*>(object);
  // An item inside a menu tree is skipped because its menu already translates it. Translating it
  // here as well would look up its translation a second time.
  if (item->Parent() != nullptr || item->GetParentMenu() != nullptr) return;
  TranslateMenuItem(locate, *item, code_page, seq_no);
}

void Proc_TCustomEdit(IDataLocate& locate, TObject* object, const std::string& code_page,
                      const std::string& seq_no, TFont* /*font*/) {
  // Only the hint is translated, because Text holds what the user typed.
  auto* edit = static_cast<TCustomEdit*>(object);  // its Text is the user's
  edit->SetTextHint(GetDisplayValue(locate, edit->TextHint(), code_page, seq_no));
}

void Proc_TCustomComboBoxHint(IDataLocate& locate, TObject* object, const std::string& code_page,
                              const std::string& seq_no, TFont* /*font*/) {
  auto* box = static_cast<TCustomComboBox*>(object);
  TranslateListItems(locate, *box->Items(), code_page, seq_no);
  box->SetTextHint(GetDisplayValue(locate, box->TextHint(), code_page, seq_no));
}

void Proc_TCustomComboBoxEx(IDataLocate& locate, TObject* object, const std::string& code_page,
                            const std::string& seq_no, TFont* font) {
  auto* box = static_cast<TCustomComboBoxEx*>(object);
  TComboExItems& items = *box->ItemsEx();
  const int count = items.Count();
  for (int i = 0; i < count; ++i) {
    TComboExItem* item = items.Items(i);
    item->SetCaption(GetDisplayValue(locate, item->Caption(), code_page, seq_no));
  }
  // The item captions come first, then the plain Items strings and the text hint through the combo
  // box handler, with the font passed on.
  Proc_TCustomComboBoxHint(locate, object, code_page, seq_no, font);
}

void Proc_TCustomRadioGroup(IDataLocate& locate, TObject* object, const std::string& code_page,
                            const std::string& seq_no, TFont* /*font*/) {
  auto* group = static_cast<TCustomRadioGroup*>(object);
  TranslateText(locate, *group, code_page, seq_no);
  // The group's caption is translated, then each of its choice strings.
  TranslateStrings(locate, *group->Items(), code_page, seq_no);
}

// The handler of the windowed controls whose Text is a caption (static texts, link labels).
void Proc_Caption(IDataLocate& locate, TObject* object, const std::string& code_page,
                  const std::string& seq_no, TFont* /*font*/) {
  TranslateText(locate, *static_cast<TControl*>(object), code_page, seq_no);
}

void Proc_TOpenDialog(IDataLocate& locate, TObject* object, const std::string& code_page,
                      const std::string& seq_no, TFont* /*font*/) {
  auto* dialog = static_cast<TOpenDialog*>(object);
  dialog->SetTitle(GetDisplayValue(locate, dialog->Title(), code_page, seq_no));
  dialog->SetFilter(TranslateFilter(locate, dialog->Filter(), code_page, seq_no));
}

void Proc_TCustomTaskDialog(IDataLocate& locate, TObject* object, const std::string& code_page,
                            const std::string& seq_no, TFont* /*font*/) {
  auto* dialog = static_cast<TCustomTaskDialog*>(object);
  // Every dialog text below goes through the same lookup with this locate, code page and sequence
  // number.
  auto translate = [&](const std::string& text) {
    return GetDisplayValue(locate, text, code_page, seq_no);
  };
  dialog->SetCaption(translate(dialog->Caption()));
  dialog->SetTitle(translate(dialog->Title()));
  dialog->SetText(translate(dialog->Text()));
  dialog->SetExpandedText(translate(dialog->ExpandedText()));
  dialog->SetFooterText(translate(dialog->FooterText()));
  dialog->SetVerificationText(translate(dialog->VerificationText()));
  TTaskDialogButtons& buttons = *dialog->Buttons();
  const int button_count = buttons.Count();
  for (int i = 0; i < button_count; ++i) {
    TTaskDialogButtonItem* button = buttons.Items(i);
    button->SetCaption(translate(button->Caption()));
    button->SetCommandLinkHint(translate(button->CommandLinkHint()));
  }
  TTaskDialogRadioButtons& radios = *dialog->RadioButtons();
  const int radio_count = radios.Count();
  for (int i = 0; i < radio_count; ++i)
    radios.Items(i)->SetCaption(translate(radios.Items(i)->Caption()));
}

}  // namespace

// The filter alternates descriptions and patterns separated by '|', and only the descriptions are
// looked up. Example: "Text files|*.txt|All|*.*" translates "Text files" and "All" and keeps
// "*.txt" and "*.*" as they are. The number of bars is always preserved, and a trailing '|' leaves
// an empty pattern at the end.
std::string TranslateFilter(IDataLocate& locate, const std::string& filter,
                            const std::string& code_page, const std::string& seq_no) {
  std::string result;
  result.reserve(filter.size());
  size_t start = 0;
  // The first part is always a description, and each bar switches to the other kind.
  for (bool description = true;; description = !description) {
    const size_t bar = filter.find('|', start);
    const std::string part =
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (description) {
      std::string translated = GetDisplayValue(locate, part, code_page, seq_no);
      // A '|' in the translation would turn the rest of the filter around.
      result += translated.find('|') == std::string::npos ? translated : part;
    } else {
      result += part;
    }
    if (bar == std::string::npos) break;
    result += '|';
    start = bar + 1;
  }
  return result;
}

// These handlers are registered on top of the standard ones. TCustomComboBox already has an entry,
// so only its handler is replaced, and the replacement still translates the items before the hint.
// TMenuItem gets an entry of its own.
void RegisterMoreClassMethods(TMultiClassMethodStorage& storage) {
  storage.RegisterClassMethod(TCustomEdit::StaticClass(), Proc_TCustomEdit);
  storage.RegisterClassMethod(TCustomComboBox::StaticClass(), Proc_TCustomComboBoxHint);
  storage.RegisterClassMethod(TCustomComboBoxEx::StaticClass(), Proc_TCustomComboBoxEx);
  storage.RegisterClassMethod(TCustomRadioGroup::StaticClass(), Proc_TCustomRadioGroup);
  storage.RegisterClassMethod(TCustomStaticText::StaticClass(), Proc_Caption);
  storage.RegisterClassMethod(TCustomLinkLabel::StaticClass(), Proc_Caption);
  storage.RegisterClassMethod(TOpenDialog::StaticClass(), Proc_TOpenDialog);
  storage.RegisterClassMethod(TCustomTaskDialog::StaticClass(), Proc_TCustomTaskDialog);
  storage.RegisterClassMethod(TMenuItem::StaticClass(), Proc_TMenuItem);
}

// Actions for which As<TCustomAction> gives null are skipped. For each remaining action, the
// caption and hint are looked up separately.
void Proc_TCustomActionList(IDataLocate& locate, TObject* object, const std::string& code_page,
                            const std::string& seq_no, TFont* /*font*/) {
  auto* list = static_cast<TCustomActionList*>(object);
  const int count = list->GetActionCount();
  for (int i = 0; i < count; ++i) {
    auto* action = As<TCustomAction>(list->GetAction(i));
    if (action == nullptr) continue;
    action->SetCaption(GetDisplayValue(locate, action->Caption(), code_page, seq_no));
    action->SetHint(GetDisplayValue(locate, action->Hint(), code_page, seq_no));
  }
}

// --- Start-up and shut-down

void InitializeClassMethods() {
  // A second call keeps the existing registry and its handlers unchanged.
  if (KivoClassMethodStorage != nullptr) return;
  // If a registration throws, the unique_ptr frees the partial registry and the global stays null.
  // The global is set only once the registry is complete.
  auto storage = std::make_unique<TMultiClassMethodStorage>();
  storage->RegisterClassMethod(TCustomControl::StaticClass(), Proc_TCustomControl);
  storage->RegisterClassMethod(TCustomTabControl::StaticClass(), Proc_TCustomTabControl);
  storage->RegisterClassMethod(TPageControl::StaticClass(), Proc_TPageControl);
  storage->RegisterClassMethod(TButtonControl::StaticClass(), Proc_TButtonControl);
  storage->RegisterClassMethod(TCustomComboBox::StaticClass(), Proc_TCustomComboBox);
  storage->RegisterClassMethod(TCustomTreeView::StaticClass(), Proc_TCustomTreeView);
  storage->RegisterClassMethod(TCustomListView::StaticClass(), Proc_TCustomListView);
  storage->RegisterClassMethod(TCustomListBox::StaticClass(), Proc_TCustomListBox);
  storage->RegisterClassMethod(TCustomHeaderControl::StaticClass(), Proc_TCustomHeaderControl);
  storage->RegisterClassMethod(TCustomStatusBar::StaticClass(), Proc_TCustomStatusBar);
  storage->RegisterClassMethod(TCustomLabel::StaticClass(), Proc_TCustomLabel);
  storage->RegisterClassMethod(TSpeedButton::StaticClass(), Proc_TSpeedButton);
  storage->RegisterClassMethod(TToolBar::StaticClass(), Proc_TToolBar);
  storage->RegisterClassMethod(TCoolBar::StaticClass(), Proc_TCoolBar);
  storage->RegisterClassMethod(TCustomForm::StaticClass(), Proc_TCustomForm);
  storage->RegisterClassMethod(TMenu::StaticClass(), Proc_TMenu);
  // Ownership passes to the global, and FinalizeClassMethods frees it.
  KivoClassMethodStorage = storage.release();
}

// The global is cleared before the delete. When it is already null, deleting a null pointer does
// nothing.
void FinalizeClassMethods() {
  TMultiClassMethodStorage* storage = KivoClassMethodStorage;
  KivoClassMethodStorage = nullptr;
  delete storage;
}

}  // namespace kivo
