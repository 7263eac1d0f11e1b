#include "kivo/rtl/sqlite/SQLite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/db/StatementText.h"

namespace kivo {

namespace {

constexpr size_t kMaxQuotedStatement = 200;  // bytes of a statement shown in a message
constexpr size_t kMaxQuotedValue = 40;       // bytes of a value shown in a message

using internal::Cut;
using internal::Trim;

// The first statement of `sql`: up to the first ";" that completes one, or all of it.
std::string_view FirstStatement(std::string_view sql) {
  for (size_t end = sql.find(';'); end != std::string_view::npos; end = sql.find(';', end + 1)) {
    if (sqlite3_complete(std::string(sql.substr(0, end + 1)).c_str()) != 0) {
      return sql.substr(0, end + 1);
    }
  }
  return sql;
}

// SQLite's message of the last failure on `db`, with the statement that failed.
EDatabaseError SQLiteError(sqlite3* db, std::string_view sql) {
  return EDatabaseError(FormatMessage(
      SDatabaseError, {sqlite3_errmsg(db), Cut(Trim(FirstStatement(sql)), kMaxQuotedStatement)}));
}

// An identifier in double quotes, inner quotes doubled.
std::string Quote(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

bool Contains(const std::string& upper, const char* part) {
  return upper.find(part) != std::string::npos;
}

// The field type of a declared column type; see the table in SQLite.h. `size` gets n of CHAR(n).
TFieldType TypeOfDeclared(const char* declared, int& size) {
  std::string upper = UpperCase(declared);
  size = 0;
  if (Contains(upper, "BOOL")) return ftBoolean;
  if (Contains(upper, "INT")) return ftInteger;
  if (Contains(upper, "CLOB")) return ftMemo;
  if (Contains(upper, "CHAR") || Contains(upper, "TEXT")) {
    const size_t open = upper.find('(');
    if (open != std::string::npos) {
      int n = 0;
      for (size_t i = open + 1; i < upper.size() && upper[i] >= '0' && upper[i] <= '9'; ++i) {
        n = std::min(n * 10 + (upper[i] - '0'), 1 << 30);
      }
      size = n;
    }
    return ftString;
  }
  if (Contains(upper, "BLOB")) return ftBlob;
  if (Contains(upper, "IMAGE") || Contains(upper, "GRAPHIC")) return ftGraphic;
  if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB") ||
      Contains(upper, "NUMERIC") || Contains(upper, "DEC")) {
    return ftFloat;
  }
  return ftString;
}

// The field type of a column without declared type, from the storage class of its first value.
TFieldType TypeOfStorage(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return ftInteger;
    case SQLITE_FLOAT:
      return ftFloat;
    case SQLITE_BLOB:
      return ftBlob;
    default:
      return ftString;
  }
}

bool BindsAsBlob(TFieldType type) { return type == ftBlob || type == ftGraphic; }

// Binds `value` to parameter `index` of `statement`, strings with their length. SQLite copies
// the bytes unless `borrow`: then they must stay as they are until the bindings are cleared.
int BindValue(sqlite3_stmt* statement, int index, const TFieldData& value, bool blob,
              bool borrow = false) {
  struct TBinder {
    sqlite3_stmt* statement;
    int index;
    bool blob;
    bool borrow;
    int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
    int operator()(int64_t v) const { return sqlite3_bind_int64(statement, index, v); }
    int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
    int operator()(bool v) const { return sqlite3_bind_int(statement, index, v ? 1 : 0); }
    int operator()(const std::string& v) const {
      // data() is never null, so an empty string binds as an empty value, not as NULL.
      const sqlite3_destructor_type keep = borrow ? SQLITE_STATIC : SQLITE_TRANSIENT;
      if (blob) return sqlite3_bind_blob64(statement, index, v.data(), v.size(), keep);
      return sqlite3_bind_text64(statement, index, v.data(), v.size(), keep, SQLITE_UTF8);
    }
  };
  return std::visit(TBinder{statement, index, blob, borrow}, value);
}

// Prepares the first statement of `sql`. `tail` gets the offset of what follows it; a null
// statement means `sql` holds none (blanks, comments).
// Throws: SQLite's error with the statement.
sqlite3_stmt* PrepareFirst(sqlite3* db, std::string_view sql, size_t& tail) {
  sqlite3_stmt* statement = nullptr;
  const char* rest = nullptr;
  // Statements longer than an int are refused by SQLite's own length limit long before this.
  const int length =
      static_cast<int>(std::min<size_t>(sql.size(), std::numeric_limits<int>::max()));
  if (sqlite3_prepare_v2(db, sql.data(), length, &statement, &rest) != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw SQLiteError(db, sql);
  }
  tail = rest != nullptr ? static_cast<size_t>(rest - sql.data()) : sql.size();
  return statement;
}

// Whether `sql`, after its first statement ending at `tail`, holds another statement.
bool HasAnotherStatement(sqlite3* db, std::string_view sql, size_t tail) {
  size_t next = 0;
  sqlite3_stmt* other = PrepareFirst(db, sql.substr(tail), next);
  sqlite3_finalize(other);
  return other != nullptr;
}

// Runs a statement without parameters and rows. Throws: SQLite's error.
void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    EDatabaseError error(
        FormatMessage(SDatabaseError, {message != nullptr ? message : sqlite3_errmsg(db), sql}));
    sqlite3_free(message);
    throw error;
  }
}

// Steps a statement that returns no rows and resets it; false on an error (sqlite3_errmsg tells).
bool RunPrepared(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// The savepoint around one Post: Release keeps what the Post wrote; leaving the scope without it
// undoes it (the whole transaction that the savepoint opened, outside a transaction). Begin and
// release run prepared statements of the query, so that a run of Posts compiles no SQL for them.
class TPostSavepoint {
 public:
  // Throws: SQLite's error (a busy database).
  TPostSavepoint(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* release)
      : db_(db), release_(release), outermost_(sqlite3_get_autocommit(db) != 0) {
    if (!RunPrepared(begin)) throw SQLiteError(db_, sqlite3_sql(begin));
  }
  ~TPostSavepoint() {
    if (released_) return;
    if (outermost_) {
      if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(db_, "ROLLBACK TO kivo_post; RELEASE kivo_post", nullptr, nullptr, nullptr);
    }
  }
  TPostSavepoint(const TPostSavepoint&) = delete;
  TPostSavepoint& operator=(const TPostSavepoint&) = delete;

  // Throws: SQLite's error (a busy database at commit); the destructor then undoes the Post.
  void Release() {
    if (!RunPrepared(release_)) throw SQLiteError(db_, sqlite3_sql(release_));
    released_ = true;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* release_;
  bool outermost_;
  bool released_ = false;
};

// The affinity of a declared column type, by SQLite's rules: 'I'nteger, 'T'ext, 'B'lob (none),
// 'R'eal or 'N'umeric.
char AffinityOf(std::string_view declared) {
  const std::string upper = UpperCase(std::string(declared));
  if (Contains(upper, "INT")) return 'I';
  if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT")) return 'T';
  if (Contains(upper, "BLOB") || upper.empty()) return 'B';
  if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB")) return 'R';
  return 'N';
}

// Whether `value`, bound for a field of `type` into a column of `affinity`, is stored as it is
// and reads back into the field as the same value.
bool KeptAsBound(const TFieldData& value, TFieldType type, char affinity) {
  if (std::holds_alternative<std::string>(value)) {
    if (BindsAsBlob(type)) return true;  // a BLOB is never converted
    return (type == ftString || type == ftMemo) && (affinity == 'T' || affinity == 'B');
  }
  if (std::holds_alternative<int64_t>(value)) {
    return type == ftInteger && affinity != 'T' && affinity != 'R';
  }
  if (const auto* number = std::get_if<double>(&value)) {
    // NaN binds as NULL; NUMERIC and INTEGER store a whole double as an integer.
    return type == ftFloat && !std::isnan(*number) && (affinity == 'R' || affinity == 'B');
  }
  if (std::holds_alternative<bool>(value)) return type == ftBoolean && affinity != 'T';
  return false;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Where to put the rowid into `sql`: the offset just after its leading SELECT when the statement
// is a plain SELECT (no DISTINCT, GROUP BY, compound operator or window at its top level), else
// npos. Strings, quoted names, comments and parentheses are skipped.
size_t RowidInsertion(std::string_view sql) {
  size_t insertion = std::string::npos;
  int depth = 0;
  bool first = true;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const size_t end = sql.find(close, i + 1);
      if (end == std::string_view::npos) return std::string::npos;
      i = end + 1;  // a doubled quote reads as two quoted pieces: the same skip
    } else if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      --depth;
      ++i;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      const std::string word = UpperCase(std::string(sql.substr(i, end - i)));
      if (first) {
        if (word != "SELECT") return std::string::npos;
        insertion = end;
        first = false;
      } else if (depth == 0 &&
                 (word == "DISTINCT" || word == "GROUP" || word == "UNION" || word == "INTERSECT" ||
                  word == "EXCEPT" || word == "WINDOW" || word == "VALUES")) {
        return std::string::npos;
      }
      i = end;
    } else {
      if (first && c != ' ' && c != '\t' && c != '\r' && c != '\n') return std::string::npos;
      ++i;
    }
  }
  return insertion;
}

const char* NonNull(const char* text) { return text != nullptr ? text : ""; }

// Whether the database keeps its text as UTF-8 (attached ones share the main one's encoding).
// Throws: SQLite's error.
bool DatabaseIsUTF8(sqlite3* db) {
  constexpr const char* kSql = "PRAGMA encoding";
  size_t tail = 0;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(PrepareFirst(db, kSql, tail),
                                                                  sqlite3_finalize);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) throw SQLiteError(db, kSql);
  const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  return name != nullptr && std::string_view(name) == "UTF-8";
}

}  // namespace

// --- TSQLiteConnection

void TSQLiteConnection::TCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

TSQLiteConnection::TSQLiteConnection(TComponent* owner) : TCustomConnection(owner) {}

TSQLiteConnection::~TSQLiteConnection() {
  Close();
  // The queries hear of the destruction through their free notification.
}

void TSQLiteConnection::SetDatabaseName(const std::string& name) {
  if (name == database_name_) return;
  if (Connected()) throw EDatabaseError(FormatMessage(SSQLiteConnectedChange, {Name()}));
  database_name_ = name;
}

void TSQLiteConnection::SetBusyTimeout(int milliseconds) {
  busy_timeout_ = std::max(milliseconds, 0);
  if (Connected()) sqlite3_busy_timeout(db_.get(), busy_timeout_);
}

void TSQLiteConnection::Open() {
  if (Connected()) return;
  if (database_name_.empty()) throw EDatabaseError(FormatMessage(SSQLiteNoDatabaseName, {Name()}));
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(database_name_.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, TCloser> db(raw);
  if (rc != SQLITE_OK) {
    const char* reason = db != nullptr ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    throw EDatabaseError(FormatMessage(SSQLiteCannotOpen, {database_name_, reason}));
  }
  sqlite3_busy_timeout(db.get(), busy_timeout_);
  // SQLite reads the file only at the first statement: reading the schema now makes a file that
  // is no database (or is locked exclusively) fail at Open.
  if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    throw EDatabaseError(
        FormatMessage(SSQLiteCannotOpen, {database_name_, sqlite3_errmsg(db.get())}));
  }
  db_ = std::move(db);
}

void TSQLiteConnection::Close() {
  if (!Connected()) return;
  CloseQueries();
  if (sqlite3_get_autocommit(db_.get()) == 0) {
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  db_.reset();
}

void TSQLiteConnection::StartTransaction() {
  CheckConnected();
  if (InTransaction()) throw EDatabaseError(FormatMessage(SConnectionInTransaction, {Name()}));
  Exec(db_.get(), "BEGIN");
}

void TSQLiteConnection::Commit() {
  if (!InTransaction()) throw EDatabaseError(FormatMessage(SConnectionNoTransaction, {Name()}));
  Exec(db_.get(), "COMMIT");
}

void TSQLiteConnection::Rollback() {
  if (!InTransaction()) throw EDatabaseError(FormatMessage(SConnectionNoTransaction, {Name()}));
  Exec(db_.get(), "ROLLBACK");
}

bool TSQLiteConnection::InTransaction() const {
  return Connected() && sqlite3_get_autocommit(db_.get()) == 0;
}

int TSQLiteConnection::Execute(std::string_view sql, const std::vector<TFieldData>& params) {
  CheckConnected();
  sqlite3* db = db_.get();
  int changes = 0;
  size_t offset = 0;
  while (offset < sql.size()) {
    const std::string_view rest = sql.substr(offset);
    size_t tail = 0;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(PrepareFirst(db, rest, tail),
                                                                    &sqlite3_finalize);
    const std::string_view text = rest.substr(0, tail);
    offset += tail;
    if (statement == nullptr) {
      if (tail == 0) break;
      continue;
    }
    if (!params.empty()) {
      if (HasAnotherStatement(db, rest, tail)) {
        throw EDatabaseError(FormatMessage(SSQLiteScriptParams, {Cut(sql, kMaxQuotedStatement)}));
      }
      const int count = sqlite3_bind_parameter_count(statement.get());
      if (static_cast<int>(std::min<size_t>(params.size(), 1 << 30)) > count) {
        throw EDatabaseError(
            FormatMessage(SSQLiteParamRange, {std::to_string(params.size()), std::to_string(count),
                                              Cut(Trim(text), kMaxQuotedStatement)}));
      }
      for (size_t i = 0; i < params.size(); ++i) {
        if (BindValue(statement.get(), static_cast<int>(i) + 1, params[i], false) != SQLITE_OK) {
          throw SQLiteError(db, text);
        }
      }
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw SQLiteError(db, text);
    changes = sqlite3_changes(db);
  }
  return changes;
}

int64_t TSQLiteConnection::LastInsertRowId() const {
  return Connected() ? sqlite3_last_insert_rowid(db_.get()) : 0;
}

KIVO_DESCRIBE_CLASS(TSQLiteConnection) {
  b.String("DatabaseName", &TSQLiteConnection::DatabaseName, &TSQLiteConnection::SetDatabaseName);
  b.Integer("BusyTimeout", &TSQLiteConnection::BusyTimeout, &TSQLiteConnection::SetBusyTimeout)
      .Default(5000);
  b.Boolean("Connected", &TSQLiteConnection::Connected, &TSQLiteConnection::SetConnected)
      .Default(false);
}

// --- TSQLiteQuery

void TSQLiteQuery::TStatementCloser::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

TSQLiteQuery::TSQLiteQuery(TComponent* owner) : TCustomQuery(owner) {}

// The base's destructor cannot reach InternalClose any more: close while this class exists.
TSQLiteQuery::~TSQLiteQuery() { Close(); }

void TSQLiteQuery::SetParam(const std::string& name, TFieldData value, bool blob) {
  for (TSQLiteParam& param : params_) {
    if (!param.name.empty() && param.name == name) {
      param.value = std::move(value);
      param.blob = blob;
      return;
    }
  }
  params_.push_back(TSQLiteParam{name, 0, std::move(value), blob});
}

void TSQLiteQuery::SetParam(int position, TFieldData value, bool blob) {
  for (TSQLiteParam& param : params_) {
    if (param.name.empty() && param.position == position) {
      param.value = std::move(value);
      param.blob = blob;
      return;
    }
  }
  params_.push_back(TSQLiteParam{"", position, std::move(value), blob});
}

TSQLiteQuery::TStatement TSQLiteQuery::Prepare(const std::string& sql) const {
  sqlite3* db = Connection()->Handle();
  size_t tail = 0;
  TStatement statement(PrepareFirst(db, sql, tail));
  if (statement == nullptr) throw EDatabaseError(FormatMessage(SQueryNoSQL, {Name()}));
  if (HasAnotherStatement(db, sql, tail)) {
    throw EDatabaseError(
        FormatMessage(SSQLiteManyStatements, {Name(), Cut(Trim(sql), kMaxQuotedStatement)}));
  }
  const int count = sqlite3_bind_parameter_count(statement.get());
  for (const TSQLiteParam& param : params_) {
    int index = param.position;
    if (!param.name.empty()) {
      const char first = param.name.front();
      if (first == ':' || first == '@' || first == '$' || first == '?') {
        index = sqlite3_bind_parameter_index(statement.get(), param.name.c_str());
      } else {
        for (const char* prefix : {":", "@", "$"}) {
          index = sqlite3_bind_parameter_index(statement.get(), (prefix + param.name).c_str());
          if (index != 0) break;
        }
      }
      if (index == 0) {
        throw EDatabaseError(
            FormatMessage(SSQLiteParamNotFound, {param.name, Cut(Trim(sql), kMaxQuotedStatement)}));
      }
    } else if (index < 1 || index > count) {
      throw EDatabaseError(FormatMessage(
          SSQLiteParamRange,
          {std::to_string(index), std::to_string(count), Cut(Trim(sql), kMaxQuotedStatement)}));
    }
    if (BindValue(statement.get(), index, param.value, param.blob) != SQLITE_OK) {
      throw SQLiteError(db, sql);
    }
  }
  return statement;
}

TSQLiteQuery::TStatement TSQLiteQuery::PrepareForOpen(const std::string& sql) {
  skip_ = 0;
  rowid_field_ = -1;
  update_table_.clear();
  const size_t insertion = Unidirectional() ? std::string::npos : RowidInsertion(sql);
  if (insertion != std::string::npos) {
    const std::string with_rowid = sql.substr(0, insertion) + " _rowid_," + sql.substr(insertion);
    TStatement statement;
    try {
      statement = Prepare(with_rowid);
    } catch (const EDatabaseError&) {
      // Not a single table with a rowid: the statement runs as written, read-only.
    }
    if (statement != nullptr) {
      sqlite3_stmt* s = statement.get();
      const int count = sqlite3_column_count(s);
      const char* database = sqlite3_column_database_name(s, 0);
      const char* table = sqlite3_column_table_name(s, 0);
      bool single = count > 1 && database != nullptr && table != nullptr;
      for (int i = 1; single && i < count; ++i) {
        const char* d = sqlite3_column_database_name(s, i);
        const char* t = sqlite3_column_table_name(s, i);
        single = d != nullptr && t != nullptr && sqlite3_column_origin_name(s, i) != nullptr &&
                 std::string_view(d) == database && std::string_view(t) == table;
      }
      if (single) {
        skip_ = 1;
        // An INTEGER PRIMARY KEY is the rowid itself: SQLite names the rowid column after it.
        const char* key = sqlite3_column_origin_name(s, 0);
        for (int i = 1; key != nullptr && i < count; ++i) {
          if (SameText(NonNull(sqlite3_column_origin_name(s, i)), key)) {
            rowid_field_ = i - 1;
            break;
          }
        }
        update_table_ = Quote(database) + "." + Quote(table);
        update_database_ = database;
        update_name_ = table;
        return statement;
      }
    }
  }
  return Prepare(sql);
}

bool TSQLiteQuery::Step(sqlite3_stmt* statement, const std::string& sql) const {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SQLiteError(Connection()->Handle(), sql);
}

namespace {

const char* TypeWord(TFieldType type) {
  switch (type) {
    case ftInteger:
      return "an integer";
    case ftFloat:
      return "a number";
    default:
      return "a Boolean";
  }
}

}  // namespace

void TSQLiteQuery::ReadValueInto(sqlite3_stmt* statement, int column, int field, int64_t row,
                                 TFieldData& out) const {
  const TColumn& info = columns_[static_cast<size_t>(field)];
  // The statement's checks run once, here; the value is then read through sqlite3_value_*, which
  // skip them (safe on a connection that one thread uses, as every connection here).
  sqlite3_value* value = sqlite3_column_value(statement, column);
  if (info.type != ftInteger && info.type != ftFloat && info.type != ftBoolean) {
    // Bytes with their length: the pointer first, then the size SQLite gives for it. In a UTF-8
    // database the text of a BLOB is its bytes unchanged, so one call serves every storage class
    // and only a null pointer needs the class; in a UTF-16 one a BLOB is read as a BLOB.
    const char* data = nullptr;
    if (utf8_) {
      data = reinterpret_cast<const char*>(sqlite3_value_text(value));
      if (data == nullptr && sqlite3_value_type(value) == SQLITE_NULL) {
        out = std::monostate{};
        return;
      }
    } else {
      const int storage = sqlite3_value_type(value);
      if (storage == SQLITE_NULL) {
        out = std::monostate{};
        return;
      }
      data = storage == SQLITE_BLOB ? static_cast<const char*>(sqlite3_value_blob(value))
                                    : reinterpret_cast<const char*>(sqlite3_value_text(value));
    }
    const int size = sqlite3_value_bytes(value);
    const char* bytes = data != nullptr ? data : "";
    if (auto* text = std::get_if<std::string>(&out)) {
      text->assign(bytes, static_cast<size_t>(size));  // keeps the string's room for the next row
    } else {
      out = std::string(bytes, static_cast<size_t>(size));
    }
    return;
  }
  const int storage = sqlite3_value_type(value);
  if (storage == SQLITE_NULL) {
    out = std::monostate{};
    return;
  }
  switch (info.type) {
    case ftInteger:
      if (storage == SQLITE_INTEGER) {
        out = static_cast<int64_t>(sqlite3_value_int64(value));
        return;
      }
      if (storage == SQLITE_FLOAT) {
        const double v = sqlite3_value_double(value);
        if (std::trunc(v) == v && v >= -9.2e18 && v <= 9.2e18) {
          out = static_cast<int64_t>(v);
          return;
        }
      }
      break;
    case ftFloat:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        out = sqlite3_value_double(value);
        return;
      }
      break;
    case ftBoolean:
      if (storage == SQLITE_INTEGER) {
        out = sqlite3_value_int64(value) != 0;
        return;
      }
      if (storage == SQLITE_FLOAT) {
        out = sqlite3_value_double(value) != 0;
        return;
      }
      break;
    default:
      break;
  }
  std::string shown;
  if (storage == SQLITE_BLOB) {
    shown = "(" + std::to_string(sqlite3_value_bytes(value)) + " bytes)";
  } else {
    const auto* text = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    shown = Cut(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(size)),
                kMaxQuotedValue);
  }
  const std::string& name = Fields().Fields(field)->FieldName();
  const std::string column_name = info.table.empty() ? name : info.table + "." + info.origin;
  throw EDatabaseError(
      FormatMessage(SFieldBadValue, {shown, column_name, std::to_string(row), TypeWord(info.type),
                                     Cut(Trim(open_sql_), kMaxQuotedStatement)}));
}

void TSQLiteQuery::ReadRow(int64_t row) {
  std::vector<TFieldData>& buffer = Buffer();
  for (size_t i = 0; i < columns_.size(); ++i) {
    ReadValueInto(statement_.get(), static_cast<int>(i) + skip_, static_cast<int>(i), row,
                  buffer[i]);
  }
}

void TSQLiteQuery::InternalOpen() {
  const std::string sql = StatementToOpen();
  Connection()->Open();
  open_sql_ = sql;
  try {
    utf8_ = DatabaseIsUTF8(Connection()->Handle());
    statement_ = PrepareForOpen(sql);
    sqlite3_stmt* s = statement_.get();
    const int count = sqlite3_column_count(s);
    if (count == 0) {
      throw EDatabaseError(
          FormatMessage(SQueryNoRows, {Name(), Cut(Trim(sql), kMaxQuotedStatement)}));
    }
    const bool has_row = Step(s, sql);
    for (int i = skip_; i < count; ++i) {
      TColumn column;
      column.origin = NonNull(sqlite3_column_origin_name(s, i));
      column.table = NonNull(sqlite3_column_table_name(s, i));
      int size = 0;
      const char* declared = sqlite3_column_decltype(s, i);
      column.type = declared != nullptr
                        ? TypeOfDeclared(declared, size)
                        : TypeOfStorage(has_row ? sqlite3_column_type(s, i) : SQLITE_NULL);
      // Two columns of one name (a join's, say) become "Name" and "Name_1".
      const std::string name = NonNull(sqlite3_column_name(s, i));
      std::string field_name = name;
      for (int n = 1; FindField(field_name) != nullptr; ++n) {
        field_name = name + "_" + std::to_string(n);
      }
      CreateField(field_name, column.type, size);
      columns_.push_back(std::move(column));
    }
    if (Unidirectional()) {
      pending_row_ = has_row;
      statement_done_ = !has_row;
      position_ = 0;
      return;
    }
    // Buffered: every row now, then the statement is done with.
    std::vector<TFieldData> row(columns_.size());
    for (bool more = has_row; more; more = Step(s, sql)) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        ReadValueInto(s, static_cast<int>(i) + skip_, static_cast<int>(i), rows_.RowNumber(true),
                      row[i]);
      }
      rows_.Add(row, skip_ != 0 ? sqlite3_column_int64(s, 0) : 0);
    }
    statement_.reset();
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TSQLiteQuery::InternalClose() {
  statement_.reset();
  insert_ = TCachedStatement();
  update_ = TCachedStatement();
  read_back_ = TCachedStatement();
  savepoint_.reset();
  release_.reset();
  written_.clear();
  update_database_.clear();
  update_name_.clear();
  shape_ = TPostShape();
  columns_.clear();
  skip_ = 0;
  rowid_field_ = -1;
  update_table_.clear();
  pending_row_ = false;
  statement_done_ = false;
  position_ = 0;
  count_ = -1;
  rows_.Clear();
}

bool TSQLiteQuery::InternalFirst() {
  if (!Unidirectional()) return rows_.First(Buffer());
  if (!(pending_row_ && position_ == 0)) {
    // Run the statement again from its start (its parameters stay bound).
    sqlite3_reset(statement_.get());
    position_ = 0;
    statement_done_ = false;
    pending_row_ = Step(statement_.get(), open_sql_);
  }
  if (!pending_row_) {
    statement_done_ = true;
    return false;
  }
  ReadRow(1);
  pending_row_ = false;
  position_ = 1;
  return true;
}

bool TSQLiteQuery::InternalNext() {
  if (!Unidirectional()) return rows_.Next(Buffer());
  if (statement_done_) return false;
  if (!Step(statement_.get(), open_sql_)) {
    statement_done_ = true;
    return false;
  }
  ReadRow(position_ + 1);
  ++position_;
  return true;
}

int TSQLiteQuery::GetRecordCount() const {
  if (!Unidirectional()) return rows_.RecordCount();
  if (count_ < 0 && Connection() != nullptr && Connection()->Connected() && statement_ != nullptr) {
    // The line break keeps a closing "--" comment of the statement from hiding the parenthesis.
    const std::string sql =
        "SELECT count(*) FROM (" + std::string(Trim(FirstStatement(open_sql_))) + "\n)";
    TStatement statement = Prepare(sql);
    count_ = Step(statement.get(), sql) ? sqlite3_column_int64(statement.get(), 0) : 0;
  }
  return static_cast<int>(std::min<int64_t>(count_, std::numeric_limits<int>::max()));
}

int TSQLiteQuery::GetRecNo() const {
  if (!Unidirectional()) return rows_.RecNo();
  return static_cast<int>(std::min<int64_t>(position_, std::numeric_limits<int>::max()));
}

int64_t TSQLiteQuery::GetDataSize() const {
  if (!Unidirectional()) return rows_.DataSize();
  if (Connection() == nullptr || !Connection()->Connected()) return 0;
  const int64_t records = RecordCount();
  if (records <= 0) return 0;
  const std::string sql =
      "SELECT sum(c.page_count * s.page_size) FROM pragma_database_list AS d,"
      " pragma_page_count(d.name) AS c, pragma_page_size(d.name) AS s";
  int64_t bytes = 0;
  try {
    size_t tail = 0;
    const TStatement statement(PrepareFirst(Connection()->Handle(), sql, tail));
    if (statement == nullptr || sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
    bytes = sqlite3_column_int64(statement.get(), 0);
  } catch (const EDatabaseError&) {
    return 0;  // a hint only: what SQLite cannot tell is unknown
  }
  return std::max<int64_t>(0, std::min(bytes, records * kMaxRowBytes));
}

bool TSQLiteQuery::GetCanModify() const { return !Unidirectional() && !update_table_.empty(); }

void TSQLiteQuery::InternalEdit() {
  if (!Unidirectional() && rows_.Unkept()) {
    throw EDatabaseError(FormatMessage(SSQLiteRowNotKept, {Name()}));
  }
}

bool TSQLiteQuery::ReadStored(int64_t rowid, int64_t row, std::vector<TFieldData>& values) {
  sqlite3* db = Connection()->Handle();
  if (read_back_.statement == nullptr) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) sql += ", ";
      sql += Quote(columns_[i].origin);
    }
    sql += " FROM " + update_table_ + " WHERE _rowid_ = ?";
    size_t tail = 0;
    read_back_.statement.reset(PrepareFirst(db, sql, tail));
    read_back_.sql = std::move(sql);
  }
  sqlite3_stmt* statement = read_back_.statement.get();
  // Reset on every path, so that the statement holds no read lock past the Post.
  struct TReset {
    sqlite3_stmt* statement;
    ~TReset() { sqlite3_reset(statement); }
  } reset{statement};
  sqlite3_bind_int64(statement, 1, rowid);
  if (!Step(statement, read_back_.sql)) return false;
  values.assign(columns_.size(), TFieldData{});
  for (size_t i = 0; i < columns_.size(); ++i) {
    ReadValueInto(statement, static_cast<int>(i), static_cast<int>(i), row, values[i]);
  }
  return true;
}

void TSQLiteQuery::ReadPostShape() {
  sqlite3* db = Connection()->Handle();
  shape_ = TPostShape();
  const size_t count = columns_.size();
  shape_.affinity.assign(count, 'N');
  shape_.has_default.assign(count, true);  // unknown columns count as changed by the table
  shape_.generated.assign(count, true);
  // Runs `sql` (no parameters) and hands each row to `row`.
  const auto each_row = [&](const std::string& sql, const auto& row) {
    size_t tail = 0;
    TStatement statement(PrepareFirst(db, sql, tail));
    while (Step(statement.get(), sql)) row(statement.get());
  };
  int64_t triggers = 0;
  const std::string count_triggers = "SELECT count(*) FROM " + Quote(update_database_) +
                                     ".sqlite_master WHERE type = 'trigger'"
                                     " UNION ALL SELECT count(*) FROM temp.sqlite_master WHERE "
                                     "type = 'trigger'";
  each_row(count_triggers, [&](sqlite3_stmt* s) { triggers += sqlite3_column_int64(s, 0); });
  shape_.plain = utf8_ && triggers == 0;
  // cid, name, type, notnull, dflt_value, pk, hidden (2 and 3: generated)
  const std::string columns =
      "PRAGMA " + Quote(update_database_) + ".table_xinfo(" + Quote(update_name_) + ")";
  each_row(columns, [&](sqlite3_stmt* s) {
    const char* name = NonNull(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    for (size_t i = 0; i < count; ++i) {
      if (!SameText(columns_[i].origin, name)) continue;
      shape_.affinity[i] =
          AffinityOf(NonNull(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))));
      shape_.has_default[i] = sqlite3_column_type(s, 4) != SQLITE_NULL;
      shape_.generated[i] = sqlite3_column_int(s, 6) >= 2;
    }
  });
  shape_.known = true;
}

bool TSQLiteQuery::InsertedAsBuffered() {
  // A statement prepared again met a changed schema: what was read of it may be stale.
  if (sqlite3_stmt_status(insert_.statement.get(), SQLITE_STMTSTATUS_REPREPARE, 1) != 0) {
    shape_.known = false;
  }
  if (!shape_.known) ReadPostShape();
  if (!shape_.plain) return false;
  const std::vector<TFieldData>& buffer = Buffer();
  size_t next = 0;  // into written_, which is in column order
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (shape_.generated[i]) return false;
    const bool written = next < written_.size() && written_[next] == i;
    if (written) {
      ++next;
      if (!KeptAsBound(buffer[i], columns_[i].type, shape_.affinity[i])) return false;
    } else if (static_cast<int>(i) != rowid_field_ && shape_.has_default[i]) {
      return false;
    }
  }
  return true;
}

sqlite3_stmt* TSQLiteQuery::CachedStatement(TCachedStatement& cached,
                                            const std::vector<size_t>& columns, bool inserting) {
  if (cached.statement != nullptr && cached.columns == columns) return cached.statement.get();
  std::string sql;
  if (inserting) {
    sql = "INSERT INTO " + update_table_;
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names;
      std::string values;
      for (size_t i : columns) {
        names += (names.empty() ? "" : ", ") + Quote(columns_[i].origin);
        values += values.empty() ? "?" : ", ?";
      }
      sql += " (" + names + ") VALUES (" + values + ")";
    }
  } else {
    sql = "UPDATE " + update_table_ + " SET ";
    for (size_t n = 0; n < columns.size(); ++n) {
      sql += (n > 0 ? ", " : "") + Quote(columns_[columns[n]].origin) + " = ?";
    }
    sql += " WHERE _rowid_ = ?";
  }
  size_t tail = 0;
  cached.statement.reset();
  cached.statement.reset(PrepareFirst(Connection()->Handle(), sql, tail));
  cached.sql = std::move(sql);
  cached.columns = columns;
  if (inserting) shape_.known = false;
  return cached.statement.get();
}

void TSQLiteQuery::InternalPost() {
  CheckConnectionOpen();
  sqlite3* db = Connection()->Handle();
  const std::vector<TFieldData>& buffer = Buffer();
  const bool inserting = State() == dsInsert;
  rows_.ColumnsToWrite(buffer, inserting, written_);
  if (!inserting && written_.empty()) return;  // nothing changed: nothing to store

  TCachedStatement& cached = inserting ? insert_ : update_;
  sqlite3_stmt* statement = CachedStatement(cached, written_, inserting);
  if (savepoint_ == nullptr) {
    size_t tail = 0;
    savepoint_.reset(PrepareFirst(db, "SAVEPOINT kivo_post", tail));
    release_.reset(PrepareFirst(db, "RELEASE kivo_post", tail));
  }
  TPostSavepoint savepoint(db, savepoint_.get(), release_.get());
  {
    // Reset on every path: a statement left pending would keep the savepoint from its release.
    // The values are bound where the buffer holds them, so the bindings go with the reset.
    struct TReset {
      sqlite3_stmt* statement;
      ~TReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{statement};
    int index = 1;
    for (size_t i : written_) {
      if (BindValue(statement, index++, buffer[i], BindsAsBlob(columns_[i].type), true) !=
          SQLITE_OK) {
        throw SQLiteError(db, cached.sql);
      }
    }
    if (!inserting) sqlite3_bind_int64(statement, index, rows_.CurrentKey());
    if (sqlite3_step(statement) != SQLITE_DONE) throw SQLiteError(db, cached.sql);
  }
  int64_t rowid = inserting ? sqlite3_last_insert_rowid(db) : rows_.CurrentKey();
  if (!inserting && rowid_field_ >= 0) {
    // The row's key was written: it is the row's rowid from now on.
    if (const auto* key = std::get_if<int64_t>(&buffer[static_cast<size_t>(rowid_field_)])) {
      rowid = *key;
    }
  }
  const int64_t row = rows_.RowNumber(inserting);
  // A row that cannot differ from the buffer is not read back; its INTEGER PRIMARY KEY, when
  // left null, is the new rowid.
  const bool as_buffered = inserting && InsertedAsBuffered();
  std::vector<TFieldData> stored;
  const bool found = !as_buffered && ReadStored(rowid, row, stored);
  savepoint.Release();

  // Stored: the buffer shows what the table holds, and the row list follows.
  if (found) Buffer() = std::move(stored);
  if (as_buffered && rowid_field_ >= 0 &&
      std::holds_alternative<std::monostate>(Buffer()[static_cast<size_t>(rowid_field_)])) {
    Buffer()[static_cast<size_t>(rowid_field_)] = rowid;
  }
  if (inserting && !keep_posted_rows_) {
    rows_.ShowUnkept();  // shown until the cursor moves, not kept
  } else if (inserting) {
    rows_.Append(Buffer(), rowid);
  } else {
    rows_.Update(Buffer());
    rows_.CurrentKey() = rowid;
  }
}

KIVO_DESCRIBE_CLASS(TSQLiteQuery) {
  b.Component("Connection", &TSQLiteQuery::Connection, &TSQLiteQuery::SetConnection);
  b.StringList("SQL", &TSQLiteQuery::SQL, &TSQLiteQuery::SetSQL);
  b.Boolean("Unidirectional", &TSQLiteQuery::Unidirectional, &TSQLiteQuery::SetUnidirectional)
      .Default(false);
  b.Boolean("KeepPostedRows", &TSQLiteQuery::KeepPostedRows, &TSQLiteQuery::SetKeepPostedRows)
      .Default(true);
}

}  // namespace kivo
