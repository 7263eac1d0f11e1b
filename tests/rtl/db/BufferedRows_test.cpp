#include "kivo/rtl/db/BufferedRows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {
namespace {

using TRow = std::vector<TFieldData>;

TRow Row(const std::string& key, int64_t qty) { return {key, qty}; }

TEST(BufferedRows, CursorWalksTheRowsAndStopsAtEitherEnd) {
  TBufferedRows<int64_t> rows;
  TRow buffer = Row("untouched", 0);
  // No rows: nothing moves and the buffer keeps what it held.
  EXPECT_FALSE(rows.First(buffer));
  EXPECT_FALSE(rows.Next(buffer));
  EXPECT_EQ(buffer, Row("untouched", 0));
  EXPECT_EQ(rows.RecNo(), 0);
  EXPECT_EQ(rows.RecordCount(), 0);

  rows.Reserve(3);
  for (int64_t i = 1; i <= 3; ++i) rows.Add(Row("k" + std::to_string(i), i), 10 * i);
  EXPECT_EQ(rows.RecordCount(), 3);
  EXPECT_EQ(rows.RecNo(), 0);  // adding moves no cursor
  EXPECT_FALSE(rows.Unkept());

  ASSERT_TRUE(rows.First(buffer));
  EXPECT_EQ(buffer, Row("k1", 1));
  EXPECT_EQ(rows.RecNo(), 1);
  EXPECT_EQ(rows.CurrentKey(), 10);
  ASSERT_TRUE(rows.Next(buffer));
  ASSERT_TRUE(rows.Next(buffer));
  EXPECT_EQ(buffer, Row("k3", 3));
  EXPECT_EQ(rows.Current(), Row("k3", 3));
  EXPECT_EQ(rows.RecNo(), 3);
  EXPECT_EQ(rows.CurrentKey(), 30);
  // Past the last row: the last stays current, the buffer as the caller left it.
  buffer[1] = int64_t{99};
  EXPECT_FALSE(rows.Next(buffer));
  EXPECT_EQ(buffer, Row("k3", 99));
  EXPECT_EQ(rows.RecNo(), 3);
  ASSERT_TRUE(rows.First(buffer));
  EXPECT_EQ(buffer, Row("k1", 1));

  rows.Clear();
  EXPECT_EQ(rows.RecordCount(), 0);
  EXPECT_EQ(rows.RecNo(), 0);
  EXPECT_EQ(rows.DataSize(), 0);
  EXPECT_FALSE(rows.First(buffer));
}

TEST(BufferedRows, PostedRowsAreStoredWithTheirKeysOrShownUnkept) {
  TBufferedRows<std::vector<TFieldData>> rows;
  rows.Add(Row("a", 1), {int64_t{1}});
  rows.Add(Row("b", 2), {int64_t{2}});
  TRow buffer;
  ASSERT_TRUE(rows.First(buffer));
  EXPECT_EQ(rows.RowNumber(false), 1);
  EXPECT_EQ(rows.RowNumber(true), 3);

  // An edited row replaces the current one; its key changes only when set.
  rows.Update(Row("a2", 5));
  EXPECT_EQ(rows.Current(), Row("a2", 5));
  EXPECT_EQ(rows.CurrentKey(), TRow{int64_t{1}});
  rows.CurrentKey() = {int64_t{7}};
  EXPECT_EQ(rows.RecordCount(), 2);

  // An appended row joins the end and becomes current.
  rows.Append(Row("c", 3), {int64_t{3}});
  EXPECT_EQ(rows.RecordCount(), 3);
  EXPECT_EQ(rows.RecNo(), 3);
  EXPECT_EQ(rows.Current(), Row("c", 3));
  EXPECT_EQ(rows.CurrentKey(), TRow{int64_t{3}});
  EXPECT_FALSE(rows.Next(buffer));

  // An appended row not kept: no row holds it, the count stays, Next finds nothing, First goes
  // back to the rows held, the edited row as stored and with its new key.
  rows.ShowUnkept();
  EXPECT_TRUE(rows.Unkept());
  EXPECT_EQ(rows.RecNo(), 0);
  EXPECT_EQ(rows.RecordCount(), 3);
  EXPECT_EQ(rows.RowNumber(true), 4);
  EXPECT_FALSE(rows.Next(buffer));
  EXPECT_TRUE(rows.Unkept());
  ASSERT_TRUE(rows.First(buffer));
  EXPECT_FALSE(rows.Unkept());
  EXPECT_EQ(buffer, Row("a2", 5));
  EXPECT_EQ(rows.CurrentKey(), TRow{int64_t{7}});
  ASSERT_TRUE(rows.Next(buffer));
  EXPECT_EQ(buffer, Row("b", 2));
  EXPECT_EQ(rows.RowNumber(false), 2);
}

TEST(BufferedRows, ColumnsToWriteAreTheSetOnesOrTheChangedOnes) {
  struct TCase {
    const char* name;
    bool inserting;
    TRow current;  // the row as read (editing only)
    TRow buffer;
    std::vector<size_t> expected;
  };
  const std::vector<TCase> cases = {
      {"insert: nulls are left to the table", true, {}, {TFieldData{}, int64_t{0}, 1.5}, {1, 2}},
      {"insert: nothing set", true, {}, {TFieldData{}, TFieldData{}}, {}},
      {"edit: nothing changed",
       false,
       {std::string("a"), int64_t{1}},
       {std::string("a"), int64_t{1}},
       {}},
      {"edit: a value set to null",
       false,
       {std::string("a"), int64_t{1}},
       {TFieldData{}, int64_t{1}},
       {0}},
      {"edit: a null given a value",
       false,
       {TFieldData{}, TFieldData{}},
       {TFieldData{}, false},
       {1}},
      {"edit: the same text as another kind",
       false,
       {std::string("1"), int64_t{1}},
       {int64_t{1}, std::string("1")},
       {0, 1}},
      {"edit: bytes after a zero byte",
       false,
       {std::string("A\0B", 3)},
       {std::string("A\0C", 3)},
       {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBufferedRows<int64_t> rows;
    TRow buffer;
    if (!c.inserting) {
      rows.Add(c.current, 1);
      ASSERT_TRUE(rows.First(buffer));
    }
    std::vector<size_t> written = {42};  // what a previous Post left is replaced
    rows.ColumnsToWrite(c.buffer, c.inserting, written);
    EXPECT_EQ(written, c.expected);
  }
}

TEST(BufferedRows, DataSizeCountsStringBytesAndTheLongestTextOfNumbers) {
  struct TCase {
    const char* name;
    std::vector<TRow> rows;
    int64_t bytes;
  };
  const std::vector<TCase> cases = {
      {"no rows", {}, 0},
      {"nulls count nothing", {{TFieldData{}, TFieldData{}}}, 0},
      {"strings by their bytes", {{std::string("abc"), std::string("A\0B", 3)}}, 6},
      {"an empty string", {{std::string()}}, 0},
      {"numbers and Booleans 24 each", {{int64_t{1}, 2.5, true}}, 72},
      {"summed over rows",
       {{std::string("ab"), int64_t{-1}}, {TFieldData{}, std::string("c")}},
       27},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBufferedRows<int64_t> rows;
    for (const TRow& row : c.rows) rows.Add(row, 0);
    EXPECT_EQ(rows.DataSize(), c.bytes);
  }
  // A stored edit counts as stored.
  TBufferedRows<int64_t> rows;
  rows.Add({std::string("ab")}, 0);
  TRow buffer;
  ASSERT_TRUE(rows.First(buffer));
  rows.Update({std::string("abcdef")});
  EXPECT_EQ(rows.DataSize(), 6);
}

}  // namespace
}  // namespace kivo
