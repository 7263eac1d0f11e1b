#include "tools/kivo/Database.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/db/KivoMultiDBDDWriter.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/postgres/Postgres.h"
#include "kivo/rtl/sqlite/SQLite.h"
#include "tools/kivo/Formats.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

// The fields a dictionary reads by name.
constexpr const char* kDictionaryFields[] = {kDDKeyField, kCodePageField, kSeqNoField,
                                             kDisplayValueField};
// The fields of the index of a table that WriteDatabase creates.
constexpr const char* kKeyFields[] = {kDDKeyField, kCodePageField, kSeqNoField};

// True for the extension of a file format the tool reads or writes.
bool HasDictionaryExtension(const std::string& name) {
  const std::string extension = fs::path(name).extension().string();
  return !ReaderIDForFile(name).empty() || SameText(extension, ".po") ||
         SameText(extension, ".pot") || SameText(extension, ".csv");
}

// True when `scheme` may be a URI scheme of two or more characters: a letter, then letters,
// digits, "+", "-" or ".".
bool LooksLikeScheme(const std::string& scheme) {
  if (scheme.size() < 2 || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

// "A", "B" for the fields of `source`.
std::string FieldList(IDataRead& source) {
  std::string list;
  for (int i = 0; i < source._GetFieldCount(); ++i)
    list += (i == 0 ? "" : ", ") + Quoted(source._GetFieldName(i));
  return list.empty() ? std::string("none") : list;
}

// The index of the first field of `source` named `name` (letter case ignored), or -1.
int FieldIndex(IDataRead& source, const std::string& name) {
  for (int i = 0; i < source._GetFieldCount(); ++i)
    if (AnsiSameText(source._GetFieldName(i), name)) return i;
  return -1;
}

// `value` for a message: quoted, or "null".
std::string Shown(const std::string& value, bool is_null) {
  return is_null ? std::string("null") : Quoted(value);
}

// What the schema says of a table or view.
struct TTableInfo {
  bool exists = false;
  bool has_rowid = false;  // a table with rowid: its rows read in insertion order
};

// Looks `table` up in the schema of `connection` (letter case ignored, as SQLite names tables).
TTableInfo FindTable(TSQLiteConnection& connection, const std::string& table) {
  TSQLiteQuery schema(nullptr);
  schema.SetConnection(&connection);
  schema.SQL()->SetText(
      "SELECT type, sql FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
      "COLLATE NOCASE");
  schema.SetParam(1, TFieldData(table));
  schema.Open();
  TTableInfo info;
  if (schema.Eof()) return info;
  info.exists = true;
  info.has_rowid =
      schema.Fields().Fields(0)->AsString() == "table" &&
      UpperCase(schema.Fields().Fields(1)->AsString()).find("WITHOUT ROWID") == std::string::npos;
  return info;
}

// The integer that the one-row, one-column statement `sql` gives (0 for NULL).
int64_t Scalar(TSQLiteConnection& connection, const std::string& sql) {
  TSQLiteQuery query(nullptr);
  query.SetConnection(&connection);
  query.SQL()->SetText(sql);
  query.Open();
  return query.Eof() ? 0 : query.Fields().Fields(0)->AsInteger();
}

// A transaction on a connection (SQLite's or PostgreSQL's) for a scope: rolled back unless
// committed.
template <class Connection>
class TTransaction {
 public:
  explicit TTransaction(Connection& connection) : connection_(connection) {
    connection_.StartTransaction();
  }
  ~TTransaction() {
    if (done_ || !connection_.InTransaction()) return;
    try {
      connection_.Rollback();
    } catch (const std::exception&) {
      // The connection went with the transaction open: the database rolls it back then.
    }
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  void Commit() {
    connection_.Commit();
    done_ = true;
  }

 private:
  Connection& connection_;
  bool done_ = false;
};

// A database file that a write created: removed again, with what SQLite keeps beside it, unless
// the write is kept.
class TCreatedDatabase {
 public:
  TCreatedDatabase(TSQLiteConnection* connection, std::string file_name)
      : connection_(connection), file_name_(std::move(file_name)) {}
  ~TCreatedDatabase() {
    if (connection_ == nullptr) return;
    connection_->Close();
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(file_name_ + suffix, ignored);
  }
  TCreatedDatabase(const TCreatedDatabase&) = delete;
  TCreatedDatabase& operator=(const TCreatedDatabase&) = delete;

  void Keep() { connection_ = nullptr; }

 private:
  TSQLiteConnection* connection_;  // null: nothing to remove
  std::string file_name_;
};

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Compares the rows `back` reads (the rows a write added, in order) with the records of `source`,
// field by field of the source, matched by name.
// Throws: Exception SRowReadsBack, SRowsReadBack.
void CompareRows(IDataRead& source, const std::string& source_name, TDataSet& back,
                 const TDatabaseEndpoint& endpoint, const std::string& table) {
  TDBDDReader rows(back);
  std::vector<int> columns(static_cast<size_t>(std::max(source._GetFieldCount(), 0)));
  for (size_t i = 0; i < columns.size(); ++i)
    columns[i] = FieldIndex(rows, source._GetFieldName(static_cast<int>(i)));

  TControlsScope controls(source);
  int records = 0, read = 0;
  rows._First();
  for (source._First(); !source._Eof(); source._Next()) {
    ++records;
    if (rows._Eof()) continue;
    ++read;
    for (size_t i = 0; i < columns.size(); ++i) {
      const int field = static_cast<int>(i);
      const std::string& value = source._GetFieldValue(field);
      const bool is_null = source._FieldIsNull(field);
      const std::string& stored = rows._GetFieldValue(columns[i]);
      const bool stored_null = rows._FieldIsNull(columns[i]);
      if (value == stored && is_null == stored_null) continue;
      throw Exception(FormatMessage(
          SRowReadsBack,
          {std::to_string(records), source_name, Quoted(table), endpoint.location,
           source._GetFieldName(field), Shown(value, is_null), Shown(stored, stored_null)}));
    }
    rows._Next();
  }
  for (; !rows._Eof(); rows._Next()) ++read;
  controls.Close();
  if (read != records) {
    throw Exception(FormatMessage(SRowsReadBack, {source_name, Quoted(table), endpoint.location,
                                                  std::to_string(records), std::to_string(read)}));
  }
}

// Compares the rows of `table` after rowid `after` with the records of `source`; see CompareRows.
void CompareWritten(IDataRead& source, const std::string& source_name,
                    TSQLiteConnection& connection, const TDatabaseEndpoint& endpoint,
                    const std::string& table, const TTableInfo& info, int64_t after) {
  if (!info.has_rowid) return;  // no order to find the new rows by
  TSQLiteQuery back(nullptr);
  back.SetConnection(&connection);
  back.SetUnidirectional(true);
  back.SQL()->SetText("SELECT * FROM " + QuotedIdentifier(table) +
                      " WHERE _rowid_ > ?1 ORDER BY _rowid_");
  back.SetParam(1, TFieldData(after));
  back.Open();
  CompareRows(source, source_name, back, endpoint, table);
}

// The write inside its transaction; see WriteDatabase.
void WriteInTransaction(IDataRead& source, const std::string& source_name,
                        TSQLiteConnection& connection, const TDatabaseEndpoint& endpoint,
                        const std::string& table, TExistingRows existing,
                        const TProgressProc& progress) {
  TTransaction transaction(connection);
  const std::string quoted = QuotedIdentifier(table);
  TTableInfo info = FindTable(connection, table);
  if (!info.exists) {
    std::string columns, index;
    for (int i = 0; i < source._GetFieldCount(); ++i)
      columns += (i == 0 ? "" : ", ") + QuotedIdentifier(source._GetFieldName(i)) + " TEXT";
    for (const char* field : kKeyFields)
      if (FieldIndex(source, field) >= 0)
        index += (index.empty() ? "" : ", ") + QuotedIdentifier(field);
    connection.Execute("CREATE TABLE " + quoted + " (" + columns + ")");
    if (!index.empty()) {
      connection.Execute("CREATE INDEX " + QuotedIdentifier(table + "_key") + " ON " + quoted +
                         " (" + index + ")");
    }
    info = FindTable(connection, table);
  } else if (const int64_t rows = Scalar(connection, "SELECT count(*) FROM " + quoted); rows > 0) {
    if (existing == TExistingRows::kRefuse) {
      throw Exception(
          FormatMessage(STableHasRows, {Quoted(table), endpoint.location,
                                        std::to_string(rows) + (rows == 1 ? " row" : " rows")}));
    }
    if (existing == TExistingRows::kReplace) connection.Execute("DELETE FROM " + quoted);
  }
  const int64_t last =
      info.has_rowid ? Scalar(connection, "SELECT max(_rowid_) FROM " + quoted) : 0;

  {
    TSQLiteQuery target(nullptr);
    target.SetConnection(&connection);
    target.SQL()->SetText("SELECT * FROM " + quoted + " WHERE 0");  // no row is loaded
    target.SetKeepPostedRows(false);  // an append-only writer: memory stays flat in the rows
    target.Open();
    // SaveDataToDataSet writes a null value as the empty text; the row is mended before it is
    // stored, while the source stands on the record it came from.
    std::vector<TField*> partners(static_cast<size_t>(std::max(source._GetFieldCount(), 0)));
    for (size_t i = 0; i < partners.size(); ++i)
      partners[i] = target.FindField(source._GetFieldName(static_cast<int>(i)));
    target.BeforePost = [&source, &partners](TDataSet*) {
      for (size_t i = 0; i < partners.size(); ++i)
        if (partners[i] != nullptr && source._FieldIsNull(static_cast<int>(i)))
          partners[i]->Clear();
    };
    SaveDataToDataSet(target, source, progress);
  }
  CompareWritten(source, source_name, connection, endpoint, table, info, last);
  transaction.Commit();
}

// ---- PostgreSQL

// The column that numbers the rows of a table the tool creates in PostgreSQL, in writing order.
constexpr const char* kRowColumn = "kivo_row";

bool IsPostgreSQL(const TDatabaseEndpoint& endpoint) { return endpoint.scheme != "sqlite"; }

// The value of the one-row, one-column statement `sql` as text ("" for NULL or no row).
std::string PgScalar(TPgConnection& connection, const std::string& sql,
                     const std::vector<TFieldData>& params = {}) {
  TPgQuery query(nullptr);
  query.SetConnection(&connection);
  query.SQL()->SetText(sql);
  query.Params() = params;
  query.Open();
  return query.Eof() ? std::string() : query.Fields().Fields(0)->AsString();
}

// What PostgreSQL says of a table (or view) named `table` as the tool quotes it.
struct TPgTableInfo {
  bool exists = false;
  bool numbered = false;             // has kivo_row: the rows read in writing order
  std::vector<std::string> columns;  // in order, kivo_row left out
};

TPgTableInfo FindPgTable(TPgConnection& connection, const std::string& table) {
  TPgTableInfo info;
  TPgQuery query(nullptr);
  query.SetConnection(&connection);
  query.SQL()->SetText(
      "SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass($1)"
      " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
  query.Params() = {TFieldData(QuotedIdentifier(table))};
  query.Open();
  info.exists =
      !PgScalar(connection, "SELECT to_regclass($1)::text", {TFieldData(QuotedIdentifier(table))})
           .empty();
  for (; !query.Eof(); query.Next()) {
    const std::string name = query.Fields().Fields(0)->AsString();
    if (name == kRowColumn) {
      info.numbered = true;
    } else {
      info.columns.push_back(name);
    }
  }
  return info;
}

// The statement that reads `table`: its columns in writing order when it is numbered.
std::string PgSelectAll(const std::string& table, const TPgTableInfo& info,
                        const std::string& where = "") {
  if (!info.numbered) return "SELECT * FROM " + QuotedIdentifier(table) + where;
  std::string columns;
  for (const std::string& column : info.columns)
    columns += (columns.empty() ? "" : ", ") + QuotedIdentifier(column);
  return "SELECT " + columns + " FROM " + QuotedIdentifier(table) + where + " ORDER BY " +
         kRowColumn;
}

// The write into PostgreSQL inside its transaction; see WriteDatabase.
void WritePgInTransaction(IDataRead& source, const std::string& source_name,
                          TPgConnection& connection, const TDatabaseEndpoint& endpoint,
                          const std::string& table, TExistingRows existing,
                          const TProgressProc& progress) {
  TTransaction transaction(connection);
  const std::string quoted = QuotedIdentifier(table);
  TPgTableInfo info = FindPgTable(connection, table);
  if (!info.exists) {
    std::string columns =
        std::string(kRowColumn) + " bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    std::string index;
    for (int i = 0; i < source._GetFieldCount(); ++i)
      columns += ", " + QuotedIdentifier(source._GetFieldName(i)) + " text";
    for (const char* field : kKeyFields)
      if (FieldIndex(source, field) >= 0)
        index += (index.empty() ? "" : ", ") + QuotedIdentifier(field);
    connection.Execute("CREATE TABLE " + quoted + " (" + columns + ")");
    if (!index.empty()) {
      connection.Execute("CREATE INDEX " + QuotedIdentifier(table + "_key") + " ON " + quoted +
                         " (" + index + ")");
    }
    info = FindPgTable(connection, table);
  } else if (const std::string rows_text = PgScalar(connection, "SELECT count(*) FROM " + quoted);
             rows_text != "0") {
    const int64_t rows = std::stoll(rows_text);
    if (existing == TExistingRows::kRefuse) {
      throw Exception(
          FormatMessage(STableHasRows, {Quoted(table), endpoint.location,
                                        std::to_string(rows) + (rows == 1 ? " row" : " rows")}));
    }
    if (existing == TExistingRows::kReplace) connection.Execute("DELETE FROM " + quoted);
  }
  const std::string last =
      info.numbered ? PgScalar(connection, "SELECT coalesce(max(kivo_row), 0) FROM " + quoted)
                    : "0";

  {
    // Each source field goes into the column of its name (letter case ignored), as
    // SaveDataToDataSet matches them.
    std::vector<std::string> columns;
    for (int i = 0; i < source._GetFieldCount(); ++i) {
      const std::string& name = source._GetFieldName(i);
      const auto column = std::find_if(info.columns.begin(), info.columns.end(),
                                       [&](const std::string& c) { return AnsiSameText(c, name); });
      if (column == info.columns.end()) {
        throw EDatabaseError(FormatMessage(SSourceFieldNotInDataSet, {name, quoted}));
      }
      columns.push_back(QuotedIdentifier(*column));
    }
    TControlsScope controls(source);
    TPgCopy copy(connection, quoted, columns);
    const int count = source._GetRecordCount();
    std::vector<std::string> values(columns.size());
    std::vector<const std::string*> row(columns.size());
    source._First();
    while (!source._Eof()) {
      for (size_t i = 0; i < values.size(); ++i) {
        const int field = static_cast<int>(i);
        values[i].assign(source._GetFieldValue(field));
        row[i] = source._FieldIsNull(field) ? nullptr : &values[i];
      }
      bool accept = true;
      if (progress) {
        const double percent =
            count == 0 ? 0.0
                       : static_cast<double>(source._GetRecordNo()) / static_cast<double>(count);
        progress(percent, values, accept);
      }
      if (accept) copy.AddRow(row);
      source._Next();
    }
    copy.Finish();
  }
  if (info.numbered) {
    TPgQuery back(nullptr);
    back.SetConnection(&connection);
    back.SetUnidirectional(true);
    back.SQL()->SetText(PgSelectAll(table, info, " WHERE kivo_row > $1"));
    back.Params() = {TFieldData(last)};
    back.Open();
    CompareRows(source, source_name, back, endpoint, table);
  }
  transaction.Commit();
}

}  // namespace

std::string ParseEndpoint(const std::string& name, std::optional<TDatabaseEndpoint>& endpoint) {
  endpoint.reset();
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return "";
  const std::string scheme = name.substr(0, colon);
  if (!LooksLikeScheme(scheme)) return "";
  const std::string lower = LowerCase(scheme);
  if (std::find(kDatabaseSchemes.begin(), kDatabaseSchemes.end(), lower) !=
      kDatabaseSchemes.end()) {
    // A URI goes to libpq whole; "pg:" is followed by a connection string.
    const bool uri = lower == "postgresql" || lower == "postgres";
    TDatabaseEndpoint database{lower, uri ? lower + name.substr(colon) : name.substr(colon + 1),
                               name};
    if (database.location.empty()) return FormatMessage(SMissingDatabaseFile, {name});
    endpoint = std::move(database);
    return "";
  }
  std::error_code ec;
  if (fs::exists(name, ec) || HasDictionaryExtension(name)) return "";
  std::string known;
  for (const std::string& each : kDatabaseSchemes) known += (known.empty() ? "" : ", ") + each;
  return FormatMessage(SUnknownScheme, {scheme, name, known});
}

std::string ChooseDictionarySource(const CommandLine& line, const std::string& name,
                                   std::string& reader_id,
                                   std::optional<TDatabaseEndpoint>& database,
                                   TDatabaseSelection& selection) {
  if (std::string error = ParseEndpoint(name, database); !error.empty()) return error;
  const bool table = line.options.contains("--table");
  const bool query = line.options.contains("--query");
  if (!database) {
    if (table || query)
      return FormatMessage(SDatabaseOnly, {table ? "--table" : "--query", "DICT"});
    if (!ChooseReaderID(line, "--reader", name, reader_id))
      return FormatMessage(SUnknownFormat, {name, "--reader"});
    return "";
  }
  if (line.options.contains("--reader")) return FormatMessage(SNotForDatabase, {"--reader", name});
  if (table && query) return STableAndQuery;
  selection.table = line.Option("--table", kDefaultTable);
  selection.query = line.Option("--query");
  return "";
}

std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

int& DatabaseBusyTimeout() {
  static int milliseconds = 5000;
  return milliseconds;
}

TComponent* OpenConnection(TComponent& owner, const TDatabaseEndpoint& endpoint, bool must_exist) {
  if (IsPostgreSQL(endpoint)) {
    auto* connection = new TPgConnection(&owner);
    connection->SetConnectionString(endpoint.location);
    connection->Open();
    // A database that is only read cannot be changed by a statement given to read it.
    if (must_exist) connection->Execute("SET default_transaction_read_only = on");
    return connection;
  }
  std::error_code ec;
  if (must_exist && !fs::exists(endpoint.location, ec))
    throw EDatabaseError(FormatMessage(SDatabaseNotFound, {endpoint.location}));
  auto* connection = new TSQLiteConnection(&owner);
  connection->SetDatabaseName(endpoint.location);
  connection->SetBusyTimeout(DatabaseBusyTimeout());
  connection->Open();
  // A database that is only read cannot be changed by a statement given to read it.
  if (must_exist) connection->Execute("PRAGMA query_only = 1");
  return connection;
}

TDataSet* OpenSelection(TComponent& owner, TComponent& connection,
                        const TDatabaseEndpoint& endpoint, const TDatabaseSelection& selection) {
  if (auto* pg = As<TPgConnection>(&connection)) {
    auto* query = new TPgQuery(&owner);
    query->SetName("Dictionary");  // for the messages
    AboutFile(endpoint.location, [&] {
      std::string sql = selection.query;
      if (sql.empty()) {
        const TPgTableInfo info = FindPgTable(*pg, selection.table);
        if (!info.exists)
          throw EDatabaseError(FormatMessage(SNoSuchTable, {selection.table, endpoint.location}));
        sql = PgSelectAll(selection.table, info);
      }
      query->SetConnection(pg);
      query->SetUnidirectional(true);
      query->SQL()->SetText(sql);
      query->Open();
    });
    return query;
  }
  auto& sqlite = *As<TSQLiteConnection>(&connection);
  auto* query = new TSQLiteQuery(&owner);
  query->SetName("Dictionary");  // for SQLite's messages
  AboutFile(endpoint.location, [&] {
    std::string sql = selection.query;
    if (sql.empty()) {
      const TTableInfo info = FindTable(sqlite, selection.table);
      if (!info.exists)
        throw EDatabaseError(FormatMessage(SNoSuchTable, {selection.table, endpoint.location}));
      sql = "SELECT * FROM " + QuotedIdentifier(selection.table) +
            (info.has_rowid ? " ORDER BY _rowid_" : "");
    }
    query->SetConnection(&sqlite);
    query->SetUnidirectional(true);
    query->SQL()->SetText(sql);
    query->Open();
  });
  return query;
}

TDatabaseSource::TDatabaseSource(const TDatabaseEndpoint& endpoint,
                                 const TDatabaseSelection& selection)
    : endpoint_(endpoint),
      selection_(selection),
      owner_(std::make_unique<TComponent>(nullptr)),
      connection_(OpenConnection(*owner_, endpoint, true)),
      query_(OpenSelection(*owner_, *connection_, endpoint, selection)),
      reader_(std::make_unique<TDBDDReader>(*query_)) {}

TDatabaseSource::~TDatabaseSource() = default;

IDataRead& TDatabaseSource::Records() { return *reader_; }

TDataSet& TDatabaseSource::DataSet() { return *query_; }

void CheckDictionaryFields(IDataRead& records, const std::string& name) {
  for (const char* field : kDictionaryFields) {
    if (FieldIndex(records, field) < 0)
      throw Exception(FormatMessage(SMissingField, {name, field, FieldList(records)}));
  }
}

TKivoMultiDBDD* CreateDatabaseDictionary(TComponent& owner, const TDatabaseEndpoint& endpoint,
                                         const TDatabaseSelection& selection,
                                         const std::string& dd_name) {
  std::unique_ptr<TKivoMultiDBDD> dictionary(new TKivoMultiDBDD(&owner));
  if (!dd_name.empty()) dictionary->SetDDName(dd_name);
  TComponent* connection = OpenConnection(*dictionary, endpoint, true);
  TDataSet* query = OpenSelection(*dictionary, *connection, endpoint, selection);
  {
    TDBDDReader fields(*query);
    CheckDictionaryFields(fields, endpoint.given);
  }
  dictionary->SetDataSet(query);
  return dictionary.release();
}

void WriteDatabase(IDataRead& source, const std::string& source_name,
                   const TDatabaseEndpoint& endpoint, const std::string& table,
                   TExistingRows existing, const TProgressProc& progress,
                   TDatabaseSource* reading) {
  const std::string& file_name = endpoint.location;
  TComponent owner(nullptr);  // the connection of a database that is not being read
  if (IsPostgreSQL(endpoint)) {
    TPgConnection* connection = nullptr;
    if (reading != nullptr && IsPostgreSQL(reading->Endpoint()) &&
        reading->Endpoint().location == file_name) {
      if (reading->Selection().query.empty() && reading->Selection().table == table)
        throw Exception(FormatMessage(SReadWhileWriting, {Quoted(table), file_name}));
    }
    AboutFile(file_name, [&] {
      connection = As<TPgConnection>(OpenConnection(owner, endpoint, false));
      WritePgInTransaction(source, source_name, *connection, endpoint, table, existing, progress);
    });
    return;
  }
  TSQLiteConnection* connection = nullptr;
  std::optional<TCreatedDatabase> created;
  if (reading != nullptr && SameFile(reading->Endpoint().location, file_name)) {
    if (reading->Selection().query.empty() && SameText(reading->Selection().table, table))
      throw Exception(FormatMessage(SReadWhileWriting, {Quoted(table), file_name}));
    connection = As<TSQLiteConnection>(&reading->Connection());
    connection->Execute("PRAGMA query_only = 0");
  } else {
    std::error_code ec;
    const bool existed = fs::exists(file_name, ec);
    AboutFile(file_name,
              [&] { connection = As<TSQLiteConnection>(OpenConnection(owner, endpoint, false)); });
    if (!existed) created.emplace(connection, file_name);
  }
  AboutFile(file_name, [&] {
    WriteInTransaction(source, source_name, *connection, endpoint, table, existing, progress);
  });
  if (created) created->Keep();
}

}  // namespace kivo::tool
