// The dataset writers: records appended to a dataset, and datasets written as dictionaries.
#include "kivo/db/KivoMultiDBDDWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DBTables.h"
#include "db/DataSetKinds.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "support/Errors.h"
#include "support/Examples.h"
#include "support/FailingStream.h"

namespace kivo {
namespace {

using testing::kDictionaryColumns;
using testing::Raises;
using testing::TableText;
using namespace std::string_literals;
using Table = std::vector<std::vector<std::string>>;

// A CSV text dictionary with the four fields and three records; the second's display value has
// a line break, the third's sequence number is null.
const std::string kThreeRecords =
    "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
    "\"File\",\"1252\",\"0\",\"Datei\",\r\n"
    "\"Note\",\"1252\",\"0\",\"line 1%c%nline 2\",\r\n"
    "\"Help\",\"936\",,\"Hilfe\",\r\n";

// Runs once per dataset kind. Each test starts with the three-record CSV text in source_bytes_ and
// an empty target named "Words". The target's columns match the source's field names only when
// letter case is ignored.
class SaveDataToDataSetTest : public testing::DataSetKindTest {
 protected:
  void SetUp() override {
    DataSetKindTest::SetUp();
    // Returns before building anything when this dataset kind is skipped or the base setup failed
    // fatally, so Make never runs on a kind that cannot be built.
    if (IsSkipped() || HasFatalFailure()) return;
    source_bytes_.WriteString(kThreeRecords);
    target_ = Make(kTargetColumns, {}, "Words");
  }

  // The names differ from the source's in letter case; Id is no source field; the display value
  // is a memo.
  const std::vector<testing::Column> kTargetColumns = {{"Id", ftInteger},
                                                       {"ddkey", ftString},
                                                       {"CODEPAGE", ftString},
                                                       {"seqno", ftString},
                                                       {"DisplayVALUE", ftMemo}};
  TMemoryStream source_bytes_;
  TDataSet* target_ = nullptr;
};
// Instantiates the suite once for each kind from AllDataSetKinds, with test names taken from
// DataSetKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, SaveDataToDataSetTest,
                         ::testing::ValuesIn(testing::AllDataSetKinds()), testing::DataSetKindName);

// With three records the callback reports progress as a fraction of the count: 1/3, 2/3, then 1.
// It sees accept already true and gets the record's values in source field order, so record[0] is
// DDKey. Fields are paired by name without regard to case.
TEST_P(SaveDataToDataSetTest, AppendsEveryRecordByFieldName) {
  TTextCSVStreamDDReader source(source_bytes_);
  std::vector<double> percents;
  std::vector<std::string> keys;
  SaveDataToDataSet(*target_, source,
                    [&](double percent, const std::vector<std::string>& record, bool& accept) {
                      percents.push_back(percent);
                      keys.push_back(record[0]);
                      EXPECT_TRUE(accept);
                    });
  EXPECT_EQ(percents, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
  EXPECT_EQ(keys, (std::vector<std::string>{"File", "Note", "Help"}));
  // Id is never written; a null source value arrives as the empty text.
  EXPECT_EQ(TableText(*target_), (Table{{"<null>", "File", "1252", "0", "Datei"},
                                        {"<null>", "Note", "1252", "0", "line 1\r\nline 2"},
                                        {"<null>", "Help", "936", "", "Hilfe"}}));
  // Afterwards the reader stands at its end, and the target is back in browse state with nothing
  // left pending.
  EXPECT_TRUE(source._Eof());
  EXPECT_EQ(target_->State(), dsBrowse);
}

// Setting accept to false for "Note" drops only that record. The other two are appended in source
// order.
TEST_P(SaveDataToDataSetTest, LeavesOutTheRecordsTheCallbackRefuses) {
  TTextCSVStreamDDReader source(source_bytes_);
  SaveDataToDataSet(*target_, source,
                    [](double, const std::vector<std::string>& record, bool& accept) {
                      accept = record[0] != "Note";
                    });
  const Table rows = TableText(*target_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "File");
  EXPECT_EQ(rows[1][1], "Help");
}

// No key check is made. The existing row with Id 7 stays first and keeps its Id, and all three
// source records follow it, including a second "File" row. A null callback is allowed.
TEST_P(SaveDataToDataSetTest, AppendsAKeyThatIsAlreadyThere) {
  TDataSet* filled =
      Make(kTargetColumns, {{int64_t{7}, "File"s, "1252"s, "0"s, "Akte"s}}, "Filled");
  TTextCSVStreamDDReader source(source_bytes_);
  SaveDataToDataSet(*filled, source, nullptr);
  const Table rows = TableText(*filled);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"7", "File", "1252", "0", "Akte"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"<null>", "File", "1252", "0", "Datei"}));
}

// The target's fields come in the opposite order, with names in other letter case, and its blob
// field is a graphic one. Only the names decide the pairing.
TEST_P(SaveDataToDataSetTest, BlobFieldsReceiveTheExactBytes) {
  // From one dataset to another: zero bytes and line breaks pass unchanged, an empty blob and a
  // null one both arrive empty.
  const std::string bytes("A\0B\r\n", 5);
  TDataSet* from = Make({{"Key", ftString}, {"Data", ftBlob}},
                        {{"a"s, bytes}, {"b"s, ""s}, {"c"s, {}}}, "BlobSource");
  TDataSet* to = Make({{"DATA", ftGraphic}, {"key", ftString}}, {}, "BlobTarget");
  TDBDDReader source(*from);
  SaveDataToDataSet(*to, source, nullptr);
  std::vector<std::string> data;
  for (to->First(); !to->Eof(); to->Next()) data.push_back(to->FieldByName("data")->AsString());
  EXPECT_EQ(data, (std::vector<std::string>{bytes, "", ""}));
  // The source dataset's controls are enabled again after it has been read through.
  EXPECT_FALSE(from->ControlsDisabled());
}

// "Remark" has no partner among the target's fields. The mismatch is found while the fields are
// being paired, before any row is read. The callback is never asked, nothing is appended and the
// target stays in browse state.
TEST_P(SaveDataToDataSetTest, RefusesASourceFieldWithoutPartnerBeforeTheFirstRow) {
  TMemoryStream bytes;
  bytes.WriteString(
      "\"DDKey\",\"Remark\",\r\n"
      "\"File\",\"x\",\r\n");
  TTextCSVStreamDDReader source(bytes);
  bool asked = false;
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] {
        SaveDataToDataSet(*target_, source,
                          [&](double, const std::vector<std::string>&, bool&) { asked = true; });
      },
      "Source field 'Remark' has no field of that name in dataset Words"));
  EXPECT_FALSE(asked);
  EXPECT_EQ(target_->RecordCount(), 0);
  EXPECT_EQ(target_->State(), dsBrowse);
}

// Reading and writing the same dataset is refused before any row is appended, so the count stays
// at its one row.
TEST_P(SaveDataToDataSetTest, RefusesToAppendADataSetToItself) {
  TDataSet* filled = Make(kTargetColumns, {{int64_t{1}, "File"s}}, "Filled");
  TDBDDReader source(*filled);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { SaveDataToDataSet(*filled, source, nullptr); },
                                     "Dataset Filled cannot receive its own rows while they are "
                                     "read"));
  EXPECT_EQ(filled->RecordCount(), 1);
}

// For each position in turn, RefusePostsAfter lets failing - 1 posts through and makes the next
// one raise. When failing is 2, "File" is posted, and the post of "Note" fails while the source
// stands on its second record.
TEST_P(SaveDataToDataSetTest, AFailureAtAnyRowKeepsThePostedRowsAndTheRowBeingFilled) {
  const Table all = {{"<null>", "File", "1252", "0", "Datei"},
                     {"<null>", "Note", "1252", "0", "line 1\r\nline 2"},
                     {"<null>", "Help", "936", "", "Hilfe"}};
  // The source is a dataset, so that its controls show the bracket.
  TDataSet* from = Make(kDictionaryColumns,
                        {{"File"s, "1252"s, "0"s, "Datei"s},
                         {"Note"s, "1252"s, "0"s, "line 1\r\nline 2"s},
                         {"Help"s, "936"s, {}, "Hilfe"s}},
                        "Source");
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    TDataSet* target = Make(kTargetColumns, {}, "Target" + std::to_string(failing));
    // The refusal hook is what the loop later clears through BeforePost.
    testing::RefusePostsAfter(*target, failing - 1);
    TDBDDReader source(*from);
    EXPECT_TRUE(
        Raises<Exception>([&] { SaveDataToDataSet(*target, source, nullptr); }, "post refused"));
    EXPECT_FALSE(from->ControlsDisabled());
    EXPECT_EQ(from->RecNo(), failing);
    // The failing row is still being inserted, with its values.
    EXPECT_EQ(target->State(), dsInsert);
    EXPECT_EQ(target->FieldByName("DDKey")->AsString(), all[failing - 1][1]);
    // The hook is removed before Cancel so that nothing later is refused. Cancel then drops the
    // pending insert, which leaves exactly the rows before the failing one. When failing is 1 the
    // table is empty.
    target->BeforePost = nullptr;
    target->Cancel();
    EXPECT_EQ(TableText(*target), Table(all.begin(), all.begin() + (failing - 1)));
  }
}

// Inside a transaction the store itself refuses the row of each position in turn: the rows
// posted before it stay, and are committed with the transaction (a database that aborts the
// whole transaction at a failed statement must not lose them).
TEST_P(SaveDataToDataSetTest, InATransactionARefusedRowKeepsTheRowsBeforeIt) {
  const Table all = {{"<null>", "File", "1252", "0", "Datei"},
                     {"<null>", "Note", "1252", "0", "line 1\r\nline 2"},
                     {"<null>", "Help", "936", "", "Hilfe"}};
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    TDataSet* target = Make(kTargetColumns, {}, "Target" + std::to_string(failing));
    // The store refuses the row whose ddkey equals the key at this position. Each key is distinct,
    // so only that one row fails.
    maker_->Refuse(*target, "ddkey", all[failing - 1][1]);
    maker_->StartTransaction(*target);
    // Rewound each round because the reader of the round before consumed the stream.
    source_bytes_.SetPosition(0);
    TTextCSVStreamDDReader source(source_bytes_);
    EXPECT_THROW(SaveDataToDataSet(*target, source, nullptr), Exception);
    EXPECT_EQ(target->State(), dsInsert);
    // The pending insert is cancelled before the commit. Reread then loads what the store really
    // holds, so the check covers the committed rows and not just the dataset's buffer.
    target->Cancel();
    maker_->Commit(*target);
    maker_->Reread(*target);
    EXPECT_EQ(TableText(*target), Table(all.begin(), all.begin() + (failing - 1)));
  }
}

// ---- The dataset as a dictionary file ----

class SaveDataSetTest : public testing::DataSetKindTest {
 protected:
  // The second record exercises the encoders: its key holds double quotes, and its display value
  // holds a percent sign and a line break. Its empty sequence number is distinct from the first
  // record's null one.
  void SetUp() override {
    DataSetKindTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The records of the example dictionary: a null sequence number, then an empty one.
    table_ = Make(kDictionaryColumns,
                  {{"File"s, "936"s, {}, "Datei"s}, {"Say \"hi\""s, "936"s, ""s, "50%\r\nmore"s}},
                  "Words");
  }

  TDataSet* table_ = nullptr;
};
INSTANTIATE_TEST_SUITE_P(Kinds, SaveDataSetTest, ::testing::ValuesIn(testing::AllDataSetKinds()),
                         testing::DataSetKindName);

TEST_P(SaveDataSetTest, WritesATextDictionaryFile) {
  // The file name carries the kind's name so that the runs for different kinds use different
  // files.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kivo_db_writer_test_" + std::string(GetParam().name) + ".ktc"))
                               .string();
  std::vector<double> percents;
  SaveDataSetToTextFile(
      *table_, path, EncodeTextCSVStr,
      [&](double percent, const std::vector<std::string>&, bool&) { percents.push_back(percent); },
      ',', '"');
  TMemoryStream file;
  file.LoadFromFile(path);
  // Removed before any comparison, so a failing check does not leave the file behind.
  std::remove(path.c_str());
  EXPECT_EQ(file.Bytes(), testing::kCsvExample);
  // Two records give the progress steps 0.5 and 1.0. The dataset is left past its last row with
  // its controls enabled.
  EXPECT_EQ(percents, (std::vector<double>{0.5, 1.0}));
  EXPECT_TRUE(table_->Eof());
  EXPECT_FALSE(table_->ControlsDisabled());
}

TEST_P(SaveDataSetTest, HandsTheSeparatorAndTheQuoteToTheirCounterparts) {
  TMemoryStream out;
  // Written with ';' as the separator and a single quote as the quote character. The header's
  // first 8 bytes show both in use. The DFM reader given the same pair reads back the field names
  // and the values with the quotes and the line break intact.
  SaveDataSetToTextStream(*table_, out, EncodeTextDFMStr, nullptr, ';', '\'');
  TMemoryStream in;
  in.WriteString(out.Bytes());
  TTextDFMStreamDDReader reader(in, ';', '\'');
  ASSERT_EQ(reader._GetFieldCount(), 4);
  EXPECT_EQ(reader._GetFieldName(3), "DisplayValue");
  reader._Next();
  EXPECT_EQ(reader._GetFieldValue(0), "Say \"hi\"");
  EXPECT_EQ(reader._GetFieldValue(3), "50%\r\nmore");
  EXPECT_EQ(out.Bytes().substr(0, 8), "'DDKey';");
}

TEST_P(SaveDataSetTest, WritesABinaryDictionaryAtTheStreamsPosition) {
  TMemoryStream out;
  out.WriteString("head");
  // The dictionary is written from the stream's current position, after "head", without rewinding.
  // The file variant produces the same bytes starting at offset 0.
  SaveDataSetToBinaryStream(*table_, out, nullptr);
  EXPECT_EQ(out.Bytes(), "head" + testing::kBinaryExample);

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kivo_db_writer_test_" + std::string(GetParam().name) + ".kbf"))
                               .string();
  SaveDataSetToBinaryFile(*table_, path, nullptr);
  TMemoryStream file;
  file.LoadFromFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(file.Bytes(), testing::kBinaryExample);
}

// Both a stream whose write fails and a file that cannot be created raise their own errors. In
// both cases the dataset's controls are enabled again afterwards.
TEST_P(SaveDataSetTest, AFailingDestinationReleasesTheDataSet) {
  testing::FailingStream out("", testing::FailingStream::kNever, 0);
  EXPECT_TRUE(Raises<EWriteError>([&] { SaveDataSetToBinaryStream(*table_, out, nullptr); },
                                  "Stream write error"));
  EXPECT_FALSE(table_->ControlsDisabled());
  EXPECT_TRUE(Raises<EFCreateError>(
      [&] {
        SaveDataSetToTextFile(*table_, "/nonexistent/dir/x.ktc", EncodeTextCSVStr, nullptr, ',',
                              '"');
      },
      "Cannot create file \"/nonexistent/dir/x.ktc\". No such file or directory"));
  EXPECT_FALSE(table_->ControlsDisabled());
}

}  // namespace
}  // namespace kivo
