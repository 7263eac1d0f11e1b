// The kinds of dataset the database library's tests run over: the in-memory table and a SQLite
// query over a table of a database file. A parameterised test makes its tables through the kind
// it is given, so each case runs over both:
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
#include "kivo/rtl/Component.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/sqlite/SQLite.h"

namespace kivo::testing {

// Makes open datasets of a given shape and rows; what it made is owned by the owner given.
class TableMaker {
 public:
  virtual ~TableMaker() = default;
  // A new open dataset named `name` (a SQL name: letters, digits, '_'), owned by `owner`.
  virtual TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                         const std::vector<Row>& rows, const std::string& name) = 0;
};

class MemTableMaker : public TableMaker {
 public:
  TDataSet* Make(TComponent* owner, const std::vector<Column>& columns,
                 const std::vector<Row>& rows, const std::string& name) override {
    return MakeTable(owner, columns, rows, name);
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

struct DataSetKind {
  const char* name;
  std::unique_ptr<TableMaker> (*make)();
};

inline std::vector<DataSetKind> AllDataSetKinds() {
  return {
      {"Memory", []() -> std::unique_ptr<TableMaker> { return std::make_unique<MemTableMaker>(); }},
      {"SQLite",
       []() -> std::unique_ptr<TableMaker> { return std::make_unique<SQLiteTableMaker>(); }}};
}

inline void PrintTo(const DataSetKind& kind, std::ostream* os) { *os << kind.name; }

inline std::string DataSetKindName(const ::testing::TestParamInfo<DataSetKind>& info) {
  return info.param.name;
}

// A fixture over one kind: `maker_` outlives `owner_`, which owns every table made. The
// components of `owner_` are destroyed in TearDown, before the members of a derived fixture (a
// library guard, say) go.
class DataSetKindTest : public ::testing::TestWithParam<DataSetKind> {
 protected:
  void TearDown() override { owner_.DestroyComponents(); }

  TDataSet* Make(const std::vector<Column>& columns, const std::vector<Row>& rows,
                 const std::string& name = "T") {
    return maker_->Make(&owner_, columns, rows, name);
  }

  std::unique_ptr<TableMaker> maker_ = GetParam().make();
  TComponent owner_{nullptr};
};

}  // namespace kivo::testing
