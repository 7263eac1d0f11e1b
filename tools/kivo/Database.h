// Dictionaries kept in database tables, for the kivo commands: where a command line names a
// database, how its records are read, and how a dictionary is written into a table.
//
// A dictionary's source or destination is a database when its name is "SCHEME:LOCATION" with a
// scheme the tool knows (kDatabaseSchemes):
//   sqlite:FILE                  a SQLite database file
//   postgresql://… postgres://…  a PostgreSQL database, the URI passed to libpq as it stands
//                                ("postgresql:///translations": the local server's database)
//   pg:CONNINFO                  a PostgreSQL database by libpq's key=value connection string
//                                ("pg:dbname=translations host=/run/postgresql")
// What a PostgreSQL name leaves out comes from libpq's environment (PGHOST, PGUSER, …).
// The table is chosen by --table (default "dictionary"); a reading command may give --query SQL
// instead.
//
//   std::optional<TDatabaseEndpoint> database;
//   std::string error = ParseEndpoint("sqlite:app.db", database);   // database->location "app.db"
//   TDatabaseSource source(*database, {"dict", ""});                 // SELECT * FROM "dict" …
//   WriteDatabase(source.Records(), "sqlite:app.db", other, "dict", TExistingRows::kRefuse, {});
//
// Names. A name whose part before the first ":" is a known scheme (letter case ignored) is a
// database; "./sqlite:x" is the file of that name. A name with another scheme-like prefix of two
// or more letters, digits, "+", "-" or "." ("xyz:words") is a file when a file of that name
// exists or its extension is one of a dictionary format (.ktc .lng .ktf .kbf .po .pot .csv), and
// otherwise a usage error naming the known schemes. A single letter before ":" ("C:\de.ktc") is
// never a scheme. Another scheme is added in one place: kDatabaseSchemes and OpenConnection.
// Table names are quoted as given: in PostgreSQL "Dict" and "dict" are two tables.
//
// Reading. A table is read in the order its rows were inserted (ORDER BY _rowid_), so that a
// table written from a file reads back as that file; a view or a table WITHOUT ROWID has no such
// order and is read in the order SQLite gives. A PostgreSQL table keeps no order of its own: the
// tables that WriteDatabase creates there have a column "kivo_row" (an identity key) in front,
// which numbers the rows as they were written; a table with that column is read in its order and
// without it, and another table in the order the server gives. The records are read by a
// unidirectional query (TSQLiteQuery, TPgQuery) through a TDBDDReader: one row at a time, nothing
// held twice.
//
// Writing (WriteDatabase) is all or nothing: one transaction creates the table when it is absent,
// empties it (--replace) or adds to it (--append), appends the records through SaveDataToDataSet,
// reads the new rows back and compares them with the source, and commits only when they agree.
// On any failure the transaction is rolled back, so the table is as it was; a database file that
// the write created is removed again. Into PostgreSQL the records go by one `COPY … FROM STDIN`
// (TPgCopy) rather than row by row; a server that goes away meanwhile fails the write, and the
// server drops the transaction.
//
// What it relies on: SQLite through kivo/rtl/sqlite (TSQLiteConnection, TSQLiteQuery), PostgreSQL
// through kivo/rtl/postgres (TPgConnection, TPgQuery, TPgCopy) and the database library
// (TDBDDReader, SaveDataToDataSet, TKivoMultiDBDD).
// Ownership: the components are owned by the caller's owner or by the objects here; the reader
// of a TDatabaseSource refers to its query.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/rtl/Component.h"
#include "tools/kivo/Options.h"

namespace kivo {
class TDataSet;
class TDBDDReader;
class TKivoMultiDBDD;
}  // namespace kivo

namespace kivo::tool {

// The schemes of database names, as a usage error lists them.
inline const std::vector<std::string> kDatabaseSchemes = {"sqlite", "postgresql", "postgres", "pg"};
// The table a dictionary is read from and written to without --table.
inline constexpr const char* kDefaultTable = "dictionary";

// Usage errors of database names and options.
inline constexpr const char* SUnknownScheme =
    "unknown database scheme \"%s\" in \"%s\" (known: %s); a file of that name does not exist";
inline constexpr const char* SMissingDatabaseFile = "missing database file in \"%s\"";
inline constexpr const char* SDatabaseOnly = "option \"%s\" applies only to a database %s";
inline constexpr const char* SAppendAndReplace =
    "options \"--append\" and \"--replace\" exclude each other";
inline constexpr const char* STableAndQuery =
    "options \"--table\" and \"--query\" exclude each other";
inline constexpr const char* SNotForDatabase =
    "option \"%s\" does not apply to the database \"%s\"";
// Failures.
inline constexpr const char* SDatabaseNotFound = "Cannot open database \"%s\": no such file";
inline constexpr const char* SNoSuchTable = "no such table: %s in \"%s\"";
inline constexpr const char* STableHasRows =
    "table %s in \"%s\" already has %s; --append adds to them, --replace replaces them";
inline constexpr const char* SReadWhileWriting = "cannot write table %s of \"%s\" while reading it";
inline constexpr const char* SRowReadsBack =
    "cannot write record %s of \"%s\" into table %s of \"%s\": its %s %s would read back as %s";
inline constexpr const char* SRowsReadBack =
    "cannot write \"%s\" into table %s of \"%s\": its %s records would read back as %s";

// A database named on the command line.
struct TDatabaseEndpoint {
  std::string scheme;  // one of kDatabaseSchemes, in lower case
  // The database file for "sqlite"; libpq's connection string for the others: the whole URI,
  // or what follows "pg:".
  std::string location;
  std::string given;  // the name as given, for messages
};

// What is read from a database: a table, or the rows of a query when `query` is not empty.
struct TDatabaseSelection {
  std::string table = kDefaultTable;
  std::string query;
};

// Reads the command-line name `name` (see the top): sets `endpoint` for a database and leaves it
// empty for a file. Returns a usage error's message (SUnknownScheme, SMissingDatabaseFile), or "".
std::string ParseEndpoint(const std::string& name, std::optional<TDatabaseEndpoint>& endpoint);

// For a command that reads one dictionary, DICT: reads `name` as a database, whose table or query
// --table and --query of `line` give, or else as a file whose reader --reader or the extension
// gives (ChooseReaderID). Returns a usage error's message, or "".
std::string ChooseDictionarySource(const CommandLine& line, const std::string& name,
                                   std::string& reader_id,
                                   std::optional<TDatabaseEndpoint>& database,
                                   TDatabaseSelection& selection);

// `name` quoted as an SQL identifier: "dict", "my ""table""".
std::string QuotedIdentifier(const std::string& name);

// Opens the database of `endpoint` as a connection owned by `owner` (a TSQLiteConnection or a
// TPgConnection). A database that must exist and does not is not created; it is opened to be
// read, and its connection refuses to write (PRAGMA query_only, default_transaction_read_only)
// until WriteDatabase borrows it.
// Throws: EDatabaseError SDatabaseNotFound; the connection's errors ("Cannot open database
// "x.db": file is not a database", "Cannot connect to …").
TComponent* OpenConnection(TComponent& owner, const TDatabaseEndpoint& endpoint, bool must_exist);

// Opens a unidirectional query owned by `owner` on `connection` over `selection`: the table's
// rows in insertion order, or the query's. The errors name the database.
// Throws: Exception SNoSuchTable; the query's errors (the database's message and the statement, a
// value that does not fit its field) with the database's name.
TDataSet* OpenSelection(TComponent& owner, TComponent& connection,
                        const TDatabaseEndpoint& endpoint, const TDatabaseSelection& selection);

// The records of a table or a query, open for reading.
class TDatabaseSource {
 public:
  // Opens the database (which must exist) and the selection.
  // Throws: as OpenConnection and OpenSelection.
  TDatabaseSource(const TDatabaseEndpoint& endpoint, const TDatabaseSelection& selection);
  ~TDatabaseSource();
  TDatabaseSource(const TDatabaseSource&) = delete;
  TDatabaseSource& operator=(const TDatabaseSource&) = delete;

  // The records, read through a TDBDDReader over the query.
  IDataRead& Records();
  TDataSet& DataSet();
  TComponent& Connection() { return *connection_; }
  const TDatabaseEndpoint& Endpoint() const { return endpoint_; }
  const TDatabaseSelection& Selection() const { return selection_; }

 private:
  TDatabaseEndpoint endpoint_;
  TDatabaseSelection selection_;
  std::unique_ptr<TComponent> owner_;  // owns the connection and the query
  TComponent* connection_;             // owned by owner_
  TDataSet* query_;                    // owned by owner_
  std::unique_ptr<TDBDDReader> reader_;
};

// Refuses a source without one of the fields DDKey, CodePage, SeqNo and DisplayValue (letter
// case ignored), which a dictionary over a dataset reads by name.
// Throws: Exception SMissingField (Formats.h) naming `name`.
void CheckDictionaryFields(IDataRead& records, const std::string& name);

// Creates a dictionary owned by `owner` over a unidirectional query that the dictionary owns,
// registered as `dd_name` (the default name when empty), after checking the selection's fields
// (CheckDictionaryFields). It loads on its first lookup. Throws: as OpenConnection, OpenSelection
// and CheckDictionaryFields; Exception "data dictionary: "X" already exists." for a name that is
// taken.
TKivoMultiDBDD* CreateDatabaseDictionary(TComponent& owner, const TDatabaseEndpoint& endpoint,
                                         const TDatabaseSelection& selection,
                                         const std::string& dd_name);

// What WriteDatabase does with a table that already has rows.
enum class TExistingRows { kRefuse, kAppend, kReplace };

// Writes the records of `source` (named `source_name` in messages) into `table` of `endpoint`, all
// or nothing (see the top). A table that does not exist is created with one TEXT column per field
// of the source, named as the source names it (after "kivo_row" in PostgreSQL), and an index on
// DDKey, CodePage, SeqNo (those of them it has). Null values are stored as NULL, every other value
// as its bytes. `reading`, when the source is read from a database, lends its connection when it is
// the same database file. Throws: Exception STableHasRows (kRefuse on a table with rows);
// SReadWhileWriting when `reading` reads the same table; SRowReadsBack, SRowsReadBack when the
// table would not give back what went in (a column whose type changes a value); EDatabaseError of
// SQLite and of SaveDataToDataSet (a constraint, a missing column, a locked database), naming the
// database. The table and the database are then as they were.
void WriteDatabase(IDataRead& source, const std::string& source_name,
                   const TDatabaseEndpoint& endpoint, const std::string& table,
                   TExistingRows existing, const TProgressProc& progress,
                   TDatabaseSource* reading = nullptr);

// Milliseconds a command waits for a database that another connection keeps locked before it
// fails with "database is locked". Tests may shorten it.
int& DatabaseBusyTimeout();

}  // namespace kivo::tool
