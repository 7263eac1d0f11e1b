// PostgreSQL databases as datasets: a connection to a server and queries over it.
//
// TPgConnection owns one libpq connection; TPgQuery is a dataset (DB.h) whose rows are the
// result of a SELECT statement run on a connection:
//
//   TPgConnection db(&form);
//   db.SetConnectionString("postgresql:///translations");   // or "host=/run/pg dbname=t"
//   db.Open();
//   db.Execute("CREATE TABLE dict(Id serial PRIMARY KEY, DDKey text, DisplayValue text)");
//   TPgQuery query(&form);
//   query.SetConnection(&db);
//   query.SQL()->SetText("SELECT * FROM dict");
//   query.Open();
//   query.Append();
//   query.FieldByName("DDKey")->SetAsString("&File");
//   query.Post();                         // INSERT INTO "public"."dict" (…) VALUES (…) RETURNING …
//
// In a form file (Connected and Active take effect once the whole form is read):
//
//   object Db: TPgConnection
//     ConnectionString = 'postgresql:///translations'
//     Connected = True
//   end
//   object Query: TPgQuery
//     Connection = Db
//     SQL.Strings = (
//       'SELECT * FROM dict')
//     Active = True
//   end
//
// Two modes. A buffered query (Unidirectional false, the default) fetches every row into memory
// when it opens; RecordCount and RecNo count those rows, and the rows can be edited and appended.
// A unidirectional query fetches its rows one at a time as Next asks for them (libpq's single-row
// mode), so a large table is never held whole in client memory; First runs the statement again
// (unless the query still stands on its first row), after reading and dropping what is left of
// the rows before.
// Its RecordCount and DataSize come from `SELECT count(*), sum(pg_column_size(…)) FROM (<sql>)`,
// run when the query opens, before the pass starts (while the rows stream, the connection can run
// no other statement). A unidirectional query is read-only, and while its rows stream its
// connection refuses other statements with "Connection X is busy with the rows of query Y"; the
// stream ends at the last row, at Close, or at a First that runs the statement again.
//
// Editing. A buffered query is editable when every column of its result is a column of one and
// the same table (libpq's PQftable and PQftablecol, from the statement's description: a view, a
// join of two tables or an expression column make it read-only) and the key of its rows is known:
// KeyFields names the key's fields (";"-separated), or else it is the table's primary key, read
// from the catalog (pg_index.indisprimary). A key that the statement does not select is read
// beside each row, unseen (the query runs `SELECT <key columns>, <the statement's columns> …`).
// Either way the statement must be a plain `SELECT` over one table (no DISTINCT, GROUP BY, JOIN,
// second FROM item, UNION, INTERSECT, EXCEPT, WINDOW or dollar quoting at its top level), which a
// self-join would not be although its columns all come from one table; else it is read-only. Post
// of an edited row runs `UPDATE <table> SET <changed columns> WHERE <key> = <the row's key as it
// was read> RETURNING <the row>`; Post of an appended row runs `INSERT INTO <table> (<columns not
// null>) VALUES (…) RETURNING <the row>`. Either way the fields then show what the table stored
// (defaults, a serial key, what a trigger made of the row). Rows are never found by their physical
// place (ctid), which an update or a vacuum changes. A statement whose rows have no key is
// read-only: Edit and Append raise EDatabaseError "Cannot modify a read-only dataset Query1".
//
// Inside a transaction PostgreSQL aborts the whole transaction at the first failing statement.
// Each Post inside a transaction therefore runs within a savepoint, released when the Post
// succeeds and rolled back to when it fails: a failed Post (a constraint, a trigger) stores
// nothing, leaves the dataset's state and values as they were, and the rows posted before it stay
// in the transaction, to be committed by Commit. Outside a transaction each Post is its own
// transaction, committed at once.
//
// Field classes, from the column's type:
//   bool                                    TBooleanField
//   int2, int4, int8, oid                   TIntegerField
//   float4, float8, numeric                 TFloatField
//   bytea                                   TBlobField
//   text, varchar(n), bpchar(n), name, …    TStringField (size n of varchar(n)/char(n), else 0)
//   anything else (date, json, …)           TStringField, with the server's text for the value
// Fields are named as the server names the columns; a second column of the same name becomes
// "Name_1".
//
// Values. Rows are read in the text format, each value with its length; a bytea value is
// decoded by PQunescapeBytea, so its zero bytes come back. Values are written as parameters:
// blob and graphic fields as binary bytea parameters (any bytes), the others in the text format.
// A text value of PostgreSQL cannot hold a zero byte: writing one is an EDatabaseError naming the
// column, never a value cut short:
//   Value of column dict.DisplayValue holds a zero byte, which PostgreSQL text cannot store
// The database's encoding checks text values: a UTF8 database refuses bytes that are not UTF-8
// (the server's error); a database created with ENCODING 'SQL_ASCII' keeps the bytes of any code
// page as they are.
//
// Errors: EDatabaseError, with libpq's message and the statement it came from (cut after 200
// bytes):
//   relation "dict" does not exist (in "SELECT * FROM dict")
//   duplicate key value violates unique constraint "dict_pkey" (in "INSERT INTO …")
//   Cannot connect to "host=/nowhere": connection to server on socket … failed: …
// A server that goes away is met by the next statement, which fails with libpq's message
// ("server closed the connection unexpectedly", "no connection to the server") and its
// statement; no call waits for an answer that cannot come. The connection then connects again at
// its next statement, unless a transaction was open: then it stays unusable until Rollback (the
// transaction is lost with the server), so that no statement meant for the transaction runs
// outside it.
//
// What it relies on: libpq (linked privately): PQconnectdb, PQstatus, PQerrorMessage,
// PQreset, PQfinish, PQexecParams, PQsendQueryParams, PQsetSingleRowMode, PQgetResult,
// PQresultStatus, PQresultErrorMessage, PQntuples, PQnfields, PQfname, PQftype, PQfmod, PQftable,
// PQftablecol, PQprepare, PQdescribePrepared, PQgetvalue, PQgetlength, PQgetisnull, PQcmdTuples,
// PQunescapeBytea, PQfreemem, PQtransactionStatus, PQsetNoticeProcessor,
// PQresultErrorField, PQputCopyData, PQputCopyEnd, PQclear.
//
// Ownership: a connection owns its libpq connection (closed by Close and by its destructor); a
// query owns its results. A query refers to its connection without owning it (free
// notification); a connection lists its queries without owning them. Closing a connection closes
// its open queries first; destroying it clears their Connection.
//
// Threads: user-interface thread only, like every component.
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

struct pg_conn;
struct pg_result;

namespace kivo {

class TPgQuery;

// Message formats.
inline constexpr const char* SPgCannotConnect = "Cannot connect to \"%s\": %s";
inline constexpr const char* SPgNoConnectionString = "Connection %s has no ConnectionString";
inline constexpr const char* SPgConnectedChange =
    "Cannot change the ConnectionString of connection %s while it is connected";
inline constexpr const char* SPgLostTransaction =
    "Connection %s lost its server during a transaction; roll it back first";
inline constexpr const char* SPgBusy = "Connection %s is busy with the rows of query %s";
inline constexpr const char* SPgKeyField = "Query %s: key field '%s' is not a column of %s";
inline constexpr const char* SPgZeroByte =
    "Value of column %s holds a zero byte, which PostgreSQL text cannot store";
inline constexpr const char* SPgCopyClosed = "The copy into %s is finished";

class TPgConnection : public TCustomConnection {
  KIVO_CLASS(TPgConnection, TCustomConnection)

  explicit TPgConnection(TComponent* owner);
  // Closes the connection (its open queries first).
  ~TPgConnection() override;

  // libpq's connection string: key=value pairs ("host=/tmp dbname=dict") or a URI
  // ("postgresql://user@host/dict"); what it leaves out comes from libpq's environment (PGHOST,
  // PGDATABASE, …). Published. Throws: EDatabaseError "Cannot change the ConnectionString of
  // connection X while it is connected".
  const std::string& ConnectionString() const { return connection_string_; }
  void SetConnectionString(const std::string& value);

  // Connects. Does nothing when connected.
  // Throws: EDatabaseError "Connection X has no ConnectionString"; "Cannot connect to "…": …"
  // (libpq's reason); the connection stays closed.
  void Open() override;
  // Closes the open queries of the connection, rolls back an open transaction and disconnects.
  // Does nothing when closed. Never throws.
  void Close() final;
  // Published, with SetConnected: read from a form file, it takes effect in Loaded.
  bool Connected() const final { return conn_ != nullptr; }

  // Begins a transaction: Posts, Executes and copies are committed together by Commit.
  // Throws: EDatabaseError "Connection X is not connected"; "Connection X is already in a
  // transaction"; the server's errors.
  void StartTransaction();
  // Throws: EDatabaseError "Connection X is not in a transaction"; the server's errors (a
  // deferred constraint, a lost server): the transaction is then rolled back by the server.
  void Commit();
  // Never fails for a lost server: the transaction went with it.
  // Throws: EDatabaseError "Connection X is not in a transaction".
  void Rollback();
  // Whether a transaction begun by StartTransaction is open.
  bool InTransaction() const { return in_transaction_; }

  // Runs one or more statements that return no rows (rows of a SELECT are dropped). With
  // `params` ($1, $2 …, text format; strings with a zero byte are refused) `sql` must be a single
  // statement. Returns the rows the last statement changed.
  // Throws: EDatabaseError "Connection X is not connected"; the server's error with the statement.
  int Execute(std::string_view sql, const std::vector<TFieldData>& params = {});

  // The libpq connection, for code that needs libpq itself; null when closed.
  // Ownership: stays the connection's.
  pg_conn* Handle() const { return conn_.get(); }

 protected:
  // Ends the stream of a query that leaves while its rows stream.
  void QueryLeft(const TComponent* query) override;

 private:
  friend class TPgQuery;
  friend class TPgCopy;

  struct TCloser {
    void operator()(pg_conn* conn) const;
  };

  // Throws unless connected and free to run a statement; connects again after a lost server
  // (outside a transaction).
  void CheckReady();
  // Runs `sql` with text parameters and returns its result (ownership to the caller).
  // Throws: the server's error with the statement.
  pg_result* Run(std::string_view sql, const std::vector<TFieldData>& params);

  std::unique_ptr<pg_conn, TCloser> conn_;
  std::string connection_string_;
  bool in_transaction_ = false;
  TPgQuery* streaming_ = nullptr;  // the query whose rows stream, or null; not owned
};

// Bulk insert through `COPY <table> (<columns>) FROM STDIN`: rows are sent as they are added, in
// COPY's text format (backslash, tab, line feed and carriage return escaped), a few tens of
// kilobytes at a time, and stored by Finish. A copy that is destroyed without Finish (an error
// while adding rows) is abandoned: the server stores none of its rows.
//
//   TPgCopy copy(db, "\"dict\"", {"DDKey", "CodePage", "SeqNo", "DisplayValue"});
//   for (const auto& r : records) copy.AddRow({r.key, r.code_page, r.seq_no, r.value});
//   copy.Finish();
//
// Inside a transaction the rows are committed with it; outside, Finish commits them.
class TPgCopy {
 public:
  // Starts the copy. `table` and `columns` are written into the statement as they stand (quote
  // them as needed: unquoted names are folded to lower case by the server).
  // Throws: EDatabaseError "Connection X is not connected"; the server's error (no such table,
  // no such column).
  TPgCopy(TPgConnection& connection, std::string_view table,
          const std::vector<std::string>& columns);
  // Abandons the copy when Finish was not called. Never throws.
  ~TPgCopy();
  TPgCopy(const TPgCopy&) = delete;
  TPgCopy& operator=(const TPgCopy&) = delete;

  // Adds a row: one value per column; a null pointer is NULL.
  // Throws: EDatabaseError "Value of column X holds a zero byte, …"; libpq's error (a lost
  // server); "The copy into X is finished".
  void AddRow(const std::vector<const std::string*>& values);
  // Sends the rest, ends the copy and returns the number of rows stored.
  // Throws: the server's error (a constraint, a lost server): then nothing is stored.
  int64_t Finish();

 private:
  // Sends the buffered bytes. Throws: libpq's error.
  void Flush();

  TPgConnection* connection_;
  std::string table_;
  std::vector<std::string> columns_;
  std::string statement_;  // for messages
  std::string buffer_;
  int64_t rows_ = 0;
  bool open_ = true;
};

// A dataset over the rows of a SELECT statement on a connection; see the top of the file.
class TPgQuery : public TCustomQuery {
  KIVO_CLASS(TPgQuery, TCustomQuery)

  // The most bytes a row counts for in the DataSize of a unidirectional query.
  static constexpr int64_t kMaxRowBytes = 1024;

  explicit TPgQuery(TComponent* owner);
  // Closes the query and leaves its connection.
  ~TPgQuery() override;

  // The connection, not owned; cleared by Notification. Published. Opening the query connects it
  // when it is not connected. Setting another one closes the query.
  TPgConnection* Connection() const { return static_cast<TPgConnection*>(CustomConnection()); }
  void SetConnection(TPgConnection* connection) { SetCustomConnection(connection); }
  // SQL and Unidirectional: TCustomQuery's (CustomQuery.h), published here after Connection.

  // The fields that identify a row, ";"-separated; empty: the table's primary key. Published.
  // Throws at Open: EDatabaseError "Query X: key field 'K' is not a column of "public"."dict"".
  const std::string& KeyFields() const { return key_fields_; }
  void SetKeyFields(const std::string& value);

  // Values for the statement's parameters $1, $2 …, in the text format; set before Open.
  std::vector<TFieldData>& Params() { return params_; }

  // The table that edits write to ("public"."dict"), empty for a read-only query. Known once open.
  const std::string& UpdateTable() const { return update_table_; }

 protected:
  // Throws: EDatabaseError "Query X has no connection"; "Query X has no SQL statement";
  // "Query X: the statement returns no rows (in …)"; the connection's Open errors; the server's
  // errors; a key field that is no column of the table.
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalNext() override;
  int GetRecordCount() const override;
  int GetRecNo() const override;
  // Buffered: the bytes of the rows held, numbers and Booleans counted as their longest text.
  // Unidirectional: the bytes the server stores the rows in (pg_column_size of each, summed with
  // the count at Open), at most kMaxRowBytes a row, so that a few huge values do not make a
  // consumer reserve far more than most rows take; 0 for no rows.
  int64_t GetDataSize() const override;
  bool GetCanModify() const override;
  void InternalPost() override;

 private:
  friend class TPgConnection;

  struct TResultCloser {
    void operator()(pg_result* result) const;
  };
  using TResult = std::unique_ptr<pg_result, TResultCloser>;

  struct TColumn {
    std::string origin;  // the table's column name; empty for an expression
    TFieldType type = ftString;
    bool bytea = false;  // the server's escaped bytes, decoded as read
  };

  // Declares the fields from the columns of `result`.
  void DeclareFields(const pg_result* result);
  // Finds the update table and the key of the statement `sql` from its description; leaves
  // update_table_ empty for a read-only one. Returns the statement to run: `sql`, or `sql` with
  // the key's columns in front when it leaves some out.
  std::string FindUpdateTable(const pg_result* description, const std::string& sql);
  // Sets `out` to the value of result column `column` in row `index`, converted for field
  // `field` (-1: a hidden key, kept as the server's text); `row` (1-based) is for the message.
  // Throws: EDatabaseError when the value does not fit.
  void ReadValueInto(const pg_result* result, int index, int column, int field, int64_t row,
                     TFieldData& out) const;
  // Reads row `index` of `result` (laid out as the query runs: hidden key first) into `values`
  // and, when not null, the row's key into `keys`.
  void ReadRow(const pg_result* result, int index, int64_t row, std::vector<TFieldData>& values,
               std::vector<TFieldData>* keys) const;
  // Unidirectional: ReadRow of the only row of `result` into the buffer, text columns copied
  // into the room their strings have (a null value keeps its string's room in `spare_`).
  void ReadStreamedRow(const pg_result* result, int64_t row);
  // Unidirectional: waits for the next row of the stream into `single_`; false at its end.
  bool FetchStreamed();
  // Unidirectional: reads and drops the rest of a stream that is still running. Never throws.
  void EndStream();
  // Unidirectional: sends the statement and starts the stream.
  void StartStream();

  std::string key_fields_;
  std::vector<TFieldData> params_;

  // While open.
  std::string open_sql_;  // the statement as written, which messages name
  std::vector<TColumn> columns_;
  std::string update_table_;            // quoted "schema"."table"; empty: read-only
  std::string update_name_;             // the table's name unquoted, for messages
  std::vector<std::string> key_names_;  // the key's column names
  std::vector<int> key_columns_;  // for each key column: its result column when hidden (< skip_),
                                  // else the field that shows it
  int skip_ = 0;                  // result columns in front that hold a hidden key
  bool fresh_ = false;            // unidirectional: Open fetched the first row, not yet shown
  bool streaming_ = false;        // unidirectional: the statement's rows are coming
  TResult single_;                // unidirectional: the result holding the current row
  int64_t position_ = 0;          // unidirectional: rows delivered since the last run
  int64_t count_ = -1;            // unidirectional: RecordCount, read at Open
  int64_t size_ = 0;              // unidirectional: the rows' stored bytes, read with the count
  // Buffered: the rows and the current one; each row's key as read (empty when read-only).
  TBufferedRows<std::vector<TFieldData>> rows_;
  std::vector<std::string> spare_;  // unidirectional: a column's room while it is null
};

}  // namespace kivo
