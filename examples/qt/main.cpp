// The example Qt application translated at run time: German, then French, then back to English,
// with a screenshot after each step.
//
//   kivo-qt-example DICTIONARY_DIR OUTPUT_DIR
//   kivo-qt-example --keys
//
// Reads German.ktc and French.ktc from DICTIONARY_DIR, shows the main window, translates it with
// each dictionary and back, and writes main-de.png, main-fr.png and main-en.png to OUTPUT_DIR,
// listing the texts each step changed. The English screenshot must equal the one taken before
// any translation, pixel for pixel. Last, a window watcher translates the options dialog to
// German as it is shown. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// With --keys it prints instead every text that translating the main window looks up, once,
// sorted: the texts `kivo extract MainWindow.ui` lists.
// Exit status: 0 on success, 1 on a failure (a message on standard error).
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <cstdio>
#include <set>
#include <string>

#include "ExampleWindow.h"
#include "kivo/core/DataLocate.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/qt/KivoQtReplace.h"
#include "kivo/qt/KivoQtScreen.h"
#include "kivo/rtl/Exceptions.h"

namespace {

// Prints each changed text: "  holder.slot: "before" -> "after"".
void PrintChange(QObject* holder, std::string_view slot, const QString& before,
                 const QString& after) {
  // A menu's title is kept on its menu action, which has no name of its own.
  if (auto* action = qobject_cast<QAction*>(holder); action != nullptr && action->menu()) {
    holder = action->menu();
  }
  QString name = holder != nullptr ? holder->objectName() : QString();
  if (name.isEmpty() && holder != nullptr) name = holder->metaObject()->className();
  std::printf("  %s.%.*s: \"%s\" -> \"%s\"\n", qPrintable(name), static_cast<int>(slot.size()),
              slot.data(), qPrintable(before), qPrintable(after));
}

QImage Screenshot(QWidget& window, const std::string& file) {
  QApplication::processEvents();
  QImage image = window.grab().toImage();
  if (!file.empty() && !image.save(QString::fromStdString(file))) {
    throw kivo::Exception("cannot write the screenshot \"" + file + "\"");
  }
  return image;
}

// A dictionary without records that notes every key it is asked for.
class TKeyRecorder : public kivo::IDataLocate {
 public:
  std::string GetDisplayValue(const std::string& dd_key, const std::string&,
                              const std::string&) override {
    keys.insert(dd_key);
    return dd_key;
  }
  std::set<std::string> keys;
};

int PrintKeys() {
  kivo::TKivoQt qt;
  auto window = kivo::example::BuildMainWindow();
  TKeyRecorder recorder;
  kivo::TQtTexts texts(&recorder, "65001", "");
  kivo::KivoQtReplaceWith(window.get(), texts, kivo::TQtReplaceOption());
  for (const std::string& key : recorder.keys) std::printf("%s\n", key.c_str());
  return 0;
}

int Run(const std::string& dictionaries, const std::string& output) {
  kivo::TKivoCore core;
  kivo::TKivoQt qt;
  for (const char* name : {"German", "French"}) {
    auto* dd = new kivo::TKivoMultiFileDD(nullptr);  // freed with the registry
    dd->SetDDName(name);
    dd->SetFileName(dictionaries + "/" + name + ".ktc");
  }

  auto window = kivo::example::BuildMainWindow();
  window->show();
  QImage original = Screenshot(*window, "");

  struct Step {
    const char* title;
    const char* dd_name;  // null: back to the application's own texts
    const char* file;
  } steps[] = {{"German", "German", "main-de.png"},
               {"French", "French", "main-fr.png"},
               {"English", nullptr, "main-en.png"}};
  QImage last = original;
  for (const Step& step : steps) {
    std::printf("%s:\n", step.title);
    kivo::TQtReplaceResult result;
    if (step.dd_name != nullptr) {
      kivo::TQtReplaceOption option;
      option.dd_name = step.dd_name;
      option.code_page = "65001";
      result = kivo::KivoQtReplace(window.get(), option, PrintChange);
    } else {
      kivo::TQtTexts texts(nullptr, "", "");
      texts.OnTextChanged = PrintChange;
      result = kivo::KivoQtReplaceWith(window.get(), texts, kivo::TQtReplaceOption());
    }
    std::string file = output + "/" + step.file;
    QImage image = Screenshot(*window, file);
    std::printf("  %d objects, %d texts changed; %s\n", result.objects, result.changed,
                file.c_str());
    if (result.changed == 0 || image == last) {
      std::fprintf(stderr, "kivo-qt-example: the %s step changed nothing\n", step.title);
      return 1;
    }
    last = image;
  }
  if (last != original) {
    std::fprintf(stderr,
                 "kivo-qt-example: back in English, the window differs from the original\n");
    return 1;
  }
  std::printf("English: the same pixels as before any translation\n");

  kivo::TKivoQtScreenEye eye;
  eye.DefaultReplaceOption().dd_name = "German";
  eye.DefaultReplaceOption().code_page = "65001";
  eye.HookApplication();
  auto dialog = kivo::example::BuildOptionsDialog(window.get());
  dialog->show();
  std::printf("Options dialog, translated as it is shown: \"%s\"\n",
              qPrintable(dialog->windowTitle()));
  return eye.IsReplaced(dialog.get()) ? 0 : 1;
}

// Qt's messages, but for the offscreen platform's notes on what it does not support.
void FilterMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                               message.contains(QLatin1String("XDG_RUNTIME_DIR")))) {
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  bool keys = argc == 2 && std::string(argv[1]) == "--keys";
  if (argc != 3 && !keys) {
    std::fprintf(stderr, "usage: kivo-qt-example DICTIONARY_DIR OUTPUT_DIR | --keys\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(FilterMessages);
  QApplication app(argc, argv);
  try {
    if (keys) return PrintKeys();
    return Run(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kivo-qt-example: %s\n", error.what());
    return 1;
  }
}
