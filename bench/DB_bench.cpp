// The database library's passes over a dataset, beside the same work over a text dictionary.
//
// N records "Caption 000000" … with the code page "1252", the sequence number "0" and a display
// value of about 20 bytes, in an open TMemDataSet and in a CSV text dictionary in memory:
//   LoadFromDataSet     TKivoMultiDBDD::LoadDictionaryData over the dataset (TDBDDReader)
//   LoadFromText        TCustomMultiDD::BuildHashTable over a TTextCSVStreamDDReader of the text
//                       (the reader made outside the timing), the floor of a dictionary load
//   SaveDataToDataSet   the text's records appended to an emptied TMemDataSet
//   SaveDataSetToText   the dataset written as a CSV text dictionary into a memory stream
// "rec/s" counts records per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/db/KivoMultiDBDDWriter.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/MemDataSet.h"

namespace {

using kivo::TFieldData;

std::string Key(int i) {
  char key[32];
  std::snprintf(key, sizeof key, "Caption %06d", i);
  return key;
}

// An open table of `n` dictionary records, owned by `owner`.
kivo::TMemDataSet* MakeWords(kivo::TComponent* owner, int n) {
  auto* table = new kivo::TMemDataSet(owner);
  for (const char* name : {"DDKey", "CodePage", "SeqNo", "DisplayValue"}) {
    table->FieldDefs()->Add(name, kivo::ftString);
  }
  table->Open();
  for (int i = 0; i < n; ++i) {
    table->AppendRecord({Key(i), std::string("1252"), std::string("0"),
                         std::string("Beschriftung ") + Key(i).substr(8)});
  }
  return table;
}

// The same records as a CSV text dictionary.
std::string WordsText(int n) {
  kivo::TComponent owner(nullptr);
  kivo::TDBDDReader reader(*MakeWords(&owner, n));
  kivo::TMemoryStream out;
  kivo::_SaveDataToTextStream(reader, out, kivo::EncodeTextCSVStr, ',', '"', nullptr);
  return std::string(out.Bytes());
}

void LoadFromDataSet(benchmark::State& state) {
  kivo::TKivoDB db;
  const int n = static_cast<int>(state.range(0));
  kivo::TComponent owner(nullptr);
  auto* dd = new kivo::TKivoMultiDBDD(&owner);
  dd->SetDataSet(MakeWords(&owner, n));
  for (auto _ : state) {
    state.PauseTiming();
    dd->ClearHashTable();
    state.ResumeTiming();
    dd->LoadDictionaryData();
  }
  state.counters["rec/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void LoadFromText(benchmark::State& state) {
  kivo::TKivoDB db;
  const int n = static_cast<int>(state.range(0));
  kivo::TMemoryStream text;
  text.WriteString(WordsText(n));
  kivo::TComponent owner(nullptr);
  auto* dd = new kivo::TKivoMultiDBDD(&owner);
  for (auto _ : state) {
    state.PauseTiming();
    kivo::TTextCSVStreamDDReader reader(text);
    state.ResumeTiming();
    dd->BuildHashTable(reader);
  }
  state.counters["rec/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void SaveDataToDataSet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kivo::TMemoryStream text;
  text.WriteString(WordsText(n));
  kivo::TComponent owner(nullptr);
  kivo::TMemDataSet* table = MakeWords(&owner, 0);
  for (auto _ : state) {
    state.PauseTiming();
    table->EmptyTable();
    kivo::TTextCSVStreamDDReader reader(text);
    state.ResumeTiming();
    kivo::SaveDataToDataSet(*table, reader, nullptr);
  }
  state.counters["rec/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void SaveDataSetToText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kivo::TComponent owner(nullptr);
  kivo::TMemDataSet* table = MakeWords(&owner, n);
  for (auto _ : state) {
    kivo::TMemoryStream out;
    kivo::SaveDataSetToTextStream(*table, out, kivo::EncodeTextCSVStr, nullptr, ',', '"');
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["rec/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(LoadFromDataSet)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveDataToDataSet)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveDataSetToText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
