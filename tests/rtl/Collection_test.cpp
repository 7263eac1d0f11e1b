/*
 * Exercises collections of items: adding, inserting, deleting and moving items, index errors, IDs,
 * display names, and Assign, which copies items one by one through each item's own Assign.
 * TColumns overrides Update and Notify to log every call, so the tests can check when and how
 * often the collection reacts. Update runs right after a change outside a bracket and only once at
 * the outermost EndUpdate inside one. Notify fires at once in either case.
 */
#include "kivo/rtl/Collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// An item with one caption; its display name and its copy operation both depend on that caption.
class TColumn : public TCollectionItem {
  KIVO_CLASS(TColumn, TCollectionItem)
  using TCollectionItem::TCollectionItem;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) {
    // Changed(false) sends an Update for this item right away ("update a"), or leaves it to the
    // bracket while one is open.
    caption_ = v;
    Changed(false);
  }
  // Only TColumn sources are copied; any other goes to the inherited Assign, which raises
  // EConvertError, as the failing Assign row expects.
  void Assign(const TPersistent* source) override {
    if (const auto* c = As<TColumn>(source)) {
      caption_ = c->caption_;
    } else {
      Inherited::Assign(source);
    }
  }

 protected:
  // "(none)" stands in for an empty caption; an item class that does not override this reports its
  // class name instead.
  std::string GetDisplayName() const override { return caption_.empty() ? "(none)" : caption_; }

 private:
  std::string caption_;
};
KIVO_DEFINE_CLASS(TColumn) {}

// An item without a copy operation of its own.
class TPlainItem : public TCollectionItem {
  // Having no Assign of its own, this item makes any collection Assign fail at the first item.
  KIVO_CLASS(TPlainItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
};
KIVO_DEFINE_CLASS(TPlainItem) {}

// A collection that records its Update and Notify calls.
class TColumns : public TOwnedCollection {
  KIVO_CLASS(TColumns, TOwnedCollection)
  explicit TColumns(TPersistent* owner) : TOwnedCollection(owner, TColumn::StaticClass()) {}
  // The downcast holds because the constructor fixes TColumn as the item class.
  TColumn* Items(int i) const { return static_cast<TColumn*>(TOwnedCollection::Items(i)); }
  TColumn* Add() { return TOwnedCollection::Add<TColumn>(); }

  std::vector<std::string> log;
  bool fail_update_all = false;  // Update(null) raises Exception "update refused"

 protected:
  // A null item means the whole collection changed. The log line is written before the throw, so
  // failing calls are counted too.
  void Update(TCollectionItem* item) override {
    log.push_back(item == nullptr ? "update all" : "update " + item->DisplayName());
    if (item == nullptr && fail_update_all) throw Exception("update refused");
  }
  // Any action other than cnAdded or cnDeleting is logged as an extraction.
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    log.push_back((action == cnAdded      ? "added "
                   : action == cnDeleting ? "deleting "
                                          : "extracting ") +
                  item->DisplayName());
  }
};
KIVO_DEFINE_CLASS(TColumns) {}

std::vector<std::string> Captions(const TColumns& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(c.Items(i)->Caption());
  return out;
}

// Worked example. a gets ID 0 and c ID 1, and b is inserted at index 1 with ID 2. After Delete(0)
// the next Add gets ID 3, FindItemID(2) finds b at index 0, and the deleted ID 0 finds nothing.
// Moving b from index 0 to 2 turns b, c, "" into c, "", b.
TEST(Collection, AddInsertDeleteKeepOrderAndIndexes) {
  TComponent owner(nullptr);
  TColumns cols(&owner);
  cols.Add()->SetCaption("a");
  cols.Add()->SetCaption("c");
  static_cast<TColumn*>(cols.Insert(1))->SetCaption("b");
  EXPECT_EQ(Captions(cols), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cols.Items(2)->Index(), 2);
  EXPECT_EQ(cols.Items(1)->Collection(), &cols);
  EXPECT_EQ(cols.Owner(), &owner);
  EXPECT_EQ(cols.Items(0)->GetOwner(), &cols);
  // IDs are given in order of creation and never reused.
  EXPECT_EQ(cols.Items(1)->ID(), 2);
  cols.Delete(0);
  EXPECT_EQ(Captions(cols), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(cols.Add()->ID(), 3);
  EXPECT_EQ(cols.FindItemID(2), cols.Items(0));
  EXPECT_EQ(cols.FindItemID(0), nullptr);
  cols.Items(0)->SetIndex(2);
  EXPECT_EQ(Captions(cols), (std::vector<std::string>{"c", "", "b"}));
  cols.Clear();
  EXPECT_EQ(cols.Count(), 0);
}

// Each message carries the rejected index. A failing call changes nothing, so the count stays at
// 1.
TEST(Collection, BadIndexesRaiseTheListError) {
  TColumns cols(nullptr);
  cols.Add();
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* message;
  } rows[] = {
      {"Items(1)", [&] { cols.Items(1); }, "List index out of bounds (1)"},
      {"Items(-1)", [&] { cols.Items(-1); }, "List index out of bounds (-1)"},
      {"Delete(1)", [&] { cols.Delete(1); }, "List index out of bounds (1)"},
      {"Insert(2)", [&] { cols.Insert(2); }, "List index out of bounds (2)"},
      {"SetIndex(5)", [&] { cols.Items(0)->SetIndex(5); }, "List index out of bounds (5)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(Raises<EListError>(r.call, r.message));
  }
  EXPECT_EQ(cols.Count(), 1);
}

TEST(Collection, DisplayNames) {
  TColumns cols(nullptr);
  TColumn* c = cols.Add();
  EXPECT_EQ(c->DisplayName(), "(none)");
  c->SetCaption("Name");
  EXPECT_EQ(c->DisplayName(), "Name");
  // A plain TCollection made from an item class alone has no owner.
  TCollection plain(TPlainItem::StaticClass());
  EXPECT_EQ(plain.Add()->DisplayName(), "TPlainItem");
  EXPECT_EQ(plain.Owner(), nullptr);
}

// Assign drops the old items and creates new ones copied from the source; the items are never
// shared. Assigning a collection to itself keeps its items.
TEST(Collection, AssignClearsThenCopiesEachItem) {
  TColumns source(nullptr);
  source.Add()->SetCaption("x");
  source.Add()->SetCaption("y");
  TColumns dest(nullptr);
  dest.Add()->SetCaption("old");
  dest.log.clear();
  dest.Assign(&source);
  EXPECT_EQ(Captions(dest), (std::vector<std::string>{"x", "y"}));
  EXPECT_NE(dest.Items(0), source.Items(0));
  // One Update for the whole copy, after the bracket closes.
  EXPECT_EQ(dest.log.back(), "update all");
  EXPECT_EQ(std::count(dest.log.begin(), dest.log.end(), "update all"), 1);
  EXPECT_EQ(dest.UpdateCount(), 0);
  dest.Assign(&dest);
  EXPECT_EQ(dest.Count(), 2);
}

// The nil source and the component source are both refused by the collection's own Assign before
// any item is touched.
TEST(Collection, AssignWithItemsThatCannotCopyFailsAtTheFirstItem) {
  TCollection source(TPlainItem::StaticClass());
  source.Add();
  TCollection dest(TPlainItem::StaticClass());
  EXPECT_TRUE(Raises<EConvertError>([&] { dest.Assign(&source); },
                                    "Cannot assign a TPlainItem to a TPlainItem"));
  // The update bracket is closed on the way out.
  EXPECT_EQ(dest.UpdateCount(), 0);
  EXPECT_TRUE(
      Raises<EConvertError>([&] { dest.Assign(nullptr); }, "Cannot assign a nil to a TCollection"));
  TComponent c(nullptr);
  EXPECT_TRUE(Raises<EConvertError>([&] { dest.Assign(&c); },
                                    "Cannot assign a TComponent to a TCollection"));
}

// The closing EndUpdate of Assign and Clear runs Update, which may fail.
TEST(Collection, AnUpdateErrorAtTheEndOfABracketIsReportedUnlessTheBatchFailed) {
  // In the first two rows the batch succeeds, so the Update error from the closing EndUpdate
  // propagates. In the third row the item's copy error is already in flight and wins. There dest
  // is cleared, one TColumn is added and its Assign then fails, which leaves 1 item. In every row
  // the update count returns to 0, and Update(null) runs exactly once.
  TColumns columns(nullptr);
  columns.Add()->SetCaption("x");
  TCollection plain(TPlainItem::StaticClass());
  plain.Add();
  struct Row {
    const char* name;
    std::function<void(TColumns&)> change;
    const char* error;
    size_t count;  // items afterwards
  } rows[] = {
      {"Assign", [&](TColumns& c) { c.Assign(&columns); }, "update refused", 1},
      {"Clear", [](TColumns& c) { c.Clear(); }, "update refused", 0},
      {"failing Assign", [&](TColumns& c) { c.Assign(&plain); },
       "Cannot assign a TPlainItem to a TColumn", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TColumns dest(nullptr);
    dest.Add()->SetCaption("old");
    dest.Add()->SetCaption("older");
    dest.fail_update_all = true;
    dest.log.clear();
    try {
      row.change(dest);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.error);
    }
    EXPECT_EQ(dest.UpdateCount(), 0);
    EXPECT_EQ(static_cast<size_t>(dest.Count()), row.count);
    EXPECT_EQ(std::count(dest.log.begin(), dest.log.end(), "update all"), 1);
  }
}

// Brackets nest by count. Notify still fires immediately inside a bracket, but the item's Update
// is dropped. Only the outermost EndUpdate sends a single "update all", and an extra EndUpdate
// leaves the count at 0.
TEST(Collection, UpdateBracketsDeferChanges) {
  TColumns cols(nullptr);
  TColumn* c = cols.Add();
  cols.log.clear();
  c->SetCaption("a");
  EXPECT_EQ(cols.log, std::vector<std::string>{"update a"});
  cols.log.clear();
  cols.BeginUpdate();
  cols.BeginUpdate();
  c->SetCaption("b");
  cols.Add();
  cols.EndUpdate();
  EXPECT_EQ(cols.log, std::vector<std::string>{"added (none)"});
  cols.EndUpdate();
  EXPECT_EQ(cols.log, (std::vector<std::string>{"added (none)", "update all"}));
  cols.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(cols.UpdateCount(), 0);
}

// The item class must be a kind of TCollectionItem; a component class makes Add raise.
TEST(Collection, ItemsNeedAnItemClass) {
  TCollection c(TComponent::StaticClass());
  EXPECT_TRUE(Raises<Exception>([&] { c.Add(); }, "Collection has no item class"));
  // The base item class itself can be created.
  TCollection base(TCollectionItem::StaticClass());
  EXPECT_NO_THROW(base.Add());
}

}  // namespace
}  // namespace kivo
