#include "kivo/rtl/postgres/Postgres.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/OnFailure.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/db/StatementText.h"

namespace kivo {

namespace {

constexpr size_t kMaxQuotedStatement = 200;      // bytes of a statement shown in a message
constexpr size_t kMaxQuotedValue = 40;           // bytes of a value shown in a message
constexpr size_t kCopyChunk = size_t{64} << 10;  // bytes of COPY data sent at a time
constexpr Oid kByteaOid = 17;

using internal::Cut;
using internal::Trim;

// libpq's message without its severity prefix and its trailing line break.
std::string CleanMessage(const char* message) {
  std::string_view text = message != nullptr ? message : "";
  for (const char* prefix : {"ERROR:  ", "FATAL:  ", "PANIC:  "}) {
    if (text.substr(0, std::char_traits<char>::length(prefix)) == prefix) {
      text.remove_prefix(std::char_traits<char>::length(prefix));
      break;
    }
  }
  // The first line is the message; the rest points into the statement (LINE 1: and a caret) or
  // explains it at length.
  text = text.substr(0, text.find('\n'));
  return std::string(Trim(text));
}

// The message of a failed result, or of the connection when there is no result.
std::string MessageOf(PGconn* conn, const PGresult* result) {
  if (result != nullptr) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
      return primary;
    }
    const char* message = PQresultErrorMessage(result);
    if (message != nullptr && *message != '\0') return CleanMessage(message);
  }
  return CleanMessage(PQerrorMessage(conn));
}

EDatabaseError PgError(PGconn* conn, const PGresult* result, std::string_view sql) {
  return EDatabaseError(FormatMessage(
      SDatabaseError, {MessageOf(conn, result), Cut(Trim(sql), kMaxQuotedStatement)}));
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

struct TResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using TOwnedResult = std::unique_ptr<PGresult, TResultFree>;

bool Succeeded(const PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Reads and drops the results still pending on `conn`.
void Drain(PGconn* conn) {
  while (PGresult* rest = PQgetResult(conn)) {
    const ExecStatusType status = PQresultStatus(rest);
    PQclear(rest);
    // A copy that nobody feeds would answer forever: end it.
    if (status == PGRES_COPY_IN) PQputCopyEnd(conn, "abandoned");
    if (status == PGRES_COPY_OUT) break;
  }
}

// The field type of a column of type `oid`; `modifier` gives n of varchar(n) and char(n).
TFieldType TypeOfColumn(Oid oid, int modifier, int& size) {
  size = 0;
  switch (oid) {
    case 16:  // bool
      return ftBoolean;
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
      return ftInteger;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return ftFloat;
    case kByteaOid:
      return ftBlob;
    case 1042:  // bpchar
    case 1043:  // varchar
      if (modifier > 4) size = modifier - 4;
      return ftString;
    default:
      return ftString;
  }
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `word` (a run of word characters) starts a dollar-quoted string: `$$` or `$tag$`,
// not a parameter `$1`.
bool IsDollarQuote(std::string_view word) {
  const size_t dollar = word.find('$');
  if (dollar == std::string_view::npos) return false;
  if (dollar == 0) {
    return word.size() == 1 || word.find_first_not_of("0123456789", 1) != std::string_view::npos;
  }
  return true;
}

// Where hidden key columns can go into `sql`: the offset just after its leading SELECT when the
// statement is a plain SELECT over one table (no DISTINCT, GROUP BY, JOIN, second FROM item, set
// operation, window or dollar quoting at its top level), else npos. Strings, quoted names,
// comments and parentheses are skipped.
size_t KeyInsertion(std::string_view sql) {
  size_t insertion = std::string::npos;
  int depth = 0;
  bool first = true;
  bool in_from = false;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"') {
      const size_t end = sql.find(c, i + 1);
      if (end == std::string_view::npos) return std::string::npos;
      i = end + 1;  // a doubled quote reads as two quoted pieces: the same skip
    } else if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      --depth;
      ++i;
    } else if (c == ',' && depth == 0 && in_from) {
      return std::string::npos;  // a second table
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      const std::string word = UpperCase(sql.substr(i, end - i));
      if (IsDollarQuote(word)) return std::string::npos;
      if (first) {
        if (word != "SELECT") return std::string::npos;
        insertion = end;
        first = false;
      } else if (depth == 0) {
        if (word == "DISTINCT" || word == "GROUP" || word == "UNION" || word == "INTERSECT" ||
            word == "EXCEPT" || word == "WINDOW" || word == "VALUES" || word == "JOIN") {
          return std::string::npos;
        }
        if (word == "FROM") in_from = true;
        if (word == "WHERE" || word == "ORDER" || word == "LIMIT" || word == "OFFSET" ||
            word == "FOR" || word == "HAVING" || word == "FETCH") {
          in_from = false;
        }
      }
      i = end;
    } else {
      if (first && c != ' ' && c != '\t' && c != '\r' && c != '\n') return std::string::npos;
      ++i;
    }
  }
  return insertion;
}

bool BindsAsBlob(TFieldType type) { return type == ftBlob || type == ftGraphic; }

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

// Parameters in libpq's arrays, their texts kept alive beside them.
class TParams {
 public:
  // Adds `value`: blobs as binary bytea, everything else as text. `column` names the value in
  // the message about a zero byte. The bytes of a string are borrowed: `value` must outlive the
  // parameters.
  void Add(const TFieldData& value, bool blob, const std::string& column) {
    const size_t slot = texts_.size();
    texts_.emplace_back();
    values_.push_back(nullptr);
    lengths_.push_back(0);
    formats_.push_back(0);
    types_.push_back(0);
    if (std::holds_alternative<std::monostate>(value)) return;
    if (const auto* text = std::get_if<std::string>(&value)) {
      if (blob) {
        values_[slot] = text->data();
        lengths_[slot] = static_cast<int>(std::min<size_t>(text->size(), 1u << 30));
        if (text->size() > (1u << 30)) {
          throw EDatabaseError("Value of column " + column + " is larger than 1 GB");
        }
        formats_[slot] = 1;
        types_[slot] = kByteaOid;
        return;
      }
      if (text->find('\0') != std::string::npos) {
        throw EDatabaseError(FormatMessage(SPgZeroByte, {column}));
      }
      values_[slot] = text->c_str();
      return;
    }
    std::string& text = texts_[slot];
    if (const auto* number = std::get_if<int64_t>(&value)) {
      text = std::to_string(*number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      if (std::isnan(*real)) {
        text = "NaN";
      } else if (std::isinf(*real)) {
        text = *real > 0 ? "Infinity" : "-Infinity";
      } else {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, *real).ptr;
        text.assign(digits, end);
      }
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      text = *flag ? "t" : "f";
    }
    // The texts may move while more are added: point at them once all are there.
    pending_.push_back(slot);
  }

  int Count() const { return static_cast<int>(values_.size()); }
  const char* const* Values() {
    for (size_t slot : pending_) values_[slot] = texts_[slot].c_str();
    pending_.clear();
    return values_.data();
  }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }
  const Oid* Types() const { return types_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
  std::vector<Oid> types_;
  std::vector<size_t> pending_;
};

}  // namespace

// --- TPgConnection

void TPgConnection::TCloser::operator()(pg_conn* conn) const { PQfinish(conn); }

TPgConnection::TPgConnection(TComponent* owner) : TCustomConnection(owner) {}

TPgConnection::~TPgConnection() { Close(); }

void TPgConnection::SetConnectionString(const std::string& value) {
  if (value == connection_string_) return;
  if (Connected()) throw EDatabaseError(FormatMessage(SPgConnectedChange, {Name()}));
  connection_string_ = value;
}

void TPgConnection::Open() {
  if (Connected()) return;
  if (connection_string_.empty()) {
    throw EDatabaseError(FormatMessage(SPgNoConnectionString, {Name()}));
  }
  std::unique_ptr<pg_conn, TCloser> conn(PQconnectdb(connection_string_.c_str()));
  if (conn == nullptr || PQstatus(conn.get()) != CONNECTION_OK) {
    const std::string reason =
        conn != nullptr ? CleanMessage(PQerrorMessage(conn.get())) : "out of memory";
    throw EDatabaseError(FormatMessage(SPgCannotConnect, {connection_string_, reason}));
  }
  // The server's notices (NOTICE, WARNING) are no errors: libpq would print them to stderr.
  PQsetNoticeProcessor(
      conn.get(), [](void* /*arg*/, const char* /*message*/) {}, nullptr);
  conn_ = std::move(conn);
  in_transaction_ = false;
}

void TPgConnection::Close() {
  if (!Connected()) return;
  CloseQueries();
  // Disconnecting ends an open transaction without committing it.
  in_transaction_ = false;
  streaming_ = nullptr;
  conn_.reset();
}

void TPgConnection::CheckReady() {
  CheckConnected();
  if (streaming_ != nullptr) {
    throw EDatabaseError(FormatMessage(SPgBusy, {Name(), streaming_->Name()}));
  }
  if (PQstatus(conn_.get()) == CONNECTION_OK) return;
  if (in_transaction_) throw EDatabaseError(FormatMessage(SPgLostTransaction, {Name()}));
  PQreset(conn_.get());
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    throw EDatabaseError(FormatMessage(
        SPgCannotConnect, {connection_string_, CleanMessage(PQerrorMessage(conn_.get()))}));
  }
}

pg_result* TPgConnection::Run(std::string_view sql, const std::vector<TFieldData>& params) {
  CheckReady();
  const std::string text(sql);
  TOwnedResult result;
  if (params.empty()) {
    result.reset(PQexec(conn_.get(), text.c_str()));
  } else {
    TParams bound;
    for (size_t i = 0; i < params.size(); ++i) {
      bound.Add(params[i], false, "$" + std::to_string(i + 1));
    }
    const char* const* values = bound.Values();
    result.reset(PQexecParams(conn_.get(), text.c_str(), bound.Count(), bound.Types(), values,
                              bound.Lengths(), bound.Formats(), 0));
  }
  if (result == nullptr || !Succeeded(result.get())) throw PgError(conn_.get(), result.get(), sql);
  return result.release();
}

void TPgConnection::StartTransaction() {
  CheckConnected();
  if (in_transaction_) throw EDatabaseError(FormatMessage(SConnectionInTransaction, {Name()}));
  PQclear(Run("BEGIN", {}));
  in_transaction_ = true;
}

void TPgConnection::Commit() {
  if (!in_transaction_) throw EDatabaseError(FormatMessage(SConnectionNoTransaction, {Name()}));
  // Whatever COMMIT answers, the transaction is over: committed, or rolled back by the server.
  const bool aborted = PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
  in_transaction_ = false;
  // A lost server took the transaction with it: a new connection would commit nothing.
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    throw EDatabaseError(
        FormatMessage(SDatabaseError, {CleanMessage(PQerrorMessage(conn_.get())), "COMMIT"}));
  }
  TOwnedResult result(Run("COMMIT", {}));
  if (aborted || std::string_view(PQcmdStatus(result.get())) == "ROLLBACK") {
    throw EDatabaseError(FormatMessage(
        SDatabaseError,
        {"the transaction failed at an earlier statement and was rolled back", "COMMIT"}));
  }
}

void TPgConnection::Rollback() {
  if (!in_transaction_) throw EDatabaseError(FormatMessage(SConnectionNoTransaction, {Name()}));
  in_transaction_ = false;
  if (streaming_ != nullptr) streaming_->EndStream();
  if (PQstatus(conn_.get()) != CONNECTION_OK) return;  // the transaction went with the server
  PQclear(PQexec(conn_.get(), "ROLLBACK"));
}

int TPgConnection::Execute(std::string_view sql, const std::vector<TFieldData>& params) {
  TOwnedResult result(Run(sql, params));
  const char* tuples = PQcmdTuples(result.get());
  int changes = 0;
  std::from_chars(tuples, tuples + std::char_traits<char>::length(tuples), changes);
  return changes;
}

void TPgConnection::QueryLeft(const TComponent* query) {
  if (streaming_ == query) streaming_ = nullptr;
}

KIVO_DESCRIBE_CLASS(TPgConnection) {
  b.String("ConnectionString", &TPgConnection::ConnectionString,
           &TPgConnection::SetConnectionString);
  b.Boolean("Connected", &TPgConnection::Connected, &TPgConnection::SetConnected).Default(false);
}

// --- TPgCopy

TPgCopy::TPgCopy(TPgConnection& connection, std::string_view table,
                 const std::vector<std::string>& columns)
    : connection_(&connection), table_(table), columns_(columns) {
  connection.CheckReady();
  statement_ = "COPY " + table_ + " (";
  for (size_t i = 0; i < columns.size(); ++i) statement_ += (i > 0 ? ", " : "") + columns[i];
  statement_ += ") FROM STDIN";
  PGconn* conn = connection.conn_.get();
  TOwnedResult result(PQexec(conn, statement_.c_str()));
  if (result == nullptr || PQresultStatus(result.get()) != PGRES_COPY_IN) {
    open_ = false;
    throw PgError(conn, result.get(), statement_);
  }
  buffer_.reserve(kCopyChunk + 4096);
}

TPgCopy::~TPgCopy() {
  if (!open_ || connection_->conn_ == nullptr) return;
  PGconn* conn = connection_->conn_.get();
  PQputCopyEnd(conn, "abandoned by the client");
  Drain(conn);
}

void TPgCopy::AddRow(const std::vector<const std::string*>& values) {
  if (!open_) throw EDatabaseError(FormatMessage(SPgCopyClosed, {table_}));
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) buffer_ += '\t';
    const std::string* value = values[i];
    if (value == nullptr) {
      buffer_ += "\\N";
      continue;
    }
    if (value->find('\0') != std::string::npos) {
      const std::string column = i < columns_.size() ? columns_[i] : std::to_string(i + 1);
      throw EDatabaseError(FormatMessage(SPgZeroByte, {table_ + "." + column}));
    }
    size_t start = 0;
    for (size_t j = 0; j < value->size(); ++j) {
      const char c = (*value)[j];
      const char* escape = c == '\\'   ? "\\\\"
                           : c == '\t' ? "\\t"
                           : c == '\n' ? "\\n"
                           : c == '\r' ? "\\r"
                                       : nullptr;
      if (escape == nullptr) continue;
      buffer_.append(*value, start, j - start);
      buffer_ += escape;
      start = j + 1;
    }
    buffer_.append(*value, start, std::string::npos);
  }
  buffer_ += '\n';
  ++rows_;
  if (buffer_.size() >= kCopyChunk) Flush();
}

void TPgCopy::Flush() {
  if (buffer_.empty()) return;
  PGconn* conn = connection_->conn_.get();
  if (PQputCopyData(conn, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
    throw PgError(conn, nullptr, statement_);
  }
  buffer_.clear();
}

int64_t TPgCopy::Finish() {
  if (!open_) throw EDatabaseError(FormatMessage(SPgCopyClosed, {table_}));
  Flush();
  PGconn* conn = connection_->conn_.get();
  open_ = false;
  if (PQputCopyEnd(conn, nullptr) != 1) {
    const EDatabaseError error = PgError(conn, nullptr, statement_);
    Drain(conn);
    throw error;
  }
  TOwnedResult result(PQgetResult(conn));
  Drain(conn);
  if (result == nullptr || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    throw PgError(conn, result.get(), statement_);
  }
  return rows_;
}

// --- TPgQuery

void TPgQuery::TResultCloser::operator()(pg_result* result) const { PQclear(result); }

TPgQuery::TPgQuery(TComponent* owner) : TCustomQuery(owner) {}

// The base's destructor cannot reach InternalClose any more: close while this class exists.
TPgQuery::~TPgQuery() { Close(); }

void TPgQuery::SetKeyFields(const std::string& value) {
  if (value == key_fields_) return;
  CheckClosedFor("KeyFields");
  key_fields_ = value;
}

void TPgQuery::DeclareFields(const pg_result* result) {
  const int count = PQnfields(result);
  for (int i = 0; i < count; ++i) {
    TColumn column;
    int size = 0;
    column.type = TypeOfColumn(PQftype(result, i), PQfmod(result, i), size);
    column.bytea = PQftype(result, i) == kByteaOid;
    const std::string name = PQfname(result, i);
    std::string field_name = name;
    for (int n = 1; FindField(field_name) != nullptr; ++n)
      field_name = name + "_" + std::to_string(n);
    CreateField(field_name, column.type, size);
    columns_.push_back(std::move(column));
  }
}

std::string TPgQuery::FindUpdateTable(const pg_result* description, const std::string& sql) {
  update_table_.clear();
  update_name_.clear();
  key_names_.clear();
  key_columns_.clear();
  skip_ = 0;
  const int count = PQnfields(description);
  const Oid table = count > 0 ? PQftable(description, 0) : InvalidOid;
  if (table == InvalidOid) return sql;
  for (int i = 0; i < count; ++i) {
    if (PQftable(description, i) != table || PQftablecol(description, i) <= 0) return sql;
  }
  const std::vector<TFieldData> oid{static_cast<int64_t>(table)};
  TOwnedResult names(Connection()->Run(
      "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname), c.relkind::text, c.relname"
      " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = $1",
      oid));
  if (PQntuples(names.get()) != 1) return sql;
  const std::string_view kind = PQgetvalue(names.get(), 0, 1);
  if (kind != "r" && kind != "p") return sql;
  const std::string quoted = PQgetvalue(names.get(), 0, 0);
  TOwnedResult attributes(
      Connection()->Run("SELECT attnum, attname FROM pg_attribute"
                        " WHERE attrelid = $1 AND attnum > 0 AND NOT attisdropped",
                        oid));
  for (int row = 0; row < PQntuples(attributes.get()); ++row) {
    const int number = std::atoi(PQgetvalue(attributes.get(), row, 0));
    for (int i = 0; i < count; ++i) {
      if (PQftablecol(description, i) == number) {
        columns_[static_cast<size_t>(i)].origin = PQgetvalue(attributes.get(), row, 1);
      }
    }
  }
  // The key: its column names, and for each the visible column that holds it, or -1.
  std::vector<std::string> key;
  std::vector<int> visible;
  if (!key_fields_.empty()) {
    size_t start = 0;
    while (start <= key_fields_.size()) {
      size_t end = key_fields_.find(';', start);
      if (end == std::string::npos) end = key_fields_.size();
      const std::string name(Trim(std::string_view(key_fields_).substr(start, end - start)));
      start = end + 1;
      if (name.empty()) continue;
      const TField* field = FindField(name);
      if (field == nullptr) {
        throw EDatabaseError(FormatMessage(SPgKeyField, {Name(), name, quoted}));
      }
      key.push_back(columns_[static_cast<size_t>(field->Index())].origin);
      visible.push_back(field->Index());
    }
  } else {
    TOwnedResult primary(Connection()->Run(
        "SELECT a.attname FROM pg_index i, unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)"
        " JOIN pg_attribute a ON a.attnum = k.attnum"
        " WHERE i.indrelid = $1 AND i.indisprimary AND a.attrelid = $1 ORDER BY k.n",
        oid));
    for (int row = 0; row < PQntuples(primary.get()); ++row) {
      key.emplace_back(PQgetvalue(primary.get(), row, 0));
      int found = -1;
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].origin == key.back()) found = static_cast<int>(i);
      }
      visible.push_back(found);
    }
  }
  // One table is all the description can tell: a self-join reads one table twice.
  const size_t insertion = KeyInsertion(sql);
  if (key.empty() || insertion == std::string::npos) return sql;
  std::string run = sql;
  if (std::find(visible.begin(), visible.end(), -1) != visible.end()) {
    // The statement leaves out part of the key: it is read in front of the columns, unseen.
    std::string names_list;
    for (const std::string& name : key) names_list += " " + Quote(name) + ",";
    run = sql.substr(0, insertion) + names_list + sql.substr(insertion);
    skip_ = static_cast<int>(key.size());
    for (int n = 0; n < skip_; ++n) key_columns_.push_back(n);
  } else {
    key_columns_ = visible;
  }
  key_names_ = std::move(key);
  update_table_ = quoted;
  update_name_ = PQgetvalue(names.get(), 0, 2);
  return run;
}

void TPgQuery::ReadValueInto(const pg_result* result, int index, int column, int field, int64_t row,
                             TFieldData& out) const {
  // libpq gives a null value as "" of length 0: only an empty value needs asking which it is.
  const auto length = static_cast<size_t>(PQgetlength(result, index, column));
  if (length == 0 && PQgetisnull(result, index, column) != 0) {
    out = std::monostate{};
    return;
  }
  const char* text = PQgetvalue(result, index, column);
  if (field < 0) {
    // A hidden key: its text is what a parameter gives back to the server.
    out = std::string(text, length);
    return;
  }
  const TColumn& info = columns_[static_cast<size_t>(field)];
  if (info.bytea) {
    size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    if (bytes == nullptr) throw EDatabaseError("out of memory decoding a bytea value");
    std::string value(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    out = std::move(value);
    return;
  }
  switch (info.type) {
    case ftInteger: {
      int64_t value = 0;
      const auto [end, error] = std::from_chars(text, text + length, value);
      if (error == std::errc() && end == text + length) {
        out = value;
        return;
      }
      break;
    }
    case ftFloat: {
      double value = 0;
      const auto [end, error] = std::from_chars(text, text + length, value);
      if (error == std::errc() && end == text + length) {
        out = value;
        return;
      }
      break;
    }
    case ftBoolean:
      if (length == 1 && (text[0] == 't' || text[0] == 'f')) {
        out = text[0] == 't';
        return;
      }
      break;
    default:
      if (auto* string = std::get_if<std::string>(&out)) {
        string->assign(text, length);  // keeps the string's room for the next row
      } else {
        out = std::string(text, length);
      }
      return;
  }
  const std::string& name = Fields().Fields(field)->FieldName();
  throw EDatabaseError(FormatMessage(
      SFieldBadValue,
      {Cut(std::string_view(text, length), kMaxQuotedValue), name, std::to_string(row),
       TypeWord(info.type), Cut(Trim(open_sql_), kMaxQuotedStatement)}));
}

void TPgQuery::ReadRow(const pg_result* result, int index, int64_t row,
                       std::vector<TFieldData>& values, std::vector<TFieldData>* keys) const {
  values.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    ReadValueInto(result, index, static_cast<int>(i) + skip_, static_cast<int>(i), row, values[i]);
  }
  if (keys == nullptr) return;
  keys->resize(key_columns_.size());
  for (size_t n = 0; n < key_columns_.size(); ++n) {
    if (static_cast<int>(n) < skip_) {
      ReadValueInto(result, index, static_cast<int>(n), -1, row, (*keys)[n]);
    } else {
      (*keys)[n] = values[static_cast<size_t>(key_columns_[n])];
    }
  }
}

void TPgQuery::ReadStreamedRow(const pg_result* result, int64_t row) {
  std::vector<TFieldData>& values = Buffer();
  values.resize(columns_.size());
  spare_.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TColumn& info = columns_[i];
    const int column = static_cast<int>(i) + skip_;
    if (info.type != ftString || info.bytea) {
      ReadValueInto(result, 0, column, static_cast<int>(i), row, values[i]);
      continue;
    }
    TFieldData& out = values[i];
    const auto length = static_cast<size_t>(PQgetlength(result, 0, column));
    if (length == 0 && PQgetisnull(result, 0, column) != 0) {
      // The string's room waits in the spare for the next value of the column.
      if (auto* string = std::get_if<std::string>(&out)) spare_[i] = std::move(*string);
      out = std::monostate{};
      continue;
    }
    auto* string = std::get_if<std::string>(&out);
    if (string == nullptr) string = &out.emplace<std::string>(std::move(spare_[i]));
    // clear and append copy into the room the string has, without assign's overlap checks.
    string->clear();
    string->append(PQgetvalue(result, 0, column), length);
  }
}

void TPgQuery::StartStream() {
  PGconn* conn = Connection()->conn_.get();
  TParams bound;
  for (size_t i = 0; i < params_.size(); ++i) {
    bound.Add(params_[i], false, "$" + std::to_string(i + 1));
  }
  const char* const* values = bound.Values();
  if (PQsendQueryParams(conn, open_sql_.c_str(), bound.Count(), bound.Types(), values,
                        bound.Lengths(), bound.Formats(), 0) != 1) {
    throw PgError(conn, nullptr, open_sql_);
  }
  streaming_ = true;
  Connection()->streaming_ = this;
  PQsetSingleRowMode(conn);
  position_ = 0;
}

bool TPgQuery::FetchStreamed() {
  if (!streaming_) return false;
  PGconn* conn = Connection()->conn_.get();
  // The row before is freed first, so that the next one can take its memory.
  single_.reset();
  single_.reset(PQgetResult(conn));
  const ExecStatusType status =
      single_ != nullptr ? PQresultStatus(single_.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE) return true;
  // The end of the rows, or a failure: the stream is over either way.
  TOwnedResult failed;
  if (status != PGRES_TUPLES_OK) failed.reset(single_.release());
  Drain(conn);
  streaming_ = false;
  Connection()->streaming_ = nullptr;
  if (status == PGRES_TUPLES_OK) return false;
  if (status == PGRES_COMMAND_OK) {
    throw EDatabaseError(
        FormatMessage(SQueryNoRows, {Name(), Cut(Trim(open_sql_), kMaxQuotedStatement)}));
  }
  throw PgError(conn, failed.get(), open_sql_);
}

void TPgQuery::EndStream() {
  if (!streaming_) return;
  // The rest of the rows are read and dropped. A cancel request would be quicker, but it fails
  // the transaction the statement runs in, and may reach the server only after the statement has
  // ended, to cancel the next one.
  Drain(Connection()->conn_.get());
  streaming_ = false;
  Connection()->streaming_ = nullptr;
  single_.reset();
}

void TPgQuery::InternalOpen() {
  const std::string sql = StatementToOpen();
  Connection()->Open();
  Connection()->CheckReady();
  open_sql_ = sql;
  OnFailure undo([this] { InternalClose(); });
  PGconn* conn = Connection()->conn_.get();
  if (Unidirectional()) {
    // The count and the size first: once the rows stream, the connection can run nothing else.
    // pg_column_size of a row is its bytes as the server stores it, its values' lengths and a
    // header of about 24 bytes: at least its text columns' bytes (unless the server compressed a
    // long value); the line break keeps a closing "--" comment from hiding the parenthesis.
    TOwnedResult counted(
        Connection()->Run("SELECT count(*), sum(pg_column_size(kivo_count.*)) FROM (" +
                              std::string(Trim(sql)) + "\n) AS kivo_count",
                          params_));
    count_ = std::atoll(PQgetvalue(counted.get(), 0, 0));
    size_ = std::max<int64_t>(0, std::atoll(PQgetvalue(counted.get(), 0, 1)));
    StartStream();
    // The first result tells the columns, also when it is the end of an empty result.
    const bool has_row = FetchStreamed();
    if (single_ == nullptr) throw PgError(conn, nullptr, open_sql_);
    DeclareFields(single_.get());
    if (!has_row) single_.reset();
    fresh_ = true;
    return;
  }
  // The description tells the columns and where they come from before anything runs.
  TOwnedResult prepared(
      PQprepare(conn, "", sql.c_str(), static_cast<int>(params_.size()), nullptr));
  if (prepared == nullptr || !Succeeded(prepared.get())) throw PgError(conn, prepared.get(), sql);
  TOwnedResult description(PQdescribePrepared(conn, ""));
  if (description == nullptr || !Succeeded(description.get())) {
    throw PgError(conn, description.get(), sql);
  }
  if (PQnfields(description.get()) == 0) {
    throw EDatabaseError(
        FormatMessage(SQueryNoRows, {Name(), Cut(Trim(sql), kMaxQuotedStatement)}));
  }
  DeclareFields(description.get());
  const std::string run = FindUpdateTable(description.get(), sql);
  TParams bound;
  for (size_t i = 0; i < params_.size(); ++i) {
    bound.Add(params_[i], false, "$" + std::to_string(i + 1));
  }
  const char* const* values = bound.Values();
  TOwnedResult result(PQexecParams(conn, run.c_str(), bound.Count(), bound.Types(), values,
                                   bound.Lengths(), bound.Formats(), 0));
  if (result == nullptr || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    throw PgError(conn, result.get(), sql);
  }
  const int rows = PQntuples(result.get());
  rows_.Reserve(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    // A read-only query's rows have no key: an empty one each.
    std::vector<TFieldData> values;
    std::vector<TFieldData> key;
    ReadRow(result.get(), r, r + 1, values, update_table_.empty() ? nullptr : &key);
    rows_.Add(std::move(values), std::move(key));
  }
}

void TPgQuery::InternalClose() {
  if (Connection() != nullptr && Connection()->Connected()) EndStream();
  streaming_ = false;
  single_.reset();
  columns_.clear();
  update_table_.clear();
  update_name_.clear();
  key_names_.clear();
  key_columns_.clear();
  skip_ = 0;
  fresh_ = false;
  position_ = 0;
  count_ = -1;
  size_ = 0;
  rows_.Clear();
  spare_.clear();
}

bool TPgQuery::InternalFirst() {
  if (!Unidirectional()) return rows_.First(Buffer());
  if (!fresh_ && position_ == 1 && single_ != nullptr) {
    // Still on the first row: it is shown again, without running the statement again.
    ReadStreamedRow(single_.get(), 1);
    return true;
  }
  if (!fresh_) {
    // Run the statement again from its start.
    EndStream();
    Connection()->CheckReady();
    StartStream();
    if (!FetchStreamed()) {
      single_.reset();
      return false;
    }
  }
  fresh_ = false;
  if (single_ == nullptr) return false;
  ReadStreamedRow(single_.get(), 1);
  position_ = 1;
  return true;
}

bool TPgQuery::InternalNext() {
  if (!Unidirectional()) return rows_.Next(Buffer());
  if (!FetchStreamed()) {
    single_.reset();
    return false;
  }
  ReadStreamedRow(single_.get(), position_ + 1);
  ++position_;
  return true;
}

int TPgQuery::GetRecordCount() const {
  if (!Unidirectional()) return rows_.RecordCount();
  return static_cast<int>(std::min<int64_t>(count_, std::numeric_limits<int>::max()));
}

int64_t TPgQuery::GetDataSize() const {
  if (!Unidirectional()) return rows_.DataSize();
  return std::min(size_, std::max<int64_t>(count_, 0) * kMaxRowBytes);
}

int TPgQuery::GetRecNo() const {
  if (!Unidirectional()) return rows_.RecNo();
  return static_cast<int>(std::min<int64_t>(position_, std::numeric_limits<int>::max()));
}

bool TPgQuery::GetCanModify() const { return !Unidirectional() && !update_table_.empty(); }

void TPgQuery::InternalPost() {
  CheckConnectionOpen();
  Connection()->CheckReady();
  PGconn* conn = Connection()->conn_.get();
  const std::vector<TFieldData>& buffer = Buffer();
  const bool inserting = State() == dsInsert;
  std::vector<size_t> written;
  rows_.ColumnsToWrite(buffer, inserting, written);
  if (!inserting && written.empty()) return;  // nothing changed: nothing to store

  std::string sql;
  TParams bound;
  const auto column_name = [&](size_t i) { return update_name_ + "." + columns_[i].origin; };
  if (inserting) {
    sql = "INSERT INTO " + update_table_;
    if (written.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names;
      std::string values;
      for (size_t i : written) {
        names += (names.empty() ? "" : ", ") + Quote(columns_[i].origin);
        values += (values.empty() ? "$" : ", $") + std::to_string(bound.Count() + 1);
        bound.Add(buffer[i], BindsAsBlob(columns_[i].type), column_name(i));
      }
      sql += " (" + names + ") VALUES (" + values + ")";
    }
  } else {
    sql = "UPDATE " + update_table_ + " SET ";
    for (size_t n = 0; n < written.size(); ++n) {
      const size_t i = written[n];
      sql += (n > 0 ? ", " : "") + Quote(columns_[i].origin) + " = $" +
             std::to_string(bound.Count() + 1);
      bound.Add(buffer[i], BindsAsBlob(columns_[i].type), column_name(i));
    }
    const std::vector<TFieldData>& old = rows_.CurrentKey();
    for (size_t n = 0; n < key_names_.size(); ++n) {
      sql += (n > 0 ? " AND " : " WHERE ") + Quote(key_names_[n]);
      if (std::holds_alternative<std::monostate>(old[n])) {
        sql += " IS NULL";
        continue;
      }
      sql += " = $" + std::to_string(bound.Count() + 1);
      const int visible = key_columns_[n];
      const bool blob =
          static_cast<int>(n) >= skip_ && BindsAsBlob(columns_[static_cast<size_t>(visible)].type);
      bound.Add(old[n], blob, update_name_ + "." + key_names_[n]);
    }
  }
  // The row comes back laid out as the query reads it: the hidden key first.
  sql += " RETURNING ";
  for (int n = 0; n < skip_; ++n) sql += Quote(key_names_[static_cast<size_t>(n)]) + ", ";
  for (size_t i = 0; i < columns_.size(); ++i)
    sql += (i > 0 ? ", " : "") + Quote(columns_[i].origin);

  // Inside a transaction a failing statement would abort all of it: the savepoint keeps the
  // failure to this Post.
  const bool savepoint = Connection()->InTransaction();
  if (savepoint) PQclear(Connection()->Run("SAVEPOINT kivo_post", {}));
  const char* const* values = bound.Values();
  TOwnedResult result(PQexecParams(conn, sql.c_str(), bound.Count(), bound.Types(), values,
                                   bound.Lengths(), bound.Formats(), 0));
  if (result == nullptr || !Succeeded(result.get())) {
    const EDatabaseError error = PgError(conn, result.get(), sql);
    if (savepoint && PQstatus(conn) == CONNECTION_OK) {
      PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT kivo_post; RELEASE SAVEPOINT kivo_post"));
    }
    throw error;
  }
  const int64_t row = rows_.RowNumber(inserting);
  std::vector<TFieldData> stored;
  std::vector<TFieldData> key;
  const bool found = PQntuples(result.get()) == 1;
  if (found) ReadRow(result.get(), 0, row, stored, &key);
  if (savepoint) PQclear(Connection()->Run("RELEASE SAVEPOINT kivo_post", {}));

  if (found) Buffer() = std::move(stored);
  if (inserting) {
    rows_.Append(Buffer(), std::move(key));
  } else {
    rows_.Update(Buffer());
    if (found) rows_.CurrentKey() = std::move(key);
  }
}

KIVO_DESCRIBE_CLASS(TPgQuery) {
  b.Component("Connection", &TPgQuery::Connection, &TPgQuery::SetConnection);
  b.StringList("SQL", &TPgQuery::SQL, &TPgQuery::SetSQL);
  b.Boolean("Unidirectional", &TPgQuery::Unidirectional, &TPgQuery::SetUnidirectional)
      .Default(false);
  b.String("KeyFields", &TPgQuery::KeyFields, &TPgQuery::SetKeyFields);
}

}  // namespace kivo
