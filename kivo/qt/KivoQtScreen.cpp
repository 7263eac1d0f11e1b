/*
 * Watches the application's events and translates each top-level window the first time it is
 * shown, with the options registered under its objectName or the default ones. The replaced_ set
 * remembers translated windows until their destroyed signal erases them. The hook state guards
 * installation, and the destructor removes the filter. Failures of the walk inside the filter are
 * reported through OnError or qWarning and are never thrown into Qt's event loop.
 */
#include "kivo/qt/KivoQtScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "kivo/rtl/Exceptions.h"

namespace kivo {

TKivoQtScreenEye::TKivoQtScreenEye(QObject* parent) : QObject(parent) {}

TKivoQtScreenEye::~TKivoQtScreenEye() { UnHookApplication(); }

TQtReplaceOption& TKivoQtScreenEye::WindowReplaceOption(const QString& object_name) {
  auto found = window_options_.find(object_name);
  if (found == window_options_.end()) {
    // The entry copies the default options as they are now; later changes to the default do not
    // reach it.
    found = window_options_.emplace(object_name, default_option_).first;
  }
  return found->second;
}

void TKivoQtScreenEye::HookApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (hooked_ || app == nullptr) return;
  app->installEventFilter(this);
  hooked_ = true;
}

void TKivoQtScreenEye::UnHookApplication() {
  if (!hooked_) return;
  // The application may already be gone, in which case only the flag is reset.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  hooked_ = false;
}

void TKivoQtScreenEye::ReplaceWindow(QWidget* window) {
  auto found = window_options_.find(window->objectName());
  // With replace_unlisted_ false, only windows with options of their own are translated.
  if (found == window_options_.end() && !replace_unlisted_) return;
  bool replace = true;
  if (OnBeforeReplace) OnBeforeReplace(window, replace);
  if (!replace) return;
  const TQtReplaceOption& option = found != window_options_.end() ? found->second : default_option_;
  TQtReplaceResult result = KivoQtReplace(window, option);
  // The destroyed connection is made only on the first insert, so repeated calls do not stack
  // connections; erasing on destroy lets a later window at the same address be translated.
  if (replaced_.insert(window).second) {
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { replaced_.erase(gone); });
  }
  if (OnAfterReplace) OnAfterReplace(window, result);
}

bool TKivoQtScreenEye::eventFilter(QObject* watched, QEvent* event) {
  // Every path returns false, so the show event always reaches the widget.
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow() || replaced_.count(widget) != 0) return false;
  Qt::WindowType type = widget->windowType();
  // Pop-ups, tool tips and splash screens are never translated by the watcher.
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
  try {
    ReplaceWindow(widget);
  } catch (const Exception& error) {
    QString message = QString::fromUtf8(error.what());
    if (OnError) {
      OnError(widget, message);
    } else {
      qWarning("kivo: %s", qPrintable(message));
    }
  }
  return false;
}

}  // namespace kivo
