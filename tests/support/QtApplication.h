// The one QApplication of a Qt test program, on Qt's offscreen platform, and the dictionary
// fixture of the Qt tests.
//
//   kivo::testing::QtApplication();   // first call creates it; later calls return it
#pragma once

#include <QApplication>
#include <QByteArray>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/qt/KivoQtClassMethod.h"
#include "kivo/qt/KivoQtReplace.h"
#include "support/CsvDictionary.h"

// Google Test prints Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kivo::testing {

// Creates the application on first use (offscreen unless QT_QPA_PLATFORM says otherwise); it
// lives until the program ends.
inline QApplication& QtApplication() {
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The core, the Qt handler registry and one in-memory dictionary "Qt" for a test.
class QtDictionary {
 public:
  // `rows`: key, code page, sequence number, display value (UTF-8 for code page 65001).
  explicit QtDictionary(const std::vector<std::vector<std::string>>& rows) {
    QtApplication();
    dd_ = new TKivoMultiStreamDD(nullptr);
    dd_->SetDDName("Qt");
    dd_->Dictionary()->Stream().WriteString(CsvDictionary(rows));
  }
  ~QtDictionary() { delete dd_; }
  QtDictionary(const QtDictionary&) = delete;
  QtDictionary& operator=(const QtDictionary&) = delete;

  TCustomMultiDD& dd() { return *dd_; }

 private:
  TKivoCore core_;
  TKivoQt qt_;
  TKivoMultiStreamDD* dd_;  // owned
};

// The options of a walk with the dictionary "Qt" in `code_page`.
inline TQtReplaceOption QtOption(const std::string& code_page) {
  TQtReplaceOption option;
  option.dd_name = "Qt";
  option.code_page = code_page;
  return option;
}

}  // namespace kivo::testing
