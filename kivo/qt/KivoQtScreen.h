// The Qt window watcher: translates each top-level window of the application once, as it is
// first shown.
//
// TKivoQtScreenEye is an event filter on the application. When a top-level widget (a window,
// not a pop-up menu, tool tip or other pop-up, which belong to a window) receives its first show
// event, the watcher walks it (KivoQtReplace) before it is painted, with the options registered
// for its objectName, or with DefaultReplaceOption when it has none; it remembers the window
// until the window is destroyed. Hooking, unhooking and destroying the watcher are safe in any
// order; the application outlives its filters by construction of the event loop.
//
//   kivo::TKivoQtScreenEye eye;
//   eye.DefaultReplaceOption().dd_name = "Main";
//   eye.DefaultReplaceOption().code_page = "65001";
//   eye.WindowReplaceOption("aboutDialog").replace_self = false;
//   eye.HookApplication();      // qApp must exist
//   window.show();              // translated here
//
// A walk that fails inside the event filter cannot throw through Qt's event loop: the watcher
// tells OnError (or qWarning when it is not set), and the window stays as it is.
//
// Threads: the Qt GUI thread only.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <unordered_set>

#include "kivo/qt/KivoQtReplace.h"

namespace kivo {

class TKivoQtScreenEye : public QObject {
 public:
  explicit TKivoQtScreenEye(QObject* parent = nullptr);
  // Unhooks.
  ~TKivoQtScreenEye() override;
  TKivoQtScreenEye(const TKivoQtScreenEye&) = delete;
  TKivoQtScreenEye& operator=(const TKivoQtScreenEye&) = delete;

  // The options of windows without options of their own.
  TQtReplaceOption& DefaultReplaceOption() { return default_option_; }
  // The options of the window named `object_name`, created from DefaultReplaceOption on first
  // use.
  TQtReplaceOption& WindowReplaceOption(const QString& object_name);
  // Whether windows without options of their own are translated (true).
  bool ReplaceUnlisted() const { return replace_unlisted_; }
  void SetReplaceUnlisted(bool value) { replace_unlisted_ = value; }

  // Installs the filter on the running application (QCoreApplication::instance()); nothing when
  // hooked already or when there is no application.
  void HookApplication();
  // Removes it; nothing when not hooked.
  void UnHookApplication();
  bool IsHooked() const { return hooked_; }

  // Translates `window` now, as its first show would, and remembers it.
  // Throws: what KivoQtReplace throws.
  void ReplaceWindow(QWidget* window);
  // True when the watcher has translated `window` and it still exists.
  bool IsReplaced(const QWidget* window) const { return replaced_.count(window) != 0; }

  // Asked before a window is translated; clearing `replace` declines (it is asked again at the
  // next show).
  std::function<void(QWidget* window, bool& replace)> OnBeforeReplace;
  // Told after a window is translated.
  std::function<void(QWidget* window, const TQtReplaceResult& result)> OnAfterReplace;
  // Told when translating a shown window failed, with the message.
  std::function<void(QWidget* window, const QString& message)> OnError;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TQtReplaceOption default_option_;
  std::map<QString, TQtReplaceOption> window_options_;
  bool replace_unlisted_ = true;
  bool hooked_ = false;
  std::unordered_set<const QObject*> replaced_;  // not owned; erased when destroyed
};

}  // namespace kivo
