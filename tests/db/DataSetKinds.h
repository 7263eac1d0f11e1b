// The kinds of dataset the database library's tests run over: the in-memory table, a SQLite
// query over a table of a database file and a PostgreSQL query over a table of the test's own
// schema. A parameterised test makes its tables through the kind it is given, so each case runs
// over all three (the PostgreSQL one is skipped without a server: support/PgServer.h):
//
//   class ReaderTest : public ::testing::TestWithParam<kivo::testing::DataSetKind> { … };
//   INSTANTIATE_TEST_SUITE_P(Kinds, ReaderTest, kivo::testing::AllDataSetKinds(),
//                            kivo::testing::DataSetKindName);
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/DBTables.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/postgres/Postgres.h"
#include "kivo/rtl/sqlite/SQLite.h"
#include "support/PgServer.h"

namespace kivo::testing {

// Makes open datasets of a given shape and rows; what it made is owned by the owner given.
class TableMaker {
 public:
  virtual ~TableMaker() = default;
  // A new open dataset named `name` (a SQL name: letters, digits, '_'), owned by `owner`.
  virtual TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                         const std::vector<Row>& rows, const std::string& name) = 0;
  // Begins and commits a transaction on the database of `table` (made by this maker); a table
  // in memory has none, and keeps every Post at once.
  virtual void StartTransaction(TDataSet& table) = 0;
  virtual void Commit(TDataSet& table) = 0;
  // From now on the store of `table` refuses every row whose `column` holds `value`: the
  // database itself (a trigger, a CHECK constraint), so that the failure comes from the server
  // in the middle of a Post; a table in memory refuses in BeforePost.
  virtual void Refuse(TDataSet& table, const std::string& column, const std::string& value) = 0;
  // Reads `table` again from its store (a table in memory is its own store).
  virtual void Reread(TDataSet& table) {
    table.Close();
    table.Open();
  }
};

class MemTableMaker : public TableMaker {
 public:
  TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, const std::string& name) override {
    return MakeTable(owner, columns, rows, name);
  }
  void StartTransaction(TDataSet& /*table*/) override {}
  void Commit(TDataSet& /*table*/) override {}
  void Reread(TDataSet& /*table*/) override {}
  void Refuse(TDataSet& table, const std::string& column, const std::string& value) override {
    table.BeforePost = [column, value](TDataSet* dataset) {
      const TField* field = dataset->FieldByName(column);
      if (!field->IsNull() && field->AsString() == value) throw Exception("value refused");
    };
  }
};

// Each table is a buffered query "SELECT * FROM <name>" over its own database file in a folder of
// its own, which the maker removes when it is destroyed (after the components it made). The rows
// are appended through the query itself.
class SQLiteTableMaker : public TableMaker {
 public:
  SQLiteTableMaker() {
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("kivo_db_tests_" + std::to_string(getpid()) + "_" + std::to_string(++count));
    std::filesystem::create_directories(dir_);
  }
  ~SQLiteTableMaker() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SQLiteTableMaker(const SQLiteTableMaker&) = delete;
  SQLiteTableMaker& operator=(const SQLiteTableMaker&) = delete;

  TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, const std::string& name) override {
    auto* connection = new TSQLiteConnection(owner);
    connection->SetDatabaseName((dir_ / (name + std::to_string(++tables_) + ".db")).string());
    connection->Open();
    std::string create = "CREATE TABLE " + name + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
      create += (i > 0 ? ", " : "") + columns[i].name + " " + TypeOf(columns[i].type);
    }
    connection->Execute(create + ")");
    auto* query = new TSQLiteQuery(owner);
    query->SetName(name);
    query->SetConnection(connection);
    query->SQL()->SetText("SELECT * FROM " + name);
    query->Open();
    for (const Row& row : rows) {
      query->Append();
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i].index() != 0) query->Fields().Fields(static_cast<int>(i))->SetData(row[i]);
      }
      query->Post();
    }
    return query;
  }
  void StartTransaction(TDataSet& table) override {
    As<TSQLiteQuery>(&table)->Connection()->StartTransaction();
  }
  void Commit(TDataSet& table) override { As<TSQLiteQuery>(&table)->Connection()->Commit(); }
  void Refuse(TDataSet& table, const std::string& column, const std::string& value) override {
    auto* query = As<TSQLiteQuery>(&table);
    const std::string when = " ON " + query->UpdateTable() + " WHEN NEW." + column + " = '" +
                             value + "' BEGIN SELECT RAISE(ABORT, 'value refused'); END";
    query->Connection()->Execute("CREATE TRIGGER refuse_insert BEFORE INSERT" + when);
    query->Connection()->Execute("CREATE TRIGGER refuse_update BEFORE UPDATE" + when);
  }

 private:
  // A declared type that gives the field class of `type`.
  static const char* TypeOf(TFieldType type) {
    switch (type) {
      case ftInteger:
        return "INTEGER";
      case ftFloat:
        return "REAL";
      case ftBoolean:
        return "BOOLEAN";
      case ftBlob:
        return "BLOB";
      case ftMemo:
        return "CLOB";
      case ftGraphic:
        return "IMAGE";
      default:
        return "TEXT";
    }
  }

  std::filesystem::path dir_;
  int tables_ = 0;
};

// Each table is a buffered query over its own table in a schema of the test's own (made at the
// first table, dropped with the maker), on a connection of its own. The table has a serial key
// in front of the columns, which the query leaves out and orders by: the query reads it beside
// the rows, unseen, and edits through it. Names are quoted, so the fields keep their letter case.
class PgTableMaker : public TableMaker {
 public:
  TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, const std::string& name) override {
    if (schema_ == nullptr) schema_ = std::make_unique<PgSchema>();
    auto* connection = new TPgConnection(owner);
    connection->SetConnectionString(schema_->ConnectionString());
    connection->Open();
    const std::string table = "\"" + name + std::to_string(++tables_) + "\"";
    std::string create = "CREATE TABLE " + table + " (kivo_row serial PRIMARY KEY";
    std::string select;
    for (const Column& column : columns) {
      create += ", \"" + column.name + "\" " + TypeOf(column.type);
      select += (select.empty() ? "" : ", ") + ("\"" + column.name + "\"");
    }
    connection->Execute(create + ")");
    auto* query = new TPgQuery(owner);
    query->SetName(name);
    query->SetConnection(connection);
    query->SQL()->SetText("SELECT " + select + " FROM " + table + " ORDER BY kivo_row");
    query->Open();
    for (const Row& row : rows) {
      query->Append();
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i].index() != 0) query->Fields().Fields(static_cast<int>(i))->SetData(row[i]);
      }
      query->Post();
    }
    return query;
  }
  void StartTransaction(TDataSet& table) override {
    As<TPgQuery>(&table)->Connection()->StartTransaction();
  }
  void Commit(TDataSet& table) override { As<TPgQuery>(&table)->Connection()->Commit(); }
  void Refuse(TDataSet& table, const std::string& column, const std::string& value) override {
    auto* query = As<TPgQuery>(&table);
    query->Connection()->Execute("ALTER TABLE " + query->UpdateTable() + " ADD CHECK (\"" + column +
                                 "\" IS DISTINCT FROM '" + value + "')");
  }

 private:
  static const char* TypeOf(TFieldType type) {
    switch (type) {
      case ftInteger:
        return "bigint";
      case ftFloat:
        return "float8";
      case ftBoolean:
        return "boolean";
      case ftBlob:
      case ftGraphic:
      case ftMemo:  // no memo type: bytea holds any bytes and reads as a blob field
        return "bytea";
      default:
        return "text";
    }
  }

  std::unique_ptr<PgSchema> schema_;
  int tables_ = 0;
};

struct DataSetKind {
  const char* name;
  std::unique_ptr<TableMaker> (*make)();
  bool needs_server = false;  // skipped (or failed, when one is required) without a server
};

inline std::vector<DataSetKind> AllDataSetKinds() {
  return {
      {"Memory", []() -> std::unique_ptr<TableMaker> { return std::make_unique<MemTableMaker>(); }},
      {"SQLite",
       []() -> std::unique_ptr<TableMaker> { return std::make_unique<SQLiteTableMaker>(); }},
      {"PostgreSQL",
       []() -> std::unique_ptr<TableMaker> { return std::make_unique<PgTableMaker>(); }, true}};
}

inline void PrintTo(const DataSetKind& kind, std::ostream* os) { *os << kind.name; }

inline std::string DataSetKindName(const ::testing::TestParamInfo<DataSetKind>& info) {
  return info.param.name;
}

// A fixture over one kind: `maker_` outlives `owner_`, which owns every table made. The
// components of `owner_` are destroyed in TearDown, before the members of a derived fixture (a
// library guard, say) go. A derived SetUp calls this one first and returns when it skipped:
//   DataSetKindTest::SetUp();
//   if (IsSkipped() || HasFatalFailure()) return;
class DataSetKindTest : public ::testing::TestWithParam<DataSetKind> {
 protected:
  void SetUp() override {
    if (GetParam().needs_server) KIVO_NEED_PG();
  }
  void TearDown() override { owner_.DestroyComponents(); }

  TDataSet* Make(const std::vector<Column>& columns, const std::vector<Row>& rows,
                 const std::string& name = "T") {
    return maker_->Make(&owner_, columns, rows, name);
  }

  std::unique_ptr<TableMaker> maker_ = GetParam().make();
  TComponent owner_{nullptr};
};

}  // namespace kivo::testing
