/*
 * Shows file dialogs through one replaceable service. FileDialogs hands out the service that was
 * last installed, or a built-in terminal service when none is. SetFileDialogService swaps the
 * installed service and returns the previous one. TScopedFileDialogService keeps that previous
 * service and puts it back when the guard is destroyed.
 */
#include "kivo/rtl/design/FileDialogs.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <utility>

namespace kivo {

namespace {

// Writes the dialog to standard error and reads the file name from a terminal.
class TTerminalFileDialogService : public TFileDialogService {
 public:
  // The dialog's kind and filter are printed even when nothing can be read, so a non-interactive
  // run still shows which dialog was cancelled.
  bool Execute(TOpenDialog& dialog) override {
    std::cerr << (Is<TSaveDialog>(&dialog) ? "Save file" : "Open file");
    if (!dialog.Filter().empty()) std::cerr << " (" << dialog.Filter() << ")";
    std::cerr << '\n';
    // With standard input redirected or closed, the dialog cancels instead of reading piped data
    // as a file name.
    if (isatty(STDIN_FILENO) == 0) return false;
    std::cerr << "> " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) return false;
    dialog.SetFileName(line);
    return true;
  }
};

// Does not own `target`: it only passes each call on, which lets a caller's object serve while the
// caller keeps ownership.
class TForwardingFileDialogService : public TFileDialogService {
 public:
  explicit TForwardingFileDialogService(TFileDialogService& target) : target_(target) {}
  bool Execute(TOpenDialog& dialog) override { return target_.Execute(dialog); }

 private:
  TFileDialogService& target_;
};

std::unique_ptr<TFileDialogService>& Installed() {
  static std::unique_ptr<TFileDialogService> installed;
  return installed;
}

}  // namespace

bool ExecuteFileDialog(TOpenDialog& dialog) { return FileDialogs().Execute(dialog); }

// The terminal service is a function-local static, so it exists even when no service was ever
// installed.
TFileDialogService& FileDialogs() {
  static TTerminalFileDialogService terminal;
  if (Installed()) return *Installed();
  return terminal;
}

std::unique_ptr<TFileDialogService> SetFileDialogService(
    std::unique_ptr<TFileDialogService> service) {
  // Swapping puts the new service in place and leaves the old one in `service`, which is then
  // returned to the caller.
  std::swap(Installed(), service);
  return service;
}

TScopedFileDialogService::TScopedFileDialogService(std::unique_ptr<TFileDialogService> service)
    : previous_(SetFileDialogService(std::move(service))) {}

TScopedFileDialogService::TScopedFileDialogService(TFileDialogService& service)
    : TScopedFileDialogService(std::make_unique<TForwardingFileDialogService>(service)) {}

// Putting the previous service back destroys the guard's own service. Nested guards must end in
// the reverse order of their creation, or an older service is put back over a newer one.
TScopedFileDialogService::~TScopedFileDialogService() {
  SetFileDialogService(std::move(previous_));
}

}  // namespace kivo
