// Components: named objects in an ownership tree, with destruction notifications.
//
// A component is created with an owner, which owns it from then on: destroying the owner
// destroys what it owns, last inserted first. A component destroyed on its own (deleted by its
// creator or by another component) leaves its owner's list first. A component that keeps a
// pointer to another component beyond one call asks for a free notification; when the other
// component is destroyed, it receives `Notification(other, opRemove)` and forgets the pointer.
// So no pointer inside a tree dangles, whatever the order of destruction.
//
//   TComponent form(nullptr);
//   auto* a = new TComponent(&form);   // owned by form
//   a->SetName("Button1");
//   form.FindComponent("BUTTON1");     // == a (names ignore letter case)
//
// Construction: the constructor inserts the component into its owner, so the owner and those of
// its components that receive insertions get `Notification(c, opInsert)` while `c` is still
// being constructed (only its TComponent part exists then): a receiver may store or compare the
// pointer, nothing more.
//
// Notifications: a removal is reported to the owner and to everything it owns, recursively. An
// insertion is reported to the owner and, below it, only to the components whose class asked for
// insertions (ReceiveInsertNotifications) and to the owners on their way: most components ignore
// insertions, and telling every one of them made building a tree of n components cost n^2.
//
// Cost: an owner indexes its components by name (a hash of the name with the ASCII letters
// folded, CompareText semantics), so FindComponent, naming and inserting a component take
// constant time on average; removing one early costs the owner's count (every component hears
// of a removal); destroying an owner costs its count.
//
// Destruction: a derived class whose members its owned components may use while they are being
// destroyed calls `Destroying()` and `DestroyComponents()` first in its own destructor; the
// TComponent destructor does both otherwise, after the derived parts are gone. Virtual calls
// made during destruction reach the classes that still exist, as always in C++.
//
// Threads: components belong to the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/rtl/Persistent.h"
#include "kivo/rtl/Set.h"

namespace kivo {

// The states a component can be in.
enum TComponentStateFlag {
  csLoading,           // being read from a form file; cleared by Loaded
  csReading,           // its properties are being read
  csWriting,           // its properties are being written
  csDestroying,        // being destroyed
  csDesigning,         // lives in a form designer
  csFreeNotification,  // has asked another component for free notification
};
using TComponentState = TSet<TComponentStateFlag>;

// What happened to a component that a notification reports.
enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  KIVO_CLASS(TComponent, TPersistent)

  // Creates a component owned by `owner` (may be null) with an empty name.
  // Ownership: `owner` owns the new component; without owner the creator does.
  explicit TComponent(TComponent* owner);
  // Destroys the owned components, notifies every component that asked for free notification,
  // and leaves the owner.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // The owned component at `index`, in insertion order.
  // Throws: EListError "List index out of bounds (%d)".
  TComponent* Components(int index) const {
    if (static_cast<size_t>(index) >= components_.size()) ThrowIndexError(index);
    return components_[static_cast<size_t>(index)];
  }
  // This component's position in its owner's list, or -1 without owner.
  int ComponentIndex() const;
  // The owned component whose name is `name` (letter case ignored), or null; "" finds nothing.
  TComponent* FindComponent(std::string_view name) const;

  const std::string& Name() const { return name_; }
  // Renames the component. An empty name is allowed (an unnamed component).
  // Throws: EComponentError "'1x' is not a valid component name" for a name that is not an
  // identifier; EComponentError "A component named Button1 already exists" when another
  // component of the owner has the name (letter case ignored). The name stays on error.
  virtual void SetName(const std::string& name);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponentState ComponentState() const { return state_; }
  // Sets or clears the designing state, on this component and on everything it owns.
  void SetDesigning(bool designing);
  // Sets the loading and reading states: a form-file reader calls it before it reads the
  // component's properties.
  void BeginLoading();
  // Called once the component and everything around it have been read; clears the loading and
  // reading states. Overrides call the inherited Loaded first.
  virtual void Loaded();

  // Form files. A reader calls SetParentComponent on a component read nested inside `parent`;
  // the component decides what that makes it (a control becomes a child control of a windowed
  // control, a menu item a sub-item). The base does nothing.
  virtual void SetParentComponent(TComponent* parent);
  // The components that a writer writes nested inside this one, in order (the base: none).
  virtual void GetChildren(std::vector<TComponent*>& children) const;

  // Makes this component the owner of `component`, taking it from its former owner, and
  // notifies this component and everything it owns of the insertion.
  // Throws: EComponentError "A component named X already exists" on a name clash (nothing
  // changes); EComponentError "Cannot insert X into its own tree" when `component` is this
  // component or owns it.
  void InsertComponent(TComponent* component);
  // Releases `component` from this owner after notifying this component and everything it owns
  // of the removal. Does nothing when this component does not own it.
  // Ownership: the caller owns `component` afterwards.
  void RemoveComponent(TComponent* component);
  // Destroys every owned component, the last inserted first.
  void DestroyComponents();
  // Sets the destroying state on this component and on everything it owns.
  void Destroying();

  // Asks `component` to report its destruction to this component through Notification. The
  // request is mutual: whichever of the two goes first notifies the other. Null and this
  // component are ignored.
  void FreeNotification(TComponent* component);
  // Withdraws a request of FreeNotification, in both directions.
  void RemoveFreeNotification(TComponent* component);

  // Reports an insertion or a removal of `component`. The base forgets a removed component's
  // free-notification request and passes a removal on to every owned component, an insertion to
  // the owned components that receive insertions (see ReceiveInsertNotifications). Overrides
  // call the inherited Notification and must not throw.
  virtual void Notification(TComponent* component, TOperation operation);

 protected:
  // Makes this component receive `Notification(c, opInsert)` for every component inserted into
  // its owner or into an owner above it, as it receives every removal. A class whose
  // Notification acts on insertions calls it in its constructor; without it the component hears
  // only of insertions into itself.
  void ReceiveInsertNotifications();

  // Checks that `component` may be renamed from `current` to `new_name` within this owner.
  // Throws: EComponentError "A component named X already exists".
  virtual void ValidateRename(TComponent* component, const std::string& current,
                              const std::string& new_name) const;

 private:
  // Raises EListError "List index out of bounds (%d)" for `index`.
  [[noreturn]] static void ThrowIndexError(int index);
  // One slot of the name index: a named owned component and the hash of its name (HashText),
  // or an empty slot (null component).
  struct TNameSlot {
    size_t hash = 0;
    TComponent* component = nullptr;
  };

  void Unlink(TComponent* component);
  void RemoveNotifyPeer(TComponent* component);
  // The position of `component` in components_ (found by its serial), or end.
  std::vector<TComponent*>::const_iterator Find(const TComponent* component) const;
  // Makes room in names_ for one more entry, so that AddName cannot fail.
  void ReserveName();
  // Enters owned `component` under its (non-empty) name. REQUIRES: room (ReserveName).
  void AddName(TComponent* component);
  // Takes `component`'s entry out of names_; it must be there when its name is not empty.
  void RemoveName(const TComponent* component);
  // Enters owned `component` into insert_receivers_, at its place.
  void AddInsertReceiver(TComponent* component);
  // Marks this component and the owners above it as receiving insertions.
  void MarkReceivesInserts();

  TComponent* owner_ = nullptr;             // not owned
  std::vector<TComponent*> components_;     // owned, in insertion order (ascending serial_)
  std::vector<TComponent*> free_notifies_;  // not owned; each also lists this component
  // The owned components with receives_inserts_ set, in the order of components_.
  std::vector<TComponent*> insert_receivers_;
  // The named owned components, by name: open addressing with linear probing over a
  // power-of-two number of slots (empty until the first name), at most half of them used, so
  // that a look-up reads one or two slots and no entry is a separate allocation. Entries with
  // the same name (a ValidateRename override may allow them) sit in the same run of slots.
  std::vector<TNameSlot> names_;
  size_t name_count_ = 0;  // the used slots of names_
  std::string name_;
  int tag_ = 0;
  TComponentState state_;
  // Set when the class asked for insertions or something this component owns (or owned)
  // receives them; then the owner lists it in insert_receivers_. Never cleared: a component
  // told of insertions it ignores is harmless.
  bool receives_inserts_ = false;
  uint64_t serial_ = 0;       // the order of insertion into the owner
  uint64_t next_serial_ = 0;  // the serial of the next component inserted into this one
};

// Work that components did, counted for tests that check what building a tree costs: the runs
// of TComponent::Notification and the names compared when an owner looks a name up. Counts
// since the program started.
// Threads: as components.
struct TComponentWork {
  uint64_t notifications = 0;
  uint64_t name_comparisons = 0;
};
TComponentWork ComponentWork();

}  // namespace kivo
