// What the database benchmarks (SQLite_bench, Pg_bench) share: the rows each benchmark passed
// over, and the two passes over a dictionary query that they both time.
//
//   UnidirectionalQuery   Open, First/Next over every row, AsString of each field, Close
//   DictionaryFromQuery   a TKivoMultiDBDD over the query: Open, LoadDictionaryData, Close (the
//                         hash table emptied outside the timing)
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/db/DB.h"

namespace kivo::bench {

// The rows each benchmark passed over, by name, for the summary after the run.
inline std::map<std::string, double>& RowCounts() {
  static std::map<std::string, double> counts;
  return counts;
}

// Records that benchmark `name` passed over `rows` rows in each iteration.
inline void CountRows(benchmark::State& state, const char* name, int64_t rows) {
  RowCounts()[name] = static_cast<double>(rows);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}

// UnidirectionalQuery over `query` (closed, its statement set).
inline void ReadEveryRow(benchmark::State& state, TDataSet& query) {
  int64_t rows = 0;
  for (auto _ : state) {
    query.Open();
    std::vector<TField*> fields;
    for (int i = 0; i < query.FieldCount(); ++i) fields.push_back(query.Fields().Fields(i));
    rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
      for (TField* field : fields) {
        std::string value = field->AsString();
        benchmark::DoNotOptimize(value);
      }
      ++rows;
    }
    query.Close();
  }
  CountRows(state, "UnidirectionalQuery", rows);
}

// DictionaryFromQuery over `query` (closed, its statement set), which holds `rows` rows.
// REQUIRES: a TKivoDB library object alive. Ownership: the dictionary goes to `owner`.
inline void LoadDictionary(benchmark::State& state, TComponent& owner, TDataSet& query,
                           int64_t rows) {
  auto* dd = new TKivoMultiDBDD(&owner);
  dd->SetDataSet(&query);
  for (auto _ : state) {
    query.Open();
    dd->LoadDictionaryData();
    query.Close();
    state.PauseTiming();
    dd->ClearHashTable();
    state.ResumeTiming();
  }
  CountRows(state, "DictionaryFromQuery", rows);
}

}  // namespace kivo::bench
