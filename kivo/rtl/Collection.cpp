/*
 * Implements collections that own their items through unique_ptr in a vector, create each item
 * from the item class's factory, and give each one an ID from a counter. Items reach their
 * collection through a back pointer, and the collection reads the item's private fields as a
 * friend. Every change ends in Changed or ItemChanged, which call Update only while no BeginUpdate
 * bracket is open. EndUpdate then sends a single Update(null) when the outermost bracket closes.
 */
#include "kivo/rtl/Collection.h"

#include <algorithm>

#include "kivo/rtl/Bracket.h"
#include "kivo/rtl/Exceptions.h"

namespace kivo {

constexpr const char* SNoItemClass = "Collection has no item class";

KIVO_DESCRIBE_CLASS(TCollectionItem) {}
KIVO_DESCRIBE_CLASS(TCollection) {}
KIVO_DESCRIBE_CLASS(TOwnedCollection) {}

TCollectionItem::TCollectionItem(TCollection* collection) : collection_(collection) {}

TCollectionItem::~TCollectionItem() = default;

// Scans the list, comparing pointers, so the cost grows with the size of the collection. A
// detached item, or one not found in its collection, gives -1.
int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  // A detached item returns before the bounds check, so it ignores any index. The index is the
  // final position: moving A to 2 in A,B,C first erases it, leaving B,C, then inserts it, giving
  // B,C,A.
  if (current < 0 || index == current) return;
  auto& items = collection_->items_;
  if (index < 0 || index >= static_cast<int>(items.size())) throw EListError::IndexError(index);
  std::unique_ptr<TCollectionItem> self = std::move(items[static_cast<size_t>(current)]);
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, std::move(self));
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool all) {
  if (collection_ == nullptr) return;
  if (all) {
    collection_->Changed();
  } else {
    collection_->ItemChanged(this);
  }
}

TCollection::TCollection(TClass item_class) : item_class_(item_class) {}

TCollection::~TCollection() {
  // The derived parts are gone: destroy the items without calling the Notify and Update hooks.
  while (!items_.empty()) items_.pop_back();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (const auto& item : items_) {
    if (item->id_ == id) return item.get();
  }
  return nullptr;
}

// The index is not checked here, because Add and Insert check it before calling.
TCollectionItem* TCollection::CreateAndInsert(int index) {
  if (item_class_ == nullptr || !item_class_->InheritsFrom(TCollectionItem::StaticClass())) {
    throw Exception(SNoItemClass);
  }
  std::unique_ptr<TCollectionItem> item(item_class_->CreateItem(this));
  TCollectionItem* raw = item.get();
  raw->collection_ = this;
  // IDs are never reused: add three items (0,1,2), delete the one with ID 1, and the next item
  // added gets 3.
  raw->id_ = next_id_++;
  items_.insert(items_.begin() + index, std::move(item));
  Notify(raw, cnAdded);
  Changed();
  return raw;
}

TCollectionItem* TCollection::Add() { return CreateAndInsert(Count()); }

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) throw EListError::IndexError(index);
  return CreateAndInsert(index);
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // The hook runs while the item is still in the list and its index is still valid.
  Notify(item, cnDeleting);
  // Take the item out before destroying it, so that its destructor sees a consistent list.
  std::unique_ptr<TCollectionItem> doomed = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  doomed.reset();
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  TUpdateScope<TCollection> update(*this);
  while (!items_.empty()) Delete(Count() - 1);
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = As<TCollection>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Without this guard, Clear would empty the source before it could be copied.
  if (other == this) return;
  TUpdateScope<TCollection> update(*this);
  Clear();
  for (int i = 0; i < other->Count(); ++i) Add()->Assign(other->Items(i));
}

void TCollection::BeginUpdate() { ++update_count_; }

void TCollection::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
  if (update_count_ == 0) return;
  // Two BeginUpdate calls followed by two EndUpdate calls run Update only once, on the second
  // EndUpdate.
  if (--update_count_ == 0) Changed();
}

void TCollection::Update(TCollectionItem* /*item*/) {}

void TCollection::Notify(TCollectionItem* /*item*/, TCollectionNotification /*action*/) {}

void TCollection::Changed() {
  if (update_count_ == 0) Update(nullptr);
}

// Gives Update the changed item, whereas Changed gives it null for the whole collection.
void TCollection::ItemChanged(TCollectionItem* item) {
  if (update_count_ == 0) Update(item);
}

TOwnedCollection::TOwnedCollection(TPersistent* owner, TClass item_class)
    : TCollection(item_class), owner_(owner) {}

}  // namespace kivo
