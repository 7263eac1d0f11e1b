// Actions: named commands that share their caption, hint and state with the controls using them.
//
// An action (`TAction`) holds the caption, hint, enabled, visible and checked state of a
// command and runs it (`Execute` fires `OnExecute`). Controls and menu items that are linked to
// an action (`TControl::SetAction`, `TMenuItem::SetAction`) take these values when they are
// linked and again whenever the action changes one of them: a new caption written to the action
// reaches every linked control that showed the action's caption, while one given a caption of
// its own keeps it (as do the other values). An action list (`TActionList`) groups the actions of a
// form; an action joins a list with `SetActionList`.
//
//   auto* list = new kivo::TActionList(form);
//   auto* save = new kivo::TAction(form);
//   save->SetActionList(list);
//   button->SetAction(save);      // button's caption becomes save's caption
//   save->SetCaption("Sichern");  // …and follows it
//
// Form files. An action read nested inside an action list joins it (SetParentComponent); a list
// writes its actions nested inside it, in list order (GetChildren).
//
// Form files. A client read from a form file keeps the values the file stored for it: when it is
// linked while it is being loaded, the action's values reach only the properties the client still
// has at their defaults (a menu item's own caption "E&xit the Editor" stays, and so does its
// Visible = False). A property is written for a linked client when it differs from the action's
// value (StoredUnlessFromActionOf), so such values survive a round trip.
//
// Links. Each linked client owns one `TBasicActionLink`, through a `TActionLinkHolder` member that
// does the linking, unlinking and removal handling for every kind of client; the action keeps a
// list of its links (not owned). Destroying the client destroys its link, which leaves the
// action's list.
// Destroying the action first empties its list (its destructor runs before the component base
// sends any notification) and leaves every link without action, so the client's Action() is
// null from then on. The client also asks the action for a free notification and drops its
// link on the action's removal report, as a component does for every component it refers to.
// No pointer dangles whichever side goes first.
//
// Ownership: actions and action lists are components, owned by their owner (usually the form);
// a list does not own its actions.
// Threads: user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/rtl/Component.h"

namespace kivo {

class TBasicAction;
class TCustomActionList;

// Connects one client (a control, a menu item) to an action. The action calls the hooks below
// when its state changes; the base hooks do nothing.
class TBasicActionLink : public TObject {
  KIVO_CLASS(TBasicActionLink, TObject)

  TBasicActionLink() = default;
  // Leaves the action's list of links.
  ~TBasicActionLink() override;
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  // The linked action, or null once the action is gone.
  TBasicAction* Action() const { return action_; }
  // Leaves the current action's list and joins `action`'s (null: none).
  void SetAction(TBasicAction* action);
  // Runs the linked action; false without action or when the action did nothing.
  bool Execute();

  // The object that shows the action's values (a control, a menu item), or null.
  virtual const TObject* Client() const { return nullptr; }

  // Hooks, called by the action after the value changed (and once each when a client links).
  virtual void SetCaption(const std::string& /*caption*/) {}
  virtual void SetHint(const std::string& /*hint*/) {}
  virtual void SetEnabled(bool /*enabled*/) {}
  virtual void SetVisible(bool /*visible*/) {}
  virtual void SetChecked(bool /*checked*/) {}

 private:
  friend class TBasicAction;

  TBasicAction* action_ = nullptr;  // Not owned; cleared by the action's destructor.
};

// A command with an OnExecute handler.
class TBasicAction : public TComponent {
  KIVO_CLASS(TBasicAction, TComponent)

  explicit TBasicAction(TComponent* owner);
  // Leaves every link without action.
  ~TBasicAction() override;

  // Fires OnExecute and returns true; returns false when OnExecute is not assigned.
  virtual bool Execute();
  // Fires OnUpdate and returns true; returns false when OnUpdate is not assigned.
  virtual bool Update();
  // The number of clients linked to the action.
  int ClientCount() const { return static_cast<int>(clients_.size()); }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  // The links of the linked clients, in the order they were linked.
  const std::vector<TBasicActionLink*>& Clients() const { return clients_; }

 private:
  friend class TBasicActionLink;

  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);

  std::vector<TBasicActionLink*> clients_;  // Not owned; each link clears itself on destruction.
};

// An action that can belong to an action list.
class TContainedAction : public TBasicAction {
  KIVO_CLASS(TContainedAction, TBasicAction)

  explicit TContainedAction(TComponent* owner);
  // Leaves its action list.
  ~TContainedAction() override;

  // The list the action belongs to, or null.
  TCustomActionList* ActionList() const { return action_list_; }
  // Leaves the current list and joins the end of `list` (null: none).
  void SetActionList(TCustomActionList* list);
  // The action's position in its list, or -1 without list.
  int Index() const;
  const std::string& Category() const { return category_; }
  void SetCategory(const std::string& category) { category_ = category; }

  // Joins `parent` when it is an action list (SetActionList); other parents are ignored.
  void SetParentComponent(TComponent* parent) override;

 private:
  friend class TCustomActionList;

  TCustomActionList* action_list_ = nullptr;  // Not owned; the list clears it when it goes.
  std::string category_;
};

// An action with the state that linked clients show.
class TCustomAction : public TContainedAction {
  KIVO_CLASS(TCustomAction, TContainedAction)

  explicit TCustomAction(TComponent* owner);

  const std::string& Caption() const { return caption_; }
  // Stores the caption and passes it on to every linked client that showed the old one (a client
  // with a caption of its own keeps it). The other setters do the same with their values.
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  // Passes the whole state to `link` through its hooks: caption, hint, enabled, visible and
  // checked, in that order, as when a client links. With `loading_client` (the client, while it
  // is being loaded) a value is passed only when the client's published property of that name
  // is at its default (or the client has no such property). A hook that takes the link off this
  // action (unlinking or destroying it) stops the rest.
  void SendStateTo(TBasicActionLink& link, const TObject* loading_client = nullptr) const;

 private:
  // True while `link` is among the links of the linked clients; never dereferences it.
  bool IsClient(const TBasicActionLink* link) const;
  // The links of the linked clients whose published property `name` shows the action's current
  // value (or that have no such property, or no client object): those that follow a change.
  std::vector<TBasicActionLink*> Following(std::string_view name) const;
  // Calls `hook` with each of `links` that is still linked.
  template <class F>
  void Pass(const std::vector<TBasicActionLink*>& links, const F& hook) const;

  std::string caption_;
  std::string hint_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
};

// The action a form designer places; publishes the state of TCustomAction.
class TAction : public TCustomAction {
  KIVO_CLASS(TAction, TCustomAction)

  explicit TAction(TComponent* owner);
};

// The list of a form's actions, in the order they joined it.
class TCustomActionList : public TComponent {
  KIVO_CLASS(TCustomActionList, TComponent)

  explicit TCustomActionList(TComponent* owner);
  // Destroys what it owns, then leaves the remaining actions without list.
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  int GetActionCount() const { return ActionCount(); }
  // The action at `index`. Throws: EListError "List index out of bounds (%d)".
  TContainedAction* Actions(int index) const;
  TContainedAction* GetAction(int index) const { return Actions(index); }

  // The actions, in list order.
  void GetChildren(std::vector<TComponent*>& children) const override;

 private:
  friend class TContainedAction;

  std::vector<TContainedAction*> actions_;  // Not owned; each action leaves on destruction.
};

class TActionList : public TCustomActionList {
  KIVO_CLASS(TActionList, TCustomActionList)

  explicit TActionList(TComponent* owner);
};

// The action of one client component (a control, a menu item): the client's link, made on first
// use, and the free notification that keeps it from dangling. A client holds one as a member and
// passes its Action property, its removal reports and its clicks on to it.
//
//   TControl::TControl(TComponent* owner) : TComponent(owner), action_link_(*this, MakeLink) {}
//   void TControl::Notification(TComponent* c, TOperation op) {
//     TComponent::Notification(c, op);
//     action_link_.Notification(c, op);
//   }
class TActionLinkHolder {
 public:
  // Makes the link of `client`, a link that passes the action's state on to that client.
  using TMakeLink = std::unique_ptr<TBasicActionLink> (*)(TComponent& client);

  // A holder without link.
  // Ownership: `client` owns the holder and outlives it; `make_link` is called with it.
  TActionLinkHolder(TComponent& client, TMakeLink make_link)
      : client_(client), make_link_(make_link) {}
  TActionLinkHolder(const TActionLinkHolder&) = delete;
  TActionLinkHolder& operator=(const TActionLinkHolder&) = delete;

  // The linked action, or null.
  TBasicAction* Action() const { return link_ != nullptr ? link_->Action() : nullptr; }
  // Links the client to `action`: withdraws the free notification of the former action, joins
  // `action`'s links (making the link the first time), asks `action` for a free notification
  // and, for a TCustomAction, passes its state to the client (SendStateTo; while the client is
  // being loaded, only to the properties it has at their defaults). Null unlinks and
  // drops the link; the current action again changes nothing.
  // Throws: what the client's hooks throw while taking the state; the client is linked then.
  void SetAction(TBasicAction* action);
  // A click of the client: fires `on_click` with the client as sender, or, without a handler,
  // runs the linked action (when there is one).
  void Click(const TNotifyEvent& on_click);
  // Drops the link when `component` is the linked action and `operation` is its removal.
  void Notification(TComponent* component, TOperation operation);
  // Drops the link without withdrawing the free notification: for the client's destructor, after
  // which the component base withdraws every request.
  void Clear() { link_.reset(); }

 private:
  TComponent& client_;  // Not owned; owns this holder.
  TMakeLink make_link_;
  std::unique_ptr<TBasicActionLink> link_;  // null while no action was linked
};

namespace detail {
// A stored-ness test for the properties that a linked action supplies (caption, hint, enabled,
// visible, checked): stored while the object, a `Client` with an Action() getter, has no action.
template <class Client>
std::function<bool(const TObject&)> StoredWithoutActionOf() {
  return [](const TObject& o) { return static_cast<const Client&>(o).Action() == nullptr; };
}

// True when `action` is a TCustomAction that supplies the value of `client`'s property `name`
// (Caption, Hint, Enabled, Visible or Checked): the client has the action's value, or has no
// published property of that name.
bool SuppliedByAction(const TBasicAction* action, const TObject& client, std::string_view name);

// A stored-ness test for the property `name` that a linked action supplies: stored while the
// object, a `Client` with an Action() getter, has no action or a value of its own.
template <class Client>
std::function<bool(const TObject&)> StoredUnlessFromActionOf(std::string name) {
  return [name = std::move(name)](const TObject& o) {
    return !SuppliedByAction(static_cast<const Client&>(o).Action(), o, name);
  };
}
}  // namespace detail

}  // namespace kivo
