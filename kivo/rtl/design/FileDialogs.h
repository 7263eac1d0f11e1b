// File dialogs at design time: the open and save dialogs that design-time packages show, as a
// replaceable service.
//
// A package fills a `TOpenDialog` or `TSaveDialog` (kivo/rtl/controls/Dialogs.h) and shows it
// with ExecuteFileDialog, which asks the current `TFileDialogService`. Without an installed
// service that is the terminal service: it writes the dialog's kind and filter to standard error
// and, when standard input is a terminal, reads the file name from it; an empty line, the end of
// input or a standard input that is no terminal cancel the dialog. A host or a test installs its
// own service (a command-line host answers with a file named on its command line).
//
//   TOpenDialog dialog(nullptr);
//   dialog.SetFilter("Text (*.txt)|*.txt");
//   if (kivo::ExecuteFileDialog(dialog)) Load(dialog.FileName());
//
//   // In a test: every file dialog goes to `answers` until `guard` leaves the scope.
//   kivo::TScopedFileDialogService guard(answers);
//
// Threads: the user-interface thread only.
#pragma once

#include <memory>

#include "kivo/rtl/controls/Dialogs.h"

namespace kivo {

// Shows file dialogs. An implementation tells a save dialog (Is<TSaveDialog>) from an open one.
class TFileDialogService {
 public:
  virtual ~TFileDialogService() = default;

  // Shows `dialog` modally. When the user confirms, sets the dialog's FileName to the chosen file
  // and returns true; a cancelled dialog returns false and leaves the dialog as it was.
  virtual bool Execute(TOpenDialog& dialog) = 0;
};

// Shows `dialog` through the current service; true when the user confirmed.
bool ExecuteFileDialog(TOpenDialog& dialog);

// The current service: the installed one, or else the terminal service.
TFileDialogService& FileDialogs();
// Installs `service` as the current service; null brings back the terminal service.
// Ownership: the installed service is owned until replaced; the previous one is handed back (null
// when the terminal service was current).
std::unique_ptr<TFileDialogService> SetFileDialogService(
    std::unique_ptr<TFileDialogService> service);

// Installs a service for the guard's lifetime and restores the previous one on destruction.
class TScopedFileDialogService {
 public:
  // Installs `service`. Ownership: the guard owns it until its destruction.
  explicit TScopedFileDialogService(std::unique_ptr<TFileDialogService> service);
  // Installs a service that forwards every call to `service`.
  // REQUIRES: `service` outlives the guard.
  explicit TScopedFileDialogService(TFileDialogService& service);
  ~TScopedFileDialogService();
  TScopedFileDialogService(const TScopedFileDialogService&) = delete;
  TScopedFileDialogService& operator=(const TScopedFileDialogService&) = delete;

 private:
  std::unique_ptr<TFileDialogService> previous_;
};

}  // namespace kivo
