/*
 * Exercises the SQLite connection and query components against a real database file: opening and
 * its errors, transactions, a locked file, reading in buffered and unidirectional modes, field
 * classes, editing and posting, and form files. Each fixture test gets its own temporary folder
 * and an open connection owned by `root_`. Every query made through `Query` is owned by `root_` as
 * well, so TearDown destroys whatever a test did not delete. `Rows` reads through a fresh query,
 * so expectations compare with what the file holds rather than with what a query buffered. The two
 * form tests do not use the fixture and make and remove their own folder.
 */
#include "kivo/rtl/sqlite/SQLite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/sqlite/SQLiteClasses.h"
#include "support/Errors.h"
#include "support/QueryRows.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using testing::Raises;

// Three rows with a UNIQUE, NOT NULL key, which the constraint tests break. One row has a NULL
// DisplayValue, and "&Öffnen" takes two bytes for its "Ö", which the DataSize count relies on.
const char* const kDictTable =
    "CREATE TABLE dict(DDKey TEXT NOT NULL UNIQUE, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT);"
    "INSERT INTO dict VALUES ('&File', '1252', '', '&Datei');"
    "INSERT INTO dict VALUES ('&Open', '1252', '', '&Öffnen');"
    "INSERT INTO dict VALUES ('Exit', '1252', '', NULL);";

// A database file in a folder of its own, removed with the fixture, and a connection to it owned
// by `root`.
class SQLiteTest : public ::testing::Test {
 protected:
  // Runs before each test. On return the file exists and the connection is open, so tests can
  // Execute at once.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-sqlite-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the writable buffer, so `pattern` then holds the
    // folder's real name. A null return means no folder was made, and the ASSERT ends the test
    // there.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Owned by `root_`, not deleted here: DestroyComponents in TearDown frees it along with every
    // query the test left behind.
    db_ = new TSQLiteConnection(&root_);
    db_->SetName("Db");
    db_->SetDatabaseName(Path("test.db"));
    db_->Open();
  }
  // Components go first, so the connection is closed before its file and folder are removed.
  void TearDown() override {
    root_.DestroyComponents();
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The default name "Query" is the one the expected error messages quote, as in "Dataset Query is
  // closed".
  TSQLiteQuery* Query(const std::string& sql, bool unidirectional = false,
                      const std::string& name = "Query") {
    return testing::NewQuery<TSQLiteQuery>(&root_, db_, sql, unidirectional, name);
  }

  // Every row of `sql` with its fields' texts joined by "|", rows by ";", read through a fresh
  // query: what the file holds, not what a query buffered.
  std::string Rows(const std::string& sql) {
    // An empty name and a unique_ptr: the helper's query is gone before the next expectation, and
    // it holds nothing open between two calls.
    std::unique_ptr<TSQLiteQuery> query(Query(sql, false, ""));
    query->Open();
    return testing::RowsText(*query, ";");
  }

  // The owner of every component the fixture makes, with no owner of its own.
  TComponent root_{nullptr};
  fs::path dir_;
  // Set to null by a test that deletes the connection itself.
  TSQLiteConnection* db_ = nullptr;
};

// --- Connection

TEST_F(SQLiteTest, ConnectionOpensCreatesTheFileAndCloses) {
  EXPECT_TRUE(db_->Connected());
  EXPECT_TRUE(fs::exists(Path("test.db")));
  // Execute runs the whole script. The 2 is the count of rows the final UPDATE changed, not 4, the
  // sum over both INSERTs and the UPDATE.
  EXPECT_EQ(db_->Execute("CREATE TABLE t(a); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"
                         "UPDATE t SET a = a + 1"),
            2);
  db_->Close();
  EXPECT_FALSE(db_->Connected());
  // Closing a closed connection raises nothing.
  db_->Close();  // again: nothing
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { db_->Execute("SELECT 1"); }, "Connection Db is not connected"));
  // SetConnected(true) reopens the same file. The values 2 and 3 show the UPDATE was written
  // before the Close.
  db_->SetConnected(true);
  EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), "2;3;");
}

TEST_F(SQLiteTest, ConnectionErrorsNameWhatFailed) {
  // The text is longer than SQLite's 100-byte header, so opening it fails as "not a database"
  // rather than being read as an empty file.
  std::ofstream(Path("words.txt")) << "This is a text file, long enough to be no database at all, "
                                      "since SQLite reads a header of one hundred bytes first.\n";
  // Stack-owned with no owner, so its failures leave the fixture's connection untouched.
  TSQLiteConnection other(nullptr);
  other.SetName("Other");
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { other.Open(); }, "Connection Other has no DatabaseName"));
  other.SetDatabaseName(Path("words.txt"));
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { other.Open(); },
      "Cannot open database \"" + Path("words.txt") + "\": file is not a database"));
  // A failed Open leaves the connection disconnected.
  EXPECT_FALSE(other.Connected());
  // The folder does not exist, so SQLite cannot create the file.
  other.SetDatabaseName(Path("no/such/folder.db"));
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { other.Open(); },
      "Cannot open database \"" + Path("no/such/folder.db") + "\": unable to open database file"));
  // DatabaseName is fixed while connected; the test's `db_` is still open here.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { db_->SetDatabaseName("x.db"); },
      "Cannot change the DatabaseName of connection Db while it is connected"));
  // Statement errors carry SQLite's message followed by the failing statement in quotes.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->Execute("SELECT * FROM nope"); },
                                     "no such table: nope (in \"SELECT * FROM nope\")"));
  // A script stops at its failing statement; the one before it stays done.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { db_->Execute("CREATE TABLE a(x); INSERT INTO b VALUES (1); CREATE TABLE c(x)"); },
      "no such table: b (in \"INSERT INTO b VALUES (1)\")"));
  // Only `a` exists: the script ran `a`, then stopped at the failing INSERT, and `c` never ran.
  EXPECT_EQ(Rows("SELECT name FROM sqlite_master ORDER BY name"), "a;");
  // A parameter list is refused for a script of more than one statement.
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { db_->Execute("INSERT INTO a VALUES (?); SELECT 1", {1}); },
                             "Parameters need a single statement (in \"INSERT INTO a "
                             "VALUES (?); SELECT 1\")"));
}

TEST_F(SQLiteTest, TransactionsCommitAndRollBack) {
  db_->Execute(kDictTable);
  EXPECT_FALSE(db_->InTransaction());
  db_->StartTransaction();
  EXPECT_TRUE(db_->InTransaction());
  // Transactions do not nest; a second start raises.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->StartTransaction(); },
                                     "Connection Db is already in a transaction"));
  db_->Execute("DELETE FROM dict WHERE DDKey = 'Exit'");
  // The DELETE is undone, so all three rows remain.
  db_->Rollback();
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "3;");

  // Posts inside a transaction wait for its Commit.
  TSQLiteQuery* query = Query("SELECT DDKey FROM dict");
  query->Open();
  db_->StartTransaction();
  // A query's Post joins the connection's open transaction, so the new row is stored only by the
  // Commit.
  query->Append();
  query->FieldByName("DDKey")->SetAsString("New");
  query->Post();
  db_->Commit();
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "4;");
  db_->StartTransaction();
  // Editing the first row inside the transaction; the Rollback undoes the Post, so no row holds
  // "Gone".
  query->First();
  query->Edit();
  query->FieldByName("DDKey")->SetAsString("Gone");
  query->Post();
  db_->Rollback();
  EXPECT_EQ(Rows("SELECT count(*) FROM dict WHERE DDKey = 'Gone'"), "0;");
  // After Commit or Rollback no transaction is open, and both calls raise.
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { db_->Commit(); }, "Connection Db is not in a transaction"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { db_->Rollback(); }, "Connection Db is not in a transaction"));
  // Closing the connection rolls back what is open.
  db_->StartTransaction();
  db_->Execute("DELETE FROM dict");
  // Close discards the open transaction, so the DELETE is lost and the 4 rows of the earlier
  // Commit remain.
  db_->Close();
  db_->Open();
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "4;");
}

// A second connection holds the write lock, so the fixture's connection must give up after its
// busy timeout instead of waiting.
TEST_F(SQLiteTest, ALockedDatabaseFailsAfterTheBusyTimeout) {
  db_->Execute(kDictTable);
  TSQLiteQuery* query = Query("SELECT * FROM dict");
  query->Open();
  TSQLiteConnection writer(nullptr);
  writer.SetDatabaseName(Path("test.db"));
  writer.Open();
  // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT below.
  writer.Execute("BEGIN IMMEDIATE; INSERT INTO dict VALUES ('Held', '1252', '', 'x')");
  // 50 ms of retrying keeps the failing calls quick.
  db_->SetBusyTimeout(50);
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->Execute("DELETE FROM dict"); },
                                     "database is locked (in \"DELETE FROM dict\")"));
  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("changed");
  // The query writes through its own UPDATE on the quoted schema and table, finding the row by
  // `_rowid_`. The message shows that statement.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { query->Post(); },
      "database is locked (in \"UPDATE \"main\".\"dict\" SET \"DisplayValue\" = ? WHERE _rowid_ = "
      "?\")"));
  // The failed Post keeps the edit, so the same values can be posted again.
  EXPECT_EQ(query->State(), dsEdit);
  // The failed Post leaves no transaction open on the connection.
  EXPECT_FALSE(db_->InTransaction());
  writer.Execute("COMMIT");
  // The writer's COMMIT released the lock, so the retried Post stores the value.
  query->Post();  // the lock is gone: the same row posts now
  EXPECT_EQ(Rows("SELECT DisplayValue FROM dict WHERE DDKey = '&File'"), "changed;");
}

// --- Reading

TEST_F(SQLiteTest, BothModesReadTheSameRowsAndCountThem) {
  db_->Execute(kDictTable);
  for (bool unidirectional : {false, true}) {
    SCOPED_TRACE(unidirectional ? "unidirectional" : "buffered");
    std::unique_ptr<TSQLiteQuery> query(
        Query("SELECT * FROM dict ORDER BY DDKey", unidirectional, ""));
    query->Open();
    // The count comes before the pass (a dictionary sizes its table with it) and stays.
    EXPECT_EQ(query->RecordCount(), 3);
    ASSERT_EQ(query->FieldCount(), 4);
    // Fields is indexed from 0, so 3 is the fourth column.
    EXPECT_EQ(query->Fields().Fields(3)->FieldName(), "DisplayValue");
    // The second pass starts with First after the first pass reached Eof, and it must yield the
    // same keys and numbers.
    for (int pass = 0; pass < 2; ++pass) {  // First after a whole pass runs the statement again
      std::vector<std::string> keys;
      std::vector<int> numbers;
      for (query->First(); !query->Eof(); query->Next()) {
        // Lower-case "ddkey" finds DDKey: field names are matched without regard to case.
        keys.push_back(query->FieldByName("ddkey")->AsString());
        // RecNo counts from 1.
        numbers.push_back(query->RecNo());
      }
      EXPECT_EQ(keys, (std::vector<std::string>{"&File", "&Open", "Exit"}));
      EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
      // Reaching Eof keeps the last row's values current.
      EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "Exit");  // the last row stays current
      EXPECT_TRUE(query->FieldByName("DisplayValue")->IsNull());
      EXPECT_EQ(query->RecordCount(), 3);
    }
    // Next at Eof stays at Eof.
    query->Next();
    EXPECT_TRUE(query->Eof());
  }
}

// DataSize, with which a dictionary reserves room for the rows at once: exact for a buffered
// query; for a unidirectional one the bytes of the database, which hold the table's values, but
// no more than kMaxRowBytes a row.
TEST_F(SQLiteTest, DataSizeHoldsTheValuesAndStaysWithinTheSource) {
  // The bytes of every value: "&File" 5 + "1252" 4 + "&Datei" 6 = 15, "&Open" 5 + 4 + "&Öffnen" 8
  // = 17, and "Exit" 4 + 4 = 8, giving 40. Empty strings and NULL add nothing.
  db_->Execute(kDictTable);  // 40 bytes of text in 3 rows ("&Öffnen" is 8)
  std::unique_ptr<TSQLiteQuery> query(Query("SELECT * FROM dict"));
  query->Open();
  EXPECT_EQ(query->DataSize(), 40);
  query->Close();
  query->SQL()->SetText("SELECT DDKey, 12 AS n FROM dict");  // a number counts as its longest text
  query->Open();
  // The three keys take 5 + 5 + 4 = 14 bytes. The integer column counts 24 bytes in each of the 3
  // rows, whatever its value.
  EXPECT_EQ(query->DataSize(), 14 + 3 * 24);
  query->Close();
  // Unidirectional can only change while the query is closed, hence the Close first.
  query->SetUnidirectional(true);
  query->SQL()->SetText("SELECT * FROM dict");
  query->Open();
  // Three rows at kMaxRowBytes each come to less than the file's bytes, so the row bound is the
  // one used.
  EXPECT_EQ(query->DataSize(), 3 * TSQLiteQuery::kMaxRowBytes);  // the file has 2 or more pages
  query->Close();

  // More rows than the file's bytes allow at kMaxRowBytes each: the file's bytes, which hold them.
  db_->Execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
      " INSERT INTO dict SELECT 'key ' || i, '936', '', 'value ' || i FROM n");
  query->Open();
  // Measured after the insert, at the size the query saw at Open.
  const int64_t file_bytes = static_cast<int64_t>(fs::file_size(Path("test.db")));
  EXPECT_EQ(query->DataSize(), file_bytes);
  int64_t values = 0;
  for (query->First(); !query->Eof(); query->Next()) {
    for (int i = 0; i < query->FieldCount(); ++i)
      values += static_cast<int64_t>(query->Fields().Fields(i)->AsString().size());
  }
  // The bound still covers every value read on a full pass, so room reserved by it is enough.
  EXPECT_GE(file_bytes, values);
  query->Close();
  // No rows give 0, whichever bound applies.
  query->SQL()->SetText("SELECT * FROM dict WHERE 0");
  query->Open();
  EXPECT_EQ(query->DataSize(), 0);
  query->Close();
  // DataSize needs an open query.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { query->DataSize(); }, "Dataset Query is closed"));
}

TEST_F(SQLiteTest, EmptyResultsAndParameters) {
  db_->Execute(kDictTable);
  for (bool unidirectional : {false, true}) {
    SCOPED_TRACE(unidirectional ? "unidirectional" : "buffered");
    std::unique_ptr<TSQLiteQuery> query(
        Query("SELECT DDKey FROM dict WHERE CodePage = :cp AND DDKey > ?2 ORDER BY 1",
              unidirectional, ""));
    // Add puts the comment on a line of its own; the "\n" in the message below shows the join.
    query->SQL()->Add("-- a closing comment");
    // Named parameters are set with or without the colon: "cp" here, ":cp" further down.
    query->SetParam("cp", std::string("1252"));
    query->SetParam(2, std::string("&G"));
    query->Open();
    // Keys of code page 1252 above "&G" are "&Open" and "Exit". "&File" sorts below "&G", so
    // "&Open" comes first.
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "&Open");
    query->Close();
    // The changed value applies at the next Open. No row has code page 1250.
    query->SetParam(":cp", std::string("1250"));
    query->Open();
    EXPECT_TRUE(query->Eof());
    EXPECT_EQ(query->RecordCount(), 0);
    // An empty result has RecNo 0 and is at Eof at once.
    EXPECT_EQ(query->RecNo(), 0);
    query->Close();
    // A parameter the statement lacks makes Open fail and leaves the query closed.
    query->SetParam("nope", int64_t{1});
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] { query->Open(); },
        "Parameter 'nope' not found (in \"SELECT DDKey FROM dict WHERE CodePage = :cp AND DDKey > "
        "?2 ORDER BY 1\n-- a closing comment\")"));
    EXPECT_FALSE(query->Active());
  }
}

// Each column's declared type picks its field class. Columns and expressions without one take the
// class of their value's storage class in the first row.
TEST_F(SQLiteTest, DeclaredTypesChooseTheFieldClasses) {
  db_->Execute(
      "CREATE TABLE types(a INTEGER, b BIGINT, c REAL, d DOUBLE PRECISION, e FLOAT, f BOOLEAN, "
      "g TEXT, h VARCHAR(30), i CLOB, j BLOB, k NUMERIC(10,2), l DATE, m, n IMAGE);"
      "INSERT INTO types VALUES (1, 2, 1.5, 2.5, 3.5, 1, 't', 'v', 'c', x'00', 4, '2024-01-01', "
      "7, x'01')");
  struct {
    const char* name;
    const char* class_name;
    // Only VARCHAR(30) gives a size. The other strings keep 0.
    int size;
  } const cases[] = {
      {"a", "TIntegerField", 0},
      {"b", "TIntegerField", 0},
      {"c", "TFloatField", 0},
      {"d", "TFloatField", 0},
      {"e", "TFloatField", 0},
      {"f", "TBooleanField", 0},
      {"g", "TStringField", 0},
      {"h", "TStringField", 30},
      {"i", "TMemoField", 0},
      {"j", "TBlobField", 0},
      {"k", "TFloatField", 0},
      {"l", "TStringField", 0},
      {"m", "TIntegerField", 0},  // no declared type: the first row's storage class
      {"n", "TGraphicField", 0},
      // Expressions: the first row's storage class, TEXT and NULL as strings.
      {"x1", "TIntegerField", 0},
      {"x2", "TFloatField", 0},
      {"x3", "TStringField", 0},
      {"x4", "TBlobField", 0},
      {"x5", "TStringField", 0},
  };
  // Both modes must choose the same classes and sizes.
  for (bool unidirectional : {false, true}) {
    std::unique_ptr<TSQLiteQuery> query(
        Query("SELECT *, 1 + 1 AS x1, 0.5 AS x2, 'x' AS x3, x'ff' AS x4, NULL AS x5 FROM types",
              unidirectional, ""));
    query->Open();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unidirectional ? " unidirectional" : " buffered"));
      TField* field = query->FieldByName(c.name);
      EXPECT_EQ(field->ClassName(), c.class_name);
      EXPECT_EQ(field->Size(), c.size);
    }
    EXPECT_EQ(query->FieldByName("a")->AsInteger(), 1);
    EXPECT_EQ(query->FieldByName("d")->AsFloat(), 2.5);
    EXPECT_TRUE(query->FieldByName("f")->AsBoolean());
    // NUMERIC(10,2) makes a float field although SQLite stored the 4 as an INTEGER.
    EXPECT_EQ(query->FieldByName("k")->AsFloat(), 4.0);  // stored as INTEGER, read as a number
    EXPECT_EQ(query->FieldByName("x2")->AsString(), "0.5");
  }
  // Columns of one name get fields of their own.
  std::unique_ptr<TSQLiteQuery> twice(Query("SELECT a, b AS a, c AS a_1, d AS A FROM types"));
  twice->Open();
  std::vector<std::string> names;
  for (int i = 0; i < twice->FieldCount(); ++i)
    names.push_back(twice->Fields().Fields(i)->FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a_1", "a_1_1", "A_2"}));
  // a_1 is the column from b, holding 2.
  EXPECT_EQ(twice->FieldByName("a_1")->AsInteger(), 2);
}

TEST_F(SQLiteTest, AValueThatDoesNotFitItsFieldNamesColumnAndRow) {
  db_->Execute(
      "CREATE TABLE stock(Item TEXT, Qty INTEGER, Price REAL, Ok BOOLEAN);"
      "INSERT INTO stock VALUES ('a', 1, 1.0, 1), ('b', 2.0, 2, 0), ('c', 'abc', 3, 1);"
      "CREATE TABLE prices(Price REAL); INSERT INTO prices VALUES (1), (x'0102');"
      "CREATE TABLE flags(Ok BOOLEAN); INSERT INTO flags VALUES ('yes');"
      "CREATE TABLE whole(Qty INTEGER); INSERT INTO whole VALUES (2.5)");
  struct {
    const char* sql;
    const char* message;
  } const cases[] = {
      {"SELECT * FROM stock",
       "Value 'abc' of column stock.Qty in row 3 is not an integer (in \"SELECT * FROM stock\")"},
      {"SELECT Price FROM prices",
       "Value '(2 bytes)' of column prices.Price in row 2 is not a number (in \"SELECT Price FROM "
       "prices\")"},
      {"SELECT Ok AS Flag FROM flags",
       "Value 'yes' of column flags.Ok in row 1 is not a Boolean (in \"SELECT Ok AS Flag FROM "
       "flags\")"},
      {"SELECT Qty FROM whole",
       "Value '2.5' of column whole.Qty in row 1 is not an integer (in \"SELECT Qty FROM whole\")"},
      // An expression typed by its first row.
      {"SELECT CASE WHEN Item = 'a' THEN 1 ELSE Item END AS Mixed FROM stock ORDER BY Item",
       "Value 'b' of column Mixed in row 2 is not an integer (in \"SELECT CASE WHEN Item = 'a' "
       "THEN 1 ELSE Item END AS Mixed FROM stock ORDER BY Item\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::unique_ptr<TSQLiteQuery> buffered(Query(c.sql, false, ""));
    // A buffered query reads every row at Open, so Open itself raises and the query stays
    // inactive.
    EXPECT_TRUE(Raises<EDatabaseError>([&] { buffered->Open(); }, c.message));
    EXPECT_FALSE(buffered->Active());
    // Unidirectional: the same error when the pass reaches the row.
    std::unique_ptr<TSQLiteQuery> streamed(Query(c.sql, true, ""));
    // A unidirectional query meets the bad row only when the pass reaches it, so the loop is
    // inside the call checked for the error.
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] {
          streamed->Open();
          for (streamed->First(); !streamed->Eof(); streamed->Next()) {
          }
        },
        c.message));
  }
  // A whole REAL reads as an integer.
  EXPECT_EQ(Rows("SELECT Qty FROM stock WHERE Item = 'b'"), "2;");
}

TEST_F(SQLiteTest, BytesComeBackByteForByte) {
  db_->Execute("CREATE TABLE data(Note TEXT, Memo CLOB, Data BLOB)");
  // An embedded NUL, which only a length-aware string keeps.
  const std::string text("A\0B", 3);
  std::string bytes;
  // Every byte value from 0 to 255 in order.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // One row through parameters, one through a query's Post.
  db_->Execute("INSERT INTO data VALUES (?, ?, CAST(? AS BLOB))", {text, text + "\r\n", bytes});
  TSQLiteQuery* writer = Query("SELECT * FROM data");
  writer->Open();
  writer->Append();
  writer->FieldByName("Note")->SetData(text);
  writer->FieldByName("Memo")->SetData(text + "\r\n");
  writer->FieldByName("Data")->SetData(bytes);
  writer->Post();
  writer->Append();
  // A set empty string is written as '' and reads back non-null. Memo is never set in this row and
  // stays NULL.
  writer->FieldByName("Note")->SetData(std::string());  // empty, not null
  writer->FieldByName("Data")->SetData(std::string());
  writer->Post();
  // TEXT stays TEXT and BLOB stays BLOB, with every byte.
  EXPECT_EQ(Rows("SELECT typeof(Note), length(CAST(Note AS BLOB)), typeof(Data), length(Data) "
                 "FROM data"),
            "text|3|blob|256;text|3|blob|256;text|0|blob|0;");
  for (bool unidirectional : {false, true}) {
    SCOPED_TRACE(unidirectional ? "unidirectional" : "buffered");
    std::unique_ptr<TSQLiteQuery> query(Query("SELECT * FROM data", unidirectional, ""));
    query->Open();
    // The first two rows are the ones filled with data, whichever way each was written.
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(query->FieldByName("Note")->AsString(), text);
      EXPECT_EQ(query->FieldByName("Memo")->AsString(), text + "\r\n");
      EXPECT_EQ(query->FieldByName("Data")->AsString(), bytes);
      query->Next();
    }
    // The third row tells an empty Note from a NULL Memo.
    EXPECT_FALSE(query->FieldByName("Note")->IsNull());
    EXPECT_EQ(query->FieldByName("Note")->AsString(), "");
    EXPECT_TRUE(query->FieldByName("Memo")->IsNull());
  }
}

// --- Editing

TEST_F(SQLiteTest, EditAppendAndCancelReachTheTable) {
  db_->Execute(kDictTable);
  db_->Execute("CREATE TABLE items(Id INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER DEFAULT 7)");
  TSQLiteQuery* query = Query("SELECT * FROM dict WHERE CodePage = '1252' ORDER BY DDKey");
  query->Open();
  // One table with a rowid and plain columns makes the query editable. It writes to the quoted
  // schema and table.
  EXPECT_TRUE(query->CanModify());
  EXPECT_EQ(query->UpdateTable(), "\"main\".\"dict\"");
  // Sorted by key, the second row is "&Open".
  query->Next();
  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("Ö&ffnen");
  query->Post();
  // A successful Post returns the query to browsing.
  EXPECT_EQ(query->State(), dsBrowse);
  EXPECT_EQ(Rows("SELECT DisplayValue FROM dict WHERE DDKey = '&Open'"), "Ö&ffnen;");

  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("lost");
  // Cancel restores the values read before the Edit and writes nothing.
  query->Cancel();
  EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "Ö&ffnen");
  EXPECT_EQ(Rows("SELECT DisplayValue FROM dict WHERE DDKey = '&Open'"), "Ö&ffnen;");

  query->Append();
  query->FieldByName("DDKey")->SetAsString("&Save");
  query->FieldByName("CodePage")->SetAsString("1252");
  // A cancelled Append leaves the table at 3 rows.
  query->Cancel();
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "3;");
  query->Append();
  query->FieldByName("DDKey")->SetAsString("&Save");
  query->FieldByName("CodePage")->SetAsString("1252");
  query->Post();
  // A kept appended row joins the end of the list and becomes record 4.
  EXPECT_EQ(query->RecordCount(), 4);
  EXPECT_EQ(query->RecNo(), 4);
  // SeqNo was never set, so the INSERT left it NULL.
  EXPECT_EQ(Rows("SELECT DDKey, CodePage, SeqNo IS NULL FROM dict WHERE rowid = " +
                 std::to_string(db_->LastInsertRowId())),
            "&Save|1252|1;");
  // The appended row can be edited at once: the query learnt its rowid.
  query->Edit();
  query->FieldByName("SeqNo")->SetAsString("2");
  query->Post();
  EXPECT_EQ(Rows("SELECT SeqNo FROM dict WHERE DDKey = '&Save'"), "2;");

  // The row is read back after a Post: the key the table assigned, a default.
  TSQLiteQuery* items = Query("SELECT Name, Id, Qty FROM items", false, "Items");
  items->Open();
  items->Append();
  items->FieldByName("Name")->SetAsString("pen");
  items->Post();
  // The Post reads the stored row back, so Id holds the assigned key and Qty the column default.
  EXPECT_EQ(items->FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(items->FieldByName("Qty")->AsInteger(), 7);
  items->Append();
  // With no field set, the Post still stores a row: Id 2, Name NULL, Qty 7.
  items->Post();  // nothing set: the table's defaults
  EXPECT_EQ(Rows("SELECT Id, Name IS NULL, Qty FROM items"), "1|0|7;2|1|7;");
  // A new INTEGER PRIMARY KEY is the row's new rowid: the row is still found by it.
  items->Edit();
  items->FieldByName("Id")->SetAsInteger(10);
  items->Post();
  items->Edit();
  items->FieldByName("Name")->SetAsString("ink");
  items->Post();
  EXPECT_EQ(Rows("SELECT Id, Name FROM items"), "1|pen;10|ink;");
}

// Without KeepPostedRows the query writes appended rows and forgets them: the row posted shows
// until the cursor moves, the rows read at Open stay browsable and editable, and nothing reaches
// beyond the row list.
TEST_F(SQLiteTest, AQueryThatKeepsNoPostedRowsOnlyAppends) {
  db_->Execute(kDictTable);
  db_->Execute("CREATE TABLE items(Id INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER DEFAULT 7)");
  TSQLiteQuery* query = Query("SELECT * FROM dict ORDER BY DDKey");
  // With KeepPostedRows false, rows appended from now on are written but never joined to the list.
  query->SetKeepPostedRows(false);
  query->Open();
  query->Next();  // "&Open": the rows read at Open are kept as ever
  for (const char* key : {"&Save", "&Close"}) {
    query->Append();
    query->FieldByName("DDKey")->SetAsString(key);
    query->Post();
    // The posted row shows until the cursor moves, yet the count stays 3 and RecNo 0, since it is
    // not a record in the list.
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), key);
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(query->RecNo(), 0);
    EXPECT_FALSE(query->Eof());
  }
  // Both appended rows reached the table, in the order they were posted.
  EXPECT_EQ(Rows("SELECT DDKey FROM dict ORDER BY rowid"), "&File;&Open;Exit;&Save;&Close;");
  // The unkept row cannot be edited, and the failure leaves the query browsing.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { query->Edit(); },
      "Query Query: the row appended last is not kept (KeepPostedRows is false)"));
  EXPECT_EQ(query->State(), dsBrowse);
  // Next from the unkept row goes to Eof, and the posted row still shows.
  query->Next();
  EXPECT_TRUE(query->Eof());
  EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "&Close");
  // A failed Post (the key is taken) stores nothing and leaves the row being appended.
  query->Append();
  query->FieldByName("DDKey")->SetAsString("&Save");
  // The INSERT lists only the assigned column, so every other column takes its table default.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { query->Post(); },
                                     "UNIQUE constraint failed: dict.DDKey (in \"INSERT INTO "
                                     "\"main\".\"dict\" (\"DDKey\") VALUES (?)\")"));
  // A failed Post keeps the Append, and Cancel returns to the row shown before it.
  EXPECT_EQ(query->State(), dsInsert);
  query->Cancel();
  EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "&Close");

  // The rows read at Open stay browsable and editable as usual.
  query->First();
  EXPECT_EQ(query->RecNo(), 1);
  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("&Datei!");
  query->Post();
  EXPECT_EQ(Rows("SELECT DisplayValue FROM dict WHERE DDKey = '&File'"), "&Datei!;");
  EXPECT_EQ(query->RecordCount(), 3);

  // The appended row still shows what the table stored; turned on again, rows are kept.
  TSQLiteQuery* items = Query("SELECT * FROM items", false, "Items");
  items->SetKeepPostedRows(false);
  items->Open();
  items->Append();
  items->FieldByName("Name")->SetAsString("pen");
  items->Post();
  EXPECT_EQ(items->FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(items->FieldByName("Qty")->AsInteger(), 7);
  // Read back from the table, the unkept row shows the assigned Id and the default Qty, though the
  // list stays empty.
  EXPECT_EQ(items->RecordCount(), 0);
  // From here on, posted rows are kept again. "ink" becomes record 1, and First reaches it because
  // "pen" was never kept.
  items->SetKeepPostedRows(true);
  items->Append();
  items->FieldByName("Name")->SetAsString("ink");
  items->Post();
  EXPECT_EQ(items->RecordCount(), 1);
  EXPECT_EQ(items->RecNo(), 1);
  items->First();
  EXPECT_EQ(items->FieldByName("Name")->AsString(), "ink");
  EXPECT_EQ(Rows("SELECT Id, Name, Qty FROM items"), "1|pen|7;2|ink|7;");
}

// An appended row shows what the table stored, whether the table can change it (a default, an
// assigned key, an affinity, a trigger, a generated column) or not, for every Post of a run, also
// after the schema changed between two of them.
TEST_F(SQLiteTest, AnAppendedRowShowsWhatTheTableStored) {
  struct {
    const char* name;
    // Each case creates table t, plus any trigger it needs.
    const char* schema;    // the table t, and what else the case needs
    const char* value_of;  // the column that receives "a" + the row's number; the others stay null
  } const cases[] = {
      {"text", "CREATE TABLE t(a TEXT, b TEXT)", "a"},
      {"untyped", "CREATE TABLE t(a, b BLOB)", "a"},
      {"default", "CREATE TABLE t(a TEXT, b TEXT DEFAULT 'dflt')", "a"},
      {"integer key", "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT)", "a"},
      {"numeric affinity", "CREATE TABLE t(a TEXT, d DATE)", "d"},
      {"trigger",
       "CREATE TABLE t(a TEXT, b TEXT);"
       "CREATE TRIGGER tr AFTER INSERT ON t BEGIN"
       " UPDATE t SET b = upper(new.a) WHERE rowid = new.rowid; END",
       "a"},
      {"temp trigger",
       "CREATE TABLE t(a TEXT, b TEXT);"
       "CREATE TEMP TRIGGER tr AFTER INSERT ON main.t BEGIN"
       " UPDATE t SET b = 'temp' WHERE rowid = new.rowid; END",
       "a"},
      {"generated", "CREATE TABLE t(a TEXT, g TEXT GENERATED ALWAYS AS (a || '!'))", "a"},
  };
  // Every case runs in autocommit and again inside a transaction the test opens.
  for (bool in_transaction : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_transaction ? ", in a transaction" : ""));
      // Drops the previous case's table and temp trigger, so each case starts from its own schema.
      db_->Execute("DROP TABLE IF EXISTS t; DROP TRIGGER IF EXISTS temp.tr");
      db_->Execute(c.schema);
      std::unique_ptr<TSQLiteQuery> query(Query("SELECT * FROM t", false, ""));
      query->Open();
      // ASSERT ends the test here, since every step below relies on Post.
      ASSERT_TRUE(query->CanModify());
      if (in_transaction) db_->StartTransaction();
      for (int n = 1; n <= 3; ++n) {
        // A trigger created under the open query changes the stored row in a way the query's
        // earlier reads could not show.
        if (n == 3) {
          // The schema changes under the open query: the next row is read back again.
          db_->Execute(
              "CREATE TRIGGER late AFTER INSERT ON t BEGIN"
              " UPDATE t SET " +
              std::string(c.value_of) +
              " = 'late' WHERE rowid ="
              " new.rowid; END");
        }
        query->Append();
        // Row 2 writes "1.0", a text a column with numeric affinity may store as a number, so only
        // a value read back from the table can match.
        query->FieldByName(c.value_of)->SetAsString(n == 2 ? "1.0" : "a" + std::to_string(n));
        query->Post();
        std::string shown;
        for (int i = 0; i < query->FieldCount(); ++i) {
          shown += (i > 0 ? "|" : "") + query->Fields().Fields(i)->AsString();
        }
        // Each field's text, joined by "|", must equal a fresh read of the row identified by
        // LastInsertRowId.
        EXPECT_EQ(shown + ";",
                  Rows("SELECT * FROM t WHERE rowid = " + std::to_string(db_->LastInsertRowId())))
            << "row " << n;
      }
      if (in_transaction) db_->Commit();
      query->Close();
      // Removes the trigger from row 3, which DROP TABLE IF EXISTS at the next case would not
      // reach by name.
      db_->Execute("DROP TRIGGER late");
    }
  }
}

TEST_F(SQLiteTest, AFailedPostKeepsStateAndValuesAndStoresNothing) {
  db_->Execute(kDictTable);
  TSQLiteQuery* query = Query("SELECT DDKey, DisplayValue FROM dict ORDER BY DDKey");
  query->Open();
  // The table before any failing Post, which every round must end with.
  const std::string before = Rows("SELECT * FROM dict ORDER BY DDKey");
  for (bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "in a transaction" : "autocommit");
    if (in_transaction) {
      db_->StartTransaction();
      // Work done in the transaction before the failures, which the failing Posts must not undo.
      db_->Execute("INSERT INTO dict VALUES ('Kept', '', '', '')");
    }
    query->First();
    query->Edit();
    query->FieldByName("DisplayValue")->SetAsString("new");
    // "Exit" is another row's key, so the UPDATE breaks UNIQUE.
    query->FieldByName("DDKey")->SetAsString("Exit");  // UNIQUE
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] { query->Post(); },
        "UNIQUE constraint failed: dict.DDKey (in \"UPDATE \"main\".\"dict\" SET \"DDKey\" = ?, "
        "\"DisplayValue\" = ? WHERE _rowid_ = ?\")"));
    // The failure keeps the query editing, with both entered values intact.
    EXPECT_EQ(query->State(), dsEdit);
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "Exit");
    EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "new");
    query->Cancel();
    // Cancel brings back the row as read.
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "&File");

    query->Append();
    query->FieldByName("DisplayValue")->SetAsString("no key");  // NOT NULL
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] { query->Post(); },
        "NOT NULL constraint failed: dict.DDKey (in \"INSERT INTO \"main\".\"dict\" "
        "(\"DisplayValue\") VALUES (?)\")"));
    EXPECT_EQ(query->State(), dsInsert);
    EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "no key");
    query->Cancel();
    EXPECT_EQ(query->RecordCount(), 3);
    // The failures neither open nor end a transaction.
    EXPECT_EQ(db_->InTransaction(), in_transaction);
    if (in_transaction) {
      // The committed insert shows the failed Posts did not roll back the caller's transaction.
      // The DELETE below restores the snapshot for the next round.
      db_->Commit();  // what the transaction did before the failures stays
      EXPECT_EQ(Rows("SELECT count(*) FROM dict WHERE DDKey = 'Kept'"), "1;");
      db_->Execute("DELETE FROM dict WHERE DDKey = 'Kept'");
    }
    EXPECT_EQ(Rows("SELECT * FROM dict ORDER BY DDKey"), before);
  }
}

TEST_F(SQLiteTest, OnlyQueriesOverOneTableWithARowidAreEditable) {
  db_->Execute(kDictTable);
  db_->Execute(
      "CREATE TABLE langs(CodePage TEXT, Name TEXT);"
      "CREATE VIEW dict_view AS SELECT DDKey, DisplayValue FROM dict;"
      "CREATE TABLE keyed(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID");
  struct {
    const char* sql;
    bool editable;
  } const cases[] = {
      {"SELECT * FROM dict", true},
      {"  select DDKey, DisplayValue from dict d where d.CodePage = '1252' -- comment", true},
      {"SELECT /* a, b */ \"DDKey\" FROM [dict] ORDER BY (SELECT 1)", true},
      {"SELECT DDKey, upper(DisplayValue) FROM dict", false},  // an expression column
      {"SELECT count(*) FROM dict", false},
      {"SELECT d.DDKey, l.Name FROM dict d JOIN langs l USING (CodePage)", false},
      {"SELECT d.DDKey FROM dict d JOIN langs l USING (CodePage)", false},
      {"SELECT * FROM dict_view", false},
      {"SELECT * FROM keyed", false},
      {"SELECT DISTINCT DDKey FROM dict", false},
      {"SELECT CodePage FROM dict GROUP BY CodePage", false},
      {"SELECT DDKey FROM dict UNION SELECT Name FROM langs", false},
      {"WITH d AS (SELECT * FROM dict) SELECT DDKey FROM d", false},
      {"SELECT * FROM (SELECT DDKey FROM dict)", false},
      {"VALUES (1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::unique_ptr<TSQLiteQuery> query(Query(c.sql, false, "Q"));
    query->Open();
    EXPECT_EQ(query->CanModify(), c.editable);
    if (!c.editable) {
      // Edit on a read-only query raises with the query's name.
      EXPECT_TRUE(
          Raises<EDatabaseError>([&] { query->Edit(); }, "Cannot modify a read-only dataset Q"));
    }
  }
  // A unidirectional query is read-only, whatever its statement.
  std::unique_ptr<TSQLiteQuery> streamed(Query("SELECT * FROM dict", true, "Streamed"));
  streamed->Open();
  EXPECT_TRUE(Raises<EDatabaseError>([&] { streamed->Edit(); },
                                     "Cannot modify a read-only dataset Streamed"));
}

// --- Queries and their connection

TEST_F(SQLiteTest, QueryErrorsNameTheQueryAndTheStatement) {
  db_->Execute(kDictTable);
  struct {
    const char* sql;
    const char* message;
  } const cases[] = {
      {"SELECT * FROM nope", "no such table: nope (in \"SELECT * FROM nope\")"},
      {"SELECT * FROM dict;\n", nullptr},  // a closing ";" is fine
      {"  ;", "Query Query has no SQL statement"},
      {"CREATE TABLE t(a)",
       "Query Query: the statement returns no rows (in \"CREATE TABLE t(a)\")"},
      {"SELECT 1; SELECT 2", "Query Query: more than one statement (in \"SELECT 1; SELECT 2\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::unique_ptr<TSQLiteQuery> query(Query(c.sql));
    if (c.message == nullptr) {
      query->Open();
      EXPECT_EQ(query->RecordCount(), 3);
    } else {
      // Every failing Open leaves the query closed.
      EXPECT_TRUE(Raises<EDatabaseError>([&] { query->Open(); }, c.message));
      EXPECT_FALSE(query->Active());
    }
  }
  EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master WHERE name = 't'"), "0;");
  // Without a connection, Open raises before anything else.
  TSQLiteQuery alone(nullptr);
  alone.SetName("Alone");
  alone.SQL()->Add("SELECT 1");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { alone.Open(); }, "Query Alone has no connection"));
}

TEST_F(SQLiteTest, TheConnectionClosesItsQueriesAndTheyForgetIt) {
  db_->Execute(kDictTable);
  TSQLiteQuery* first = Query("SELECT * FROM dict", false, "First");
  TSQLiteQuery* second = Query("SELECT * FROM dict", true, "Second");
  first->Open();
  second->Open();
  // The query is in an edit when its connection closes.
  first->Edit();
  // Closing the connection closes every query on it, the editing one included.
  db_->Close();
  EXPECT_FALSE(first->Active());
  EXPECT_FALSE(second->Active());
  // Opening a query connects its connection.
  second->Open();
  EXPECT_TRUE(db_->Connected());
  // Changing the statement or the connection closes the query.
  second->SQL()->SetText("SELECT DDKey FROM dict");
  EXPECT_FALSE(second->Active());
  second->Open();
  // Unidirectional cannot change while the query is open.
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { second->SetUnidirectional(false); },
                             "Cannot change Unidirectional of query Second while it is open"));
  // Deleting a query takes it off the connection's list, so the connection never reaches it again.
  delete second;  // a query destroyed first leaves the connection's list
  first->Open();
  // Deleting the connection closes the query and clears its Connection. The fixture's pointer is
  // cleared so no later code uses the freed object.
  delete db_;
  db_ = nullptr;
  EXPECT_EQ(first->Connection(), nullptr);
  EXPECT_FALSE(first->Active());
}

// Form files write the published properties in this order; a query links only to a connection of
// its own backend.
TEST(SQLiteForm, PublishedPropertiesKeepTheirOrderAndTheConnectionItsClass) {
  // The expected names, in the order the class lists its properties.
  const struct {
    TClass cls;
    std::vector<std::string> names;
  } cases[] = {
      {TSQLiteConnection::StaticClass(),
       {"Name", "Tag", "DatabaseName", "BusyTimeout", "Connected"}},
      {TSQLiteQuery::StaticClass(),
       {"Name", "Tag", "Active", "ReadOnly", "BeforePost", "AfterPost", "Connection", "SQL",
        "Unidirectional", "KeepPostedRows"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->Name());
    std::vector<std::string> names;
    // Properties() yields them in declaration order, which is also the order a form file writes
    // them.
    for (const TPropInfo* prop : c.cls->Properties()) names.push_back(prop->name);
    EXPECT_EQ(names, c.names);
  }
  const TPropInfo* connection = TSQLiteQuery::StaticClass()->FindProperty("Connection");
  ASSERT_NE(connection, nullptr);
  // A query's Connection accepts only a TSQLiteConnection.
  EXPECT_EQ(connection->value_class(), TSQLiteConnection::StaticClass());
}

TEST(SQLiteForm, ConnectionAndQueryOpenOnceTheFormIsRead) {
  // Lets ReadForm create both classes by their names.
  RegisterSQLiteClasses();
  std::string pattern = (fs::temp_directory_path() / "kivo-sqlite-form-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/dict.db";
  {
    TSQLiteConnection db(nullptr);
    db.SetDatabaseName(path);
    db.Open();
    db.Execute(kDictTable);
  }
  // The query comes first in one of them: whichever is read first, both open after the read.
  const std::string connection =
      "  object Db: TSQLiteConnection\n"
      "    DatabaseName = '" +
      path +
      "'\n"
      "    Connected = True\n"
      "  end\n";
  const std::string query =
      "  object Query: TSQLiteQuery\n"
      "    Connection = Db\n"
      "    SQL.Strings = (\n"
      "      'SELECT *'\n"
      "      'FROM dict ORDER BY DDKey')\n"
      "    Active = True\n"
      "  end\n";
  // Runs with the connection first, then with the query first. Either way, both must be open once
  // the read is done.
  for (const std::string& body : {connection + query, query + connection}) {
    SCOPED_TRACE(body);
    TFormReadOptions options;
    options.file_name = "Data.dfm";
    std::unique_ptr<TComponent> module =
        ReadForm("object Data: TDataModule\n" + body + "end\n", options);
    auto* db = As<TSQLiteConnection>(module->FindComponent("Db"));
    auto* dataset = As<TSQLiteQuery>(module->FindComponent("Query"));
    ASSERT_NE(db, nullptr);
    ASSERT_NE(dataset, nullptr);
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(dataset->Active());
    EXPECT_EQ(dataset->Connection(), db);
    EXPECT_EQ(dataset->RecordCount(), 3);
    // The rows are sorted by DDKey, so "&File" is the first row.
    EXPECT_EQ(dataset->FieldByName("DDKey")->AsString(), "&File");
    // Written back: the states and the statement, no defaults; and it reads back the same.
    const std::string written = WriteForm(*module);
    EXPECT_NE(written.find("    Connected = True\n"), std::string::npos) << written;
    EXPECT_NE(written.find("    Active = True\n"), std::string::npos) << written;
    EXPECT_NE(written.find("      'FROM dict ORDER BY DDKey')\n"), std::string::npos) << written;
    // BusyTimeout and Unidirectional keep their defaults and are not written.
    EXPECT_EQ(written.find("BusyTimeout"), std::string::npos) << written;
    EXPECT_EQ(written.find("Unidirectional"), std::string::npos) << written;
    // Reading the written text and writing it again gives the same text.
    EXPECT_EQ(WriteForm(*ReadForm(written, options)), written);
    EXPECT_EQ(written.find("KeepPostedRows"), std::string::npos) << written;
    // KeepPostedRows is written only when false, and the query read back from that text has it
    // false.
    dataset->SetKeepPostedRows(false);
    const std::string writer = WriteForm(*module);
    EXPECT_NE(writer.find("    KeepPostedRows = False\n"), std::string::npos) << writer;
    EXPECT_FALSE(
        As<TSQLiteQuery>(ReadForm(writer, options)->FindComponent("Query"))->KeepPostedRows());
  }
  // Removes the folder by hand, since no fixture TearDown runs here.
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace kivo
