// A dictionary table of 1,000,000 rows in PostgreSQL, read through the dataset layer, side by
// side with its baseline in one run.
//
//   LibpqLoop             sends the dictionary SELECT in libpq's single-row mode and copies every
//                         value of every row into a new std::string (PQgetvalue, PQgetlength)
//   UnidirectionalQuery   opens a unidirectional TPgQuery on it, First/Next over every row,
//                         AsString of each of the four fields
//   DictionaryFromQuery   TKivoMultiDBDD over that query: Open (the count and the rows' size,
//                         then the rows), LoadDictionaryData, Close
//
// The server is the one of libpq's environment (PGHOST, …; scripts/pg.sh starts one); without
// PGHOST every benchmark is skipped with a message. The table lives in a schema of its own,
// "kivo_bench", made at the start and dropped at the end. After the run the program prints the
// dictionary load against the libpq loop, in CPU and in real time (the server's work counts only
// in real time).
//
//   PGHOST=… build/default/bench/Pg_bench [--benchmark_repetitions=N]
#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "QueryBench.h"
#include "kivo/db/KivoDB.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/postgres/Postgres.h"

namespace {

using kivo::bench::CountRows;

constexpr int kRows = 1000000;
constexpr const char* kConnection = "options='-c search_path=kivo_bench'";
constexpr const char* kSelect = "SELECT DDKey, CodePage, SeqNo, DisplayValue FROM dict";

// Why the benchmarks cannot run, or "".
std::string& Unavailable() {
  static std::string reason;
  return reason;
}

// The same rows as the SQLite benchmark's: unique keys of 20 to 40 bytes, three code pages, an
// empty SeqNo, one translation in ten NULL.
void CreateTable() {
  const char* host = std::getenv("PGHOST");
  if (host == nullptr || *host == '\0') {
    Unavailable() = "PGHOST is not set: no PostgreSQL server (scripts/pg.sh start DIR starts one)";
    return;
  }
  try {
    kivo::TPgConnection db(nullptr);
    db.SetConnectionString(kConnection);
    db.Open();
    db.Execute(
        "DROP SCHEMA IF EXISTS kivo_bench CASCADE; CREATE SCHEMA kivo_bench;"
        "CREATE TABLE kivo_bench.dict(DDKey text, CodePage text, SeqNo text, DisplayValue text)");
    db.Execute(
        "INSERT INTO kivo_bench.dict SELECT"
        " '&' || (ARRAY['File','Open','Save','Close','Print','Window','Settings','Report',"
        "'Preview','Letter'])[i % 10 + 1] || ' ' || (ARRAY['File','Open','Save','Close','Print',"
        "'Window','Settings','Report','Preview','Letter'])[i / 10 % 10 + 1] || ' ' || i || ' ...',"
        " (ARRAY['1252','936','65001'])[i % 3 + 1], '',"
        " CASE WHEN i % 10 = 9 THEN NULL ELSE 'Übersetzung ' || i || ' der Zeile' END"
        " FROM generate_series(0, $1 - 1) i",
        {kivo::TFieldData(int64_t{kRows})});
    db.Execute("VACUUM ANALYZE kivo_bench.dict");
  } catch (const kivo::Exception& e) {
    Unavailable() = "no PostgreSQL server answers: " + e.Message();
  }
}

void DropTable() {
  if (!Unavailable().empty()) return;
  kivo::TPgConnection db(nullptr);
  db.SetConnectionString(kConnection);
  db.Open();
  db.Execute("DROP SCHEMA kivo_bench CASCADE");
}

void BM_LibpqLoop(benchmark::State& state) {
  if (!Unavailable().empty()) {
    state.SkipWithError(Unavailable().c_str());
    return;
  }
  PGconn* conn = PQconnectdb(kConnection);
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    PQsendQuery(conn, kSelect);
    PQsetSingleRowMode(conn);
    while (PGresult* result = PQgetResult(conn)) {
      if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        for (int i = 0; i < 4; ++i) {
          std::string value(PQgetvalue(result, 0, i),
                            static_cast<size_t>(PQgetlength(result, 0, i)));
          benchmark::DoNotOptimize(value);
        }
        ++rows;
      }
      PQclear(result);
    }
  }
  PQfinish(conn);
  CountRows(state, "LibpqLoop", rows);
}

void BM_UnidirectionalQuery(benchmark::State& state) {
  if (!Unavailable().empty()) {
    state.SkipWithError(Unavailable().c_str());
    return;
  }
  kivo::TPgConnection db(nullptr);
  db.SetConnectionString(kConnection);
  kivo::TPgQuery query(nullptr);
  query.SetConnection(&db);
  query.SQL()->SetText(kSelect);
  query.SetUnidirectional(true);
  kivo::bench::ReadEveryRow(state, query);
}

void BM_DictionaryFromQuery(benchmark::State& state) {
  if (!Unavailable().empty()) {
    state.SkipWithError(Unavailable().c_str());
    return;
  }
  kivo::TKivoDB library;
  kivo::TComponent owner(nullptr);
  auto* db = new kivo::TPgConnection(&owner);
  db->SetConnectionString(kConnection);
  auto* query = new kivo::TPgQuery(&owner);
  query->SetConnection(db);
  query->SQL()->SetText(kSelect);
  query->SetUnidirectional(true);
  kivo::bench::LoadDictionary(state, owner, *query, kRows);
}

BENCHMARK(BM_LibpqLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnidirectionalQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DictionaryFromQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the mean (or the only) real and CPU time of each benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type != Run::RT_Iteration && !mean) continue;
      std::string name = run.run_name.function_name.substr(3);  // without "BM_"
      real_[name] = run.GetAdjustedRealTime();
      cpu_[name] = run.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> real_, cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CreateTable();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DropTable();
  if (!Unavailable().empty()) {
    std::printf("\nskipped: %s\n", Unavailable().c_str());
    return 0;
  }
  const auto ratio = [&](std::map<std::string, double>& times, const char* a, const char* b) {
    return times.count(a) != 0 && times.count(b) != 0 && times[b] > 0 ? times[a] / times[b] : 0.0;
  };
  std::printf("\nDictionaryFromQuery / LibpqLoop: %.2fx real, %.2fx CPU (target: within 1.5x)\n",
              ratio(reporter.real_, "DictionaryFromQuery", "LibpqLoop"),
              ratio(reporter.cpu_, "DictionaryFromQuery", "LibpqLoop"));
  std::printf("UnidirectionalQuery / LibpqLoop: %.2fx real, %.2fx CPU\n",
              ratio(reporter.real_, "UnidirectionalQuery", "LibpqLoop"),
              ratio(reporter.cpu_, "UnidirectionalQuery", "LibpqLoop"));
  return 0;
}
