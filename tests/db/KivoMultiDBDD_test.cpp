// The dataset dictionary and the translation of a dataset's contents.
#include "kivo/db/KivoMultiDBDD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DBTables.h"
#include "db/DataSetKinds.h"
#include "kivo/db/KivoDB.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "kivo/rtl/postgres/Postgres.h"
#include "support/Errors.h"
#include "support/PgServer.h"

namespace kivo {
namespace {

using testing::kDictionaryColumns;
using testing::Raises;
using testing::TableText;
using namespace std::string_literals;

// Parameterised over the dataset kinds. The fixture adds a TKivoDB that lives as long as the test.
class DBDDTest : public testing::DataSetKindTest {
 protected:
  TKivoDB db_;
};
INSTANTIATE_TEST_SUITE_P(Kinds, DBDDTest, ::testing::ValuesIn(testing::AllDataSetKinds()),
                         testing::DataSetKindName);

// The lookup through KivoDDStorage uses "main" for the dictionary named "Main", so dictionary
// names are matched regardless of letter case. That first lookup loads the whole dataset, leaving
// it past its end with controls enabled, and OnAfterBuildDD fires only once over all four lookups.
TEST_P(DBDDTest, LooksUpTheRowsOfItsDataSetAndLeavesItPastItsEnd) {
  TDataSet* words = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "Datei"s},
                                              {"File"s, "936"s, "0"s, "Wenjian"s},
                                              {"Empty"s, "1252"s, {}, ""s}});
  words->First();
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDDName("Main");
  dd->SetDataSet(words);
  int builds = 0;
  dd->OnAfterBuildDD = [&](TObject*) { ++builds; };

  EXPECT_EQ(KivoDDStorage->GetDisplayValue("main", "File", "1252", "0"), "Datei");
  EXPECT_TRUE(dd->IsLoaded());
  EXPECT_TRUE(words->Eof());
  EXPECT_FALSE(words->ControlsDisabled());
  EXPECT_EQ(dd->GetDisplayValue("File", "936", "0"), "Wenjian");
  // A null sequence number is the empty one; an empty display value is an answer.
  EXPECT_EQ(dd->GetDisplayValue("Empty", "1252", ""), "");
  // A key that has no row is answered with the key itself ("File"). This is what sets it apart
  // from the empty answer just above.
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", ""), "File");
  EXPECT_EQ(builds, 1);
}

// Default field names are found in any letter case, and a memo value with a line break comes back
// byte for byte.
TEST_P(DBDDTest, FindsItsFieldsWhateverTheirLetterCase) {
  TDataSet* words = Make(
      {{"ddkey", ftString}, {"CODEPAGE", ftString}, {"seqNo", ftString}, {"displayvalue", ftMemo}},
      {{"Open"s, "1252"s, "0"s, "Offnen\r\n"s}});
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDataSet(words);
  EXPECT_EQ(dd->GetDisplayValue("Open", "1252", "0"), "Offnen\r\n");
}

// With the defaults off, the fields named in FieldsOption are found regardless of case. No
// sequence number field is named here, and the lookup that passes the empty sequence number finds
// the row.
TEST_P(DBDDTest, ReadsTheFieldsNamedByFieldsOption) {
  TDataSet* words =
      Make({{"Id", ftInteger}, {"Source", ftString}, {"Lang", ftString}, {"Target", ftString}},
           {{int64_t{1}, "Open"s, "1252"s, "Offnen"s}});
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDataSet(words);
  dd->SetUseDefaultFields(false);
  dd->FieldsOption()->SetDDKeyField("source");
  dd->FieldsOption()->SetCodePageField("lang");
  dd->FieldsOption()->SetDisplayValueField("TARGET");
  EXPECT_EQ(dd->GetDisplayValue("Open", "1252", ""), "Offnen");
}

// Deleting the dataset clears the dictionary's link to it, but the loaded records stay usable.
// Once ClearHashTable unloads them, the next lookup raises because there is nothing to load from.
TEST_P(DBDDTest, KeepsItsRecordsWhenItsDataSetIsDestroyed) {
  TDataSet* words = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "Datei"s}});
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDataSet(words);
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "0"), "Datei");
  delete words;
  EXPECT_EQ(dd->DataSet(), nullptr);
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "0"), "Datei");
  // A load now has no dataset to read.
  dd->ClearHashTable();
  EXPECT_TRUE(Raises<EDatabaseError>([&] { dd->GetDisplayValue("File", "1252", "0"); },
                                     "data dictionary: \"" + dd->DDName() + "\" has no dataset."));
}

// Assigning another dataset does not reload. Lookups keep answering "A" until ClearHashTable
// forces the next load, which reads "B".
TEST_P(DBDDTest, ADataSetAssignedLaterIsReadAtTheNextLoad) {
  TDataSet* first = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "A"s}}, "First");
  TDataSet* second = Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "B"s}}, "Second");
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDataSet(first);
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "0"), "A");
  dd->SetDataSet(second);
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "0"), "A");
  dd->ClearHashTable();
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "0"), "B");
  // The first dataset still reports its end to the dictionary, which keeps the second.
  delete first;
  EXPECT_EQ(dd->DataSet(), second);
}

// Two rows with the same key, sequence number and code page make the load raise EHashList, whose
// message joins the parts with tabs. The dictionary stays unloaded, and the dataset's controls are
// enabled again.
TEST_P(DBDDTest, AFailedLoadEnablesTheControlsAndLoadsAgainLater) {
  TDataSet* words =
      Make(kDictionaryColumns, {{"File"s, "1252"s, "0"s, "A"s}, {"File"s, "1252"s, "0"s, "B"s}});
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDataSet(words);
  EXPECT_TRUE(Raises<EHashList>([&] { dd->GetDisplayValue("File", "1252", "0"); },
                                "Duplicate hash list entry: File\t1252\t0"));
  EXPECT_FALSE(dd->IsLoaded());
  EXPECT_FALSE(words->ControlsDisabled());
}

// A server that goes away in the middle of a load fails that lookup; the dictionary stays
// unloaded, and the next lookup loads it whole once the server answers again.
TEST(PgDictionary, ALoadCutByALostServerLoadsAgainAtTheNextLookup) {
  KIVO_NEED_PG();
  testing::PgSchema schema;
  TKivoDB kivo_db;
  TComponent owner(nullptr);
  auto* connection = new TPgConnection(&owner);
  connection->SetConnectionString(schema.ConnectionString());
  connection->Open();
  // The backend process id of this connection, so that a second connection can terminate it in the
  // middle of the load.
  TPgQuery pid(nullptr);
  pid.SetConnection(connection);
  pid.SQL()->SetText("SELECT pg_backend_pid()");
  pid.Open();
  const int64_t backend = pid.Fields().Fields(0)->AsInteger();
  pid.Close();
  // More rows than the socket's buffers hold: the server is still sending when it goes.
  auto* words = new TPgQuery(&owner);
  words->SetConnection(connection);
  words->SetUnidirectional(true);
  // 300000 generated rows, with the four default field names, are read through a one-way cursor.
  words->SQL()->SetText(
      "SELECT 'k' || v AS DDKey, '1252' AS CodePage, '0' AS SeqNo, 'v' || v AS DisplayValue"
      " FROM generate_series(1, 300000) v");
  words->Open();
  auto* dd = new TKivoMultiDBDD(&owner);
  dd->SetDDName("Big");
  dd->SetDataSet(words);
  bool cut = false;
  dd->OnBuildingDD = [&](TObject*, const std::string&, const std::string&, const std::string&,
                         bool&) {
    // OnBuildingDD is called for each row as the table is built. The cut flag makes only the first
    // call terminate the backend, using a separate connection.
    if (cut) return;
    cut = true;
    TPgConnection other(nullptr);
    other.SetConnectionString(schema.ConnectionString());
    other.Open();
    other.Execute("SELECT pg_terminate_backend($1)", {backend});
  };
  EXPECT_THROW(dd->GetDisplayValue("k1", "1252", "0"), EDatabaseError);
  EXPECT_TRUE(cut);
  EXPECT_FALSE(dd->IsLoaded());
  EXPECT_FALSE(words->ControlsDisabled());
  // The last generated key is found, which shows that this lookup loaded the dictionary again from
  // the start.
  EXPECT_EQ(dd->GetDisplayValue("k300000", "1252", "0"), "v300000");
  EXPECT_TRUE(dd->IsLoaded());
}

// ---- ReplaceDataSetContent ----

class ReplaceDataSetContentTest : public DBDDTest {
 protected:
  // The "Fruit" dictionary has no "green" row with sequence number "0", and it has "Plum" only
  // under code page 936. AfterPost counts every row the run posts.
  void SetUp() override {
    DBDDTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TDataSet* words = Make(kDictionaryColumns, {{"Apple"s, "1252"s, "0"s, "Apfel"s},
                                                {"Pear"s, "1252"s, "0"s, "Birne"s},
                                                {"red"s, "1252"s, "0"s, "rot"s},
                                                {"green"s, "1252"s, ""s, "GRUEN"s},
                                                {"green"s, "1252"s, "1"s, "gruen1"s},
                                                {"Plum"s, "936"s, "0"s, "Li"s}});
    dd_ = new TKivoMultiDBDD(&owner_);
    dd_->SetDDName("Fruit");
    dd_->SetDataSet(words);
    products_ = Make(kProductColumns,
                     {{int64_t{1}, "Apple"s, "red"s},
                      {int64_t{2}, "Pear"s, "green"s},
                      {int64_t{3}, "Plum"s, {}}},
                     "Products");
    products_->AfterPost = [this](TDataSet*) { ++posts_; };
  }

  const std::vector<testing::Column> kProductColumns = {
      {"Id", ftInteger}, {"Title", ftString}, {"Remark", ftMemo}};
  TKivoMultiDBDD* dd_ = nullptr;
  TDataSet* products_ = nullptr;
  int posts_ = 0;  // rows posted since SetUp
};
INSTANTIATE_TEST_SUITE_P(Kinds, ReplaceDataSetContentTest,
                         ::testing::ValuesIn(testing::AllDataSetKinds()), testing::DataSetKindName);

using Table = std::vector<std::vector<std::string>>;

TEST_P(ReplaceDataSetContentTest, TranslatesTheNamedFieldsOfEveryRow) {
  // The field names form a semicolon-separated list, and "fruit" finds the dictionary named
  // "Fruit". Under 1252, Apple becomes Apfel, red becomes rot and Pear becomes Birne. Green has no
  // row with sequence number "0" and Plum none under 1252, so both stay unchanged.
  ReplaceDataSetContent(*products_, "Title;Remark", "fruit", "1252");
  // Only sequence number "0" is used; unknown texts are written back as they were, and a null
  // value stays null rather than becoming an empty text.
  EXPECT_EQ(TableText(*products_),
            (Table{{"1", "Apfel", "rot"}, {"2", "Birne", "green"}, {"3", "Plum", "<null>"}}));
  // All three rows are posted, including the third, whose values did not change.
  EXPECT_EQ(posts_, 3);
  EXPECT_EQ(products_->State(), dsBrowse);
  EXPECT_FALSE(products_->ControlsDisabled());
}

TEST_P(ReplaceDataSetContentTest, LeavesTheDataSetPastItsLastRow) {
  // Under 936 only Plum has a translation.
  ReplaceDataSetContent(*products_, "Title", "Fruit", "936");
  EXPECT_TRUE(products_->Eof());
  EXPECT_EQ(TableText(*products_),
            (Table{{"1", "Apple", "red"}, {"2", "Pear", "green"}, {"3", "Li", "<null>"}}));
}

// An unknown dictionary name, or an empty list of names, returns at once. Nothing is posted, the
// cursor stays on row 1 and the dictionary is not loaded.
TEST_P(ReplaceDataSetContentTest, DoesNothingWithoutADictionaryOrNames) {
  const Table before = TableText(*products_);
  for (const auto& [names, dd_name] :
       std::vector<std::pair<std::string, std::string>>{{"Title", "Nowhere"}, {"", "Fruit"}}) {
    SCOPED_TRACE(names + " " + dd_name);
    products_->First();
    ReplaceDataSetContent(*products_, names, dd_name, "1252");
    EXPECT_EQ(posts_, 0);
    EXPECT_EQ(products_->State(), dsBrowse);
    EXPECT_EQ(products_->RecNo(), 1);
    EXPECT_FALSE(dd_->IsLoaded());
  }
  EXPECT_EQ(TableText(*products_), before);
}

// With no rows there is no edit and no post. The DataSource still hears exactly one data change.
TEST_P(ReplaceDataSetContentTest, AnEmptyDataSetIsBracketedAndNotEdited) {
  TDataSet* empty = Make(kProductColumns, {}, "Empty");
  empty->AfterPost = products_->AfterPost;
  TDataSource source(nullptr);
  source.SetDataSet(empty);
  int changes = 0;
  source.OnDataChange = [&](TObject*) { ++changes; };
  ReplaceDataSetContent(*empty, "Title", "Fruit", "1252");
  EXPECT_EQ(posts_, 0);
  EXPECT_EQ(empty->State(), dsBrowse);
  EXPECT_FALSE(empty->ControlsDisabled());
  EXPECT_EQ(changes, 1);  // the one change heard when the bracket closes
}

// Names are not trimmed, and an empty name is looked up too. The run raises at the first missing
// name, with the row left in edit and unposted, so fields named earlier in the list are already
// translated: Title becomes "Apfel" unless "Nope" comes first. Remark is never reached in any
// case.
TEST_P(ReplaceDataSetContentTest, ANameThatIsNoFieldStopsTheRunInTheRow) {
  struct Case {
    std::string names, missing;
    std::string title;  // the first row's Title afterwards
  };
  for (const Case& c : std::vector<Case>{{"Title;", "", "Apfel"},
                                         {"Title;;Remark", "", "Apfel"},
                                         {"Title; Remark", " Remark", "Apfel"},
                                         {"Nope;Title", "Nope", "Apple"}}) {
    SCOPED_TRACE(c.names);
    // Cancel drops the edit left open by the previous case. Title is then reset to "Apple" and
    // posted, and the counter is cleared.
    products_->Cancel();
    products_->First();
    products_->Edit();
    products_->FieldByName("Title")->SetAsString("Apple");
    products_->Post();
    posts_ = 0;
    EXPECT_TRUE(
        Raises<EDatabaseError>([&] { ReplaceDataSetContent(*products_, c.names, "Fruit", "1252"); },
                               "Field '" + c.missing + "' not found"));
    EXPECT_EQ(posts_, 0);
    EXPECT_EQ(products_->State(), dsEdit);
    EXPECT_EQ(products_->RecNo(), 1);
    EXPECT_EQ(products_->FieldByName("Title")->AsString(), c.title);
    EXPECT_EQ(products_->FieldByName("Remark")->AsString(), "red");
    EXPECT_FALSE(products_->ControlsDisabled());
  }
}

TEST_P(ReplaceDataSetContentTest, AFailedPostAtAnyRowKeepsTheRowsBeforeIt) {
  const Table original = TableText(*products_);
  const Table translated = {{"1", "Apfel", "rot"}, {"2", "Birne", "green"}, {"3", "Plum", ""}};
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    // Lets failing - 1 posts through. The run stops on the failing row in edit state, holding its
    // new title, and the rows before it stay translated.
    testing::RefusePostsAfter(*products_, failing - 1);
    EXPECT_TRUE(Raises<Exception>(
        [&] { ReplaceDataSetContent(*products_, "Title;Remark", "Fruit", "1252"); },
        "post refused"));
    EXPECT_EQ(products_->State(), dsEdit);
    EXPECT_EQ(products_->RecNo(), failing);
    // The failing row holds its new texts, unposted.
    EXPECT_EQ(products_->FieldByName("Title")->AsString(), translated[failing - 1][1]);
    EXPECT_FALSE(products_->ControlsDisabled());
    products_->Cancel();
    products_->BeforePost = nullptr;
    Table expected = original;
    for (int r = 0; r < failing - 1; ++r) expected[r] = translated[r];
    EXPECT_EQ(TableText(*products_), expected);
    // Put the original texts back for the next round.
    products_->First();
    for (const auto& row : original) {
      products_->Edit();
      products_->FieldByName("Title")->SetAsString(row[1]);
      // A null Remark is restored with Clear, so the third row gets back its null and not an empty
      // text.
      if (row[2] == "<null>") {
        products_->FieldByName("Remark")->Clear();
      } else {
        products_->FieldByName("Remark")->SetAsString(row[2]);
      }
      products_->Post();
      products_->Next();
    }
    ASSERT_EQ(TableText(*products_), original);
  }
}

// Inside a transaction the store itself refuses the translation of each row in turn: the rows
// translated before it stay, and are committed with the transaction.
TEST_P(ReplaceDataSetContentTest, InATransactionARefusedRowKeepsTheRowsBeforeIt) {
  // The new titles Apfel, Birne and rot are distinct, so refusing one of them refuses only that
  // row. The remarks x and y have no translation.
  const Table translated = {{"1", "Apfel", "rot"}, {"2", "Birne", "x"}, {"3", "rot", "y"}};
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    TDataSet* products = Make(
        kProductColumns,
        {{int64_t{1}, "Apple"s, "red"s}, {int64_t{2}, "Pear"s, "x"s}, {int64_t{3}, "red"s, "y"s}},
        "Products" + std::to_string(failing));
    const Table original = TableText(*products);
    // Each row's new title is its own.
    maker_->Refuse(*products, "Title", translated[failing - 1][1]);
    maker_->StartTransaction(*products);
    EXPECT_THROW(ReplaceDataSetContent(*products, "Title;Remark", "Fruit", "1252"), Exception);
    EXPECT_EQ(products->State(), dsEdit);
    EXPECT_EQ(products->RecNo(), failing);
    products->Cancel();
    maker_->Commit(*products);
    maker_->Reread(*products);
    Table expected = original;
    for (int r = 0; r < failing - 1; ++r) expected[r] = translated[r];
    EXPECT_EQ(TableText(*products), expected);
  }
}

// A read-only dataset raises at the first edit. It stays in browse state with every row unchanged.
TEST_P(ReplaceDataSetContentTest, AReadOnlyDataSetFailsAtTheFirstRowUnchanged) {
  const Table before = TableText(*products_);
  products_->SetReadOnly(true);
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { ReplaceDataSetContent(*products_, "Title", "Fruit", "1252"); },
                             "Cannot modify a read-only dataset Products"));
  EXPECT_EQ(products_->State(), dsBrowse);
  EXPECT_FALSE(products_->ControlsDisabled());
  EXPECT_EQ(TableText(*products_), before);
}

// The duplicate rows make the load raise at the first lookup, while the first product row is
// already open for editing. Its title is still untranslated and nothing is posted. Both datasets'
// controls are enabled again.
TEST_P(ReplaceDataSetContentTest, ADictionaryThatFailsToLoadStopsTheRunAtTheFirstLookup) {
  TDataSet* broken =
      Make(kDictionaryColumns, {{"Apple"s, "1252"s, "0"s, "A"s}, {"Apple"s, "1252"s, "0"s, "B"s}},
           "Broken");
  auto* dd = new TKivoMultiDBDD(&owner_);
  dd->SetDDName("Broken");
  dd->SetDataSet(broken);
  EXPECT_TRUE(
      Raises<EHashList>([&] { ReplaceDataSetContent(*products_, "Title", "Broken", "1252"); },
                        "Duplicate hash list entry: Apple\t1252\t0"));
  EXPECT_EQ(products_->State(), dsEdit);
  EXPECT_EQ(products_->RecNo(), 1);
  EXPECT_EQ(products_->FieldByName("Title")->AsString(), "Apple");
  EXPECT_FALSE(products_->ControlsDisabled());
  EXPECT_FALSE(broken->ControlsDisabled());
  EXPECT_EQ(posts_, 0);
}

}  // namespace
}  // namespace kivo
