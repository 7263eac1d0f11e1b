// The record reader over a dataset: what it answers, and that it answers from the dataset itself.
#include "kivo/db/KivoMultiDBDDReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/DBTables.h"
#include "db/DataSetKinds.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::kDictionaryColumns;
using testing::MakeTable;
using testing::Raises;
using namespace std::string_literals;

// The cases that every kind of dataset answers alike.
class DBDDReaderTest : public testing::DataSetKindTest {};
// Each case of DBDDReaderTest runs once per kind that AllDataSetKinds lists, named by
// DataSetKindName after the kind (Memory, SQLite, PostgreSQL); the fixture's SetUp skips the
// PostgreSQL run when no server is reachable.
INSTANTIATE_TEST_SUITE_P(Kinds, DBDDReaderTest, ::testing::ValuesIn(testing::AllDataSetKinds()),
                         testing::DataSetKindName);

// The cases that need a table of the test's own.
class DBDDReaderMemTest : public ::testing::Test {
 protected:
  // Owner of the tables these cases build by hand, so that a TWatchedTable or a table with no rows
  // can be made without a TableMaker.
  TComponent owner_{nullptr};
};

TEST_P(DBDDReaderTest, ReadsTheRowsInOrderAndMovesTheDataSet) {
  // The third row's SeqNo `{}` is the empty TFieldData (variant index 0), which the SQL makers
  // never write, so that field stays null.
  TDataSet* table = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "Datei"s},
                                              {"Edit"s, "1252"s, "0"s, "Bearbeiten"s},
                                              {"Help"s, "936"s, {}, "Hilfe"s}});
  TDBDDReader reader(*table);
  EXPECT_EQ(reader._GetFieldCount(), 4);
  EXPECT_EQ(reader._GetFieldName(0), "DDKey");
  EXPECT_EQ(reader._GetFieldName(3), "DisplayValue");
  EXPECT_EQ(reader._GetRecordCount(), 3);

  std::vector<std::string> seen;
  reader._First();
  // The reader moves the dataset itself: after _First the table's own RecNo is 1.
  EXPECT_EQ(table->RecNo(), 1);
  for (int n = 1; !reader._Eof(); ++n) {
    EXPECT_EQ(reader._GetRecordNo(), n);
    // The dataset's cursor is the reader's.
    EXPECT_EQ(reader._GetFieldValue(0), table->FieldByName("DDKey")->AsString());
    // Field names are looked up without regard to letter case; for the first row this reads
    // "Datei" and "1252", giving "Datei/1252".
    seen.push_back(reader._GetFieldValue("displayvalue") + "/" + reader._GetFieldValue(1));
    reader._Next();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Datei/1252", "Bearbeiten/1252", "Hilfe/936"}));
  EXPECT_TRUE(table->Eof());
  // Next at the end changes nothing; the last row stays current.
  reader._Next();
  EXPECT_TRUE(reader._Eof());
  // Past the end the last row stays current, so its key still reads as "Help".
  EXPECT_EQ(reader._GetFieldValue(0), "Help");
}

TEST_P(DBDDReaderTest, ValuesOfSeveralFieldsStayValidTogether) {
  // The dictionary build holds the key, the code page and the sequence number at once.
  TDataSet* table = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "D"s}});
  TDBDDReader reader(*table);
  reader._First();
  // All four references are held at once; the check fails if a later _GetFieldValue call
  // overwrites the text an earlier one returned.
  const std::string& key = reader._GetFieldValue(0);
  const std::string& code_page = reader._GetFieldValue("CodePage");
  const std::string& seq_no = reader._GetFieldValue(2);
  const std::string& value = reader._GetFieldValue(3);
  EXPECT_EQ(key + "|" + code_page + "|" + seq_no + "|" + value, "File|1252|0|D");
}

TEST_P(DBDDReaderTest, ReadsTheChangesOfTheDataSetAtTheMomentOfTheCall) {
  TDataSet* table = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "D"s}});
  TDBDDReader reader(*table);
  reader._First();
  EXPECT_EQ(reader._GetFieldValue(3), "D");
  table->Edit();
  table->FieldByName("DisplayValue")->SetAsString("Datei");
  // The unposted value in the edit buffer is read, not the stored one.
  EXPECT_EQ(reader._GetFieldValue(3), "Datei");
  table->FieldByName("DisplayValue")->Clear();
  EXPECT_TRUE(reader._FieldIsNull("DisplayValue"));
  // Cancel drops the edit, so the table ends the case as it was made.
  table->Cancel();
}

TEST_P(DBDDReaderTest, BlobFieldsGiveTheirBytesUnchanged) {
  // The length is given explicitly so the embedded NUL is kept: three bytes, not one.
  const std::string bytes("A\0B", 3);
  TDataSet* table =
      Make({{"Key", ftString}, {"Data", ftBlob}, {"Memo", ftMemo}, {"Picture", ftGraphic}},
           {{"bytes"s, bytes, "line 1\r\nline 2\n"s, bytes},
            {"empty"s, ""s, ""s, ""s},
            {"null"s, {}, {}, {}}});
  TDBDDReader reader(*table);
  struct Expected {
    std::string data, memo;
    bool is_null;
  };
  const std::vector<Expected> rows = {
      {bytes, "line 1\r\nline 2\n", false}, {"", "", false}, {"", "", true}};
  reader._First();
  for (const Expected& row : rows) {
    // Failures name the row by its key ("bytes", "empty" or "null").
    SCOPED_TRACE(reader._GetFieldValue(0));
    ASSERT_FALSE(reader._Eof());
    EXPECT_EQ(reader._GetFieldValue(1), row.data);
    EXPECT_EQ(reader._GetFieldValue("Picture"), row.data);
    EXPECT_EQ(reader._GetFieldValue("memo"), row.memo);
    EXPECT_EQ(reader._FieldIsNull(1), row.is_null);
    EXPECT_EQ(reader._FieldIsNull("Memo"), row.is_null);
    // The class decides, whatever the value.
    EXPECT_FALSE(reader._FieldIsBlob(0));
    EXPECT_FALSE(reader._FieldIsBlob("key"));
    // Data, Memo and Picture count as blobs on every row, also where they are empty or null.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(reader._FieldIsBlob(i));
    EXPECT_TRUE(reader._FieldIsBlob("Memo"));
    reader._Next();
  }
  EXPECT_TRUE(reader._Eof());
}

TEST_P(DBDDReaderTest, NullIsTheEmptyTextAndTheFlagTellsItFromAnEmptyValue) {
  TDataSet* table = Make({{"Qty", ftInteger}, {"Name", ftString}, {"Ok", ftBoolean}},
                         {{{}, {}, {}}, {int64_t{0}, ""s, false}, {int64_t{-12}, "x"s, true}});
  struct Expected {
    std::string qty, name, ok;
    bool qty_null, name_null;
  };
  // A null reads as "" for every class; Booleans read as "False" and "True", and 0 stays "0".
  const std::vector<Expected> rows = {{"", "", "", true, true},
                                      {"0", "", "False", false, false},
                                      {"-12", "x", "True", false, false}};
  TDBDDReader reader(*table);
  reader._First();
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(reader._GetFieldValue(0), rows[r].qty);
    EXPECT_EQ(reader._GetFieldValue("Name"), rows[r].name);
    EXPECT_EQ(reader._GetFieldValue(2), rows[r].ok);
    EXPECT_EQ(reader._FieldIsNull(0), rows[r].qty_null);
    EXPECT_EQ(reader._FieldIsNull("name"), rows[r].name_null);
    reader._Next();
  }
}

TEST_P(DBDDReaderTest, ANameThatIsNoFieldRaisesTheFieldNotFoundError) {
  TDataSet* table = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "D"s}});
  TDBDDReader reader(*table);
  reader._First();
  // Unknown names, also the empty one, raise EDatabaseError with the field's name in its message.
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { reader._GetFieldValue("Remark"); }, "Field 'Remark' not found"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { reader._FieldIsNull("Remark"); }, "Field 'Remark' not found"));
  EXPECT_TRUE(Raises<EDatabaseError>([&] { reader._FieldIsBlob(""); }, "Field '' not found"));
  // Index 4 is one past the last of the four fields and raises EListError instead.
  EXPECT_TRUE(
      Raises<EListError>([&] { reader._GetFieldValue(4); }, "List index out of bounds (4)"));
  EXPECT_TRUE(
      Raises<EListError>([&] { reader._GetFieldName(-1); }, "List index out of bounds (-1)"));
}

// The dictionary build reserves room for the records from the reader's ISourceSize: the dataset's
// DataSize, which holds every value where the dataset can tell (0 where it cannot, and while it
// is closed).
TEST_P(DBDDReaderTest, OffersTheDataSetsSizeToTheDictionaryBuild) {
  TDataSet* table = Make(kDictionaryColumns,
                         {{"File"s, "1252"s, "0"s, "Datei"s}, {"Help"s, "936"s, {}, "Hilfe"s}});
  TDBDDReader reader(*table);
  const auto* sized = dynamic_cast<const ISourceSize*>(&reader);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->SourceSize(), static_cast<size_t>(table->DataSize()));
  // A kind that cannot tell its size answers 0, and the lower bound is checked only where a size
  // is given.
  if (sized->SourceSize() != 0) {
    // Nulls add 0; over these rows the total is 4+4+1+5 for File plus 4+3+0+5 for Help, which is
    // 26 bytes.
    size_t values = 0;
    for (reader._First(); !reader._Eof(); reader._Next()) {
      for (int i = 0; i < reader._GetFieldCount(); ++i) values += reader._GetFieldValue(i).size();
    }
    EXPECT_GE(sized->SourceSize(), values);
  }
  table->Close();
  // A closed dataset offers no size.
  EXPECT_EQ(sized->SourceSize(), 0u);
}

TEST_F(DBDDReaderMemTest, PassesOnTheCountsOfADataSetThatCannotCount) {
  auto* table = new testing::TWatchedTable(&owner_);
  // Each row gives only DDKey; the other three fields are left out.
  testing::FillTable(*table, kDictionaryColumns, {{"a"s}, {"b"s}});
  table->uncounted = true;
  TDBDDReader reader(*table);
  reader._First();
  // The reader passes on -1 unchanged rather than counting the rows itself, yet still reads them.
  EXPECT_EQ(reader._GetRecordCount(), -1);
  EXPECT_EQ(reader._GetRecordNo(), -1);
  EXPECT_EQ(reader._GetFieldValue(0), "a");
}

TEST_F(DBDDReaderMemTest, BracketsTheDataSetsControls) {
  TMemDataSet* table = MakeTable(&owner_, kDictionaryColumns, {});
  TDBDDReader reader(*table);
  reader._First();
  // With no rows, _First lands at the end at once.
  EXPECT_TRUE(reader._Eof());
  {
    TControlsScope outer(reader);
    EXPECT_TRUE(table->ControlsDisabled());
    { TControlsScope inner(reader); }
    // Scopes nest: the inner one ending leaves controls disabled, and only the outer one
    // re-enables them.
    EXPECT_TRUE(table->ControlsDisabled());
  }
  EXPECT_FALSE(table->ControlsDisabled());
}

}  // namespace
}  // namespace kivo
