/*
 * Tests TList, a list of untyped pointers. The index-taking methods tested raise EListError naming
 * the bad index and leave the list unchanged. Add and Insert place entries, Delete, Remove and
 * Extract close gaps, and Pack drops nulls. Move and Exchange reorder, Sort is stable and leaves
 * the list as it was when the comparator throws, and Clear is virtual so an owning subclass can
 * free its entries. The fixture stores pointers into its own values_ array, so Contents can turn
 * each entry back into a position.
 */
#include "kivo/rtl/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A list over the elements of `values_`, so that entries can be told apart by what they point to.
class List : public ::testing::Test {
 protected:
  void Fill(std::initializer_list<int> indices) {
    for (int i : indices) list_.Add(&values_[i]);
  }
  // The entries as indices into `values_`, -1 for null.
  std::vector<int> Contents() const {
    std::vector<int> result;
    for (int i = 0; i < list_.Count(); ++i) {
      void* p = list_.Items(i);
      // Subtracting the start of values_ recovers the index, e.g. &values_[3] gives 3; this holds
      // only for entries that point into values_.
      result.push_back(p == nullptr ? -1 : static_cast<int>(static_cast<int*>(p) - values_));
    }
    return result;
  }

  int values_[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  TList list_;
};

TEST_F(List, BadIndicesRaiseTheIndexError) {
  Fill({0, 1, 2});
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* message;
  } rows[] = {
      {"Items past the end", [&] { list_.Items(3); }, "List index out of bounds (3)"},
      {"Items negative", [&] { list_.Items(-1); }, "List index out of bounds (-1)"},
      {"SetItems", [&] { list_.SetItems(5, nullptr); }, "List index out of bounds (5)"},
      {"Insert past Count", [&] { list_.Insert(4, nullptr); }, "List index out of bounds (4)"},
      {"Insert negative", [&] { list_.Insert(-1, nullptr); }, "List index out of bounds (-1)"},
      {"Delete", [&] { list_.Delete(3); }, "List index out of bounds (3)"},
      {"Exchange first index", [&] { list_.Exchange(7, 9); }, "List index out of bounds (7)"},
      {"Exchange second index", [&] { list_.Exchange(0, 3); }, "List index out of bounds (3)"},
      {"Move current", [&] { list_.Move(-2, 0); }, "List index out of bounds (-2)"},
      {"Move target", [&] { list_.Move(0, 3); }, "List index out of bounds (3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(Raises<EListError>(row.call, row.message));
    // Each failed call must leave the three entries as they were.
    EXPECT_EQ(Contents(), (std::vector<int>{0, 1, 2}));
  }
}

TEST_F(List, FirstAndLastOfAnEmptyListRaise) {
  EXPECT_TRUE(Raises<EListError>([&] { list_.First(); }, "List index out of bounds (0)"));
  // First reports index 0 and Last reports Count-1, which is -1 for an empty list.
  EXPECT_TRUE(Raises<EListError>([&] { list_.Last(); }, "List index out of bounds (-1)"));
  Fill({4, 5, 6});
  EXPECT_EQ(list_.First(), &values_[4]);
  EXPECT_EQ(list_.Last(), &values_[6]);
}

TEST_F(List, AddAndInsertPlaceEntries) {
  // Add returns the index of the new entry and accepts null.
  EXPECT_EQ(list_.Add(&values_[1]), 0);
  EXPECT_EQ(list_.Add(nullptr), 1);
  list_.Insert(0, &values_[0]);
  list_.Insert(3, &values_[3]);  // Count: appends
  list_.SetItems(2, &values_[2]);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(List, DeleteClosesTheGap) {
  Fill({0, 1, 2, 3});
  list_.Delete(1);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 2, 3}));
  // After the first delete the list is 0, 2, 3, so index 2 removes entry 3 and index 0 then
  // removes entry 0.
  list_.Delete(2);
  list_.Delete(0);
  EXPECT_EQ(Contents(), (std::vector<int>{2}));
}

TEST_F(List, IndexOfRemoveAndExtractUseTheFirstOccurrence) {
  Fill({0, 1, 2, 1});
  EXPECT_EQ(list_.IndexOf(&values_[1]), 1);
  EXPECT_EQ(list_.IndexOf(&values_[5]), -1);
  EXPECT_EQ(list_.IndexOf(nullptr), -1);

  EXPECT_EQ(list_.Remove(&values_[1]), 1);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 2, 1}));
  // Remove returns the index it removed from, or -1 when the pointer is absent and nothing
  // changes.
  EXPECT_EQ(list_.Remove(&values_[5]), -1);

  EXPECT_EQ(list_.Extract(&values_[1]), &values_[1]);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 2}));
  // Extract returns the removed pointer, or null when the pointer is absent.
  EXPECT_EQ(list_.Extract(&values_[1]), nullptr);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 2}));
}

TEST_F(List, PackRemovesNullEntriesKeepingTheOrder) {
  list_.Add(nullptr);
  Fill({3});
  list_.Add(nullptr);
  list_.Add(nullptr);
  Fill({1, 2});
  list_.Add(nullptr);
  list_.Pack();
  // Four nulls at the start, middle and end are removed, and 3, 1, 2 keep their relative order.
  EXPECT_EQ(Contents(), (std::vector<int>{3, 1, 2}));
}

TEST_F(List, MoveAndExchangeReorder) {
  struct Row {
    const char* name;
    int cur, new_index;
    std::vector<int> moved;
  } rows[] = {
      {"forward", 1, 3, {0, 2, 3, 1, 4}},
      {"backward", 4, 0, {4, 0, 1, 2, 3}},
      {"onto itself", 2, 2, {0, 1, 2, 3, 4}},
      {"to the end", 0, 4, {1, 2, 3, 4, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    list_.Clear();
    Fill({0, 1, 2, 3, 4});
    // Move takes the entry out at cur and puts it back at new_index, so moving 1 to 3 in 0..4
    // shifts 2 and 3 down one place.
    list_.Move(row.cur, row.new_index);
    EXPECT_EQ(Contents(), row.moved);
  }
  // The list is still in the last row's order 1, 2, 3, 4, 0, so swapping the ends gives 0, 2, 3,
  // 4, 1.
  list_.Exchange(0, 4);
  EXPECT_EQ(Contents(), (std::vector<int>{0, 2, 3, 4, 1}));
}

TEST_F(List, SortIsStableAndLeavesTheListAloneWhenCompareThrows) {
  int keys[] = {2, 1, 2, 1};  // entries 0 … 3 sort by key; equal keys keep their order
  Fill({0, 1, 2, 3});
  auto key = [&](void* p) { return keys[static_cast<int*>(p) - values_]; };
  // The comparator returns a negative, zero or positive int, here a difference of keys.
  list_.Sort([&](void* a, void* b) { return key(a) - key(b); });
  EXPECT_EQ(Contents(), (std::vector<int>{1, 3, 0, 2}));

  EXPECT_TRUE(Raises<Exception>(
      [&] { list_.Sort([](void*, void*) -> int { throw Exception("compare failed"); }); },
      "compare failed"));
  // The throwing comparator's exception reaches the caller, and the earlier sorted order is kept.
  EXPECT_EQ(Contents(), (std::vector<int>{1, 3, 0, 2}));
}

// A registry that owns its entries: it frees them in Clear and calls Clear from its destructor.
class TOwningList : public TList {
 public:
  // Clearing from the destructor frees whatever is still listed, such as the entry added at the
  // end of the test below.
  ~TOwningList() override { Clear(); }
  void Clear() override {
    // Entries are freed before TList::Clear empties the list, because afterwards Count is 0 and
    // Items can no longer reach them.
    for (int i = 0; i < Count(); ++i) delete static_cast<std::string*>(Items(i));
    TList::Clear();
  }
};

TEST_F(List, DerivedClearFreesOwnedEntries) {
  TOwningList list;
  list.Add(new std::string("a"));
  list.Add(new std::string("b"));
  TList& base = list;
  base.Clear();  // dispatches to the override; the sanitizer build reports a leak otherwise
  EXPECT_EQ(list.Count(), 0);
  list.Add(new std::string("c"));  // freed by ~TOwningList
}

}  // namespace
}  // namespace kivo
