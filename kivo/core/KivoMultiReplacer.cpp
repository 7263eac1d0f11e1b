/*
 * Keeps two component lists for a replacer component, one of components to replace (each with its
 * own replace option) and one of components to leave alone, and walks the first when Replace runs.
 * The item setters and the collections' Assign keep the two lists apart and each free of repeats,
 * throwing an Exception that names the offending component; null entries are exempt. Each
 * component entered is registered through FreeNotification, so Notification can null any item
 * still pointing at a removed component. Replace runs the self pass over all items, then the
 * owned-and-contained pass, then the replacer's owner with OwnerOption, between the before and
 * after events.
 */
#include "kivo/core/KivoMultiReplacer.h"

#include <vector>

#include "kivo/rtl/Bracket.h"
#include "kivo/rtl/Exceptions.h"

namespace kivo {

namespace {

// Throws an Exception whose message is `format` filled with the component's name, so `component`
// must not be null.
[[noreturn]] void Fail(const char* format, const TComponent* component) {
  throw Exception(FormatMessage(format, {component->Name()}));
}

// The components that `source` names, in order, nulls included; T is an item type.
template <class Items, class T>
std::vector<TComponent*> SourceComponents(const Items* source) {
  std::vector<TComponent*> out;
  out.reserve(static_cast<size_t>(source->Count()));
  // A null component is pushed too, so the result has exactly one entry per source item;
  // TReplaceComs::Assign relies on this to pair components[i] with the option of item i.
  for (int i = 0; i < source->Count(); ++i) out.push_back(source->Items(i)->Component());
  return out;
}

// Checks the components to copy into a list: none may be named by `other` (the replacer's other
// list; may be null) and none twice.
template <class Other>
void CheckCopy(const std::vector<TComponent*>& components, const Other* other,
               const char* other_message) {
  for (size_t i = 0; i < components.size(); ++i) {
    TComponent* c = components[i];
    // Nulls skip both checks, so any number of empty items may be copied.
    if (c == nullptr) continue;
    // Example: copying {A, B, A} passes i=0 and i=1, then at i=2 finds A at j=0 and throws
    // SComAlreadyAdded naming A; if `other` already names B, it throws at i=1 with `other_message`
    // instead.
    if (other != nullptr && other->FindCom(c) != nullptr) Fail(other_message, c);
    for (size_t j = 0; j < i; ++j) {
      if (components[j] == c) Fail(SComAlreadyAdded, c);
    }
  }
}

}  // namespace

// --- TReplaceCom

KIVO_DESCRIBE_CLASS(TReplaceCom) {
  b.Component("Component", &TReplaceCom::Component, &TReplaceCom::SetComponent);
  b.Object("ReplaceOption", &TReplaceCom::ReplaceOption, &TReplaceCom::SetReplaceOption);
}

TReplaceCom::TReplaceCom(TCollection* collection)
    : TCollectionItem(collection), replace_option_(std::make_unique<TMultiReplaceOption>()) {}

TReplaceCom::~TReplaceCom() = default;

// The replacer is the owner of the item's collection. Callers treat a null result as a
// free-standing item and then skip the cross-list check and FreeNotification.
TKivoMultiReplacer* TReplaceCom::Replacer() const {
  return Collection() != nullptr ? As<TKivoMultiReplacer>(Collection()->Owner()) : nullptr;
}

void TReplaceCom::SetComponent(TComponent* value) {
  // Setting the current component again returns before any check, so re-setting an item never
  // fails.
  if (value == component_) return;
  TKivoMultiReplacer* replacer = Replacer();
  if (value != nullptr) {
    // A component that is in the do-not-replace list cannot also be replaced.
    if (replacer != nullptr && replacer->UnReplaceComs()->FindCom(value) != nullptr) {
      Fail(SComAddedInUnReplaceList, value);
    }
    // The item's collection is taken to be a TReplaceComs, since only that class creates
    // TReplaceCom items.
    auto* coms = static_cast<TReplaceComs*>(Collection());
    TReplaceCom* found = coms != nullptr ? coms->FindCom(value) : nullptr;
    if (found != nullptr && found != this) Fail(SComAlreadyAdded, value);
    // Registration lets Notification null this item when the component is removed; the previous
    // component is not unregistered here.
    if (replacer != nullptr) replacer->FreeNotification(value);
  }
  component_ = value;
}

std::string TReplaceCom::GetDisplayName() const {
  return component_ != nullptr ? component_->Name() : std::string();
}

// --- TUnReplaceCom

KIVO_DESCRIBE_CLASS(TUnReplaceCom) {
  b.Component("Component", &TUnReplaceCom::Component, &TUnReplaceCom::SetComponent);
}

TUnReplaceCom::TUnReplaceCom(TCollection* collection) : TCollectionItem(collection) {}

TKivoMultiReplacer* TUnReplaceCom::Replacer() const {
  return Collection() != nullptr ? As<TKivoMultiReplacer>(Collection()->Owner()) : nullptr;
}

// Unlike TReplaceCom::SetComponent there is no early return for the current value; re-setting it
// still passes, because the duplicate check ignores this item itself.
void TUnReplaceCom::SetComponent(TComponent* value) {
  TKivoMultiReplacer* replacer = Replacer();
  if (value != nullptr) {
    if (replacer != nullptr && replacer->ReplaceComs()->FindCom(value) != nullptr) {
      Fail(SComAddedInReplaceList, value);
    }
    auto* coms = static_cast<TUnReplaceComs*>(Collection());
    TUnReplaceCom* found = coms != nullptr ? coms->FindCom(value) : nullptr;
    if (found != nullptr && found != this) Fail(SComAlreadyAdded, value);
    if (replacer != nullptr) replacer->FreeNotification(value);
  }
  component_ = value;
}

std::string TUnReplaceCom::GetDisplayName() const {
  return component_ != nullptr ? component_->Name() : std::string();
}

// --- TReplaceComs

KIVO_DESCRIBE_CLASS(TReplaceComs) {}

TReplaceComs::TReplaceComs(TKivoMultiReplacer* owner)
    : TOwnedCollection(owner, TReplaceCom::StaticClass()) {}

TKivoMultiReplacer* TReplaceComs::Replacer() const { return As<TKivoMultiReplacer>(Owner()); }

TReplaceCom* TReplaceComs::FindCom(const TComponent* component) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Component() == component) return Items(i);
  }
  return nullptr;
}

// A source of another class goes to the base Assign, and assigning a collection to itself does
// nothing.
void TReplaceComs::Assign(const TPersistent* source) {
  const auto* coms = As<TReplaceComs>(source);
  if (coms == nullptr) {
    TOwnedCollection::Assign(source);
    return;
  }
  if (coms == this) return;
  TKivoMultiReplacer* replacer = Replacer();
  // Every check runs before the collection is touched, so a rejected copy throws with this list
  // unchanged.
  const std::vector<TComponent*> components = SourceComponents<TReplaceComs, TReplaceCom>(coms);
  CheckCopy(components, replacer != nullptr ? replacer->UnReplaceComs() : nullptr,
            SComAddedInUnReplaceList);
  // Options first, into fresh objects, so that a failing copy leaves this collection unchanged.
  std::vector<std::unique_ptr<TMultiReplaceOption>> options;
  for (int i = 0; i < coms->Count(); ++i) {
    options.push_back(std::make_unique<TMultiReplaceOption>());
    options.back()->Assign(coms->Items(i)->ReplaceOption());
  }
  TUpdateScope<TReplaceComs> update(*this);
  Clear();
  for (size_t i = 0; i < components.size(); ++i) {
    auto* item = Add<TReplaceCom>();
    // The fields are written directly rather than through SetComponent, because CheckCopy has
    // already validated the whole set; the move leaves options[i] empty.
    item->replace_option_ = std::move(options[i]);
    item->component_ = components[i];
    // Each non-null copied component is registered so that Notification can clear it later.
    if (replacer != nullptr && components[i] != nullptr) replacer->FreeNotification(components[i]);
  }
}

// --- TUnReplaceComs

KIVO_DESCRIBE_CLASS(TUnReplaceComs) {}

TUnReplaceComs::TUnReplaceComs(TKivoMultiReplacer* owner)
    : TOwnedCollection(owner, TUnReplaceCom::StaticClass()) {}

TKivoMultiReplacer* TUnReplaceComs::Replacer() const { return As<TKivoMultiReplacer>(Owner()); }

TUnReplaceCom* TUnReplaceComs::FindCom(const TComponent* component) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Component() == component) return Items(i);
  }
  return nullptr;
}

// Mirrors TReplaceComs::Assign, without options: validate the whole source first, then clear and
// refill.
void TUnReplaceComs::Assign(const TPersistent* source) {
  const auto* coms = As<TUnReplaceComs>(source);
  if (coms == nullptr) {
    TOwnedCollection::Assign(source);
    return;
  }
  if (coms == this) return;
  TKivoMultiReplacer* replacer = Replacer();
  const std::vector<TComponent*> components = SourceComponents<TUnReplaceComs, TUnReplaceCom>(coms);
  CheckCopy(components, replacer != nullptr ? replacer->ReplaceComs() : nullptr,
            SComAddedInReplaceList);
  TUpdateScope<TUnReplaceComs> update(*this);
  Clear();
  for (TComponent* component : components) {
    // The setter is bypassed here as well, because CheckCopy already ran over the full set.
    Add<TUnReplaceCom>()->component_ = component;
    if (replacer != nullptr && component != nullptr) replacer->FreeNotification(component);
  }
}

// --- TKivoMultiReplacer

KIVO_DESCRIBE_CLASS(TKivoMultiReplacer) {
  using R = TKivoMultiReplacer;
  b.Collection("ReplaceComs", &R::ReplaceComs, &R::SetReplaceComs);
  b.Collection("UnReplaceComs", &R::UnReplaceComs, &R::SetUnReplaceComs);
  b.Boolean("AutoReplace", &R::AutoReplace, &R::SetAutoReplace).Default(true);
  b.Object("OwnerOption", &R::OwnerOption, &R::SetOwnerOption);
  b.Event("OnBeforeReplace", &R::OnBeforeReplace);
  b.Event("OnAfterReplaced", &R::OnAfterReplaced);
}

// Both lists are owned collections with this replacer as owner, which is what lets their items
// reach it through Replacer().
TKivoMultiReplacer::TKivoMultiReplacer(TComponent* owner)
    : TComponent(owner),
      replace_coms_(std::make_unique<TReplaceComs>(this)),
      unreplace_coms_(std::make_unique<TUnReplaceComs>(this)),
      owner_option_(std::make_unique<TMultiReplaceOption>()) {}

// The parts are released in the body, before the TComponent base destructor runs; the null checks
// in Notification cover this stretch.
TKivoMultiReplacer::~TKivoMultiReplacer() {
  owner_option_.reset();
  unreplace_coms_.reset();
  replace_coms_.reset();
}

// A null value is ignored; otherwise the contents are copied into the owned option, which is never
// swapped out.
void TKivoMultiReplacer::SetOwnerOption(const TMultiReplaceOption* value) {
  if (value != nullptr) owner_option_->Assign(value);
}

bool TKivoMultiReplacer::AllowReplaceCom(TComponent* component) {
  // A null component is never allowed; any other component is allowed unless it is in the
  // do-not-replace list.
  return component != nullptr && unreplace_coms_->FindCom(component) == nullptr;
}

void TKivoMultiReplacer::Loaded() {
  TComponent::Loaded();
  // Replaces automatically once loading ends, unless running at design time or AutoReplace is off.
  if (!ComponentState().Contains(csDesigning) && auto_replace_) Replace();
}

void TKivoMultiReplacer::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removals matter, and none while the replacer itself is being destroyed.
  if (operation != opRemove || ComponentState().Contains(csDestroying)) return;
  // The collections are gone only while the replacer is destroyed; guard anyway.
  if (replace_coms_ != nullptr) {
    for (int i = 0; i < replace_coms_->Count(); ++i) {
      TReplaceCom* item = replace_coms_->Items(i);
      // The item stays in its list with a null component rather than being deleted.
      if (item->component_ == component) item->component_ = nullptr;
    }
  }
  if (unreplace_coms_ != nullptr) {
    for (int i = 0; i < unreplace_coms_->Count(); ++i) {
      TUnReplaceCom* item = unreplace_coms_->Items(i);
      if (item->component_ == component) item->component_ = nullptr;
    }
  }
}

void TKivoMultiReplacer::Replace() {
  if (OnBeforeReplace) OnBeforeReplace(this);
  // One list is passed to every ReplaceComWithOption call of this run, the owner's included.
  TReplaceList list;
  // Each listed component with its own settings first, then what they own and contain.
  for (const TReplaceSteps steps : {TReplaceSteps::kSelf, TReplaceSteps::kOwnedAndSon}) {
    for (int i = 0; i < replace_coms_->Count(); ++i) {
      const TReplaceCom* item = replace_coms_->Items(i);
      ReplaceComWithOption(item->Component(), *item->ReplaceOption(), steps, this, list);
    }
  }
  if (TComponent* owner = Owner()) {
    // The owner comes last, with OwnerOption and every step at once.
    ReplaceComWithOption(owner, *owner_option_, TReplaceSteps::kAll, this, list);
  }
  if (OnAfterReplaced) OnAfterReplaced(this);
}

}  // namespace kivo
