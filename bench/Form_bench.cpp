// Reading a form and translating it, per component, beside the floors they are held to.
//
// The form is generated: groups of ten components, each a panel holding a label, a button, an
// edit with a hint, a list view with three columns and three rows, a tree view with three nodes
// and a status bar with two panels, then a popup menu with two items. Every text of a group
// carries the group's number, so every text is distinct; the dictionary (a .ktc file written
// beside the form) answers each of them for the code page "1252".
//
//   Parse/N      ParseFormText: the form-file syntax alone, no objects created
//   Read/N       ReadForm: the components created, named and their properties set (the tree
//                destroyed outside the timing)
//   Walk/N       TCustomMultiDD::ReplaceComLanguage over a freshly read form (read outside the
//                timing), with the standard handlers
//   MapFloor/N   the same texts, in the walk's order, looked up in a std::unordered_map and
//                assigned to strings
//
// Counters: "ns/comp" per component, "ns/text" per text. The run ends with a summary: Read at
// the largest size against Read at the smallest and against Parse; Walk against MapFloor.
//
//   Form_bench --write PREFIX N   writes PREFIX.dfm (N components) and PREFIX.ktc, and stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPerGroup = 10;

// A generated form: its text, the texts that the walk translates, its number of components.
struct TGenerated {
  std::string text;
  std::vector<std::string> texts;
  int components = 0;
};

// Appends `line` at the given depth.
void Line(std::string& out, int depth, const std::string& line) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += line;
  out += '\n';
}

std::string Quoted(const std::string& text) { return '\'' + text + '\''; }

TGenerated Generate(int components) {
  TGenerated g;
  std::string& o = g.text;
  o.reserve(static_cast<size_t>(components) * 160);
  Line(o, 0, "object BenchForm: TForm");
  Line(o, 1, "Caption = 'Bench form'");
  g.texts.push_back("Bench form");
  const int groups = components / kPerGroup;
  for (int i = 0; i < groups; ++i) {
    const std::string n = std::to_string(i);
    auto text = [&](const std::string& what) {
      g.texts.push_back(what + ' ' + n);
      return Quoted(what + ' ' + n);
    };
    Line(o, 1, "object Panel" + n + ": TPanel");
    Line(o, 2, "Caption = " + text("Panel"));
    Line(o, 2, "object Label" + n + ": TLabel");
    Line(o, 3, "Caption = " + text("Label"));
    Line(o, 2, "end");
    Line(o, 2, "object Button" + n + ": TButton");
    Line(o, 3, "Hint = " + text("Button hint"));
    Line(o, 3, "Caption = " + text("Button"));
    Line(o, 2, "end");
    Line(o, 2, "object Edit" + n + ": TEdit");
    Line(o, 3, "Hint = " + text("Edit hint"));
    Line(o, 2, "end");
    Line(o, 2, "object List" + n + ": TListView");
    Line(o, 3, "Hint = " + text("List hint"));
    Line(o, 3, "Columns = <");
    Line(o, 4, "item");
    Line(o, 5, "Caption = " + text("Title"));
    Line(o, 4, "end");
    Line(o, 4, "item");
    Line(o, 5, "Caption = " + text("Kind"));
    Line(o, 4, "end");
    Line(o, 4, "item");
    Line(o, 5, "Caption = " + text("Date"));
    Line(o, 4, "end>");
    Line(o, 3, "Items.Rows = (");
    Line(o, 4, Quoted("Report " + n) + "#9" + Quoted("Text " + n) + "#9" + Quoted("Today " + n));
    Line(o, 4, Quoted("Prices " + n) + "#9" + Quoted("Sheet " + n) + "#9" + Quoted("Monday " + n));
    Line(
        o, 4,
        Quoted("Photos " + n) + "#9" + Quoted("Picture " + n) + "#9" + Quoted("Sunday " + n) + ")");
    for (const char* row :
         {"Report", "Text", "Today", "Prices", "Sheet", "Monday", "Photos", "Picture", "Sunday"}) {
      g.texts.push_back(std::string(row) + ' ' + n);
    }
    Line(o, 3, "ViewStyle = vsReport");
    Line(o, 2, "end");
    Line(o, 2, "object Tree" + n + ": TTreeView");
    Line(o, 3, "Items.Nodes = (");
    Line(o, 4, Quoted("0:Documents " + n));
    Line(o, 4, Quoted("1:Letters " + n));
    Line(o, 4, Quoted("0:Archive " + n) + ")");
    for (const char* node : {"Documents", "Letters", "Archive"}) {
      g.texts.push_back(std::string(node) + ' ' + n);
    }
    Line(o, 2, "end");
    Line(o, 2, "object Status" + n + ": TStatusBar");
    Line(o, 3, "Panels = <");
    Line(o, 4, "item");
    Line(o, 5, "Text = " + text("Ready"));
    Line(o, 4, "end");
    Line(o, 4, "item");
    Line(o, 5, "Text = " + text("No document"));
    Line(o, 4, "end>");
    Line(o, 2, "end");
    Line(o, 1, "end");
    Line(o, 1, "object Menu" + n + ": TPopupMenu");
    Line(o, 2, "object Open" + n + ": TMenuItem");
    Line(o, 3, "Caption = " + text("&Open"));
    Line(o, 3, "Hint = " + text("Open hint"));
    Line(o, 2, "end");
    Line(o, 2, "object Close" + n + ": TMenuItem");
    Line(o, 3, "Caption = " + text("&Close"));
    Line(o, 2, "end");
    Line(o, 1, "end");
  }
  Line(o, 0, "end");
  g.components = groups * kPerGroup;
  return g;
}

// The translation of `text`.
std::string Translation(const std::string& text) { return "T: " + text; }

// Writes the dictionary (.ktc) answering every text of `g`.
void WriteDictionary(const TGenerated& g, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  for (const std::string& text : g.texts) {
    out << '"' << text << "\",\"1252\",,\"" << Translation(text) << "\",\r\n";
  }
  if (!out.flush()) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

fs::path TempDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kivo-form-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The generated forms and their dictionaries, by size; built once.
struct TFixture {
  TGenerated form;
  kivo::TComponent holder{nullptr};
  kivo::TCustomMultiDD* dictionary = nullptr;  // owned by holder
};

// Dropped before the core shuts down: the dictionaries leave its registry.
std::map<int, std::unique_ptr<TFixture>> fixtures;

TFixture& Fixture(int components) {
  std::unique_ptr<TFixture>& f = fixtures[components];
  if (!f) {
    f = std::make_unique<TFixture>();
    f->form = Generate(components);
    const fs::path file = TempDir() / ("form" + std::to_string(components) + ".ktc");
    WriteDictionary(f->form, file.string());
    auto* dd = new kivo::TKivoMultiFileDD(&f->holder);
    dd->SetDDName("Bench" + std::to_string(components));
    dd->SetDDReaderID("KivoTextCSV");
    dd->SetFileName(file.string());
    dd->GetDisplayValue(f->form.texts.front(), "1252", "");  // loads the table
    f->dictionary = dd;
  }
  return *f;
}

void PerComponent(benchmark::State& state, int components) {
  state.counters["ns/comp"] = benchmark::Counter(
      static_cast<double>(components) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PerText(benchmark::State& state, size_t texts) {
  state.counters["ns/text"] = benchmark::Counter(
      static_cast<double>(texts) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

kivo::TFormReadOptions Options() {
  kivo::TFormReadOptions options;
  options.file_name = "BenchForm.dfm";
  return options;
}

void BM_Parse(benchmark::State& state, int components) {
  const TFixture& f = Fixture(components);
  for (auto _ : state) {
    kivo::TFormObject object = kivo::ParseFormText(f.form.text, "BenchForm.dfm");
    benchmark::DoNotOptimize(object);
    state.PauseTiming();
    { const kivo::TFormObject gone = std::move(object); }
    state.ResumeTiming();
  }
  PerComponent(state, f.form.components);
}

void BM_Read(benchmark::State& state, int components) {
  const TFixture& f = Fixture(components);
  for (auto _ : state) {
    std::unique_ptr<kivo::TComponent> root = kivo::ReadForm(f.form.text, Options());
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  PerComponent(state, f.form.components);
}

void BM_Walk(benchmark::State& state, int components) {
  TFixture& f = Fixture(components);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kivo::TComponent> root = kivo::ReadForm(f.form.text, Options());
    state.ResumeTiming();
    f.dictionary->ReplaceComLanguage(root.get(), "1252", "", nullptr, true, true, true, false);
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  PerComponent(state, f.form.components);
  PerText(state, f.form.texts.size());
}

void BM_MapFloor(benchmark::State& state, int components) {
  const TFixture& f = Fixture(components);
  std::unordered_map<std::string, std::string> map;
  for (const std::string& text : f.form.texts) map.emplace(text, Translation(text));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> targets(f.form.texts);  // the untranslated texts, as in a form
    state.ResumeTiming();
    for (std::string& target : targets) {
      const auto it = map.find(target);
      if (it != map.end()) target = it->second;
    }
    benchmark::DoNotOptimize(targets.data());
    state.PauseTiming();
    targets.clear();
    targets.shrink_to_fit();
    state.ResumeTiming();
  }
  PerComponent(state, f.form.components);
  PerText(state, f.form.texts.size());
}

constexpr int kSizes[] = {1000, 10000, 100000};

// Collects each run's per-component and per-text times for the summary. With repetitions the
// median of a benchmark's runs stands for it (it comes after the runs and replaces them); the
// other aggregates are not times.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::string name = run.run_name.function_name + run.run_name.args;
      const auto comp = run.counters.find("ns/comp");
      if (comp != run.counters.end()) per_component[name] = comp->second.value;
      const auto text = run.counters.find("ns/text");
      if (text != run.counters.end()) per_text[name] = text->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> per_component;
  std::map<std::string, double> per_text;
};

void Summary(const CollectingReporter& r) {
  auto get = [](const std::map<std::string, double>& m, const std::string& name) {
    const auto it = m.find(name);
    return it == m.end() ? 0.0 : it->second;
  };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  const std::string small = std::to_string(kSizes[0]);
  const std::string large = std::to_string(kSizes[2]);
  std::printf("\nSummary (per component; targets in brackets)\n");
  std::printf("  Read/%s vs Read/%s:   %.2fx  [<= 1.5x]\n", large.c_str(), small.c_str(),
              ratio(get(r.per_component, "Read/" + large), get(r.per_component, "Read/" + small)));
  for (int size : kSizes) {
    const std::string s = std::to_string(size);
    std::printf("  Read/%s vs Parse/%s: %.2fx  [<= 3x]\n", s.c_str(), s.c_str(),
                ratio(get(r.per_component, "Read/" + s), get(r.per_component, "Parse/" + s)));
  }
  for (int size : kSizes) {
    const std::string s = std::to_string(size);
    std::printf("  Walk/%s vs MapFloor/%s: %.2fx  [<= 2.5x]\n", s.c_str(), s.c_str(),
                ratio(get(r.per_text, "Walk/" + s), get(r.per_text, "MapFloor/" + s)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  kivo::TKivoCore core;
  if (argc == 4 && std::string(argv[1]) == "--write") {
    const TGenerated g = Generate(std::atoi(argv[3]));
    const std::string prefix = argv[2];
    std::ofstream form(prefix + ".dfm", std::ios::binary);
    form << g.text;
    if (!form.flush()) {
      std::perror((prefix + ".dfm").c_str());
      return 1;
    }
    WriteDictionary(g, prefix + ".ktc");
    return 0;
  }
  // Fixed iteration counts where each iteration also reads a form outside the timing, or takes
  // long: a few runs of the largest form.
  for (int size : kSizes) {
    const std::string s = std::to_string(size);
    const int walks = size >= 100000 ? 2 : size >= 10000 ? 20 : 200;
    benchmark::RegisterBenchmark(("Parse/" + s).c_str(), BM_Parse, size)
        ->Unit(benchmark::kMillisecond);
    auto* read = benchmark::RegisterBenchmark(("Read/" + s).c_str(), BM_Read, size)
                     ->Unit(benchmark::kMillisecond);
    if (size >= 100000) read->Iterations(3);
    benchmark::RegisterBenchmark(("Walk/" + s).c_str(), BM_Walk, size)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(walks);
    benchmark::RegisterBenchmark(("MapFloor/" + s).c_str(), BM_MapFloor, size)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  fixtures.clear();
  Summary(reporter);
  std::error_code ec;
  fs::remove_all(TempDir(), ec);
  return 0;
}
