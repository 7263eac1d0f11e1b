// Forms written by other applications, read leniently, are translated by the walk like the
// application's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "support/CsvDictionary.h"

namespace kivo {
namespace {

// The file of an inherited form, holding only what it changes (no size of its own), with a
// standard action of another class library.
constexpr const char* kInheritedForm =
    "inherited SettingsForm: TSettingsForm\n"
    "  inherited ButtonPanel: TPanel\n"
    "    inherited OkButton: TButton\n"
    "      Caption = 'OK'\n"
    "    end\n"
    "  end\n"
    "  object HelpLabel: TLabel\n"
    "    Caption = 'Press F1 for help'\n"
    "  end\n"
    "  object MainMenu1: TMainMenu\n"
    "    object CopyItem: TMenuItem\n"
    "      Action = EditCopy1\n"
    "    end\n"
    "  end\n"
    "  object ActionList1: TActionList\n"
    "    object EditCopy1: TEditCopy\n"
    "      Caption = '&Copy'\n"
    "      ShortCut = 16451\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST(ForeignForms, TheWalkTranslatesAnInheritedFormsControlsAndUnknownActions) {
  TKivoCore core;
  TDataModule data(nullptr);  // owns the dictionary
  auto* dd = new TKivoMultiStreamDD(&data);
  dd->SetDDName("Main");
  dd->Dictionary()->Stream().WriteString(testing::CsvDictionary({
      {"OK", "1252", "", "Gut"},
      {"Press F1 for help", "1252", "", "F1 drücken"},
      {"&Copy", "1252", "", "&Kopieren"},
  }));
  TFormReadOptions options;
  options.strict = false;
  const std::unique_ptr<TComponent> root = ReadForm(kInheritedForm, options);
  ASSERT_NE(As<TUnknownForm>(root.get()), nullptr);
  dd->ReplaceComLanguage(root.get(), "1252", "", nullptr, true, true, true, false);
  EXPECT_EQ(As<TButton>(root->FindComponent("OkButton"))->Caption(), "Gut");
  EXPECT_EQ(As<TLabel>(root->FindComponent("HelpLabel"))->Caption(), "F1 drücken");
  EXPECT_EQ(As<TMenuItem>(root->FindComponent("CopyItem"))->Caption(), "&Kopieren");
  // Written back translated: the item's caption, now its own, with it; the unknown action (its
  // list's handler is not registered by default) as it was read.
  const std::string written = WriteForm(*root);
  EXPECT_NE(written.find("    object CopyItem: TMenuItem\n"
                         "      Action = EditCopy1\n"
                         "      Caption = '&Kopieren'\n"
                         "    end\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("    object EditCopy1: TEditCopy\n"
                         "      Caption = '&Copy'\n"
                         "      ShortCut = 16451\n"
                         "    end\n"),
            std::string::npos)
      << written;
}

}  // namespace
}  // namespace kivo
