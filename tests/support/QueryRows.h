// The rows of a dataset as one string, and a query made in one call, for the tests of the
// database backends and of the commands that write to them.
//
//   query.Open();
//   EXPECT_EQ(RowsText(query, ";"), "&File|1252;Exit|1252;");
//   EXPECT_EQ(RowsText(query, "\n", "NULL"), "&File|1252\nExit|NULL\n");
#pragma once

#include <string>
#include <string_view>

#include "kivo/rtl/db/DB.h"

namespace kivo::testing {

// Every row of the open `dataset` from its first: the texts of its fields joined by "|", each row
// followed by `row_end`. A null field shows as `null_text`, or as its own text (AsString) when
// `null_text` is null.
inline std::string RowsText(TDataSet& dataset, std::string_view row_end,
                            const char* null_text = nullptr) {
  std::string rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    for (int i = 0; i < dataset.FieldCount(); ++i) {
      const TField* field = dataset.Fields().Fields(i);
      if (i > 0) rows += '|';
      rows += null_text != nullptr && field->IsNull() ? std::string(null_text) : field->AsString();
    }
    rows += row_end;
  }
  return rows;
}

// A query of class Q owned by `owner`, named `name`, linked to `connection`, running `sql`.
// Ownership: the owner's (the caller's when `owner` is null).
template <class Q, class C>
Q* NewQuery(TComponent* owner, C* connection, const std::string& sql, bool unidirectional,
            const std::string& name) {
  auto* query = new Q(owner);
  query->SetName(name);
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  query->SetUnidirectional(unidirectional);
  return query;
}

}  // namespace kivo::testing
