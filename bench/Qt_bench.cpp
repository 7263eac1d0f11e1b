// The Qt bridge's walk over a large window beside its floor.
//
// The window holds the example's form page (examples/qt) repeated until it has N widgets: labels,
// line edits with placeholders and tool tips, a combo box with three items, a plain text edit, a
// check box and two push buttons each. Every iteration switches the whole window to the other
// language, German and French in turn, from the example's dictionaries (code page 65001).
//
//   Walk/N       KivoQtReplace over the window: the walk over children and action lists, each
//                widget's handler, the originals kept on the objects, the lookups
//   MapFloor/N   the same texts, from a list of the widgets and their originals made before the
//                timing, looked up in a std::unordered_map per language and set through the
//                same setters when they differ
//
// Counters: "ns/widget". The run ends with the ratio Walk / MapFloor at each size, in CPU time
// (the medians with --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "examples/qt/ExampleWindow.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/qt/KivoQtReplace.h"

namespace {

const char* const kLanguages[] = {"German", "French"};

// The window of about `widgets` widgets.
std::unique_ptr<QWidget> BuildWindow(int widgets) {
  auto window = std::make_unique<QWidget>();
  while (window->findChildren<QWidget*>().size() < widgets) {
    kivo::example::BuildFormPage(window.get());
  }
  return window;
}

int CountWidgets(QWidget& window) {
  return static_cast<int>(window.findChildren<QWidget*>().size()) + 1;
}

void Walk(benchmark::State& state) {
  auto window = BuildWindow(static_cast<int>(state.range(0)));
  kivo::TQtReplaceOption option;
  option.code_page = "65001";
  int turn = 0;
  for (auto _ : state) {
    option.dd_name = kLanguages[turn++ % 2];
    benchmark::DoNotOptimize(kivo::KivoQtReplace(window.get(), option));
  }
  state.counters["ns/widget"] = benchmark::Counter(
      static_cast<double>(CountWidgets(*window)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One text of the floor: where it goes and its original.
struct FloorText {
  enum Kind { kLabel, kPlaceholder, kPlainPlaceholder, kToolTip, kButton, kComboItem } kind;
  QWidget* widget;
  int index;  // of a combo box item
  QString original;
};

std::vector<FloorText> FloorTexts(QWidget& window) {
  std::vector<FloorText> texts;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->toolTip().isEmpty()) texts.push_back({FloorText::kToolTip, w, 0, w->toolTip()});
    if (auto* label = qobject_cast<QLabel*>(w)) {
      texts.push_back({FloorText::kLabel, w, 0, label->text()});
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      texts.push_back({FloorText::kPlaceholder, w, 0, edit->placeholderText()});
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      texts.push_back({FloorText::kPlainPlaceholder, w, 0, plain->placeholderText()});
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      texts.push_back({FloorText::kButton, w, 0, button->text()});
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) {
        texts.push_back({FloorText::kComboItem, w, i, combo->itemText(i)});
      }
    }
  }
  return texts;
}

// The records of a dictionary file of the example, as a map.
std::unordered_map<std::string, std::string> ReadMap(const std::string& language) {
  std::unordered_map<std::string, std::string> map;
  std::ifstream in(std::string(KIVO_EXAMPLE_DIR) + "/" + language + ".ktc");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    // "KEY","65001",,"VALUE", with no '"' inside the example's texts
    size_t key_end = line.find("\",\"");
    size_t value_start = line.find(",,\"") + 3;
    size_t value_end = line.rfind("\",");
    map[line.substr(1, key_end - 1)] = line.substr(value_start, value_end - value_start);
  }
  return map;
}

void MapFloor(benchmark::State& state) {
  auto window = BuildWindow(static_cast<int>(state.range(0)));
  std::vector<FloorText> texts = FloorTexts(*window);
  std::unordered_map<std::string, std::string> maps[] = {ReadMap("German"), ReadMap("French")};
  int turn = 0;
  for (auto _ : state) {
    const auto& map = maps[turn++ % 2];
    for (const FloorText& text : texts) {
      QByteArray key = text.original.toUtf8();
      auto found = map.find(std::string(key.constData(), static_cast<size_t>(key.size())));
      QString value = found == map.end() ? text.original : QString::fromStdString(found->second);
      switch (text.kind) {
        case FloorText::kLabel: {
          auto* label = static_cast<QLabel*>(text.widget);
          if (label->text() != value) label->setText(value);
          break;
        }
        case FloorText::kPlaceholder: {
          auto* edit = static_cast<QLineEdit*>(text.widget);
          if (edit->placeholderText() != value) edit->setPlaceholderText(value);
          break;
        }
        case FloorText::kPlainPlaceholder: {
          auto* plain = static_cast<QPlainTextEdit*>(text.widget);
          if (plain->placeholderText() != value) plain->setPlaceholderText(value);
          break;
        }
        case FloorText::kToolTip:
          if (text.widget->toolTip() != value) text.widget->setToolTip(value);
          break;
        case FloorText::kButton: {
          auto* button = static_cast<QAbstractButton*>(text.widget);
          if (button->text() != value) button->setText(value);
          break;
        }
        case FloorText::kComboItem: {
          auto* combo = static_cast<QComboBox*>(text.widget);
          if (combo->itemText(text.index) != value) combo->setItemText(text.index, value);
          break;
        }
      }
    }
  }
  state.counters["ns/widget"] = benchmark::Counter(
      static_cast<double>(CountWidgets(*window)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Walk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MapFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration, for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kivo::TKivoCore core;
  kivo::TKivoQt qt;
  for (const char* language : kLanguages) {
    auto* dd = new kivo::TKivoMultiFileDD(nullptr);  // freed with the registry
    dd->SetDDName(language);
    dd->SetFileName(std::string(KIVO_EXAMPLE_DIR) + "/" + language + ".ktc");
    dd->GetDisplayValue("", "65001", "");  // loaded before any timing
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // CPU time, the median of the repetitions when there are some: the machine is shared.
  auto time = [&](const std::string& name) {
    auto median = reporter.times.find(name + "_median");
    if (median != reporter.times.end()) return median->second;
    auto single = reporter.times.find(name);
    return single != reporter.times.end() ? single->second : 0.0;
  };
  for (const char* size : {"1000", "10000"}) {
    double walk = time(std::string("Walk/") + size);
    double floor = time(std::string("MapFloor/") + size);
    if (walk > 0 && floor > 0) {
      std::printf("Walk/%s is %.2fx MapFloor/%s (CPU time)\n", size, walk / floor, size);
    }
  }
  benchmark::Shutdown();
  return 0;
}
