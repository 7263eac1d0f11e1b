/*
 * Implements actions, the links that tie clients to them, action lists and the per-client link
 * holder. Each pair of pointers is kept in step from both sides: a link and its action's clients_,
 * an action and its list's actions_. Each destructor clears the back pointers of whatever still
 * refers to it. A TCustomAction setter first collects the links whose client shows the old value,
 * then stores the new value, then passes it only to those still linked. TActionLinkHolder makes a
 * client's link on first use, manages free notifications and sends the action's state when
 * linking.
 */
#include "kivo/rtl/controls/ActnList.h"

#include <algorithm>

#include "kivo/rtl/Exceptions.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TBasicActionLink) {}

KIVO_DESCRIBE_CLASS(TBasicAction) {
  b.Event("OnExecute", &TBasicAction::OnExecute);
  b.Event("OnUpdate", &TBasicAction::OnUpdate);
}

KIVO_DESCRIBE_CLASS(TContainedAction) {
  b.String("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}

KIVO_DESCRIBE_CLASS(TCustomAction) {}

// The defaults equal the TCustomAction field initializers (enabled and visible true, checked
// false), so an action left in that state counts as default.
KIVO_DESCRIBE_CLASS(TAction) {
  b.String("Caption", &TAction::Caption, &TAction::SetCaption);
  b.Boolean("Checked", &TAction::Checked, &TAction::SetChecked).Default(false);
  b.Boolean("Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(true);
  b.String("Hint", &TAction::Hint, &TAction::SetHint);
  b.Boolean("Visible", &TAction::Visible, &TAction::SetVisible).Default(true);
}

KIVO_DESCRIBE_CLASS(TCustomActionList) {}
KIVO_DESCRIBE_CLASS(TActionList) {}

// --- TBasicActionLink

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// The early return keeps a link from being registered twice in the same action's clients_.
// Unregistering before reassigning keeps each link in at most one action's list.
void TBasicActionLink::SetAction(TBasicAction* action) {
  if (action == action_) return;
  if (action_ != nullptr) action_->UnRegisterChanges(this);
  action_ = action;
  if (action_ != nullptr) action_->RegisterChanges(this);
}

// Short-circuits on a null action, so an unlinked client's Execute returns false without touching
// anything.
bool TBasicActionLink::Execute() { return action_ != nullptr && action_->Execute(); }

// --- TBasicAction

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

// Back pointers are cleared directly rather than through the link's SetAction. That call would run
// UnRegisterChanges and erase from clients_ while this loop is popping it.
TBasicAction::~TBasicAction() {
  Destroying();
  while (!clients_.empty()) {
    clients_.back()->action_ = nullptr;
    clients_.pop_back();
  }
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) { clients_.push_back(link); }

// std::erase removes every occurrence, and a link that was never registered leaves the list
// unchanged.
void TBasicAction::UnRegisterChanges(TBasicActionLink* link) { std::erase(clients_, link); }

// --- TContainedAction

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// The same pattern as the link's SetAction, applied to the list's actions_: rejoining the current
// list is a no-op, and a new list is joined at its end.
void TContainedAction::SetActionList(TCustomActionList* list) {
  if (list == action_list_) return;
  if (action_list_ != nullptr) std::erase(action_list_->actions_, this);
  action_list_ = list;
  if (action_list_ != nullptr) action_list_->actions_.push_back(this);
}

// The position is found by a linear search. For actions_ {a, b, c}, b gives 1.
int TContainedAction::Index() const {
  if (action_list_ == nullptr) return -1;
  const auto& list = action_list_->actions_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// As<TCustomActionList> yields null for any other kind of parent, so the call is skipped.
void TContainedAction::SetParentComponent(TComponent* parent) {
  if (auto* list = As<TCustomActionList>(parent)) SetActionList(list);
}

// --- TCustomAction

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

// Compares pointer values only, so a link that has already been destroyed can be tested without
// being dereferenced.
bool TCustomAction::IsClient(const TBasicActionLink* link) const {
  const auto& links = Clients();
  return std::find(links.begin(), links.end(), link) != links.end();
}

// Must run before the new value is stored, since it compares each client with the action's current
// value. With action caption "Save", a button showing "Save" and a menu item showing "Exit", only
// the button's link is returned. A link whose Client() is null is always included.
std::vector<TBasicActionLink*> TCustomAction::Following(std::string_view name) const {
  std::vector<TBasicActionLink*> following;
  for (TBasicActionLink* link : Clients()) {
    const TObject* client = link->Client();
    if (client == nullptr || detail::SuppliedByAction(this, *client, name)) {
      following.push_back(link);
    }
  }
  return following;
}

// A client's hook may unlink a client (its own or another): a link that has left in the meantime
// is skipped.
template <class F>
void TCustomAction::Pass(const std::vector<TBasicActionLink*>& links, const F& hook) const {
  for (TBasicActionLink* link : links) {
    if (IsClient(link)) hook(*link);
  }
}

namespace {

// True when `client` is null, or has no published property `name`, or has it at its default.
bool AtDefault(const TObject* client, std::string_view name) {
  if (client == nullptr) return true;
  const TPropInfo* prop = client->ClassType()->FindProperty(name);
  return prop == nullptr || prop->IsDefault(*client);
}

}  // namespace

// Each value re-checks IsClient, because an earlier hook may have unlinked or destroyed the link.
// With a null loading_client, AtDefault is true, so all five values are sent.
void TCustomAction::SendStateTo(TBasicActionLink& link, const TObject* loading_client) const {
  // A link that has left is not touched again: it may be gone.
  auto send = [&](std::string_view name) {
    return IsClient(&link) && AtDefault(loading_client, name);
  };
  if (send("Caption")) link.SetCaption(caption_);
  if (send("Hint")) link.SetHint(hint_);
  if (send("Enabled")) link.SetEnabled(enabled_);
  if (send("Visible")) link.SetVisible(visible_);
  if (send("Checked")) link.SetChecked(checked_);
}

// A non-TCustomAction action (or null) never supplies a value. A client without the property
// counts as supplied. A property of the wrong kind, or an unlisted name, counts as not supplied.
// Example: client Visible false, action Visible true gives false, so the client's value is stored.
bool detail::SuppliedByAction(const TBasicAction* action, const TObject& client,
                              std::string_view name) {
  const auto* custom = As<TCustomAction>(action);
  if (custom == nullptr) return false;
  const TPropInfo* prop = client.ClassType()->FindProperty(name);
  if (prop == nullptr) return true;
  auto same_string = [&](const std::string& value) {
    return prop->kind == TPropKind::kString && prop->get_string(client) == value;
  };
  auto same_flag = [&](bool value) {
    return prop->kind == TPropKind::kBoolean && (prop->get_ordinal(client) != 0) == value;
  };
  if (name == "Caption") return same_string(custom->Caption());
  if (name == "Hint") return same_string(custom->Hint());
  if (name == "Enabled") return same_flag(custom->Enabled());
  if (name == "Visible") return same_flag(custom->Visible());
  if (name == "Checked") return same_flag(custom->Checked());
  return false;
}

// Order matters: Following must see the old caption_. If caption_ were assigned first, clients
// showing the old caption would no longer match and would be skipped.
void TCustomAction::SetCaption(const std::string& caption) {
  const std::vector<TBasicActionLink*> following = Following("Caption");
  caption_ = caption;
  Pass(following, [this](TBasicActionLink& link) { link.SetCaption(caption_); });
}

void TCustomAction::SetHint(const std::string& hint) {
  const std::vector<TBasicActionLink*> following = Following("Hint");
  hint_ = hint;
  Pass(following, [this](TBasicActionLink& link) { link.SetHint(hint_); });
}

void TCustomAction::SetEnabled(bool enabled) {
  const std::vector<TBasicActionLink*> following = Following("Enabled");
  enabled_ = enabled;
  Pass(following, [this](TBasicActionLink& link) { link.SetEnabled(enabled_); });
}

void TCustomAction::SetVisible(bool visible) {
  const std::vector<TBasicActionLink*> following = Following("Visible");
  visible_ = visible;
  Pass(following, [this](TBasicActionLink& link) { link.SetVisible(visible_); });
}

void TCustomAction::SetChecked(bool checked) {
  const std::vector<TBasicActionLink*> following = Following("Checked");
  checked_ = checked;
  Pass(following, [this](TBasicActionLink& link) { link.SetChecked(checked_); });
}

TAction::TAction(TComponent* owner) : TCustomAction(owner) {}

// --- TCustomActionList

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {}

// DestroyComponents first destroys what the list owns, and those actions leave actions_ through
// their own destructors. The actions still left are owned elsewhere, so only their back pointer is
// cleared, without calling SetActionList.
TCustomActionList::~TCustomActionList() {
  Destroying();
  DestroyComponents();
  while (!actions_.empty()) {
    actions_.back()->action_list_ = nullptr;
    actions_.pop_back();
  }
}

// The index is checked against the signed count before the cast, so a negative index throws
// instead of wrapping to a huge size_t.
TContainedAction* TCustomActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount()) throw EListError::IndexError(index);
  return actions_[static_cast<size_t>(index)];
}

// Appends to what the caller already has; the vector is not cleared.
void TCustomActionList::GetChildren(std::vector<TComponent*>& children) const {
  children.insert(children.end(), actions_.begin(), actions_.end());
}

TActionList::TActionList(TComponent* owner) : TCustomActionList(owner) {}

// --- TActionLinkHolder

void TActionLinkHolder::SetAction(TBasicAction* action) {
  TBasicAction* old = Action();
  if (action == old) return;
  // The free notification of the old action is withdrawn before anything else, so it is dropped
  // even when the new action is null.
  if (old != nullptr) client_.RemoveFreeNotification(old);
  if (action == nullptr) {
    // Destroying the link runs its destructor, which leaves the old action's clients_.
    link_.reset();
    return;
  }
  // The link is made only on first use and is reused on later relinks; SetAction moves it from the
  // old action to the new one.
  if (link_ == nullptr) link_ = make_link_(client_);
  link_->SetAction(action);
  client_.FreeNotification(action);
  if (const auto* custom = As<TCustomAction>(action)) {
    // While the client is being loaded, what the form stored for it wins.
    const bool loading = client_.ComponentState().Contains(csLoading);
    // During loading the client is passed, so only properties still at their defaults take the
    // action's values. Otherwise null is passed, and every value is sent.
    custom->SendStateTo(*link_, loading ? &client_ : nullptr);
  }
}

// An assigned handler replaces the action entirely: the action's Execute is not run when on_click
// is set.
void TActionLinkHolder::Click(const TNotifyEvent& on_click) {
  if (on_click) {
    on_click(&client_);
  } else if (link_ != nullptr) {
    link_->Execute();
  }
}

void TActionLinkHolder::Notification(TComponent* component, TOperation operation) {
  // Compares with the link's current action. Resetting the link destroys it, which unregisters it
  // from the action if it is still registered.
  if (operation == opRemove && component != nullptr && component == Action()) link_.reset();
}

}  // namespace kivo
