// A dictionary table of 1,000,000 rows in SQLite, read and written through the dataset layer,
// side by side with its baselines in one run.
//
//   CApiLoop              prepares the dictionary SELECT, steps it, and copies every value of
//                         every row into a new std::string (sqlite3_column_text with
//                         sqlite3_column_bytes)
//   UnidirectionalQuery   opens a unidirectional TSQLiteQuery on it, First/Next over every row,
//                         AsString of each of the four fields
//   DictionaryFromQuery   TKivoMultiDBDD over that query: Open, LoadDictionaryData (the count
//                         and the database's size, which size the table, then one pass), Close
//   DictionaryFromFile    TKivoMultiFileDD over a .ktc file (KivoTextCSV) written from the same
//                         rows: LoadDictionaryData
//   SaveToQuery           SaveDataToDataSet of the 1,000,000 records (a CSV text in memory) into
//                         a TSQLiteQuery on an empty table of another file, in one transaction
//                         (StartTransaction ... Commit)
//   ReplaceInQuery        ReplaceDataSetContent over 100,000 rows and two fields of a buffered
//                         TSQLiteQuery, in one transaction
//   ReplaceInMemDataSet   the same over a TMemDataSet
//
// The files are warm in the page cache. After the run the program prints the ratios that matter
// (the dictionary load against the C API loop and against the file) and the rows per second of
// the writers, in CPU and in real time; the CPU times compare better on a shared machine.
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

#include "QueryBench.h"
#include "SQLiteDictionary.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDWriter.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "kivo/rtl/sqlite/SQLite.h"

namespace {

using kivo::bench::CountRows;
using kivo::bench::RowCounts;

namespace fs = std::filesystem;

constexpr int kRows = 1000000;
constexpr int kReplaceRows = 100000;

const fs::path& Folder() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "kivo-sqlite-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("bench: mkdtemp");
      std::exit(1);
    }
    return fs::path(pattern);
  }();
  return path;
}

// The dictionary table that the readers read.
std::string DatabasePath() { return (Folder() / "dict.db").string(); }
// The same rows as a CSV-flavour dictionary file.
std::string TextPath() { return (Folder() / "dict.ktc").string(); }
// The writers' tables: an empty dictionary table and the rows that ReplaceDataSetContent edits.
std::string TargetPath() { return (Folder() / "target.db").string(); }

// The same rows as a CSV text in memory, the source of SaveToQuery.
kivo::TMemoryStream& DictionaryText() {
  static kivo::TMemoryStream text;
  return text;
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
  CountRows(state, "CApiLoop", rows);
}

void BM_UnidirectionalQuery(benchmark::State& state) {
  kivo::TSQLiteConnection db(nullptr);
  db.SetDatabaseName(DatabasePath());
  kivo::TSQLiteQuery query(nullptr);
  query.SetConnection(&db);
  query.SQL()->SetText(kivo::bench::kDictionarySelect);
  query.SetUnidirectional(true);
  kivo::bench::ReadEveryRow(state, query);
}

void BM_DictionaryFromQuery(benchmark::State& state) {
  kivo::TKivoDB library;
  kivo::TComponent owner(nullptr);
  auto* db = new kivo::TSQLiteConnection(&owner);
  db->SetDatabaseName(DatabasePath());
  auto* query = new kivo::TSQLiteQuery(&owner);
  query->SetConnection(db);
  query->SQL()->SetText(kivo::bench::kDictionarySelect);
  query->SetUnidirectional(true);
  kivo::bench::LoadDictionary(state, owner, *query, kRows);
}

void BM_DictionaryFromFile(benchmark::State& state) {
  kivo::TKivoDB library;
  kivo::TKivoMultiFileDD dd(nullptr);
  dd.SetFileName(TextPath());
  dd.SetDDReaderID("KivoTextCSV");
  for (auto _ : state) {
    dd.LoadDictionaryData();
    state.PauseTiming();
    dd.ClearHashTable();
    state.ResumeTiming();
  }
  CountRows(state, "DictionaryFromFile", kRows);
}

void BM_SaveToQuery(benchmark::State& state) {
  kivo::TKivoDB library;
  kivo::TComponent owner(nullptr);
  auto* db = new kivo::TSQLiteConnection(&owner);
  db->SetDatabaseName(TargetPath());
  auto* query = new kivo::TSQLiteQuery(&owner);
  query->SetConnection(db);
  query->SQL()->SetText("SELECT * FROM dict WHERE 0");
  db->Open();
  for (auto _ : state) {
    state.PauseTiming();
    query->Close();
    db->Execute("DELETE FROM dict");
    query->Open();
    DictionaryText().SetPosition(0);
    kivo::TTextCSVStreamDDReader source(DictionaryText());
    state.ResumeTiming();
    db->StartTransaction();
    kivo::SaveDataToDataSet(*query, source, nullptr);
    db->Commit();
  }
  if (query->RecordCount() != kRows) state.SkipWithError("rows missing");
  query->Close();
  db->Execute("DELETE FROM dict; VACUUM");
  CountRows(state, "SaveToQuery", kRows);
}

// 100,000 rows of two fields ("Title 000042", "Remark 000042") and a dictionary "words" that
// translates both for code page 1252.
struct TReplaceSetup {
  TReplaceSetup() : owner(nullptr) {
    auto* db = new kivo::TSQLiteConnection(&owner);
    db->SetDatabaseName(TargetPath());
    auto* words = new kivo::TSQLiteQuery(&owner);
    words->SetConnection(db);
    words->SQL()->SetText("SELECT * FROM words");
    words->SetUnidirectional(true);
    dd = new kivo::TKivoMultiDBDD(&owner);
    dd->SetDDName("words");
    dd->SetDataSet(words);
    words->Open();
    dd->LoadDictionaryData();
  }
  kivo::TComponent owner;
  kivo::TKivoMultiDBDD* dd = nullptr;
};

std::string Numbered(const char* word, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %06d", word, i);
  return text;
}

void BM_ReplaceInQuery(benchmark::State& state) {
  kivo::TKivoDB library;
  TReplaceSetup setup;
  auto* db = new kivo::TSQLiteConnection(&setup.owner);
  db->SetDatabaseName(TargetPath());
  auto* query = new kivo::TSQLiteQuery(&setup.owner);
  query->SetConnection(db);
  query->SQL()->SetText("SELECT Title, Remark FROM texts");
  db->Open();
  for (auto _ : state) {
    state.PauseTiming();
    query->Close();
    db->Execute("UPDATE texts SET Title = Title0, Remark = Remark0");
    query->Open();
    state.ResumeTiming();
    db->StartTransaction();
    kivo::ReplaceDataSetContent(*query, "Title;Remark", "words", "1252");
    db->Commit();
  }
  query->First();
  if (query->Fields().Fields(0)->AsString() != "Titel 000000") state.SkipWithError("untranslated");
  CountRows(state, "ReplaceInQuery", kReplaceRows);
}

void BM_ReplaceInMemDataSet(benchmark::State& state) {
  kivo::TKivoDB library;
  TReplaceSetup setup;
  auto* table = new kivo::TMemDataSet(&setup.owner);
  table->FieldDefs()->Add("Title", kivo::ftString);
  table->FieldDefs()->Add("Remark", kivo::ftString);
  table->Open();
  for (auto _ : state) {
    state.PauseTiming();
    table->EmptyTable();
    for (int i = 0; i < kReplaceRows; ++i) {
      table->AppendRecord({Numbered("Title", i), Numbered("Remark", i)});
    }
    state.ResumeTiming();
    kivo::ReplaceDataSetContent(*table, "Title;Remark", "words", "1252");
  }
  table->First();
  if (table->Fields().Fields(0)->AsString() != "Titel 000000") state.SkipWithError("untranslated");
  CountRows(state, "ReplaceInMemDataSet", kReplaceRows);
}

// The writers' database: an empty dictionary table, the rows to translate (with their originals,
// to restore them between runs) and the dictionary of their translations.
void CreateTargetDatabase() {
  fs::remove(TargetPath());
  kivo::TSQLiteConnection db(nullptr);
  db.SetDatabaseName(TargetPath());
  db.Open();
  db.Execute(
      "CREATE TABLE dict(DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT);"
      "CREATE TABLE texts(Title TEXT, Remark TEXT, Title0 TEXT, Remark0 TEXT);"
      "CREATE TABLE words(DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT)");
  db.Execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?)"
      " INSERT INTO texts SELECT t, r, t, r FROM"
      " (SELECT printf('Title %06d', i) AS t, printf('Remark %06d', i) AS r FROM n)",
      {static_cast<int64_t>(kReplaceRows)});
  db.Execute(
      "INSERT INTO words SELECT Title0, '1252', '0', 'Titel' || substr(Title0, 6) FROM texts;"
      "INSERT INTO words SELECT Remark0, '1252', '0', 'Bemerkung' || substr(Remark0, 7)"
      " FROM texts");
}

// The dictionary table's rows written as a .ktc file and as a CSV text in memory.
void WriteDictionaryText() {
  kivo::TSQLiteConnection db(nullptr);
  db.SetDatabaseName(DatabasePath());
  kivo::TSQLiteQuery query(nullptr);
  query.SetConnection(&db);
  query.SQL()->SetText(kivo::bench::kDictionarySelect);
  query.SetUnidirectional(true);
  query.Open();
  kivo::SaveDataSetToTextFile(query, TextPath(), kivo::EncodeTextCSVStr, nullptr, ',', '"');
  kivo::TFileStream file(TextPath(), kivo::fmOpenRead);
  DictionaryText().CopyFrom(file, 0);
}

// Keeps the real and the CPU time of each benchmark (the medians of its repetitions when there are
// some).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // Seconds, whatever the unit shown.
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      times[run.run_name.function_name] = {run.GetAdjustedRealTime() / unit,
                                           run.GetAdjustedCPUTime() / unit};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  struct TTimes {
    double real = 0;
    double cpu = 0;
  };
  std::map<std::string, TTimes> times;
};

void PrintRatio(const CollectingReporter& reporter, const char* name, const char* baseline,
                const char* target) {
  const auto a = reporter.times.find(name);
  const auto b = reporter.times.find(baseline);
  if (a == reporter.times.end() || b == reporter.times.end() || b->second.cpu <= 0 ||
      b->second.real <= 0) {
    return;
  }
  std::printf(
      "%s / %s: %.2f in CPU time (%.0f ms against %.0f ms), %.2f in real time (%.0f ms "
      "against %.0f ms); target %s\n",
      name, baseline, a->second.cpu / b->second.cpu, a->second.cpu * 1e3, b->second.cpu * 1e3,
      a->second.real / b->second.real, a->second.real * 1e3, b->second.real * 1e3, target);
}

void PrintRate(const CollectingReporter& reporter, const char* name, const char* target) {
  const auto a = reporter.times.find(name);
  const auto rows = RowCounts().find(name);
  if (a == reporter.times.end() || rows == RowCounts().end() || a->second.cpu <= 0 ||
      a->second.real <= 0) {
    return;
  }
  std::printf("%s: %.0f rows/s in CPU time, %.0f rows/s in real time (%.0f rows); target %s\n",
              name, rows->second / a->second.cpu, rows->second / a->second.real, rows->second,
              target);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("bench: creating %d dictionary rows in %s\n", kRows, Folder().c_str());
  kivo::bench::CreateDictionaryDatabase(DatabasePath(), kRows);
  {
    kivo::TKivoDB library;
    WriteDictionaryText();
  }
  CreateTargetDatabase();
  for (auto [name, function] :
       std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"CApiLoop", BM_CApiLoop},
           {"UnidirectionalQuery", BM_UnidirectionalQuery},
           {"DictionaryFromQuery", BM_DictionaryFromQuery},
           {"DictionaryFromFile", BM_DictionaryFromFile},
           {"SaveToQuery", BM_SaveToQuery},
           {"ReplaceInQuery", BM_ReplaceInQuery},
           {"ReplaceInMemDataSet", BM_ReplaceInMemDataSet}}) {
    benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "UnidirectionalQuery", "CApiLoop", "none");
  PrintRatio(reporter, "DictionaryFromQuery", "CApiLoop", "<= 1.5");
  PrintRatio(reporter, "DictionaryFromQuery", "DictionaryFromFile", "<= 2");
  PrintRate(reporter, "SaveToQuery", ">= 500,000 rows/s");
  PrintRate(reporter, "ReplaceInQuery", "none");
  PrintRate(reporter, "ReplaceInMemDataSet", "none");
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
