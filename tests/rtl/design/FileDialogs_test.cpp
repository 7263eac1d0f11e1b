/*
 * Tests the replaceable file dialog service. ExecuteFileDialog answers through whichever service
 * is installed. A scoped guard installs one and puts the previous one back when it ends, and
 * SetFileDialogService takes ownership of a service and hands back the one it replaces. The
 * scripted service records each call, noting whether it was a save dialog, and answers with its
 * queued choices or cancels.
 */
#include "kivo/rtl/design/FileDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/ScriptedFileDialogs.h"

namespace kivo {
namespace {

TEST(FileDialogs, TheInstalledServiceAnswersUntilTheGuardRestoresThePreviousOne) {
  testing::ScriptedFileDialogs outer;
  testing::ScriptedFileDialogs inner;
  outer.Choose("outer.ktc");
  inner.Choose("inner.ktc");
  TScopedFileDialogService outer_guard(outer);
  {
    // While the inner guard lives, the inner service answers; it ends at the closing brace and the
    // outer one answers again.
    TScopedFileDialogService inner_guard(inner);
    TOpenDialog dialog(nullptr);
    ASSERT_TRUE(ExecuteFileDialog(dialog));
    EXPECT_EQ(dialog.FileName(), "inner.ktc");
  }
  TSaveDialog save(nullptr);
  ASSERT_TRUE(ExecuteFileDialog(save));
  EXPECT_EQ(save.FileName(), "outer.ktc");
  // Only the save dialog reached the outer service.
  ASSERT_EQ(outer.calls.size(), 1u);
  EXPECT_TRUE(outer.calls[0].save);
  EXPECT_EQ(inner.calls.size(), 1u);
  EXPECT_FALSE(inner.calls[0].save);
}

TEST(FileDialogs, ACancelledDialogKeepsItsFileName) {
  testing::ScriptedFileDialogs dialogs;
  dialogs.Cancel();
  TScopedFileDialogService guard(dialogs);
  TOpenDialog dialog(nullptr);
  dialog.SetFileName("before.ktc");
  // A cancelled dialog returns false and leaves FileName as it was.
  EXPECT_FALSE(ExecuteFileDialog(dialog));
  EXPECT_EQ(dialog.FileName(), "before.ktc");
  // Once the script is used up, every dialog is cancelled.
  EXPECT_FALSE(ExecuteFileDialog(dialog));
}

TEST(FileDialogs, AnOwnedServiceIsHandedBackWhenReplaced) {
  auto first = std::make_unique<testing::ScriptedFileDialogs>();
  testing::ScriptedFileDialogs* raw = first.get();
  // No owned service was installed before, so nothing is handed back.
  EXPECT_EQ(SetFileDialogService(std::move(first)), nullptr);
  EXPECT_EQ(&FileDialogs(), raw);
  std::unique_ptr<TFileDialogService> back = SetFileDialogService(nullptr);
  EXPECT_EQ(back.get(), raw);
  // Once its service is handed back, FileDialogs() answers with another one.
  EXPECT_NE(&FileDialogs(), raw);
}

}  // namespace
}  // namespace kivo
