// Reading a dictionary table of 1,000,000 rows from SQLite: a unidirectional TSQLiteQuery against
// the plain C API loop, side by side.
//
//   CApiLoop            prepares the same SELECT, steps it, and copies every value of every row
//                       into a new std::string (sqlite3_column_text with sqlite3_column_bytes)
//   UnidirectionalQuery opens a unidirectional TSQLiteQuery on it, First/Next over every row,
//                       AsString of each of the four fields
//
// Both read the same file, warm in the page cache. After the run the program prints the ratio
// query / C API in CPU and in real time: what a pass of a dictionary load over a SQLite table
// costs beyond SQLite itself.
//
//   build/default/bench/SQLite_bench [--benchmark_repetitions=N]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SQLiteDictionary.h"
#include "kivo/rtl/sqlite/SQLite.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1000000;

const std::string& DatabasePath() {
  static const std::string path = [] {
    std::string pattern = (fs::temp_directory_path() / "kivo-sqlite-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("bench: mkdtemp");
      std::exit(1);
    }
    return pattern + "/dict.db";
  }();
  return path;
}

void BM_CApiLoop(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Without the per-connection mutex, as TSQLiteConnection opens its handle.
  if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the database");
    sqlite3_close_v2(db);
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, kivo::bench::kDictionarySelect, -1, &statement, nullptr);
    rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < 4; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        std::string value(text != nullptr ? text : "",
                          static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        benchmark::DoNotOptimize(value);
      }
      ++rows;
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_UnidirectionalQuery(benchmark::State& state) {
  kivo::TSQLiteConnection db(nullptr);
  db.SetDatabaseName(DatabasePath());
  kivo::TSQLiteQuery query(nullptr);
  query.SetConnection(&db);
  query.SQL()->SetText(kivo::bench::kDictionarySelect);
  query.SetUnidirectional(true);
  int64_t rows = 0;
  for (auto _ : state) {
    query.Open();
    std::vector<kivo::TField*> fields;
    for (int i = 0; i < query.FieldCount(); ++i) fields.push_back(query.Fields().Fields(i));
    rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
      for (kivo::TField* field : fields) {
        std::string value = field->AsString();
        benchmark::DoNotOptimize(value);
      }
      ++rows;
    }
    query.Close();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}

// Keeps the real and the CPU time of each benchmark (the medians of its repetitions when there are
// some). On a shared machine the CPU times compare better.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  struct TTimes {
    double real = 0;
    double cpu = 0;
  };
  std::map<std::string, TTimes> times;
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("bench: creating %d dictionary rows in %s\n", kRows, DatabasePath().c_str());
  kivo::bench::CreateDictionaryDatabase(DatabasePath(), kRows);
  benchmark::RegisterBenchmark("CApiLoop", BM_CApiLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("UnidirectionalQuery", BM_UnidirectionalQuery)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto api = reporter.times.find("CApiLoop");
  const auto query = reporter.times.find("UnidirectionalQuery");
  if (api != reporter.times.end() && query != reporter.times.end() && api->second.real > 0 &&
      api->second.cpu > 0) {
    std::printf(
        "\nUnidirectionalQuery / CApiLoop for %d rows: %.2f in CPU time (%.0f ms against %.0f ms), "
        "%.2f in real time (%.0f ms against %.0f ms)\n",
        kRows, query->second.cpu / api->second.cpu, query->second.cpu, api->second.cpu,
        query->second.real / api->second.real, query->second.real, api->second.real);
  }
  std::error_code ec;
  fs::remove_all(fs::path(DatabasePath()).parent_path(), ec);
  return 0;
}
