/*
 * Tests a PostgreSQL connection, query and bulk copy component against a live server. Each PgTest
 * gets a schema of its own and an open connection named Db, owned by root_ together with every
 * query made by Query. TearDown destroys those components before it drops the schema. The tests
 * cover connection and transaction errors, buffered and unidirectional (streamed) reading, the
 * field class chosen for each column type, editing through a table key, a server that goes away,
 * COPY, and reading and writing the components in form files. Rows reads on a separate connection,
 * so it sees only committed data.
 */
#include "kivo/rtl/postgres/Postgres.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/postgres/PostgresClasses.h"
#include "support/Errors.h"
#include "support/PgServer.h"
#include "support/QueryRows.h"

namespace kivo {
namespace {

using testing::Raises;
using namespace std::string_literals;

// Id is serial, so the three rows get Ids 1, 2 and 3 in insert order. All three have code page
// 1252 and an empty SeqNo, and Exit's DisplayValue is NULL. Both statements run in one Execute
// call.
const char* const kDictTable =
    "CREATE TABLE dict(Id serial PRIMARY KEY, DDKey text NOT NULL UNIQUE, CodePage text,"
    " SeqNo text, DisplayValue text);"
    "INSERT INTO dict(DDKey, CodePage, SeqNo, DisplayValue) VALUES"
    " ('&File', '1252', '', '&Datei'), ('&Open', '1252', '', '&Öffnen'), ('Exit', '1252', '', "
    "NULL)";

// A schema of the test's own and a connection to it owned by `root_`.
class PgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KIVO_NEED_PG();
    schema_ = std::make_unique<testing::PgSchema>();
    // root_ owns db_ and deletes it in DestroyComponents, so db_ is never deleted directly.
    db_ = new TPgConnection(&root_);
    db_->SetName("Db");
    db_->SetConnectionString(schema_->ConnectionString());
    db_->Open();
  }
  // The components go first, while the schema still exists, so the connection and any query on it
  // end before schema_.reset drops the schema.
  void TearDown() override {
    root_.DestroyComponents();
    schema_.reset();
  }

  // unidirectional selects the streamed mode. name becomes the component name that error messages
  // quote, as in "Query Update: ...".
  TPgQuery* Query(const std::string& sql, bool unidirectional = false,
                  const std::string& name = "Query") {
    return testing::NewQuery<TPgQuery>(&root_, db_, sql, unidirectional, name);
  }

  // Every row of `sql` with its fields' texts joined by "|", rows by ";", read on a connection of
  // its own: what the server holds for everybody, not what a query buffered.
  std::string Rows(const std::string& sql) {
    // other is never opened here; query.Open has to connect it. Being a separate session, it does
    // not see rows that db_'s open transaction has not committed.
    TPgConnection other(nullptr);
    other.SetConnectionString(schema_->ConnectionString());
    TPgQuery query(nullptr);
    query.SetConnection(&other);
    query.SQL()->SetText(sql);
    query.Open();
    // Each row is followed by ";", so two rows read as "2;3;" with a trailing separator.
    return testing::RowsText(query, ";");
  }

  // The server process of `db_`'s connection.
  int64_t BackendPid() {
    TPgQuery pid(nullptr);
    pid.SetConnection(db_);
    pid.SQL()->SetText("SELECT pg_backend_pid()");
    pid.Open();
    // The pid is the single column of the single row.
    return pid.Fields().Fields(0)->AsInteger();
  }

  // Ends server process `pid` from another connection, as a server that stops does.
  void TerminateBackend(int64_t pid) {
    TPgConnection other(nullptr);
    other.SetConnectionString(schema_->ConnectionString());
    other.Open();
    // The pid is bound as $1. other closes when it goes out of scope at the end of this method.
    other.Execute("SELECT pg_terminate_backend($1)", {pid});
  }

  std::unique_ptr<testing::PgSchema> schema_;
  TComponent root_{nullptr};
  TPgConnection* db_ = nullptr;
};

// --- Connection

TEST_F(PgTest, ConnectionErrorsNameWhatFailed) {
  // bare has no owner and no connection string, so each of the next three calls fails at its first
  // check: Open for the missing string, StartTransaction for not being connected, Commit for
  // having no transaction.
  TPgConnection bare(nullptr);
  bare.SetName("Bare");
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { bare.Open(); }, "Connection Bare has no ConnectionString"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { bare.StartTransaction(); }, "Connection Bare is not connected"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { bare.Commit(); }, "Connection Bare is not in a transaction"));
  // A host that starts with "/" is a Unix socket folder for libpq, and this one does not exist;
  // connect_timeout=2 bounds the wait.
  bare.SetConnectionString("host=/nonexistent/kivo connect_timeout=2");
  try {
    bare.Open();
    ADD_FAILURE() << "connected to a folder that does not exist";
  } catch (const EDatabaseError& e) {
    // rfind with position 0 returns 0 only when the message starts with the prefix. libpq's own
    // words follow it and are not fixed here, so the next check only requires that the path
    // appears.
    EXPECT_EQ(
        e.Message().rfind("Cannot connect to \"host=/nonexistent/kivo connect_timeout=2\": ", 0),
        0u)
        << e.Message();
    EXPECT_NE(e.Message().find("/nonexistent/kivo"), std::string::npos) << e.Message();
  }
  // A failed Open leaves the connection closed.
  EXPECT_FALSE(bare.Connected());
  // db_ is still connected to the schema, so the setter refuses to change its string.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { db_->SetConnectionString("dbname=other"); },
      "Cannot change the ConnectionString of connection Db while it is connected"));
  // A server error carries the server's message followed by the failing statement in "(in ...)".
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->Execute("SELEC 1"); },
                                     "syntax error at or near \"SELEC\" (in \"SELEC 1\")"));
}

TEST_F(PgTest, TransactionsCommitRollBackAndReportAnAbortedOne) {
  db_->Execute("CREATE TABLE t(v int PRIMARY KEY)");
  db_->StartTransaction();
  EXPECT_TRUE(db_->InTransaction());
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->StartTransaction(); },
                                     "Connection Db is already in a transaction"));
  db_->Execute("INSERT INTO t VALUES (1)");
  db_->Rollback();
  EXPECT_FALSE(db_->InTransaction());
  db_->StartTransaction();
  // The parameters mix an int64 and a string, and Execute returns the affected row count: 2 for
  // the two VALUES rows.
  EXPECT_EQ(db_->Execute("INSERT INTO t VALUES ($1), ($2)", {int64_t{2}, "3"s}), 2);
  db_->Commit();
  // Row 1 went with the rollback, so only 2 and 3 remain.
  EXPECT_EQ(Rows("SELECT v FROM t ORDER BY v"), "2;3;");
  // A statement that fails inside a transaction aborts all of it: Commit says so.
  db_->StartTransaction();
  db_->Execute("INSERT INTO t VALUES (4)");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->Execute("INSERT INTO t VALUES (2)"); },
                                     "duplicate key value violates unique constraint \"t_pkey\" "
                                     "(in \"INSERT INTO t VALUES (2)\")"));
  // The duplicate key aborted the transaction, so PostgreSQL can only roll it back at COMMIT; the
  // connection reports this as an error rather than as a success.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { db_->Commit(); },
      "the transaction failed at an earlier statement and was rolled back (in \"COMMIT\")"));
  EXPECT_FALSE(db_->InTransaction());
  // Row 4 was lost with the aborted transaction, and rows 2 and 3 from the earlier commit stay.
  EXPECT_EQ(Rows("SELECT v FROM t ORDER BY v"), "2;3;");
}

// --- Reading

TEST_F(PgTest, BothModesReadTheSameRowsAndCountThem) {
  db_->Execute(kDictTable);
  for (bool unidirectional : {false, true}) {
    SCOPED_TRACE(unidirectional ? "unidirectional" : "buffered");
    TPgQuery* query = Query("SELECT DDKey, DisplayValue FROM dict WHERE CodePage = $1 ORDER BY Id",
                            unidirectional);
    // The single parameter "1252" binds to $1.
    query->Params() = {"1252"s};
    query->Open();
    // Both modes already report the three rows right after Open.
    EXPECT_EQ(query->RecordCount(), 3);
    // The values take 28 bytes as text; the server's row sizes add a header to each row.
    if (unidirectional) {
      EXPECT_GE(query->DataSize(), 28);
      // The streamed size must lie between the bytes of the values and the per-row ceiling
      // kMaxRowBytes for each of the three rows.
      EXPECT_LE(query->DataSize(), 3 * TPgQuery::kMaxRowBytes);
    } else {
      // The buffered mode counts exactly the value bytes: "&File" and "&Datei" make 5+6, "&Open"
      // and "&Öffnen" make 5+8 (Ö takes two bytes in UTF-8), and "Exit" with its NULL makes 4+0,
      // which gives 28.
      EXPECT_EQ(query->DataSize(), 28);
    }
    for (int pass = 0; pass < 2; ++pass) {  // First runs the statement again
      std::string seen;
      // RecNo counts from 1, as the expected "1:" shows.
      for (query->First(); !query->Eof(); query->Next()) {
        seen += std::to_string(query->RecNo()) + ":" + query->FieldByName("DDKey")->AsString() +
                "=" +
                (query->FieldByName("DisplayValue")->IsNull()
                     ? "<null>"
                     : query->FieldByName("DisplayValue")->AsString()) +
                ";";
      }
      EXPECT_EQ(seen, "1:&File=&Datei;2:&Open=&Öffnen;3:Exit=<null>;");
    }
    // Only the buffered query can be edited.
    EXPECT_EQ(query->CanModify(), !unidirectional);
    delete query;
  }
  // Empty results, and a statement that returns no rows.
  for (bool unidirectional : {false, true}) {
    // WHERE false returns no rows but still describes its column. So FieldCount is 1, while
    // RecordCount and DataSize are 0 and Eof holds right after Open.
    TPgQuery* empty = Query("SELECT DDKey FROM dict WHERE false", unidirectional, "Empty");
    empty->Open();
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->DataSize(), 0);
    EXPECT_EQ(empty->FieldCount(), 1);
    delete empty;
  }
  // A row of a few kilobytes counts for kMaxRowBytes only in a unidirectional query's size.
  TPgQuery* wide =
      Query("SELECT string_agg(md5(i::text), '') FROM generate_series(1, 200) i", true, "Wide");
  wide->Open();
  EXPECT_EQ(wide->DataSize(), TPgQuery::kMaxRowBytes);
  delete wide;
  TPgQuery* update = Query("UPDATE dict SET SeqNo = '1'", false, "Update");
  // Open refuses a statement that has no result rows, and names the query and the statement.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { update->Open(); },
      "Query Update: the statement returns no rows (in \"UPDATE dict SET SeqNo = '1'\")"));
  // Checked from another session: no row ends up with SeqNo '1'.
  EXPECT_EQ(Rows("SELECT count(*) FROM dict WHERE SeqNo = '1'"), "0;");
}

// A streamed text column reuses its values' room from row to row: each row shows its own value,
// whatever the rows before held (longer, shorter, NULL, empty).
TEST_F(PgTest, StreamedRowsShowEachValueWhateverTheRowBefore) {
  // nullptr stands for NULL. The order goes through long, NULL, short, two NULLs in a row, longer
  // still, empty, a tab, NULL and a last value.
  const std::vector<const char*> values = {"a value longer than a short string's room",
                                           nullptr,
                                           "x",
                                           nullptr,
                                           nullptr,
                                           "a value longer still than the first one of the column",
                                           "",
                                           "ab\tc",
                                           nullptr,
                                           "last"};
  db_->Execute("CREATE TABLE seq(n int, v text, w int)");
  for (size_t i = 0; i < values.size(); ++i) {
    // w is NULL exactly where v is, so one expectation covers both columns.
    db_->Execute("INSERT INTO seq VALUES ($1, $2, $3)",
                 {static_cast<int64_t>(i),
                  values[i] != nullptr ? TFieldData(std::string(values[i])) : TFieldData(),
                  values[i] != nullptr ? TFieldData(static_cast<int64_t>(i)) : TFieldData()});
  }
  // u repeats v, so two fields of the same row must each show the row's value.
  std::unique_ptr<TPgQuery> query(Query("SELECT v, w, v AS u FROM seq ORDER BY n", true, ""));
  query->Open();
  for (int pass = 0; pass < 2; ++pass) {  // the second pass runs the statement again
    size_t row = 0;
    for (query->First(); !query->Eof(); query->Next(), ++row) {
      SCOPED_TRACE(row);
      ASSERT_LT(row, values.size());
      for (int field : {0, 2}) {
        EXPECT_EQ(query->Fields().Fields(field)->IsNull(), values[row] == nullptr);
        // AsString reads a NULL as "", so only IsNull tells the NULL rows from the empty value in
        // row 6.
        EXPECT_EQ(query->Fields().Fields(field)->AsString(),
                  values[row] != nullptr ? values[row] : "");
      }
      EXPECT_EQ(query->Fields().Fields(1)->IsNull(), values[row] == nullptr);
    }
    // Counting after the loop proves that Eof came after exactly ten rows, in both passes.
    EXPECT_EQ(row, values.size());
  }
}

TEST_F(PgTest, WhileRowsStreamTheConnectionRunsNothingElse) {
  db_->Execute(kDictTable);
  TPgQuery* stream = Query("SELECT * FROM dict ORDER BY Id", true, "Stream");
  stream->Open();
  // Every statement on db_ is refused while Stream's rows are pending, whether run directly or
  // through another query, and the message names the query that holds the connection.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { db_->Execute("SELECT 1"); },
                                     "Connection Db is busy with the rows of query Stream"));
  TPgQuery* other = Query("SELECT * FROM dict", false, "Other");
  EXPECT_TRUE(Raises<EDatabaseError>([&] { other->Open(); },
                                     "Connection Db is busy with the rows of query Stream"));
  // Past the last row, or closed, the stream is over.
  while (!stream->Eof()) stream->Next();
  // Reading up to Eof released the connection.
  EXPECT_EQ(db_->Execute("SELECT 1"), 1);
  // First runs the statement again and busies the connection once more; only after Close can Other
  // open.
  stream->First();
  stream->Close();
  other->Open();
  EXPECT_EQ(other->RecordCount(), 3);
}

// Running the statement again while rows still stream drops them; inside a transaction that
// must not fail the transaction.
TEST_F(PgTest, FirstInATransactionRunsTheStatementAgainAndTheTransactionGoesOn) {
  db_->Execute(kDictTable);
  db_->StartTransaction();
  // Kept is not committed yet, but Stream reads on the same connection, inside the transaction,
  // and so sees it.
  db_->Execute("INSERT INTO dict(DDKey) VALUES ('Kept')");
  TPgQuery* stream = Query("SELECT DDKey FROM dict ORDER BY Id", true, "Stream");
  stream->Open();
  stream->First();  // still on the first row
  stream->Next();
  stream->First();  // past it: the statement runs again
  std::string seen;
  for (; !stream->Eof(); stream->Next()) seen += stream->Fields().Fields(0)->AsString() + ";";
  // Kept comes last by Id and is still there after the statement ran again, so dropping the old
  // stream did not abort the transaction.
  EXPECT_EQ(seen, "&File;&Open;Exit;Kept;");
  // Next past Eof and the Close after it must not throw.
  stream->Next();
  stream->Close();
  db_->Commit();
  // The commit went through, so Kept is stored: four rows.
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "4;");
}

TEST_F(PgTest, ColumnTypesChooseTheFieldClassesAndValues) {
  struct {
    const char* type;
    const char* value;  // SQL literal
    const char* field_class;
    std::string text;  // AsString
    // Size stays 0 for types that declare no length.
    int size;
  } const cases[] = {
      {"bool", "true", "TBooleanField", "True", 0},
      {"int2", "-7", "TIntegerField", "-7", 0},
      {"int4", "2147483647", "TIntegerField", "2147483647", 0},
      {"int8", "-9223372036854775808", "TIntegerField", "-9223372036854775808", 0},
      {"float4", "1.5", "TFloatField", "1.5", 0},
      {"float8", "0.1", "TFloatField", "0.1", 0},
      {"numeric(10,2)", "12.50", "TFloatField", "12.5", 0},
      {"text", "'abc'", "TStringField", "abc", 0},
      {"varchar(20)", "'abc'", "TStringField", "abc", 20},
      {"char(4)", "'ab'", "TStringField", "ab  ", 4},
      {"bytea", "'\\x00ff41'::bytea", "TBlobField",
       "\0\xff"
       "A"s,
       0},
      {"date", "'2024-02-29'", "TStringField", "2024-02-29", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // For instance "SELECT CAST(-7 AS int2) AS v".
    const std::string sql = "SELECT CAST(" + std::string(c.value) + " AS " + c.type + ") AS v";
    for (bool unidirectional : {false, true}) {
      std::unique_ptr<TPgQuery> query(Query(sql, unidirectional, ""));
      query->Open();
      TField* field = query->FieldByName("v");
      EXPECT_EQ(field->ClassName(), c.field_class);
      EXPECT_EQ(field->Size(), c.size);
      // Examples of the expected values: char(4) pads 'ab' to "ab  ", numeric 12.50 is a float
      // that reads as "12.5", and date is read as plain text.
      EXPECT_EQ(field->AsString(), c.text);
    }
  }
  // NULL of every class beside empty values, which are not NULL, and a second column of one name.
  for (bool unidirectional : {false, true}) {
    SCOPED_TRACE(unidirectional ? "unidirectional" : "buffered");
    // Two columns are named a. Columns 0 to 3 are NULLs of the integer, blob, boolean and string
    // classes; columns 4 and 5 are an empty text and an empty bytea.
    std::unique_ptr<TPgQuery> nulls(
        Query("SELECT NULL::int AS a, NULL::bytea AS a, NULL::bool AS b, NULL::text AS c,"
              " ''::text AS d, ''::bytea AS e",
              unidirectional, ""));
    nulls->Open();
    ASSERT_EQ(nulls->FieldCount(), 6);
    // The second column named a is renamed "a_1" so the two names stay apart.
    EXPECT_EQ(nulls->Fields().Fields(1)->FieldName(), "a_1");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(nulls->Fields().Fields(i)->IsNull()) << i;
    for (int i = 4; i < 6; ++i) {
      EXPECT_FALSE(nulls->Fields().Fields(i)->IsNull()) << i;
      EXPECT_EQ(nulls->Fields().Fields(i)->AsString(), "") << i;
    }
  }
}

// --- Writing

TEST_F(PgTest, EditAppendAndCancelReachTheTableThroughItsKey) {
  db_->Execute(kDictTable);
  // The key is not selected: it is read beside the rows.
  TPgQuery* query =
      Query("SELECT DDKey, DisplayValue FROM dict WHERE CodePage = '1252' ORDER BY DDKey");
  // Id is not in the select list, yet it is fetched beside the rows; FieldCount 2 shows it is not
  // exposed as a field.
  query->Open();
  EXPECT_TRUE(query->CanModify());
  // The table name is qualified by the test's schema, which is "t_" followed by the fixture and
  // test names in lower case.
  EXPECT_EQ(query->UpdateTable(), "t_pgtest_editappendandcancelreachthetablethroughitskey.dict");
  EXPECT_EQ(query->FieldCount(), 2);
  // In DDKey order the second row is &Open, whose Id is 2.
  query->Next();
  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("Ö&ffnen");
  query->FieldByName("DDKey")->SetAsString("&Open…");  // the key stays the row's
  query->Post();
  EXPECT_EQ(query->State(), dsBrowse);
  // The UPDATE found the row by the hidden Id, so the new DDKey itself is stored.
  EXPECT_EQ(Rows("SELECT Id, DDKey, DisplayValue FROM dict WHERE Id = 2"), "2|&Open…|Ö&ffnen;");
  // The second edit finds the same row through the unchanged Id, not through the DDKey that has
  // just changed.
  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("again");
  query->Post();
  EXPECT_EQ(Rows("SELECT DisplayValue FROM dict WHERE Id = 2"), "again;");

  query->Edit();
  query->FieldByName("DisplayValue")->SetAsString("lost");
  query->Cancel();
  // Cancel restores the value posted last.
  EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "again");
  query->Append();
  query->FieldByName("DDKey")->SetAsString("&Save");
  // Cancelling an Append sends nothing, so the count stays at 3.
  query->Cancel();
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "3;");

  // An appended row shows what the table stored: the serial key, a default; and can be edited at
  // once, through the key it came back with.
  db_->Execute("CREATE TABLE items(Id serial PRIMARY KEY, Name text, Qty int DEFAULT 7)");
  TPgQuery* items = Query("SELECT Name, Id, Qty FROM items ORDER BY Id", false, "Items");
  items->Open();
  items->Append();
  items->FieldByName("Name")->SetAsString("pen");
  items->Post();
  // Post shows the row as the server returned it, with serial Id 1 and Qty 7 from the default.
  EXPECT_EQ(items->FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(items->FieldByName("Qty")->AsInteger(), 7);
  items->Append();
  items->Post();  // nothing set: the table's defaults
  items->Edit();
  // This edits the row just appended, whose Id is 2, and moves its key to 10. The next edit then
  // finds the row through 10, giving "1|pen|7;10|ink|7;".
  items->FieldByName("Id")->SetAsInteger(10);
  items->Post();
  items->Edit();
  items->FieldByName("Name")->SetAsString("ink");
  items->Post();
  EXPECT_EQ(Rows("SELECT Id, Name, Qty FROM items ORDER BY Id"), "1|pen|7;10|ink|7;");
  EXPECT_EQ(items->RecordCount(), 2);
}

TEST_F(PgTest, KeyFieldsNameTheKeyOfATableWithoutPrimaryKey) {
  db_->Execute(
      "CREATE TABLE words(Code text UNIQUE, Word text); INSERT INTO words VALUES ('a', 'x')");
  // words has only a UNIQUE column and no primary key, so without KeyFields the query is
  // read-only.
  TPgQuery* plain = Query("SELECT * FROM words", false, "Plain");
  plain->Open();
  EXPECT_FALSE(plain->CanModify());
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { plain->Edit(); }, "Cannot modify a read-only dataset Plain"));
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { plain->Append(); }, "Cannot modify a read-only dataset Plain"));
  TPgQuery* keyed = Query("SELECT * FROM words", false, "Keyed");
  // 'code' matches the column created as Code, which PostgreSQL stores as code.
  keyed->SetKeyFields("code");
  keyed->Open();
  keyed->Edit();
  keyed->FieldByName("Word")->SetAsString("y");
  keyed->Post();
  EXPECT_EQ(Rows("SELECT * FROM words"), "a|y;");
  keyed->Close();
  // Semicolons separate key fields. The check happens at Open, and the error names the first field
  // that is missing.
  keyed->SetKeyFields("Code;Nope");
  EXPECT_TRUE(
      Raises<EDatabaseError>([&] { keyed->Open(); },
                             "Query Keyed: key field 'Nope' is not a column of "
                             "t_pgtest_keyfieldsnamethekeyofatablewithoutprimarykey.words"));
}

TEST_F(PgTest, OnlyQueriesOverOneTableWithAKeyAreEditable) {
  db_->Execute(kDictTable);
  db_->Execute("CREATE VIEW v AS SELECT DDKey, CodePage FROM dict");
  struct {
    const char* sql;
    bool editable;
  } const cases[] = {
      {"SELECT * FROM dict", true},
      {"SELECT DisplayValue FROM dict /* a comment */ WHERE DDKey <> 'x'", true},
      {"SELECT DISTINCT DisplayValue FROM dict", false},  // the key cannot be added
      {"SELECT DISTINCT Id, DisplayValue FROM dict", false},
      {"SELECT a.* FROM dict a, dict b WHERE a.Id = b.Id", false},
      {"SELECT DDKey, upper(DisplayValue) FROM dict", false},
      {"SELECT a.DDKey, b.DDKey FROM dict a JOIN dict b ON a.Id = b.Id + 1", false},
      {"SELECT DDKey FROM dict UNION SELECT DDKey FROM dict", false},
      {"SELECT count(*) FROM dict", false},
      {"SELECT * FROM v", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::unique_ptr<TPgQuery> query(Query(c.sql, false, "Q"));
    query->Open();
    EXPECT_EQ(query->CanModify(), c.editable);
    // UpdateTable is empty exactly when the query is not editable.
    EXPECT_EQ(query->UpdateTable().empty(), !c.editable);
    if (!c.editable) {
      EXPECT_TRUE(
          Raises<EDatabaseError>([&] { query->Edit(); }, "Cannot modify a read-only dataset Q"));
    }
  }
}

TEST_F(PgTest, AFailedPostKeepsStateAndValuesAndTheTransactionGoesOn) {
  db_->Execute(kDictTable);
  TPgQuery* query = Query("SELECT DDKey, DisplayValue FROM dict ORDER BY DDKey");
  query->Open();
  // The snapshot of the table, taken on another connection, must hold again at the end of each
  // pass.
  const std::string before = Rows("SELECT * FROM dict ORDER BY DDKey");
  for (bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "in a transaction" : "autocommit");
    if (in_transaction) {
      db_->StartTransaction();
      db_->Execute("INSERT INTO dict(DDKey) VALUES ('Kept')");
    }
    query->First();
    query->Edit();
    query->FieldByName("DisplayValue")->SetAsString("new");
    // Another row already holds Exit, and DDKey is UNIQUE.
    query->FieldByName("DDKey")->SetAsString("Exit");  // UNIQUE
    // The message shows the UPDATE built for Post: every field assigned, the row found by the
    // hidden id, and every column returned.
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] { query->Post(); },
        "duplicate key value violates unique constraint \"dict_ddkey_key\" (in \"UPDATE "
        "t_pgtest_afailedpostkeepsstateandvaluesandthetransactiongoeson.dict SET \"ddkey\" = $1, "
        "\"displayvalue\" = $2 WHERE \"id\" = $3 RETURNING \"id\", \"ddkey\", "
        "\"displayvalue\"\")"));
    // After the failed Post the state stays dsEdit and the typed values stay.
    EXPECT_EQ(query->State(), dsEdit);
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "Exit");
    EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "new");
    query->Cancel();
    // Cancel returns to the row as it was read, &File, which comes first in DDKey order.
    EXPECT_EQ(query->FieldByName("DDKey")->AsString(), "&File");

    query->Append();
    query->FieldByName("DisplayValue")->SetAsString("no key");  // NOT NULL
    // DDKey is NOT NULL and was never set.
    EXPECT_THROW(query->Post(), EDatabaseError);
    EXPECT_EQ(query->State(), dsInsert);
    EXPECT_EQ(query->FieldByName("DisplayValue")->AsString(), "no key");
    query->Cancel();
    // A Post after the failures goes through, in the same transaction.
    query->First();
    query->Edit();
    query->FieldByName("DisplayValue")->SetAsString("&Datei");
    query->Post();
    EXPECT_EQ(db_->InTransaction(), in_transaction);
    if (in_transaction) {
      db_->Commit();  // what the transaction did before the failures stays
      EXPECT_EQ(Rows("SELECT count(*) FROM dict WHERE DDKey = 'Kept'"), "1;");
      // Removes Kept so that the table matches the snapshot again.
      db_->Execute("DELETE FROM dict WHERE DDKey = 'Kept'");
    }
    // "&Datei" was the first row's value all along, so the table must equal the snapshot.
    EXPECT_EQ(Rows("SELECT * FROM dict ORDER BY DDKey"), before);
  }
}

TEST_F(PgTest, ByteaKeepsEveryByteAndTextRefusesAZeroByte) {
  db_->Execute("CREATE TABLE blobs(Id int PRIMARY KEY, Data bytea, Note text)");
  std::string all_bytes;
  // Every byte value from 0 to 255, once each.
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  // An empty value, one zero byte, a zero byte among a quote, a backslash, a newline and the text
  // \x00, and all 256 bytes.
  const std::string values[] = {""s, "\0"s, "a\0b\\x00'\"\n"s, all_bytes};
  TPgQuery* query = Query("SELECT * FROM blobs ORDER BY Id");
  query->Open();
  for (size_t i = 0; i < std::size(values); ++i) {
    query->Append();
    query->FieldByName("Id")->SetAsInteger(static_cast<int64_t>(i));
    query->FieldByName("Data")->SetAsString(values[i]);
    query->Post();
    EXPECT_EQ(query->FieldByName("Data")->AsString(), values[i]) << i;  // as the server returned it
  }
  query->First();
  query->Edit();
  // Replaces row 0 with 512 bytes.
  query->FieldByName("Data")->SetAsString(all_bytes + all_bytes);
  query->Post();
  for (bool unidirectional : {false, true}) {
    std::unique_ptr<TPgQuery> back(Query("SELECT Data FROM blobs ORDER BY Id", unidirectional, ""));
    back->Open();
    for (size_t i = 0; i < std::size(values); ++i, back->Next()) {
      // Both modes must return every byte of every row.
      EXPECT_EQ(back->Fields().Fields(0)->AsString(), i == 0 ? all_bytes + all_bytes : values[i]);
    }
  }
  query->Edit();
  query->FieldByName("Note")->SetAsString("a\0b"s);
  // A zero byte in a text column is refused with the column's name. The state stays dsEdit, as for
  // any failed Post.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { query->Post(); },
      "Value of column blobs.note holds a zero byte, which PostgreSQL text cannot store"));
  EXPECT_EQ(query->State(), dsEdit);
  query->Cancel();
}

// --- A server that goes away

TEST_F(PgTest, ALostServerIsAnErrorAndTheConnectionComesBack) {
  db_->Execute("CREATE TABLE n(v int PRIMARY KEY); INSERT INTO n SELECT generate_series(1, 1000)");
  // More rows than the socket's buffers hold: the server is still sending when it goes.
  TPgQuery* stream = Query("SELECT v FROM generate_series(1, 5000000) v", true, "Stream");
  // The pid is read before Open, because once Stream streams, the connection runs nothing else.
  int64_t pid = BackendPid();
  stream->Open();
  TerminateBackend(pid);
  // The rows already on their way may still come: the end of the stream is an error.
  try {
    while (!stream->Eof()) stream->Next();
    ADD_FAILURE() << "the stream ended without an error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("(in \"SELECT v FROM generate_series(1, 5000000) v\")"),
              std::string::npos)
        << e.Message();
    // libpq's words first ("terminating connection due to administrator command", or "server
    // closed the connection unexpectedly", as the race of the two goes).
    EXPECT_GT(e.Message().find(" (in "), 20u) << e.Message();
  }
  // The next statement connects again.
  stream->Close();
  stream->SQL()->SetText("SELECT v FROM n");
  stream->Open();
  int rows = 0;
  for (; !stream->Eof(); stream->Next()) ++rows;
  // All 1000 rows come back from n, which was created before the server was lost.
  EXPECT_EQ(rows, 1000);

  // Within a transaction the connection does not silently go on outside it.
  stream->Close();
  db_->StartTransaction();
  db_->Execute("INSERT INTO n VALUES (0)");
  TerminateBackend(BackendPid());
  // The first statement after the loss fails. The second is refused, because the connection does
  // not reconnect in the middle of a transaction.
  EXPECT_THROW(db_->Execute("INSERT INTO n VALUES (-1)"), EDatabaseError);
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { db_->Execute("INSERT INTO n VALUES (-2)"); },
      "Connection Db lost its server during a transaction; roll it back first"));
  // Rollback clears the lost transaction, so db_ can start again.
  db_->Rollback();
  // Nor does Commit commit nothing on a new connection.
  db_->StartTransaction();
  db_->Execute("INSERT INTO n VALUES (0)");
  TerminateBackend(BackendPid());
  EXPECT_THROW(db_->Execute("INSERT INTO n VALUES (-1)"), EDatabaseError);
  // Commit after a loss fails and still ends the transaction.
  EXPECT_THROW(db_->Commit(), EDatabaseError);
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(db_->Execute("SELECT 1"), 1);
  // count 1000 and min 1 show that neither 0 nor -1 was stored.
  EXPECT_EQ(Rows("SELECT count(*), min(v) FROM n"), "1000|1;");
}

// --- Copy

TEST_F(PgTest, CopyStoresEveryValueAsItIsOrNothing) {
  db_->Execute("CREATE TABLE dict(DDKey text, CodePage text, DisplayValue text UNIQUE)");
  // The values hold a tab, newlines with and without a carriage return, a backslash, and the
  // sequences \N and \., which the COPY text format otherwise reads as NULL and end of data. e is
  // empty.
  const std::string a = "tab\there", b = "line\nbreak\r\n", c = "back\\slash \\N \\.", e = "";
  {
    // The constructor starts the COPY, as the error for a missing table shows. Rows are passed as
    // pointers, and nullptr stores NULL.
    TPgCopy copy(*db_, "dict", {"DDKey", "CodePage", "DisplayValue"});
    copy.AddRow({&a, nullptr, &b});
    copy.AddRow({&c, &e, &a});
    // Finish returns the number of rows stored.
    EXPECT_EQ(copy.Finish(), 2);
  }
  // ORDER BY 1 puts c ("back...") before a ("tab..."). The empty CodePage stays empty, and only
  // the NULL shows as <null>.
  EXPECT_EQ(Rows("SELECT DDKey, coalesce(CodePage, '<null>'), DisplayValue FROM dict ORDER BY 1"),
            c + "||" + a + ";" + a + "|<null>|" + b + ";");
  // Abandoned (a zero byte), or refused by the server at its end: nothing of it is stored.
  const std::string zero = "a\0b"s;
  {
    TPgCopy copy(*db_, "dict", {"DDKey", "CodePage", "DisplayValue"});
    copy.AddRow({&e, &e, &e});
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] {
          // The zero byte is refused at AddRow. The copy is then abandoned when it goes out of
          // scope, so the row added before it is not stored either.
          copy.AddRow({&zero, &e, &e});
        },
        "Value of column dict.DDKey holds a zero byte, which PostgreSQL text cannot store"));
  }
  {
    TPgCopy copy(*db_, "dict", {"DDKey", "CodePage", "DisplayValue"});
    copy.AddRow({&e, &e, &e});
    // b is already stored in DisplayValue by the first copy, so the server refuses the data at
    // Finish.
    copy.AddRow({&e, &e, &b});  // UNIQUE
    EXPECT_THROW(copy.Finish(), EDatabaseError);
    EXPECT_TRUE(Raises<EDatabaseError>(
        [&] {
          // After a failed Finish, the copy accepts no more rows.
          copy.AddRow({&e, &e, &e});
        },
        "The copy into dict is finished"));
  }
  // Only the first copy's two rows remain.
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "2;");
  // The constructor itself throws for a missing table, and the message quotes the COPY statement
  // it tried to run.
  EXPECT_TRUE(Raises<EDatabaseError>(
      [&] { TPgCopy copy(*db_, "nowhere", {"x"}); },
      "relation \"nowhere\" does not exist (in \"COPY nowhere (x) FROM STDIN\")"));
  EXPECT_EQ(db_->Execute("SELECT 1"), 1);  // the connection is free again
}

// --- Form files

// `text` with its quotes doubled, for a quoted string of a form file.
std::string Doubled(const std::string& text) {
  std::string doubled;
  // For example, it's becomes it''s.
  for (char c : text) doubled += c == '\'' ? "''" : std::string(1, c);
  return doubled;
}

// Form files write the published properties in this order; a query links only to a connection of
// its own backend.
TEST(PgForm, PublishedPropertiesKeepTheirOrderAndTheConnectionItsClass) {
  const struct {
    TClass cls;
    std::vector<std::string> names;
  } cases[] = {
      {TPgConnection::StaticClass(), {"Name", "Tag", "ConnectionString", "Connected"}},
      {TPgQuery::StaticClass(),
       {"Name", "Tag", "Active", "ReadOnly", "BeforePost", "AfterPost", "Connection", "SQL",
        "Unidirectional", "KeyFields"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->Name());
    std::vector<std::string> names;
    // Properties yields the published properties in the order form files write them.
    for (const TPropInfo* prop : c.cls->Properties()) names.push_back(prop->name);
    EXPECT_EQ(names, c.names);
  }
  const TPropInfo* connection = TPgQuery::StaticClass()->FindProperty("Connection");
  ASSERT_NE(connection, nullptr);
  // Connection's value class is TPgConnection, so a query can only link to a connection of that
  // class.
  EXPECT_EQ(connection->value_class(), TPgConnection::StaticClass());
}

TEST_F(PgTest, ConnectionAndQueryOpenOnceTheFormIsRead) {
  // Registers the classes so that ReadForm can find TPgConnection and TPgQuery.
  RegisterPgClasses();
  db_->Execute(kDictTable);
  // The connection string goes between quotes, with its own quotes doubled.
  const std::string connection =
      "  object Db: TPgConnection\n"
      "    ConnectionString = '" +
      Doubled(schema_->ConnectionString()) +
      "'\n"
      "    Connected = True\n"
      "  end\n";
  const std::string query =
      "  object Query: TPgQuery\n"
      "    Connection = Db\n"
      "    SQL.Strings = (\n"
      "      'SELECT *'\n"
      "      'FROM dict ORDER BY DDKey')\n"
      "    Active = True\n"
      "  end\n";
  // In the second order Query appears before Db in the file, yet it must still link to Db and open
  // once the whole form is read.
  for (const std::string& body : {connection + query, query + connection}) {
    SCOPED_TRACE(body);
    TFormReadOptions options;
    options.file_name = "Data.dfm";
    std::unique_ptr<TComponent> module =
        ReadForm("object Data: TDataModule\n" + body + "end\n", options);
    auto* db = As<TPgConnection>(module->FindComponent("Db"));
    auto* dataset = As<TPgQuery>(module->FindComponent("Query"));
    ASSERT_NE(db, nullptr);
    ASSERT_NE(dataset, nullptr);
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(dataset->Active());
    EXPECT_EQ(dataset->RecordCount(), 3);
    EXPECT_EQ(dataset->FieldByName("DDKey")->AsString(), "&File");
    const std::string written = WriteForm(*module);
    EXPECT_NE(written.find("    Connected = True\n"), std::string::npos) << written;
    EXPECT_NE(written.find("    Active = True\n"), std::string::npos) << written;
    // Unidirectional and KeyFields keep their defaults, so they are not written.
    EXPECT_EQ(written.find("Unidirectional"), std::string::npos) << written;
    EXPECT_EQ(written.find("KeyFields"), std::string::npos) << written;
    // Reading the written text and writing it again must give the same text.
    EXPECT_EQ(WriteForm(*ReadForm(written, options)), written);
  }
}

}  // namespace
}  // namespace kivo
