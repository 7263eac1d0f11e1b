// A file dialog service for tests: records every dialog shown and answers from a script.
//
//   kivo::testing::ScriptedFileDialogs dialogs;
//   dialogs.Choose("/tmp/in.ktc");   // the next dialog is confirmed with this file
//   dialogs.Cancel();                // the one after it is cancelled
//   kivo::TScopedFileDialogService guard(dialogs);
//
// Once the script is used up every dialog is cancelled. The service watches each dialog it shows
// and counts those destroyed (`freed`), so a test can tell that a dialog was freed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kivo/rtl/Component.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/design/FileDialogs.h"

namespace kivo::testing {

// One dialog shown: its kind and settings as the caller left them.
struct FileDialogCall {
  bool save = false;  // a TSaveDialog
  std::string filter;
  int filter_index = 0;
  std::string title;
  std::string initial_dir;
  std::string default_ext;
  bool has_owner = false;
  bool confirmed = false;
};

class ScriptedFileDialogs : public TFileDialogService {
 public:
  ScriptedFileDialogs() : watcher_(this) {}

  void Choose(std::string file_name) { script_.push_back(std::move(file_name)); }
  void Cancel() { script_.push_back(std::nullopt); }

  bool Execute(TOpenDialog& dialog) override {
    FileDialogCall call;
    call.save = Is<TSaveDialog>(&dialog);
    call.filter = dialog.Filter();
    call.filter_index = dialog.FilterIndex();
    call.title = dialog.Title();
    call.initial_dir = dialog.InitialDir();
    call.default_ext = dialog.DefaultExt();
    call.has_owner = dialog.Owner() != nullptr;
    watcher_.FreeNotification(&dialog);
    std::optional<std::string> answer;
    if (!script_.empty()) {
      answer = script_.front();
      script_.pop_front();
    }
    call.confirmed = answer.has_value();
    calls.push_back(call);
    if (answer) dialog.SetFileName(*answer);
    return call.confirmed;
  }

  std::vector<FileDialogCall> calls;
  int freed = 0;  // dialogs shown and destroyed since

 private:
  // Counts the destruction of the dialogs it watches.
  class Watcher : public TComponent {
   public:
    explicit Watcher(ScriptedFileDialogs* owner) : TComponent(nullptr), owner_(owner) {}
    void Notification(TComponent* component, TOperation operation) override {
      TComponent::Notification(component, operation);
      if (operation == opRemove) ++owner_->freed;
    }

   private:
    ScriptedFileDialogs* owner_;
  };

  std::deque<std::optional<std::string>> script_;
  Watcher watcher_;
};

}  // namespace kivo::testing
