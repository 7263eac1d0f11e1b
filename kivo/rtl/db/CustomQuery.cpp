/*
 * Implements the database-independent parts of connections and queries. A query joins its
 * connection's list through SetCustomConnection, and free notifications on both sides drop a
 * destroyed partner from the other's state. A Connected value read from a form file is parked
 * until Loaded opens the connection. A query closes whenever its SQL lines change outside loading.
 * The checks raise EDatabaseError with the shared message formats before a backend runs anything.
 */
#include "kivo/rtl/db/CustomQuery.h"

#include <algorithm>
#include <exception>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/StatementText.h"

namespace kivo {

// --- TCustomConnection

TCustomConnection::TCustomConnection(TComponent* owner) : TComponent(owner) {}

TCustomConnection::~TCustomConnection() = default;

void TCustomConnection::SetConnected(bool connected) {
  // While the form is read, only the wanted state is stored; Loaded applies it once the whole
  // component has been read.
  if (ComponentState().Contains(csLoading)) {
    stream_connected_ = connected;
    return;
  }
  if (connected) {
    Open();
  } else {
    Close();
  }
}

void TCustomConnection::Loaded() {
  TComponent::Loaded();
  if (stream_connected_) {
    // Cleared before Open, so an Open that throws leaves no pending open behind.
    stream_connected_ = false;
    Open();
  }
}

void TCustomConnection::CheckConnected() const {
  if (!Connected()) throw EDatabaseError(FormatMessage(SConnectionNotConnected, {Name()}));
}

void TCustomConnection::CloseQueries() {
  // A copy: a query's Close does not change the list, but a handler it runs could.
  const std::vector<TCustomQuery*> queries = queries_;
  for (TCustomQuery* query : queries) {
    // Skips a query that a handler run by an earlier Close took off the live list.
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) continue;
    try {
      query->Close();
    } catch (const std::exception&) {
      // Closing goes on: a backend frees what its query holds in InternalClose, before any
      // handler runs.
    }
  }
}

void TCustomConnection::QueryLeft(const TComponent* /*query*/) {}

void TCustomConnection::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  // Only the removal of a listed query matters; the object is going away, so QueryLeft gets only
  // its address.
  const auto found = std::find(queries_.begin(), queries_.end(), component);
  if (found == queries_.end()) return;
  queries_.erase(found);
  QueryLeft(component);
}

void TCustomConnection::AddQuery(TCustomQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) {
    queries_.push_back(query);
  }
}

void TCustomConnection::RemoveQuery(TCustomQuery* query) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
  // QueryLeft is told even when the query was not listed.
  QueryLeft(query);
}

KIVO_DESCRIBE_CLASS(TCustomConnection) {}

// --- TCustomQuery

TCustomQuery::TCustomQuery(TComponent* owner)
    : TDataSet(owner), sql_(std::make_unique<TStringList>()) {
  sql_->OnChange = [this](TObject* /*sender*/) {
    // Any edit of the lines closes the query, except while a form file fills them in.
    if (!ComponentState().Contains(csLoading)) Close();
  };
}

TCustomQuery::~TCustomQuery() { SetCustomConnection(nullptr); }

void TCustomQuery::SetCustomConnection(TCustomConnection* connection) {
  // Relinking to the same connection neither closes the query nor touches the lists.
  if (connection == connection_) return;
  Close();
  if (connection_ != nullptr) {
    connection_->RemoveQuery(this);
    RemoveFreeNotification(connection_);
  }
  connection_ = connection;
  if (connection_ != nullptr) {
    connection_->AddQuery(this);
    FreeNotification(connection_);
  }
}

void TCustomQuery::SetSQL(const TStringList* sql) { sql_->Assign(sql); }

void TCustomQuery::SetUnidirectional(bool unidirectional) {
  // Setting the unchanged value is allowed while open; only a real change requires the query to be
  // closed.
  if (unidirectional == unidirectional_) return;
  CheckClosedFor("Unidirectional");
  unidirectional_ = unidirectional;
}

void TCustomQuery::CheckClosedFor(const char* property) const {
  if (Active()) throw EDatabaseError(FormatMessage(SQueryOpenChange, {property, Name()}));
}

void TCustomQuery::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == opRemove && component == connection_) {
    // The connection closed this query before it went (its destructor closes its queries).
    connection_ = nullptr;
  }
}

std::string TCustomQuery::SQLText() const {
  std::string text;
  for (int i = 0; i < sql_->Count(); ++i) {
    // Lines are joined with no trailing break: {"SELECT *", "FROM t"} gives "SELECT *\nFROM t".
    if (i > 0) text += '\n';
    text += sql_->Strings(i);
  }
  return text;
}

std::string TCustomQuery::StatementToOpen() const {
  if (connection_ == nullptr) throw EDatabaseError(FormatMessage(SQueryNoConnection, {Name()}));
  std::string sql = SQLText();
  // A statement that trims to nothing counts as missing.
  if (internal::Trim(sql).empty()) throw EDatabaseError(FormatMessage(SQueryNoSQL, {Name()}));
  return sql;
}

void TCustomQuery::CheckConnectionOpen() const {
  // A missing connection and a closed one give the same message.
  if (connection_ == nullptr || !connection_->Connected()) {
    throw EDatabaseError(FormatMessage(SQueryNoConnection, {Name()}));
  }
}

KIVO_DESCRIBE_CLASS(TCustomQuery) {}

}  // namespace kivo
