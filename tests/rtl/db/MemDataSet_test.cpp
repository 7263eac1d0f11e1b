/*
 * Tests the in-memory table: rows kept across Close and Open, the refusal to change field
 * definitions while the table is open, case-insensitive duplicate names, and copying definitions
 * and emptying the table. Each test builds its own TMemDataSet with no owner, adds definitions,
 * opens it and appends records, then checks counts and field values. The order of steps matters.
 * Rows survive a reopen only while the definitions stay the same. A definition deleted while open
 * takes effect at the next Open, which then starts with no rows.
 */
#include "kivo/rtl/db/MemDataSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

TEST(MemDataSet, RowsOutliveCloseAndGoWhenTheDefinitionsChange) {
  TMemDataSet table(nullptr);
  table.SetName("Table");
  table.FieldDefs()->Add("Key", ftString);
  table.FieldDefs()->Add("Data", ftBlob);
  table.Open();
  // The blob value holds an embedded zero byte, so the check after reopening shows the value is
  // kept by its length and not cut at the zero.
  table.AppendRecord({std::string("File"), std::string("A\0B", 3)});
  table.AppendRecord({std::string("Edit")});  // fewer values: the rest stay null
  EXPECT_TRUE(table.FieldByName("Data")->IsNull());
  table.Close();
  // Reopened with unchanged definitions, both rows are still there and the cursor is on the first
  // row, whose blob is read back.
  table.Open();
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.FieldByName("Data")->AsString(), std::string("A\0B", 3));

  // While open the definitions cannot change.
  const std::string refused = "Cannot change the field definitions of open dataset Table";
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table.FieldDefs()->Add("More", ftInteger); }, refused));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { table.FieldDefs()->Items(0)->SetDataType(ftMemo); }, refused));
  TFieldDefs other(nullptr);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table.SetFieldDefs(&other); }, refused));
  EXPECT_EQ(table.FieldDefs()->Count(), 2);

  // A definition deleted while open: the fields stay until the table opens again, empty.
  table.FieldDefs()->Delete(1);
  // Deleting a definition is allowed while open, unlike Add, SetDataType or SetFieldDefs; the
  // existing fields and rows stay as they were.
  EXPECT_EQ(table.FieldCount(), 2);
  EXPECT_EQ(table.RecordCount(), 2);
  table.Close();
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1);
  EXPECT_EQ(table.RecordCount(), 0);

  // Changed while closed: emptied at once.
  table.AppendRecord({std::string("x")});
  table.Close();
  // The new size reaches the Key field only when the table opens, as the check below shows.
  table.FieldDefs()->Items(0)->SetSize(20);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(table.FieldByName("Key")->Size(), 20);
}

TEST(MemDataSet, DuplicateDefinitionsAreRefused) {
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("DDKey", ftString);
  // Names compare without regard to letter case; the refused Add leaves the count at one and the
  // first spelling unchanged.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table.FieldDefs()->Add("ddkey", ftInteger); },
                                     "Duplicate field name 'ddkey'"));
  EXPECT_EQ(table.FieldDefs()->Count(), 1);
  EXPECT_EQ(table.FieldDefs()->Items(0)->DisplayName(), "DDKey");
}

TEST(MemDataSet, CopiedDefinitionsAndEmptyTable) {
  TMemDataSet source(nullptr);
  source.FieldDefs()->Add("Name", ftString, 30);
  source.FieldDefs()->Add("Qty", ftInteger);
  TMemDataSet table(nullptr);
  // The definitions are copied into the table's own list, whose owner is the table and not the
  // source.
  table.SetFieldDefs(source.FieldDefs());
  ASSERT_EQ(table.FieldDefs()->Count(), 2);
  EXPECT_EQ(table.FieldDefs()->Items(0)->Size(), 30);
  EXPECT_EQ(table.FieldDefs()->Items(1)->DataType(), ftInteger);
  EXPECT_EQ(table.FieldDefs()->Owner(), &table);

  table.Open();
  table.AppendRecord({std::string("a"), int64_t{1}});
  // Append leaves a pending row in insert state; EmptyTable drops it along with the stored row and
  // returns to browse, at Eof, with null fields.
  table.Append();
  table.EmptyTable();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.FieldByName("Name")->IsNull());
}

}  // namespace
}  // namespace kivo
