// Uses the installed library as an application does: builds a small component tree and a hash
// list, finds by name every class the installed headers declare, and reads a form with every
// system component and one with a table, a data source and a database grid, whose classes this
// program never names in code, so that a static link keeps them only through the library's own
// start-up.
#include <cstdio>
#include <memory>

#include "kivo/core/HashList.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/Version.h"
#include "kivo/db/KivoDB.h"
#include "kivo/formtexts/KeptTexts.h"
#include "kivo/formtexts/TextRules.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/dbcontrols/DBControlClasses.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/postgres/PostgresClasses.h"
#include "kivo/rtl/sqlite/SQLiteClasses.h"

namespace {

// Every class declared in the installed headers (collected from them at configure time).
const char* const kClassNames[] = {
#include "ClassNames.inc"
};

const char* const kForm =
    "object Module: TDataModule\n"
    "  object Files: TKivoMultiFileDD\n"
    "    DDName = 'Files'\n"
    "    DDReaderID = 'KivoTextCSV'\n"
    "    FileName = 'none.ktc'\n"
    "  end\n"
    "  object Dict: TKivoMultiStreamDD\n"
    "    DDName = 'Main'\n"
    "    DDReaderID = 'KivoTextCSV'\n"
    "    Dictionary.Data = {}\n"
    "  end\n"
    "  object Box: TKivoMsgBox\n"
    "    CodePage = '65001'\n"
    "    DDName = 'Main'\n"
    "  end\n"
    "  object Replacer: TKivoMultiReplacer\n"
    "    ReplaceComs = <\n"
    "      item\n"
    "        Component = Box\n"
    "        ReplaceOption.ReplaceFont = False\n"
    "      end>\n"
    "    UnReplaceComs = <\n"
    "      item\n"
    "        Component = Files\n"
    "      end>\n"
    "    AutoReplace = False\n"
    "    OwnerOption.DDName = 'Main'\n"
    "    OwnerOption.ReplaceFont = False\n"
    "  end\n"
    "  object Eye: TKivoMultiScreenEye\n"
    "    DefaultReplaceOption.ReplaceFont = False\n"
    "    ReplaceDatas = <\n"
    "      item\n"
    "        FormClassName = 'TMainForm'\n"
    "        ReplaceForms = <\n"
    "          item\n"
    "            FormName = 'Self'\n"
    "            ReplaceOption.ReplaceFont = False\n"
    "            ReplaceComs = <\n"
    "              item\n"
    "                ReplaceOption.ReplaceFont = False\n"
    "                ComName = 'Panel1'\n"
    "              end>\n"
    "          end>\n"
    "      end>\n"
    "  end\n"
    "end\n";

const char* const kGridForm =
    "object GridForm: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 320\n"
    "  Height = 240\n"
    "  object Table: TMemDataSet\n"
    "    Active = True\n"
    "    FieldDefs = <\n"
    "      item\n"
    "        Name = 'Name'\n"
    "        DataType = ftString\n"
    "      end>\n"
    "  end\n"
    "  object Source: TDataSource\n"
    "    DataSet = Table\n"
    "  end\n"
    "  object Grid: TDBGrid\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 300\n"
    "    Height = 200\n"
    "    DataSource = Source\n"
    "    Columns = <\n"
    "      item\n"
    "        FieldName = 'Name'\n"
    "        Title.Caption = 'Product'\n"
    "      end>\n"
    "  end\n"
    "end\n";

}  // namespace

int main() {
  kivo::TComponent root(nullptr);
  auto* child = new kivo::TComponent(&root);
  child->SetName("Child");
  kivo::TKivoHashList list(7, nullptr, nullptr);
  list.Add("abc", child);
  bool ok = root.FindComponent("child") == child && list.GetData("abc") == child &&
            kivo::KivoHash("abc") == 3354;

  kivo::TKivoCore core;
  kivo::TKivoDB db;  // the database library's classes and grid handler, on the core
  // The handlers beyond the standard set, and those of the texts the reader keeps.
  kivo::RegisterMoreClassMethods(*kivo::KivoClassMethodStorage);
  kivo::RegisterKeptTexts(kivo::TTextRules::Default());
  ok = ok && kivo::TTextRules::Default().Translates({"TAppGrid"}, {"Columns", "Title", "Caption"});
  try {
    kivo::TFormReadOptions options;
    options.file_name = "consumer.dfm";
    std::unique_ptr<kivo::TComponent> module = kivo::ReadForm(kForm, options);
    ok = ok && module->ComponentCount() == 5 && kivo::KivoDDStorage->FindDD("main") != nullptr &&
         kivo::KivoDDStorage->FindDD("files") != nullptr;
    // What the reader made of the form writes back the same.
    ok = ok && kivo::WriteForm(*module) == kForm;
  } catch (const kivo::Exception& e) {
    std::printf("consumer: %s\n", e.what());
    ok = false;
  }

  kivo::UnRegisterKeptTexts();
  kivo::RegisterSQLiteClasses();
  kivo::RegisterPgClasses();

  // The dataset and database grid classes, registered by their layer: a form with a table, a
  // data source and a grid reads (the table opens) and writes back the same.
  kivo::RegisterDBControlClasses();
  try {
    kivo::TFormReadOptions options;
    options.file_name = "grid.dfm";
    std::unique_ptr<kivo::TComponent> form = kivo::ReadForm(kGridForm, options);
    ok = ok && form->ComponentCount() == 3 && kivo::WriteForm(*form) == kGridForm;
  } catch (const kivo::Exception& e) {
    std::printf("consumer: %s\n", e.what());
    ok = false;
  }

  int found = 0;
  for (const char* name : kClassNames) {
    if (kivo::FindClass(name) == nullptr) {
      std::printf("consumer: class %s not found by name\n", name);
      ok = false;
    } else {
      ++found;
    }
  }
  std::printf("consumer: %d classes found by name\n", found);
  std::printf("consumer: kivo %s %s\n", kivo::Version(), ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
