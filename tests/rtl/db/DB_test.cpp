/*
 * Tests for datasets, their fields, blob fields, data sources and class registration, each driving
 * the public cursor and edit calls and checking the state, values and errors that result. Most
 * tests use a TMemDataSet built by MakeTable, whose columns come from FieldDefs and whose rows are
 * added once it is open. TFakeDataSet instead supplies rows through the Internal* overrides, so a
 * test can see what the dataset asks of its source: when it opens, fetches, posts and closes it,
 * and what it does when one of those steps fails. TChangeCounter hears data changes through a
 * TDataSource, for the tests on DisableControls and on sources and datasets destroyed in either
 * order.
 */
#include "kivo/rtl/db/DB.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/DataSetClasses.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A source of fixed rows that can neither count nor tell its position, and can be told to refuse
// to store rows or to fail while opening.
class TFakeDataSet : public TDataSet {
  KIVO_CLASS(TFakeDataSet, TDataSet)

  explicit TFakeDataSet(TComponent* owner) : TDataSet(owner) {}
  // Closing here, while the derived part still exists, lets Close reach this class's
  // InternalClose; a base destructor's virtual calls would no longer dispatch to it, and opened
  // would stay raised.
  ~TFakeDataSet() override { Close(); }

  // The values served as field N, one per row; InternalPost appends to it or overwrites the
  // current entry.
  std::vector<int64_t> rows;
  bool refuse_post = false;
  bool writable = true;
  bool fail_open = false;   // InternalOpen fails (having taken nothing)
  bool fail_first = false;  // fetching the first row fails, the source open
  // Raised by a successful InternalOpen and lowered by InternalClose; the tests expect 0 after
  // both kinds of failed Open, so the dataset must close a source it opened and leave alone one
  // whose open failed.
  int opened = 0;           // open sources

 protected:
  // The field is created before the failure is thrown, so a failed Open must also discard fields:
  // the test expects FieldCount 0 afterwards.
  void InternalOpen() override {
    CreateField("N", ftInteger);
    if (fail_open) throw EDatabaseError("no such table");
    ++opened;
  }
  void InternalClose() override { --opened; }
  // Rewinds to row 0 and loads it; with no rows Load returns false, which the dataset takes as an
  // empty result.
  bool InternalFirst() override {
    if (fail_first) throw EDatabaseError("disk I/O error");
    pos_ = 0;
    return Load();
  }
  // At the last row this returns false without moving pos_, so the last row stays loaded; for rows
  // {7, 8} at pos_ 1, 1 + 1 >= 2 ends the walk. With no rows, 1 >= 0 is also true, so pos_ never
  // passes the end.
  bool InternalNext() override {
    if (pos_ + 1 >= rows.size()) return false;
    ++pos_;
    return Load();
  }
  // Both report -1 as the source's own answer; the dataset is expected to pass these on rather
  // than count rows itself.
  int GetRecordCount() const override { return -1; }
  int GetRecNo() const override { return -1; }
  // With writable false the dataset refuses Edit and Append as for a read-only dataset.
  bool GetCanModify() const override { return writable; }
  // The refusal comes before rows is touched, so a refused post leaves rows as they were. An
  // insert appends the value and makes it the current row; an edit overwrites the current row in
  // place.
  void InternalPost() override {
    if (refuse_post) throw EDatabaseError("constraint failed");
    const int64_t value = Fields().Fields(0)->AsInteger();
    if (State() == dsInsert) {
      rows.push_back(value);
      pos_ = rows.size() - 1;
    } else {
      rows[pos_] = value;
    }
  }

 private:
  // Copies the current row into field 0 through SetFieldData; false when pos_ lies past the end,
  // as when rows is empty.
  bool Load() {
    if (pos_ >= rows.size()) return false;
    SetFieldData(0, rows[pos_]);
    return true;
  }
  // Index into rows of the loaded row; InternalFirst resets it to 0 and InternalNext advances it.
  size_t pos_ = 0;
};

KIVO_DESCRIBE_CLASS(TFakeDataSet) {}

// A table "Table" with the columns Name (string) and Qty (integer) and the given rows.
std::unique_ptr<TMemDataSet> MakeTable(TComponent* owner,
                                       const std::vector<std::vector<TFieldData>>& rows = {}) {
  // Opening precedes AppendRecord because the dataset refuses to append while closed; the closing
  // First puts the cursor back on the first row.
  auto table = std::make_unique<TMemDataSet>(owner);
  table->SetName("Table");
  table->FieldDefs()->Add("Name", ftString);
  table->FieldDefs()->Add("Qty", ftInteger);
  table->Open();
  for (const auto& row : rows) table->AppendRecord(row);
  table->First();
  return table;
}

// The Name of every row, walked with First … Next until Eof.
std::vector<std::string> Names(TDataSet& table) {
  std::vector<std::string> names;
  // Starting with First also posts any pending edit or insert and rewinds after an earlier Eof;
  // the walk ends with Eof true and the last row still current.
  for (table.First(); !table.Eof(); table.Next()) {
    names.push_back(table.FieldByName("Name")->AsString());
  }
  return names;
}

TEST(DataSet, CursorWalksTheRowsAndStaysOnTheLastAtEof) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}},
                                   {std::string("b"), int64_t{2}},
                                   {std::string("c"), int64_t{3}}});
  // RecNo counts from 1, so after two Next calls from the first row it reads 3.
  EXPECT_EQ(table->RecordCount(), 3);
  table->First();
  EXPECT_FALSE(table->Eof());
  EXPECT_EQ(table->RecNo(), 1);
  table->Next();
  table->Next();
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_FALSE(table->Eof());
  // Next on the last row: Eof, the last row still current; again: nothing changes.
  for (int i = 0; i < 2; ++i) {
    table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "c");
  }
  // Names works even right after Eof, because its First call rewinds.
  EXPECT_EQ(Names(*table), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DataSet, EmptyOrClosedDataSetIsAtEof) {
  auto table = MakeTable(nullptr);
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_EQ(table->RecNo(), 0);
  // An empty table still has its fields while open; they read as null.
  EXPECT_TRUE(table->FieldByName("Qty")->IsNull());
  table->Next();
  EXPECT_TRUE(table->Eof());
  // After Close the fields are gone and Eof still holds.
  table->Close();
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->FieldCount(), 0);
}

TEST(DataSet, CountAndPositionArePassedOnAsTheSourceReportsThem) {
  TFakeDataSet fake(nullptr);
  fake.rows = {7, 8};
  fake.Open();
  EXPECT_EQ(fake.RecordCount(), -1);
  EXPECT_EQ(fake.RecNo(), -1);
  // Open fetches the first row through InternalFirst, so field 0 already holds 7, shown as text by
  // the integer field.
  EXPECT_EQ(fake.Fields().Fields(0)->AsString(), "7");
}

TEST(DataSet, OperationsOnAClosedDataSetNameIt) {
  auto table = MakeTable(nullptr);
  TField* qty = table->FieldByName("Qty");
  table->Close();
  // Every operation on a closed dataset raises with the dataset's name in the message.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->First(); }, "Dataset Table is closed"));
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Next(); }, "Dataset Table is closed"));
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Append(); }, "Dataset Table is closed"));
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->RecordCount(); }, "Dataset Table is closed"));
  table->Open();
  qty = table->FieldByName("Qty");
  table->Close();
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Post(); }, "Dataset Table is closed"));
  // An unnamed dataset is named by its class.
  TMemDataSet unnamed(nullptr);
  // With no name set, the message uses the class name instead.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { unnamed.First(); }, "Dataset TMemDataSet is closed"));
  (void)qty;
}

TEST(DataSet, FieldsByIndexAndByName) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}});
  EXPECT_EQ(table->FieldCount(), 2);
  EXPECT_EQ(table->Fields().Fields(1)->FieldName(), "Qty");
  EXPECT_EQ(table->Fields().Fields(1)->Index(), 1);
  // A negative index and any index from FieldCount up raise EListError quoting the index.
  for (int index : {-1, 2, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(Raises<EListError>([&] { table->Fields().Fields(index); },
                                   "List index out of bounds (" + std::to_string(index) + ")"));
  }
  // Field lookup by name ignores case.
  for (const char* name : {"Qty", "qty", "QTY", "qTy"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table->FieldByName(name), table->Fields().Fields(1));
    EXPECT_EQ(table->FindField(name), table->Fields().Fields(1));
  }
  // FindField returns null for an unknown or empty name, while FieldByName raises.
  EXPECT_EQ(table->FindField("Price"), nullptr);
  EXPECT_EQ(table->FindField(""), nullptr);
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { table->FieldByName("Price"); }, "Field 'Price' not found"));
}

TEST(DataSet, FieldClassesFollowTheirTypes) {
  TMemDataSet table(nullptr);
  const std::vector<std::pair<TFieldType, TClass>> types = {
      {ftString, TStringField::StaticClass()},   {ftInteger, TIntegerField::StaticClass()},
      {ftFloat, TFloatField::StaticClass()},     {ftBoolean, TBooleanField::StaticClass()},
      {ftBlob, TBlobField::StaticClass()},       {ftMemo, TMemoField::StaticClass()},
      {ftGraphic, TGraphicField::StaticClass()},
  };
  for (size_t i = 0; i < types.size(); ++i) {
    table.FieldDefs()->Add("F" + std::to_string(i), types[i].first);
  }
  table.Open();
  for (size_t i = 0; i < types.size(); ++i) {
    TField* field = table.Fields().Fields(static_cast<int>(i));
    SCOPED_TRACE(field->FieldName());
    EXPECT_EQ(field->ClassType(), types[i].second);
    EXPECT_EQ(field->DataType(), types[i].first);
    // The list puts the three blob types last, from index 4 on, so IsBlob is expected exactly for
    // i >= 4.
    EXPECT_EQ(field->IsBlob(), i >= 4);
  }
}

TEST(DataSet, StatesOfEditAppendPostAndCancel) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}, {std::string("b"), int64_t{2}}});
  EXPECT_EQ(table->State(), dsBrowse);
  TField* name = table->FieldByName("Name");
  // A field can only be written while its dataset is in edit or insert mode, and Post outside
  // those modes raises too.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { name->SetAsString("x"); },
                                     "Dataset Table is not in edit or insert mode"));
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Post(); },
                                     "Dataset Table is not in edit or insert mode"));

  // Edit and Cancel: the row as it was.
  table->Edit();
  EXPECT_EQ(table->State(), dsEdit);
  name->SetAsString("x");
  EXPECT_EQ(name->AsString(), "x");
  table->Cancel();
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(name->AsString(), "a");

  // Edit and Post: stored in place.
  table->Edit();
  name->SetAsString("A");
  table->Post();
  EXPECT_EQ(table->State(), dsBrowse);

  // Append and Cancel: no row added, the row that was current shows again.
  table->Next();
  table->Append();
  EXPECT_EQ(table->State(), dsInsert);
  EXPECT_TRUE(name->IsNull());
  EXPECT_TRUE(table->FieldByName("Qty")->IsNull());
  name->SetAsString("dropped");
  table->Cancel();
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_EQ(name->AsString(), "b");

  // Append and Post: a new last row, current.
  table->Append();
  name->SetAsString("c");
  table->Post();
  EXPECT_EQ(table->RecordCount(), 3);
  // The posted row is the new last row and stays current, so RecNo is 3 and Eof is false.
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_FALSE(table->Eof());
  EXPECT_EQ(Names(*table), (std::vector<std::string>{"A", "b", "c"}));
}

TEST(DataSet, MovingOrAppendingPostsTheEditedRowAndClosingDropsIt) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}, {std::string("b"), int64_t{2}}});
  table->Edit();
  table->FieldByName("Name")->SetAsString("a2");
  // Moving posts the pending edit and leaves the dataset in browse mode.
  table->Next();
  EXPECT_EQ(table->State(), dsBrowse);
  table->Edit();
  table->FieldByName("Name")->SetAsString("b2");
  table->Append();  // posts b2
  table->FieldByName("Name")->SetAsString("c");
  table->First();  // posts c
  EXPECT_EQ(Names(*table), (std::vector<std::string>{"a2", "b2", "c"}));
  table->Append();
  table->FieldByName("Name")->SetAsString("gone");
  // Close drops the pending insert without posting it; the TMemDataSet keeps its posted rows
  // across Close and Open.
  table->Close();
  table->Open();
  EXPECT_EQ(Names(*table), (std::vector<std::string>{"a2", "b2", "c"}));
}

TEST(DataSet, FailedPostKeepsTheStateAndTheValues) {
  // BeforePost refusing an edited row.
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}});
  int after_posts = 0;
  // A BeforePost handler that throws stops the post: the state and the typed values stay, and
  // AfterPost does not run.
  table->BeforePost = [](TDataSet* dataset) {
    if (dataset->FieldByName("Qty")->AsInteger() < 0) throw EDatabaseError("Qty below zero");
  };
  table->AfterPost = [&](TDataSet*) { ++after_posts; };
  table->Edit();
  table->FieldByName("Qty")->SetAsInteger(-5);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Post(); }, "Qty below zero"));
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_EQ(table->FieldByName("Qty")->AsString(), "-5");
  EXPECT_EQ(after_posts, 0);
  // A move posts first, and fails the same way without moving.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->First(); }, "Qty below zero"));
  EXPECT_EQ(table->State(), dsEdit);
  table->FieldByName("Qty")->SetAsInteger(5);
  table->Post();
  EXPECT_EQ(after_posts, 1);
  EXPECT_EQ(table->FieldByName("Qty")->AsInteger(), 5);

  // The source refusing an inserted row.
  TFakeDataSet fake(nullptr);
  fake.SetName("Fake");
  fake.rows = {1};
  fake.Open();
  // Set after Open so that only the post is refused; the appended row keeps its value 42 and stays
  // in dsInsert for a later retry.
  fake.refuse_post = true;
  fake.Append();
  fake.Fields().Fields(0)->SetAsInteger(42);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { fake.Post(); }, "constraint failed"));
  EXPECT_EQ(fake.State(), dsInsert);
  EXPECT_EQ(fake.Fields().Fields(0)->AsInteger(), 42);
  EXPECT_EQ(fake.rows, std::vector<int64_t>{1});
  fake.refuse_post = false;
  fake.Post();
  EXPECT_EQ(fake.rows, (std::vector<int64_t>{1, 42}));
}

TEST(DataSet, ReadOnlyAndEmptyDataSetsRefuseToEdit) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}});
  // A read-only flag refuses Edit and Append while leaving the state and the current values
  // untouched.
  table->SetReadOnly(true);
  EXPECT_FALSE(table->CanModify());
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { table->Edit(); }, "Cannot modify a read-only dataset Table"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { table->Append(); }, "Cannot modify a read-only dataset Table"));
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "a");

  TFakeDataSet view(nullptr);
  view.SetName("View");
  view.rows = {1};
  view.writable = false;
  view.Open();
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { view.Edit(); }, "Cannot modify a read-only dataset View"));

  auto empty = MakeTable(nullptr);
  // Edit on a dataset with no rows raises an empty-dataset error and the state stays dsBrowse.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { empty->Edit(); }, "Dataset Table is empty"));
  EXPECT_EQ(empty->State(), dsBrowse);
}

TEST(DataSet, FailedOpenLeavesTheDataSetAndItsSourceClosed) {
  TFakeDataSet fake(nullptr);
  fake.fail_open = true;
  EXPECT_TRUE(Raises<EDatabaseError>([&] { fake.Open(); }, "no such table"));
  EXPECT_FALSE(fake.Active());
  EXPECT_EQ(fake.FieldCount(), 0);
  EXPECT_EQ(fake.opened, 0);
  fake.fail_open = false;
  // Here InternalOpen succeeds and the first fetch fails, so opened returns to 0 only if the
  // dataset calls InternalClose on this path.
  fake.fail_first = true;
  EXPECT_TRUE(Raises<EDatabaseError>([&] { fake.Open(); }, "disk I/O error"));
  EXPECT_FALSE(fake.Active());
  EXPECT_EQ(fake.FieldCount(), 0);
  EXPECT_EQ(fake.opened, 0);
  fake.fail_first = false;
  fake.Open();
  EXPECT_EQ(fake.FieldCount(), 1);
  EXPECT_EQ(fake.opened, 1);

  // Definitions made duplicate through a rename are refused when the table opens.
  TMemDataSet table(nullptr);
  table.SetName("Table");
  table.FieldDefs()->Add("A", ftString);
  // Add returns the new definition; renamed "a", it clashes with "A" because names compare without
  // regard to case, and only Open detects it.
  table.FieldDefs()->Add("B", ftString)->SetName("a");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table.Open(); }, "Duplicate field name 'a'"));
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.FieldCount(), 0);
}

// One row of field-text cases: a field type, the text set, and the text read back (or the
// error message expected).
struct TextCase {
  const char* name;
  TFieldType type;
  std::string text;
  std::string expected;
  // Whether the field should read as null after the value is posted.
  bool is_null = false;
  // When set, expected holds the error message, and the field must stay null after the refused
  // write.
  bool fails = false;
};

// Each case gets its own one-field table and an appended row. The integer limits mark the edge:
// 9223372036854775807 is accepted and one more is an overflow error. Integer text with a leading
// space, a fraction or trailing letters is refused. Float text is read back in its shortest form,
// so 1e300 shows as 1e+300, and a comma is not taken as a decimal point. Booleans accept any case
// of True and False, and 1 or 0.
TEST(Field, TextConversionsOfEachClass) {
  const std::vector<TextCase> cases = {
      {"integer zero", ftInteger, "0", "0"},
      {"integer negative", ftInteger, "-12", "-12"},
      {"integer max", ftInteger, "9223372036854775807", "9223372036854775807"},
      {"integer empty is null", ftInteger, "", "", true},
      {"integer letters", ftInteger, "abc", "'abc' is not a valid value for field 'F'", false,
       true},
      {"integer trailing", ftInteger, "12x", "'12x' is not a valid value for field 'F'", false,
       true},
      {"integer decimal", ftInteger, "1.5", "'1.5' is not a valid value for field 'F'", false,
       true},
      {"integer space", ftInteger, " 1", "' 1' is not a valid value for field 'F'", false, true},
      {"integer overflow", ftInteger, "9223372036854775808",
       "'9223372036854775808' is not a valid value for field 'F'", false, true},
      {"float tenth", ftFloat, "0.1", "0.1"},
      {"float large", ftFloat, "1e300", "1e+300"},
      {"float whole", ftFloat, "2", "2"},
      {"float third", ftFloat, "0.3333333333333333", "0.3333333333333333"},
      {"float letters", ftFloat, "1,5", "'1,5' is not a valid value for field 'F'", false, true},
      {"boolean true", ftBoolean, "True", "True"},
      {"boolean lower", ftBoolean, "false", "False"},
      {"boolean upper", ftBoolean, "TRUE", "True"},
      {"boolean one", ftBoolean, "1", "True"},
      {"boolean zero", ftBoolean, "0", "False"},
      {"boolean empty is null", ftBoolean, "", "", true},
      {"boolean yes", ftBoolean, "yes", "'yes' is not a valid value for field 'F'", false, true},
      {"string as is", ftString, std::string(" a\0b\r\n", 6), std::string(" a\0b\r\n", 6)},
      {"string empty is not null", ftString, "", "", false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemDataSet table(nullptr);
    table.FieldDefs()->Add("F", c.type);
    table.Open();
    table.Append();
    TField* field = table.Fields().Fields(0);
    // The row was appended with every field null, so a refused write must leave it null.
    if (c.fails) {
      EXPECT_TRUE(Raises<EDatabaseError>([&] { field->SetAsString(c.text); }, c.expected));
      EXPECT_TRUE(field->IsNull());
      continue;
    }
    field->SetAsString(c.text);
    table.Post();
    EXPECT_EQ(field->AsString(), c.expected);
    EXPECT_EQ(field->IsNull(), c.is_null);
    // GetText replaces what the string held; TextBytes shows bytes held as bytes only.
    std::string text = "left over from an earlier, longer value";
    field->GetText(text);
    EXPECT_EQ(text, c.expected);
    const std::string* bytes = field->TextBytes();
    // Only a string field holds its text as bytes; other classes return null here and build text
    // on demand.
    EXPECT_EQ(bytes != nullptr, c.type == ftString);
    if (bytes != nullptr) {
      EXPECT_EQ(*bytes, c.expected);
    }
  }
}

TEST(Field, NullAndZeroDifferAndFloatsReadBackExactly) {
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("I", ftInteger);
  table.FieldDefs()->Add("F", ftFloat);
  table.Open();
  // An empty list appends a row of nulls; a null integer reads as 0 through AsInteger and as empty
  // text, yet IsNull tells it from a stored 0.
  table.AppendRecord({});
  TField* i = table.FieldByName("I");
  EXPECT_TRUE(i->IsNull());
  EXPECT_EQ(i->AsString(), "");
  EXPECT_EQ(i->AsInteger(), 0);
  table.AppendRecord({int64_t{0}});
  EXPECT_FALSE(i->IsNull());
  EXPECT_EQ(i->AsString(), "0");

  TField* f = table.FieldByName("F");
  // Each value goes to text and back and must come out bit-equal, so AsString must write enough
  // digits even for the subnormal -2.5e-310 and for the largest double.
  for (double value : {0.1, 1.0 / 3, -2.5e-310, 1e300, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(value);
    table.Edit();
    f->SetAsFloat(value);
    table.Post();
    const std::string text = f->AsString();
    table.Edit();
    f->SetAsString(text);
    table.Post();
    EXPECT_EQ(f->AsFloat(), value);
  }
}

TEST(Field, ValuesConvertBetweenKinds) {
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("S", ftString);
  table.FieldDefs()->Add("I", ftInteger);
  table.FieldDefs()->Add("B", ftBoolean);
  table.Open();
  table.Append();
  TField* s = table.FieldByName("S");
  TField* i = table.FieldByName("I");
  TField* b = table.FieldByName("B");
  // Each setter converts to the field's own type: 42 stored as text, true as integer 1, and 0 as
  // False.
  s->SetAsInteger(42);
  i->SetAsBoolean(true);
  b->SetAsInteger(0);
  EXPECT_EQ(s->AsString(), "42");
  EXPECT_EQ(s->AsInteger(), 42);
  EXPECT_EQ(i->AsInteger(), 1);
  EXPECT_EQ(b->AsString(), "False");
  s->SetAsString("x");
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { s->AsInteger(); }, "'x' is not a valid value for field 'S'"));
  i->Clear();
  EXPECT_TRUE(i->IsNull());
  // An integer field takes a whole float, not a fraction.
  i->SetAsFloat(2.0);
  EXPECT_EQ(i->AsString(), "2");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { i->SetAsFloat(1.5); },
                                     "'1.5' is not a valid value for field 'I'"));
  table.Cancel();

  // A float field read as an integer: truncated, unless it lies beyond the integers.
  TMemDataSet floats(nullptr);
  floats.FieldDefs()->Add("F", ftFloat);
  floats.Open();
  floats.Append();
  TField* f = floats.Fields().Fields(0);
  f->SetAsFloat(-2.9);
  EXPECT_EQ(f->AsInteger(), -2);
  // -2^63 is exactly representable as a double, so it converts to the smallest int64; 1e300 lies
  // beyond every int64 and is refused, quoted as the float's text.
  f->SetAsFloat(-9223372036854775808.0);
  EXPECT_EQ(f->AsInteger(), std::numeric_limits<int64_t>::min());
  f->SetAsFloat(1e300);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { f->AsInteger(); },
                                     "'1e+300' is not a valid value for field 'F'"));
  // The float field accepts "nan" as text; reading it as an integer is refused.
  f->SetAsString("nan");
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { f->AsInteger(); }, "'nan' is not a valid value for field 'F'"));
}

TEST(Field, DisplayLabelIsTheFieldNameUntilSet) {
  auto table = MakeTable(nullptr);
  TField* qty = table->FieldByName("Qty");
  EXPECT_EQ(qty->DisplayLabel(), "Qty");
  qty->SetDisplayLabel("Quantity");
  EXPECT_EQ(qty->DisplayLabel(), "Quantity");
  EXPECT_EQ(qty->FieldName(), "Qty");
  // Setting an empty label brings back the field name as the label.
  qty->SetDisplayLabel("");
  EXPECT_EQ(qty->DisplayLabel(), "Qty");
}

TEST(BlobField, BytesPassThroughStreamsUnchanged) {
  const std::vector<std::string> values = {std::string("A\0B", 3), "line one\r\nline two\n",
                                           std::string(1, '\0'), "",
                                           std::string("\xff\xfe\x00\r", 4)};
  for (TFieldType type : {ftBlob, ftMemo, ftGraphic}) {
    TMemDataSet table(nullptr);
    table.FieldDefs()->Add("Data", type);
    table.Open();
    auto* blob = As<TBlobField>(table.Fields().Fields(0));
    ASSERT_NE(blob, nullptr);
    for (const std::string& value : values) {
      SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(value.size()) + " bytes");
      // Loaded from the stream's position to its end.
      TMemoryStream in;
      in.WriteString("skip" + value);
      // "skip" is 4 bytes, so position 4 is where the value starts, and loading must read from
      // there to the end.
      in.SetPosition(4);
      table.Append();
      blob->LoadFromStream(in);
      table.Post();
      EXPECT_FALSE(blob->IsNull());
      EXPECT_EQ(blob->AsString(), value);
      // Saved at the stream's position.
      TMemoryStream out;
      out.WriteString("pre");
      blob->SaveToStream(out);
      // Saving writes the value after the 3 bytes of "pre" already in the stream, giving 3 plus
      // the value's length.
      EXPECT_EQ(out.Size(), static_cast<int64_t>(3 + value.size()));
      out.SetPosition(3);
      EXPECT_EQ(out.ReadString(out.Size() - 3), value);
    }
    // A null blob writes nothing.
    table.AppendRecord({});
    TMemoryStream out;
    blob->SaveToStream(out);
    EXPECT_EQ(out.Size(), 0);
    EXPECT_TRUE(blob->IsNull());
  }
}

TEST(BlobField, LoadingPastTheEndGivesAnEmptyValue) {
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("Data", ftBlob);
  table.Open();
  table.Append();
  TMemoryStream in;
  in.WriteString("abc");
  // Position 10 lies past the 3-byte stream, so nothing is read: the field holds an empty value,
  // not null.
  in.SetPosition(10);
  As<TBlobField>(table.Fields().Fields(0))->LoadFromStream(in);
  EXPECT_FALSE(table.Fields().Fields(0)->IsNull());
  EXPECT_EQ(table.Fields().Fields(0)->AsString(), "");
}

// A data source that counts the changes it hears of.
struct TChangeCounter {
  // The handler captures this, so a counter must stay where it was built; a copy would still count
  // into the original.
  explicit TChangeCounter(TDataSet* dataset) : source(nullptr) {
    source.SetDataSet(dataset);
    source.OnDataChange = [this](TObject*) { ++changes; };
  }
  TDataSource source;
  int changes = 0;
};

TEST(DataSet, DisabledControlsHearOneChangeWhenTheLastBracketCloses) {
  auto table = MakeTable(nullptr, {{std::string("a"), int64_t{1}}, {std::string("b"), int64_t{2}}});
  TChangeCounter counter(table.get());
  // A cursor move tells the source of one change.
  table->Next();
  EXPECT_EQ(counter.changes, 1);
  counter.changes = 0;
  table->DisableControls();
  // Disabling nests: two calls need two EnableControls before changes are reported again.
  table->DisableControls();
  EXPECT_TRUE(table->ControlsDisabled());
  table->First();
  table->Next();
  table->Edit();
  table->FieldByName("Qty")->SetAsInteger(3);
  table->Post();
  table->EnableControls();
  // Moves and the post made while disabled are not reported one by one; only the last
  // EnableControls reports them, as a single change.
  EXPECT_EQ(counter.changes, 0);
  EXPECT_TRUE(table->ControlsDisabled());
  table->EnableControls();
  EXPECT_EQ(counter.changes, 1);
  EXPECT_FALSE(table->ControlsDisabled());
  // A surplus EnableControls changes nothing.
  table->EnableControls();
  EXPECT_EQ(counter.changes, 1);
  EXPECT_FALSE(table->ControlsDisabled());

  // The scope closes its bracket also when its body fails.
  EXPECT_THROW(
      {
        TDataSetControlsScope scope(*table);
        table->FieldByName("Nope");
      },
      EDatabaseError);
  EXPECT_FALSE(table->ControlsDisabled());
  // The scope enables controls again as the exception leaves it, and closing the last bracket
  // reports one change even though nothing moved.
  EXPECT_EQ(counter.changes, 2);
}

TEST(DataSource, ForgetsADataSetDestroyedFirst) {
  TComponent form(nullptr);
  auto* source = new TDataSource(&form);
  auto* table = new TMemDataSet(&form);
  table->FieldDefs()->Add("Name", ftString);
  table->Open();
  source->SetDataSet(table);
  int changes = 0;
  source->OnDataChange = [&](TObject*) { ++changes; };
  // Deleting the table before its owner must clear the source's link to it.
  delete table;
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(changes, 0);  // a dataset going away tells no control of its last moves

  // A source destroyed first is forgotten by its dataset.
  auto* other = new TMemDataSet(&form);
  other->FieldDefs()->Add("Name", ftString);
  source->SetDataSet(other);
  // After the source is deleted, the dataset's later opening and appending must reach no handler
  // of it.
  delete source;
  other->Open();
  other->AppendRecord({std::string("x")});
  EXPECT_EQ(changes, 0);
}

TEST(DataSource, SwitchingDataSetsListensToTheNewOneOnly) {
  auto first = MakeTable(nullptr, {{std::string("a"), int64_t{1}}});
  auto second = MakeTable(nullptr, {{std::string("b"), int64_t{2}}});
  TChangeCounter counter(first.get());
  // Switching detaches the source from the first table, so only the second one's moves count;
  // setting null stops all counting.
  counter.source.SetDataSet(second.get());
  first->First();
  EXPECT_EQ(counter.changes, 0);
  second->First();
  EXPECT_EQ(counter.changes, 1);
  counter.source.SetDataSet(nullptr);
  second->First();
  EXPECT_EQ(counter.changes, 1);
}

TEST(DataSet, ClassesAreFoundByName) {
  RegisterDataSetClasses();
  // Registering a second time leaves the registry as it was.
  RegisterDataSetClasses();  // again: nothing happens
  for (const char* name : {"TDataSet", "TMemDataSet", "TDataSource", "TFieldDefs", "TFieldDef",
                           "TBlobField", "TMemoField", "TGraphicField", "TIntegerField"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(FindClass(name), nullptr);
  }
  TClass table = FindClass("TMemDataSet");
  ASSERT_TRUE(table->CanCreateComponent());
  // The created component has no owner, so the unique_ptr is what frees it.
  std::unique_ptr<TComponent> made(table->CreateComponent(nullptr));
  EXPECT_TRUE(Is<TDataSet>(made.get()));
  // The named properties are expected to be published on TMemDataSet.
  for (const char* name : {"Active", "ReadOnly", "BeforePost", "AfterPost", "FieldDefs"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(table->FindProperty(name), nullptr);
  }
}

}  // namespace
}  // namespace kivo
