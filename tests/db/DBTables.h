// Fixtures of the database library's tests: in-memory tables built from a table of columns and
// rows, a table whose editing can be watched and made to fail, and a lookup over a map.
//
//   kivo::TMemDataSet* words = kivo::testing::MakeTable(&owner, kDictionaryColumns,
//       {{"File"s, "1252"s, "0"s, "Datei"s}});
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kivo/core/DataLocate.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"

namespace kivo::testing {

using namespace std::string_literals;

struct Column {
  std::string name;
  TFieldType type;
};
using Row = std::vector<TFieldData>;

// The four fields of a dictionary, as strings.
inline const std::vector<Column> kDictionaryColumns = {
    {"DDKey", ftString}, {"CodePage", ftString}, {"SeqNo", ftString}, {"DisplayValue", ftString}};

// Defines `columns` on `table`, opens it and appends `rows`.
inline void FillTable(TMemDataSet& table, const std::vector<Column>& columns,
                      const std::vector<Row>& rows) {
  for (const Column& c : columns) table.FieldDefs()->Add(c.name, c.type);
  table.Open();
  for (const Row& row : rows) table.AppendRecord(row);
}

// A new open TMemDataSet owned by `owner` (may be null: the caller owns it), named `name`.
inline TMemDataSet* MakeTable(TComponent* owner, const std::vector<Column>& columns,
                              const std::vector<Row>& rows, const std::string& name = "") {
  auto* table = new TMemDataSet(owner);
  if (!name.empty()) table->SetName(name);
  FillTable(*table, columns, rows);
  return table;
}

// The values of every row as text, the null ones as "<null>"; leaves the table past its end.
inline std::vector<std::vector<std::string>> TableText(TDataSet& table) {
  std::vector<std::vector<std::string>> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TField* f = table.Fields().Fields(i);
      row.push_back(f->IsNull() ? "<null>" : f->AsString());
    }
  }
  return rows;
}

// A TMemDataSet that counts the rows put into edit state and can be told to answer -1 for its
// record count and number, as a source that cannot count. (Its class is TMemDataSet's.)
class TWatchedTable : public TMemDataSet {
 public:
  explicit TWatchedTable(TComponent* owner) : TMemDataSet(owner) {}

  int edits = 0;
  bool uncounted = false;

 protected:
  void InternalEdit() override {
    ++edits;
    TMemDataSet::InternalEdit();
  }
  int GetRecordCount() const override { return uncounted ? -1 : TMemDataSet::GetRecordCount(); }
  int GetRecNo() const override { return uncounted ? -1 : TMemDataSet::GetRecNo(); }
};

// Makes every post of `table` after the first `posts` raise Exception "post refused".
inline void RefusePostsAfter(TDataSet& table, int posts) {
  table.BeforePost = [left = posts](TDataSet*) mutable {
    if (left-- <= 0) throw Exception("post refused");
  };
}

// A lookup over a map from (key, code page, sequence number) to the translation; it records
// every key it is asked for.
class MapLocate : public IDataLocate {
 public:
  void Add(const std::string& key, const std::string& code_page, const std::string& seq_no,
           const std::string& value) {
    map_[{key, code_page, seq_no}] = value;
  }
  std::string GetDisplayValue(const std::string& dd_key, const std::string& code_page,
                              const std::string& seq_no) override {
    asked.push_back(dd_key);
    auto it = map_.find({dd_key, code_page, seq_no});
    return it != map_.end() ? it->second : dd_key;
  }

  std::vector<std::string> asked;

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> map_;
};

}  // namespace kivo::testing
