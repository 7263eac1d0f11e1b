#include "kivo/rtl/Component.h"

#include <algorithm>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

// The component is named by its name, or by its class when it has none.
constexpr const char* SInsertIntoOwnTree = "Cannot insert %s into its own tree";

namespace {

// Counted for ComponentWork.
TComponentWork work;

// Makes room for one more element, growing geometrically (reserve(size + 1) alone would copy
// the whole list on every insertion).
void RoomForOneMore(std::vector<TComponent*>& list) {
  if (list.size() == list.capacity()) list.reserve(std::max<size_t>(8, 2 * list.size()));
}

}  // namespace

TComponentWork ComponentWork() { return work; }

namespace {

// Names compared as CompareText compares them, counted for ComponentWork.
bool SameName(std::string_view a, std::string_view b) {
  ++work.name_comparisons;
  return SameText(a, b);
}

}  // namespace

KIVO_DESCRIBE_CLASS(TComponent) {
  // The name is written in the object header of a form file, not as a property.
  b.String("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  b.Integer("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

void TComponent::SetParentComponent(TComponent* /*parent*/) {}

void TComponent::GetChildren(std::vector<TComponent*>& /*children*/) const {}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Each peer is taken off the list before it hears of the destruction, so a peer's
  // Notification may change the lists freely.
  while (!free_notifies_.empty()) {
    TComponent* peer = free_notifies_.back();
    free_notifies_.pop_back();
    peer->RemoveNotifyPeer(this);
    peer->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::ThrowIndexError(int index) { throw EListError::IndexError(index); }

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& list = owner_->components_;
  auto it = owner_->Find(this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::vector<TComponent*>::const_iterator TComponent::Find(const TComponent* component) const {
  auto it =
      std::lower_bound(components_.begin(), components_.end(), component->serial_,
                       [](const TComponent* c, uint64_t serial) { return c->serial_ < serial; });
  return it != components_.end() && *it == component ? it : components_.end();
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty() || name_count_ == 0) return nullptr;
  // Names are unique in an owner unless a ValidateRename override allows otherwise; then the
  // first inserted wins. Entries of one name all sit in the run of slots that starts at the
  // name's home slot, and a run ends at an empty slot (at most half the slots are used).
  const size_t hash = HashText(name);
  const size_t mask = names_.size() - 1;
  TComponent* found = nullptr;
  for (size_t i = hash & mask; names_[i].component != nullptr; i = (i + 1) & mask) {
    TComponent* c = names_[i].component;
    if (names_[i].hash == hash && SameName(c->name_, name) &&
        (found == nullptr || c->serial_ < found->serial_)) {
      found = c;
    }
  }
  return found;
}

void TComponent::ReserveName() {
  if (2 * (name_count_ + 1) <= names_.size()) return;
  std::vector<TNameSlot> slots(std::max<size_t>(8, 2 * names_.size()));
  const size_t mask = slots.size() - 1;
  for (const TNameSlot& slot : names_) {
    if (slot.component == nullptr) continue;
    size_t i = slot.hash & mask;
    while (slots[i].component != nullptr) i = (i + 1) & mask;
    slots[i] = slot;
  }
  names_.swap(slots);
}

void TComponent::AddName(TComponent* component) {
  const size_t hash = HashText(component->name_);
  const size_t mask = names_.size() - 1;
  size_t i = hash & mask;
  while (names_[i].component != nullptr) i = (i + 1) & mask;
  names_[i] = TNameSlot{hash, component};
  ++name_count_;
}

void TComponent::RemoveName(const TComponent* component) {
  if (component->name_.empty() || name_count_ == 0) return;
  const size_t mask = names_.size() - 1;
  size_t hole = HashText(component->name_) & mask;
  while (names_[hole].component != component) {
    if (names_[hole].component == nullptr) return;
    hole = (hole + 1) & mask;
  }
  // Backward-shift deletion: a later entry of the run moves into the hole when the hole lies
  // between its home slot and its slot, so that every run stays unbroken without markers.
  for (size_t j = (hole + 1) & mask; names_[j].component != nullptr; j = (j + 1) & mask) {
    const size_t home = names_[j].hash & mask;
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      names_[hole] = names_[j];
      hole = j;
    }
  }
  names_[hole] = TNameSlot();
  --name_count_;
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError(FormatMessage(SInvalidName, {name}));
  }
  if (owner_ != nullptr) owner_->ValidateRename(this, name_, name);
  std::string new_name = name;
  if (owner_ == nullptr) {
    name_.swap(new_name);
    return;
  }
  // The owner's entry leaves before the name changes and comes back with the new one. With
  // room reserved first, re-entering cannot fail.
  owner_->ReserveName();
  owner_->RemoveName(this);
  name_.swap(new_name);
  if (!name_.empty()) owner_->AddName(this);
}

void TComponent::ValidateRename(TComponent* component, const std::string& current,
                                const std::string& new_name) const {
  if (new_name.empty() || SameText(current, new_name)) return;
  TComponent* other = FindComponent(new_name);
  if (other != nullptr && other != component) {
    throw EComponentError(FormatMessage(SDuplicateName, {new_name}));
  }
}

void TComponent::SetDesigning(bool designing) {
  if (designing) {
    state_.Include(csDesigning);
  } else {
    state_.Exclude(csDesigning);
  }
  for (TComponent* c : components_) c->SetDesigning(designing);
}

void TComponent::BeginLoading() { state_.Include(csLoading).Include(csReading); }

void TComponent::Loaded() { state_.Exclude(csLoading).Exclude(csReading); }

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr) return;
  for (const TComponent* c = this; c != nullptr; c = c->owner_) {
    if (c == component) {
      throw EComponentError(
          FormatMessage(SInsertIntoOwnTree,
                        {component->name_.empty() ? component->ClassName() : component->name_}));
    }
  }
  if (component->owner_ == this) return;
  ValidateRename(component, std::string(), component->name_);
  // Everything that can fail comes first: the room in the lists and in the name index.
  RoomForOneMore(components_);
  if (component->receives_inserts_) RoomForOneMore(insert_receivers_);
  if (!component->name_.empty()) {
    ReserveName();
    AddName(component);
  }
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  component->serial_ = next_serial_++;
  components_.push_back(component);
  component->owner_ = this;
  if (component->receives_inserts_) {
    insert_receivers_.push_back(component);
    MarkReceivesInserts();
  }
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::ReceiveInsertNotifications() { MarkReceivesInserts(); }

void TComponent::MarkReceivesInserts() {
  for (TComponent* c = this; c != nullptr && !c->receives_inserts_; c = c->owner_) {
    if (c->owner_ != nullptr) c->owner_->AddInsertReceiver(c);
    c->receives_inserts_ = true;
  }
}

void TComponent::AddInsertReceiver(TComponent* component) {
  // Usually the last inserted; an earlier one when a class asks late.
  auto it =
      std::upper_bound(insert_receivers_.begin(), insert_receivers_.end(), component->serial_,
                       [](uint64_t serial, const TComponent* c) { return serial < c->serial_; });
  insert_receivers_.insert(it, component);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component == nullptr || component->owner_ != this) return;
  Notification(component, opRemove);
  Unlink(component);
}

void TComponent::Unlink(TComponent* component) {
  auto it = Find(component);
  if (it != components_.end()) components_.erase(it);
  RemoveName(component);
  if (component->receives_inserts_) std::erase(insert_receivers_, component);
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // Each component leaves the list before it is destroyed, so that a destructor that destroys
  // a sibling finds a consistent list.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    RemoveName(c);
    if (!insert_receivers_.empty() && insert_receivers_.back() == c) insert_receivers_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end()) {
    free_notifies_.push_back(component);
    component->free_notifies_.push_back(this);
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  RemoveNotifyPeer(component);
  component->RemoveNotifyPeer(this);
}

void TComponent::RemoveNotifyPeer(TComponent* component) { std::erase(free_notifies_, component); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  ++work.notifications;
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  // The list may change while the report travels (a receiver may destroy a component): walk it
  // from the end and re-check the bound each time.
  const std::vector<TComponent*>& list = operation == opInsert ? insert_receivers_ : components_;
  for (size_t i = list.size(); i > 0; --i) {
    if (i > list.size()) continue;
    list[i - 1]->Notification(component, operation);
  }
}

}  // namespace kivo
