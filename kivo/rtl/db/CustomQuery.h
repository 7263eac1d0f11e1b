// The part that the database backends' connections and queries share.
//
// TCustomConnection is a connection to a database that lists the queries linked to it;
// TCustomQuery is a dataset (DB.h) over the rows of an SQL statement run on such a connection.
// A backend derives both (kivo/rtl/sqlite: TSQLiteConnection and TSQLiteQuery; kivo/rtl/postgres:
// TPgConnection and TPgQuery) and adds what talks to its database: connecting, running the
// statement, reading and writing rows. The bases keep what does not depend on the database:
//
//   - the link between a query and its connection, in both directions, and its teardown;
//   - the statement as a string list (SQL), whose change closes the query;
//   - the Unidirectional switch, which cannot change while the query is open;
//   - Connected as a property read from a form file, applied once the form is read (Loaded);
//   - the checks that do not depend on the database (a query has a connection and a statement; a
//     connection is connected) and the messages that both backends give.
//
// The rows that a buffered query holds and its cursor over them are a TBufferedRows
// (BufferedRows.h), which each backend holds with its own kind of row key.
//
// Neither base publishes a property: each backend publishes its own, with accessors typed for
// its own classes (TPgQuery::Connection() is a TPgConnection*), so that a form file can link a
// query only to a connection of the same backend, and each class writes its properties in its
// own order.
//
// Ownership: a query refers to its connection without owning it (free notification, both ways);
// a connection lists its queries without owning them. Closing a connection closes its open
// queries first (the backend's Close calls CloseQueries); destroying a connection clears the
// connection of each of its queries. Destroying a query takes it off its connection's list.
//
// Teardown: the bases' destructors cannot reach a backend's overrides, so each backend's
// destructor closes (a connection: Close; a query: Close) while its own class still exists.
//
// Threads: user-interface thread only, like every component.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/Component.h"
#include "kivo/rtl/Strings.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {

class TCustomQuery;

// Message formats.
inline constexpr const char* SConnectionNotConnected = "Connection %s is not connected";
inline constexpr const char* SConnectionInTransaction = "Connection %s is already in a transaction";
inline constexpr const char* SConnectionNoTransaction = "Connection %s is not in a transaction";
inline constexpr const char* SQueryNoConnection = "Query %s has no connection";
inline constexpr const char* SQueryNoSQL = "Query %s has no SQL statement";
inline constexpr const char* SQueryOpenChange = "Cannot change %s of query %s while it is open";
inline constexpr const char* SQueryNoRows = "Query %s: the statement returns no rows (in \"%s\")";
// A database's own message, with the statement it came from.
inline constexpr const char* SDatabaseError = "%s (in \"%s\")";
inline constexpr const char* SFieldBadValue =
    "Value '%s' of column %s in row %s is not %s (in \"%s\")";

// A connection to a database, with the list of the queries linked to it.
class TCustomConnection : public TComponent {
  KIVO_CLASS(TCustomConnection, TComponent)

  explicit TCustomConnection(TComponent* owner);
  // The queries hear of the destruction through their free notification and forget the
  // connection. REQUIRES: closed (the backend's destructor closes).
  ~TCustomConnection() override;

  // Connects. Does nothing when connected. Throws: the backend's errors; stays closed.
  virtual void Open() = 0;
  // Closes the open queries of the connection (CloseQueries) and disconnects. Does nothing when
  // closed. Never throws.
  virtual void Close() = 0;
  virtual bool Connected() const = 0;
  // Opens or closes. While the connection is read from a form file the value is kept and the
  // connection opens in Loaded.
  void SetConnected(bool connected);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Throws: EDatabaseError "Connection X is not connected" when closed.
  void CheckConnected() const;
  // Closes each open query of the connection. A query whose Close fails (a handler raises) is
  // left as its Close left it and the others are closed all the same. A query that a handler
  // takes off the list meanwhile is skipped. Never throws.
  void CloseQueries();
  // Tells the backend that `query` left the connection (linked to another one, or destroyed: then
  // only its address is left to compare). Does nothing here.
  virtual void QueryLeft(const TComponent* query);

 private:
  friend class TCustomQuery;

  void AddQuery(TCustomQuery* query);
  void RemoveQuery(TCustomQuery* query);

  std::vector<TCustomQuery*> queries_;  // not owned; each removes itself
  bool stream_connected_ = false;       // Connected read from a form file, applied in Loaded
};

// A dataset over the rows of an SQL statement run on a connection.
class TCustomQuery : public TDataSet {
  KIVO_CLASS(TCustomQuery, TDataSet)

  explicit TCustomQuery(TComponent* owner);
  // Leaves the connection. REQUIRES: closed (the backend's destructor closes).
  ~TCustomQuery() override;

  // The statement, one line per string. Changing it closes the query (not while the query is
  // read from a form file).
  TStringList* SQL() const { return sql_.get(); }
  void SetSQL(const TStringList* sql);
  // Default false. Throws: EDatabaseError "Cannot change Unidirectional of query X while it is
  // open".
  bool Unidirectional() const { return unidirectional_; }
  void SetUnidirectional(bool unidirectional);

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // The connection, or null; not owned. A backend's Connection() returns it typed.
  TCustomConnection* CustomConnection() const { return connection_; }
  // Links the query to `connection` (null: to none), closing it first when that changes.
  // REQUIRES: `connection` is of the backend's own connection class.
  void SetCustomConnection(TCustomConnection* connection);
  // The statement: the lines of SQL joined by line feeds.
  std::string SQLText() const;
  // The statement to open the query with (SQLText). Throws: EDatabaseError "Query X has no
  // connection", "Query X has no SQL statement" (nothing but blanks and semicolons).
  std::string StatementToOpen() const;
  // Throws: EDatabaseError "Query X has no connection" when it has none or the connection is
  // closed.
  void CheckConnectionOpen() const;
  // Throws: EDatabaseError "Cannot change `property` of query X while it is open" when open.
  void CheckClosedFor(const char* property) const;

 private:
  std::unique_ptr<TStringList> sql_;
  TCustomConnection* connection_ = nullptr;  // Not owned; cleared by Notification.
  bool unidirectional_ = false;
};

}  // namespace kivo
