// SQLite databases as datasets: a connection to a database file and queries over it.
//
// TSQLiteConnection owns the handle of one database file; TSQLiteQuery is a dataset (DB.h) whose
// rows are the result of a SELECT statement run on a connection:
//
//   TSQLiteConnection db(&form);
//   db.SetDatabaseName("dict.db");
//   db.Open();                                    // creates the file when it does not exist
//   db.Execute("CREATE TABLE dict(DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT)");
//   TSQLiteQuery query(&form);
//   query.SetConnection(&db);
//   query.SQL()->SetText("SELECT * FROM dict");
//   query.Open();
//   query.Append();
//   query.FieldByName("DDKey")->SetAsString("&File");
//   query.Post();                                 // INSERT INTO "main"."dict" …
//
// In a form file (Connected and Active take effect once the whole form is read):
//
//   object Db: TSQLiteConnection
//     DatabaseName = 'dict.db'
//     Connected = True
//   end
//   object Query: TSQLiteQuery
//     Connection = Db
//     SQL.Strings = (
//       'SELECT * FROM dict')
//     Active = True
//   end
//
// Two modes. A buffered query (Unidirectional false, the default) fetches every row into memory
// when it opens; RecordCount and RecNo count those rows, and the rows can be edited and appended.
// A unidirectional query keeps only the current row: Next steps the statement, First runs it
// again from the start, and RecordCount runs `SELECT count(*) FROM (<sql>)` once, on the first
// request, so a dictionary can size its table before the pass. A unidirectional query is
// read-only.
//
// Editing. A buffered query is editable when its statement is a plain `SELECT … FROM` (no WITH,
// DISTINCT, GROUP BY, UNION, INTERSECT or EXCEPT at its top level) whose every column is a column
// of one and the same table, and that table has a rowid (not a view, not WITHOUT ROWID). The
// query then runs `SELECT _rowid_, <the statement's columns> …` instead of the statement as
// written, and keeps the rowid of each row beside it (it is no field). Post of an edited row runs
// `UPDATE <table> SET <changed columns> WHERE _rowid_ = ?`; Post of an appended row runs
// `INSERT INTO <table> (<columns that are not null>) VALUES (…)` (a column left null takes its
// declared default) and learns the new rowid. Either way the fields then show what the table
// stored (defaults, an INTEGER PRIMARY KEY assigned, affinity conversions, what a trigger or a
// generated column made of the row): an updated row is read back; an inserted row is read back
// unless the table cannot have stored anything else than the fields hold (a UTF-8 database, no
// trigger in the table's schema or in temp, no generated column, every value written kept as it
// is by its column's affinity and every column left null without a default; the new rowid then
// fills an INTEGER PRIMARY KEY left null). The statements are prepared at the first Post that
// needs them and kept while the query is open, so a run of Posts compiles no SQL. Each Post runs
// inside a savepoint: a failed Post (a constraint, a trigger, a busy database) stores nothing and
// leaves the dataset's state and values as they were. Outside a transaction each Post is
// committed at once, and so pays a journal sync of its own: a run of many Posts (a
// SaveDataToDataSet, a ReplaceDataSetContent) belongs between StartTransaction and Commit, where
// it syncs once. Any other statement (a join, a view, an aggregate, an expression
// column) gives a read-only query, and Edit raises EDatabaseError "Cannot modify a read-only
// dataset Query1". Editing relies on the column metadata of SQLite
// (SQLITE_ENABLE_COLUMN_METADATA, on in Debian's library): a library without it does not link.
// A table that declares its own column named `_rowid_` is not supported for editing.
//
// Field classes, from the column's declared type (letter case ignored, tested in this order):
//   contains "BOOL"                         TBooleanField
//   contains "INT"                          TIntegerField
//   contains "CLOB"                         TMemoField
//   contains "CHAR" or "TEXT"               TStringField (size n of CHAR(n)/VARCHAR(n), else 0)
//   contains "BLOB"                         TBlobField
//   contains "IMAGE" or "GRAPHIC"           TGraphicField
//   contains "REAL", "FLOA", "DOUB",
//            "NUMERIC" or "DEC"             TFloatField
//   anything else (DATE, …)                 TStringField
// A TEXT column is a TStringField, not a memo: string fields here hold bytes of any length, so
// nothing is lost, and a dictionary table's TEXT columns read as the text fields they are. A
// column without declared type (an expression, or a table column declared without one) takes its
// class from the storage class of its value in the first row: INTEGER → TIntegerField, REAL →
// TFloatField, BLOB → TBlobField, TEXT or NULL (or no row) → TStringField. Fields are named as
// SQLite names the columns; a second column of the same name (a join's) becomes "Name_1".
//
// Values are read and bound with their lengths, never as C strings: a TEXT value with a zero byte
// and a BLOB come back byte for byte. Blob and graphic fields bind as BLOB, string and memo fields
// as TEXT. A string or blob field takes any value, an INTEGER or REAL in
// the text SQLite gives it. An integer field takes INTEGER, and REAL values that are whole
// numbers; a float field INTEGER and REAL; a Boolean field INTEGER and REAL (non-zero is true).
// Any other value (the text 'abc' in an INTEGER column, say) is an error that names the column,
// its table and the row, never a silent zero:
//   Value 'abc' of column dict.Qty in row 3 is not an integer (in "SELECT * FROM dict")
//
// Errors: EDatabaseError, with SQLite's own message and the statement it came from (the
// statement cut after 200 bytes):
//   no such table: dict (in "SELECT * FROM dict")
//   UNIQUE constraint failed: dict.DDKey (in "INSERT INTO "main"."dict" ("DDKey") VALUES (?)")
//   Cannot open database "words.txt": file is not a database
//   database is locked (in "UPDATE "main"."dict" SET …")
// A database that another connection keeps locked is waited for BusyTimeout milliseconds (5000
// by default) before the error.
//
// What it relies on: SQLite 3's C API (libsqlite3, linked privately): sqlite3_open_v2,
// sqlite3_close_v2, sqlite3_busy_timeout, sqlite3_prepare_v2 (its tail for scripts),
// sqlite3_step, sqlite3_reset, sqlite3_finalize, sqlite3_column_type/_int/_int64/_text,
// sqlite3_column_value read with sqlite3_value_type/_int64/_double and sqlite3_value_blob/_text
// with sqlite3_value_bytes (values of a connection that one thread uses), sqlite3_column_decltype,
// sqlite3_column_database_name/_table_name/_origin_name, sqlite3_bind_blob64/_text64 with their
// lengths, sqlite3_bind_int64/_double/_null, sqlite3_bind_parameter_count/_index,
// sqlite3_last_insert_rowid, sqlite3_changes, sqlite3_get_autocommit, sqlite3_stmt_status
// (SQLITE_STMTSTATUS_REPREPARE: a changed schema) and sqlite3_errmsg.
//
// Ownership: a connection owns its database handle (closed by Close and by its destructor); a
// query owns its statement. A query refers to its connection without owning it (free
// notification); a connection lists its queries without owning them. Closing a connection closes
// its open queries first; destroying it clears their Connection.
//
// Threads: user-interface thread only, like every component. One connection is never used from
// two threads: it opens its handle without SQLite's per-connection mutex (SQLITE_OPEN_NOMUTEX).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/rtl/Component.h"
#include "kivo/rtl/Strings.h"
#include "kivo/rtl/db/BufferedRows.h"
#include "kivo/rtl/db/CustomQuery.h"
#include "kivo/rtl/db/DB.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kivo {

class TSQLiteQuery;

// Message formats.
inline constexpr const char* SSQLiteCannotOpen = "Cannot open database \"%s\": %s";
inline constexpr const char* SSQLiteNoDatabaseName = "Connection %s has no DatabaseName";
inline constexpr const char* SSQLiteConnectedChange =
    "Cannot change the DatabaseName of connection %s while it is connected";
inline constexpr const char* SSQLiteManyStatements =
    "Query %s: more than one statement (in \"%s\")";
inline constexpr const char* SSQLiteParamNotFound = "Parameter '%s' not found (in \"%s\")";
inline constexpr const char* SSQLiteParamRange =
    "Parameter %s out of range: the statement has %s (in \"%s\")";
inline constexpr const char* SSQLiteRowNotKept =
    "Query %s: the row appended last is not kept (KeepPostedRows is false)";
inline constexpr const char* SSQLiteScriptParams = "Parameters need a single statement (in \"%s\")";

// A value to bind to a parameter of a statement. Text binds as TEXT and `blob` as BLOB, each with
// its length.
struct TSQLiteParam {
  std::string name;  // ":name", "@name", "$name" or "name" (":" assumed); empty: by position
  int position = 0;  // 1-based, when `name` is empty
  TFieldData value;
  bool blob = false;  // bind a string as BLOB rather than TEXT
};

class TSQLiteConnection : public TCustomConnection {
  KIVO_CLASS(TSQLiteConnection, TCustomConnection)

  explicit TSQLiteConnection(TComponent* owner);
  // Closes the connection (its open queries first).
  ~TSQLiteConnection() override;

  // The database file. Published. Throws: EDatabaseError "Cannot change the DatabaseName of
  // connection X while it is connected".
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& name);
  // Milliseconds to wait for a lock that another connection holds before a statement fails with
  // "database is locked". Published; default 5000. Takes effect at once when connected.
  int BusyTimeout() const { return busy_timeout_; }
  void SetBusyTimeout(int milliseconds);

  // Opens the file, creating it when it does not exist, and reads its schema, so that a file that
  // is no database fails here. Does nothing when connected.
  // Throws: EDatabaseError "Connection X has no DatabaseName"; EDatabaseError "Cannot open
  // database "f.db": file is not a database" (SQLite's reason); the connection stays closed.
  void Open() override;
  // Closes the open queries of the connection, rolls back an open transaction and closes the
  // file. Does nothing when closed. Never throws.
  void Close() final;
  // Published, with SetConnected: read from a form file, it takes effect in Loaded.
  bool Connected() const final { return db_ != nullptr; }

  // Begins a transaction: Posts and Executes are committed together by Commit.
  // Throws: EDatabaseError "Connection X is not connected"; "Connection X is already in a
  // transaction"; SQLite's errors.
  void StartTransaction();
  // Throws: EDatabaseError "Connection X is not in a transaction"; SQLite's errors (a deferred
  // constraint, a busy database: the transaction then stays open).
  void Commit();
  // Throws: EDatabaseError "Connection X is not in a transaction".
  void Rollback();
  // Whether a transaction is open (also one begun by Execute("BEGIN")).
  bool InTransaction() const;

  // Runs statements that return no rows (rows of a SELECT are stepped and dropped): `sql` may hold
  // several, separated by ";". `params` bind by position (?, ?1 …) and need a single statement;
  // strings bind as TEXT (`CAST(? AS BLOB)` stores one as a BLOB, byte for byte).
  // Returns the rows the last statement changed.
  // Throws: EDatabaseError "Connection X is not connected"; SQLite's error with the statement;
  // "Parameters need a single statement". Statements before a failing one stay done.
  int Execute(std::string_view sql, const std::vector<TFieldData>& params = {});
  // The rowid of the last row inserted on this connection.
  int64_t LastInsertRowId() const;

  // The SQLite handle, for code that needs the C API itself; null when closed.
  // Ownership: stays the connection's.
  sqlite3* Handle() const { return db_.get(); }

 private:
  friend class TSQLiteQuery;

  struct TCloser {
    void operator()(sqlite3* db) const;
  };

  std::unique_ptr<sqlite3, TCloser> db_;
  std::string database_name_;
  int busy_timeout_ = 5000;
};

// A dataset over the rows of a SELECT statement on a connection; see the top of the file.
class TSQLiteQuery : public TCustomQuery {
  KIVO_CLASS(TSQLiteQuery, TCustomQuery)

  // The most bytes a row counts for in the DataSize of a unidirectional query.
  static constexpr int64_t kMaxRowBytes = 1024;

  explicit TSQLiteQuery(TComponent* owner);
  // Closes the query and leaves its connection.
  ~TSQLiteQuery() override;

  // The connection, not owned; cleared by Notification. Published. Opening the query connects it
  // when it is not connected. Setting another one closes the query.
  TSQLiteConnection* Connection() const {
    return static_cast<TSQLiteConnection*>(CustomConnection());
  }
  void SetConnection(TSQLiteConnection* connection) { SetCustomConnection(connection); }
  // SQL and Unidirectional: TCustomQuery's (CustomQuery.h), published here after Connection.

  // Whether a buffered query keeps the rows it appends. Published; default true. When false the
  // query is an append-only writer: a row appended and posted is inserted and then shows as the
  // current row (with what the table stored) until the cursor moves, but joins no row list, so
  // that a run of a million Appends holds one row in memory. Meanwhile RecordCount and DataSize
  // count only the rows read at Open (and those appended while it was true), RecNo is 0, Next
  // finds Eof, First goes back to the rows read, and Edit of the unkept row raises
  // EDatabaseError "Query X: the row appended last is not kept (KeepPostedRows is false)". Rows
  // read at Open stay editable. Changing it while open affects the Posts that follow.
  bool KeepPostedRows() const { return keep_posted_rows_; }
  void SetKeepPostedRows(bool keep) { keep_posted_rows_ = keep; }

  // Values for the statement's parameters, bound each time it runs. Throws at Open:
  // EDatabaseError "Parameter ':x' not found (in …)"; "Parameter 3 out of range: the statement has
  // 2 (in …)".
  std::vector<TSQLiteParam>& Params() { return params_; }
  // Sets (or adds) the parameter named `name`, or at `position`.
  void SetParam(const std::string& name, TFieldData value, bool blob = false);
  void SetParam(int position, TFieldData value, bool blob = false);

  // The table that edits write to ("main"."dict"), empty for a read-only query. Known once open.
  const std::string& UpdateTable() const { return update_table_; }

 protected:
  // Throws: EDatabaseError "Query X has no connection"; "Query X has no SQL statement";
  // "Query X: the statement returns no rows (in …)"; the connection's Open errors; SQLite's
  // errors; a value that does not fit its field (see the top).
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalNext() override;
  int GetRecordCount() const override;
  int GetRecNo() const override;
  // Buffered: the bytes of the rows held, numbers and Booleans counted as their longest text.
  // Unidirectional: the bytes of the connection's databases (page_count × page_size of each),
  // which hold every value a query reads from a table, but at most kMaxRowBytes a row of
  // RecordCount, so that a small table in a large database is not taken for the whole; 0 when
  // SQLite cannot tell.
  int64_t GetDataSize() const override;
  bool GetCanModify() const override;
  // Throws: EDatabaseError when the current row is an appended row that was not kept.
  void InternalEdit() override;
  void InternalPost() override;

 private:
  friend class TSQLiteConnection;

  struct TStatementCloser {
    void operator()(sqlite3_stmt* statement) const;
  };
  using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;
  // A statement kept with its text (for messages) and the buffer columns it writes; a Post that
  // writes other columns prepares its own.
  struct TCachedStatement {
    TStatement statement;
    std::string sql;
    std::vector<size_t> columns;
  };

  // One column of the result: what reading and writing it needs.
  struct TColumn {
    std::string origin;  // the table's column name; empty for an expression
    std::string table;   // the table's name, for messages; empty for an expression
    TFieldType type = ftString;
  };

  // Prepares `sql` and binds the parameters. Throws: SQLite's error with the statement.
  TStatement Prepare(const std::string& sql) const;
  // Prepares the statement with the rowid in front when the query can be edited; else as written.
  TStatement PrepareForOpen(const std::string& sql);
  // Steps `statement`; true on a row, false at its end. Throws: SQLite's error.
  bool Step(sqlite3_stmt* statement, const std::string& sql) const;
  // Sets `out` to the value of result column `column` converted for field `field`; `row` (1-based)
  // is for the message. Throws: EDatabaseError when the value does not fit the field.
  void ReadValueInto(sqlite3_stmt* statement, int column, int field, int64_t row,
                     TFieldData& out) const;
  // Reads the current row of `statement_` into the dataset's buffer.
  void ReadRow(int64_t row);
  // Reads row `rowid` of the update table into `values`; false when it is gone.
  bool ReadStored(int64_t rowid, int64_t row, std::vector<TFieldData>& values);
  // Whether the row just inserted from the buffer (the columns `written_`, the key `rowid`) holds
  // exactly the buffer's values, so that reading it back can be skipped: see PostShape.
  bool InsertedAsBuffered();
  // Reads what the update table declares (affinities, defaults, generated columns, triggers).
  void ReadPostShape();
  // The INSERT (or UPDATE) statement writing `columns`, from `cached` or prepared into it.
  sqlite3_stmt* CachedStatement(TCachedStatement& cached, const std::vector<size_t>& columns,
                                bool inserting);

  bool keep_posted_rows_ = true;
  std::vector<TSQLiteParam> params_;

  // While open.
  std::string open_sql_;  // the statement as written, which messages name
  TStatement statement_;
  std::vector<TColumn> columns_;
  bool utf8_ = true;             // the database keeps text as UTF-8 (PRAGMA encoding)
  int skip_ = 0;                 // 1 when result column 0 is the hidden rowid
  int rowid_field_ = -1;         // the field that is the table's INTEGER PRIMARY KEY, or -1
  std::string update_table_;     // quoted "db"."table"; empty: read-only
  bool pending_row_ = false;     // unidirectional: the statement stands on a row not yet delivered
  bool statement_done_ = false;  // unidirectional: the statement has reached its end
  int64_t position_ = 0;         // unidirectional: rows delivered since the last run
  mutable int64_t count_ = -1;   // unidirectional: RecordCount, once asked
  // Editing: statements prepared at the first Post that needs them and kept while open, so that a
  // run of Posts compiles no SQL.
  TCachedStatement insert_;
  TCachedStatement update_;
  TCachedStatement read_back_;   // SELECT <columns> FROM <table> WHERE _rowid_ = ?
  TStatement savepoint_;         // SAVEPOINT kivo_post
  TStatement release_;           // RELEASE kivo_post
  std::vector<size_t> written_;  // the columns the current Post writes
  std::string update_database_;  // the update table's schema and name, unquoted
  std::string update_name_;
  // What the update table declares, for each column of the query, read at the first insert and
  // again after the schema changed (the insert statement was prepared again). An inserted row
  // is read back unless it cannot differ from the buffer: the database is UTF-8, no trigger
  // exists in the table's schema or temp, and each column is either written with a value that
  // its affinity keeps as it is, or left null with no default and not generated (the INTEGER
  // PRIMARY KEY takes the new rowid).
  struct TPostShape {
    bool known = false;
    bool plain = false;          // UTF-8, no triggers
    std::vector<char> affinity;  // 'I'nteger, 'T'ext, 'B'lob (none), 'R'eal, 'N'umeric
    std::vector<bool> has_default;
    std::vector<bool> generated;
  };
  TPostShape shape_;
  // Buffered: the rows and the current one, which may be an appended row that was not kept;
  // each row's rowid (0 when read-only).
  TBufferedRows<int64_t> rows_;
};

}  // namespace kivo
