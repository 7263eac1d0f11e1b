/*
 * Implements the menu item tree and the menus that hold it. Each item keeps a raw parent_ pointer
 * and a vector of sub-item pointers; Insert and Delete update both sides together, and a destroyed
 * item deletes its sub-items and erases itself from its parent's list. A TMenu owns a hidden root
 * item through a unique_ptr and marks it with menu_, which GetParentMenu reaches by walking up the
 * parents. Items are linked to actions through a TActionLinkHolder built with a factory that makes
 * TMenuActionLink, and the Stored predicates leave out values the action supplies.
 */
#include "kivo/rtl/controls/Menus.h"

#include <algorithm>
#include <functional>

namespace kivo {

namespace {

// Stored while the item has no action or a value of its own: the action supplies it otherwise.
std::function<bool(const TObject&)> StoredWithoutAction(const char* name) {
  // Delegates to the shared template, instantiated for TMenuItem.
  return detail::StoredUnlessFromActionOf<TMenuItem>(name);
}

std::unique_ptr<TBasicActionLink> MakeMenuActionLink(TComponent& client) {
  // Only TMenuItem's constructor hands this factory to its link holder, passing itself, so the
  // client is a TMenuItem here.
  return std::make_unique<TMenuActionLink>(static_cast<TMenuItem*>(&client));
}

}  // namespace

// Action, ShortCut and OnClick carry no Stored predicate; the other state properties are omitted
// while an action supplies them.
KIVO_DESCRIBE_CLASS(TMenuItem) {
  b.Component("Action", &TMenuItem::Action, &TMenuItem::SetAction);
  b.String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
      .Stored(StoredWithoutAction("Caption"));
  b.Boolean("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
      .Default(false)
      .Stored(StoredWithoutAction("Checked"));
  b.Boolean("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
      .Default(true)
      .Stored(StoredWithoutAction("Enabled"));
  b.String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint).Stored(StoredWithoutAction("Hint"));
  b.Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
  b.Boolean("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
      .Default(true)
      .Stored(StoredWithoutAction("Visible"));
  b.Event("OnClick", &TMenuItem::OnClick);
}

KIVO_DESCRIBE_CLASS(TMenuActionLink) {}
KIVO_DESCRIBE_CLASS(TMenu) {}
KIVO_DESCRIBE_CLASS(TMainMenu) {}

KIVO_DESCRIBE_CLASS(TPopupMenu) {
  b.Boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  b.Event("OnPopup", &TPopupMenu::OnPopup);
}

// --- TMenuItem

TMenuItem::TMenuItem(TComponent* owner)
    : TComponent(owner), action_link_(*this, MakeMenuActionLink) {}

TMenuItem::~TMenuItem() {
  Destroying();
  // The action link is cleared before the sub-items are destroyed.
  action_link_.Clear();
  // Each sub-item leaves the list before it is destroyed, so that its destructor finds a
  // consistent list.
  while (!items_.empty()) {
    TMenuItem* item = items_.back();
    items_.pop_back();
    // Clearing parent_ before delete keeps the sub-item's destructor from erasing itself from this
    // vector while the loop is still working on it.
    item->parent_ = nullptr;
    delete item;
  }
  // std::erase removes every occurrence of this item from the parent's list.
  if (parent_ != nullptr) std::erase(parent_->items_, this);
  parent_ = nullptr;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
  return items_[static_cast<size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Only the root item has menu_ set, so an item whose chain of parents ends elsewhere yields null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_ != nullptr) item = item->parent_;
  return item->menu_;
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  // A null item is ignored without an exception.
  if (item == nullptr) return;
  if (item->parent_ != nullptr || item->menu_ != nullptr) throw EMenuError(SMenuReinserted);
  // Walking from this item up to the root also catches item == this; every check runs before the
  // list changes, so a throw leaves the tree as it was.
  for (const TMenuItem* p = this; p != nullptr; p = p->parent_) {
    if (p == item) throw EMenuError(SMenuSelfInsert);
  }
  // index == Count() is allowed and appends, which is how Add works.
  if (index < 0 || index > Count()) throw EMenuError(SMenuIndexError);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EMenuError(SMenuIndexError);
  TMenuItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  // The item is not destroyed; its owner (or the caller) still has to delete it.
  item->parent_ = nullptr;
}

void TMenuItem::Remove(TMenuItem* item) {
  const int index = IndexOf(item);
  if (index < 0) throw EMenuError(SMenuNotFound);
  Delete(index);
}

void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
}

void TMenuItem::SetAction(TBasicAction* action) { action_link_.SetAction(action); }

// Runs OnClick if set, otherwise the linked action.
void TMenuItem::Click() { action_link_.Click(OnClick); }

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Base notification first, then the action link gets the chance to drop a removed action.
  action_link_.Notification(component, operation);
}

void TMenuItem::SetParentComponent(TComponent* parent) {
  TMenuItem* target = nullptr;
  if (auto* menu = As<TMenu>(parent)) {
    // A menu as parent means its hidden root item, so the item becomes one of the menu's entries.
    target = menu->Items();
  } else {
    target = As<TMenuItem>(parent);
  }
  // Other parent types and the current parent are no-ops, so re-reading an item already in place
  // does not move it to the end.
  if (target == nullptr || target == parent_) return;
  // This cycle check runs before the removal, so a refused move leaves the item under its old
  // parent.
  for (const TMenuItem* p = target; p != nullptr; p = p->parent_) {
    if (p == this) throw EMenuError(SMenuSelfInsert);
  }
  // Insert refuses an item that still has a parent, so the item must leave its old list first.
  if (parent_ != nullptr) parent_->Remove(this);
  target->Add(this);
}

void TMenuItem::GetChildren(std::vector<TComponent*>& children) const {
  children.insert(children.end(), items_.begin(), items_.end());
}

// --- Menus

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
  // The back pointer lets GetParentMenu find the menu and makes Insert refuse to place the root
  // under another item.
  items_->menu_ = this;
}

TMenu::~TMenu() {
  Destroying();
  // Owned components go first, and any menu items among them leave their parent lists; resetting
  // the root then deletes every item still in the tree.
  DestroyComponents();
  items_.reset();
}

void TMenu::GetChildren(std::vector<TComponent*>& children) const { items_->GetChildren(children); }

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

// The position is ignored; only OnPopup fires.
void TPopupMenu::Popup(int /*x*/, int /*y*/) {
  if (OnPopup) OnPopup(this);
}

}  // namespace kivo
