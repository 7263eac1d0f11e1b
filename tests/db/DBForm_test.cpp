// The database library's components in a form file: read, translated by the replacer, written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

using namespace std::string_literals;

// A dictionary table whose fields FieldsOption names, its dictionary, a table of goods shown in a
// grid, and a replacer that translates the form when asked.
const char* const kForm =
    "object GoodsForm: TForm\n"
    "  object Words: TMemDataSet\n"
    "    FieldDefs = <\n"
    "      item\n"
    "        Name = 'Source'\n"
    "        DataType = ftString\n"
    "      end\n"
    "      item\n"
    "        Name = 'Lang'\n"
    "        DataType = ftString\n"
    "      end\n"
    "      item\n"
    "        Name = 'Target'\n"
    "        DataType = ftMemo\n"
    "      end>\n"
    "    Active = True\n"
    "  end\n"
    "  object WordsDD: TKivoMultiDBDD\n"
    "    DDName = 'Goods'\n"
    "    DataSet = Words\n"
    "    UseDefaultFields = False\n"
    "    FieldsOption.DDKeyField = 'source'\n"
    "    FieldsOption.CodePageField = 'lang'\n"
    "    FieldsOption.DisplayValueField = 'target'\n"
    "  end\n"
    "  object Goods: TMemDataSet\n"
    "    FieldDefs = <\n"
    "      item\n"
    "        Name = 'Name'\n"
    "        DataType = ftString\n"
    "      end\n"
    "      item\n"
    "        Name = 'Price'\n"
    "        DataType = ftFloat\n"
    "      end\n"
    "      item\n"
    "        Name = 'Qty'\n"
    "        DataType = ftInteger\n"
    "      end>\n"
    "    Active = True\n"
    "  end\n"
    "  object GoodsSource: TDataSource\n"
    "    DataSet = Goods\n"
    "  end\n"
    "  object Replacer: TKivoMultiReplacer\n"
    "    AutoReplace = False\n"
    "    OwnerOption.DDName = 'Goods'\n"
    "    OwnerOption.CodePage = '1252'\n"
    "    OwnerOption.ReplaceFont = False\n"
    "  end\n"
    "  object Grid: TDBGrid\n"
    "    DataSource = GoodsSource\n"
    "    Columns = <\n"
    "      item\n"
    "        FieldName = 'Name'\n"
    "      end\n"
    "      item\n"
    "        FieldName = 'Price'\n"
    "        Title.Caption = 'Unit price'\n"
    "      end\n"
    "      item\n"
    "        FieldName = 'Qty'\n"
    "      end>\n"
    "  end\n"
    "end\n";

// The part of kForm that a dataset dictionary writes: its properties in their order.
const char* const kDictionaryPart =
    "  object WordsDD: TKivoMultiDBDD\n"
    "    DDName = 'Goods'\n"
    "    DataSet = Words\n"
    "    UseDefaultFields = False\n"
    "    FieldsOption.DDKeyField = 'source'\n"
    "    FieldsOption.CodePageField = 'lang'\n"
    "    FieldsOption.DisplayValueField = 'target'\n"
    "  end\n";

// Each test reads its own copy of kForm while a TKivoDB is alive.
class DBFormTest : public ::testing::Test {
 protected:
  // The form is parsed afresh on every call, so a test's changes never reach another test.
  std::unique_ptr<TComponent> Read() {
    TFormReadOptions options;
    options.file_name = "Goods.dfm";
    return ReadForm(kForm, options);
  }

  // Held for the whole test around the form that is read.
  TKivoDB db_;
};

TEST_F(DBFormTest, ReadsTheDictionaryWithItsDataSet) {
  std::unique_ptr<TComponent> form = Read();
  // Reading the form registers the dictionary under its DDName. The lookup with "goods" finds
  // 'Goods' regardless of case.
  auto* dd = As<TKivoMultiDBDD>(KivoDDStorage->FindDD("goods"));
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd, form->FindComponent("WordsDD"));
  // The DataSet reference in the form file is resolved to the Words component of the same form.
  EXPECT_EQ(dd->DataSet(), form->FindComponent("Words"));
  EXPECT_FALSE(dd->UseDefaultFields());
  EXPECT_EQ(dd->FieldsOption()->DisplayValueField(), "target");
  const std::string written = WriteForm(*form);
  // The dictionary's properties must be written with the same order and indentation they had when
  // read, or the substring search fails.
  EXPECT_NE(written.find(kDictionaryPart), std::string::npos) << written;
}

TEST_F(DBFormTest, TheReplacerTranslatesTheGridsTitles) {
  std::unique_ptr<TComponent> form = Read();
  auto* words = static_cast<TMemDataSet*>(form->FindComponent("Words"));
  // Each record has fields for source, language and target. Only rows whose language is the
  // replacer's code page '1252' apply, so the '936' row leaves the Qty title as "Qty".
  words->AppendRecord({"Name"s, "1252"s, "Bezeichnung"s});
  words->AppendRecord({"Unit price"s, "1252"s, "Stueckpreis"s});
  words->AppendRecord({"Qty"s, "936"s, "Shuliang"s});
  // AutoReplace is False in the form, so the replacement runs only when it is called here.
  static_cast<TKivoMultiReplacer*>(form->FindComponent("Replacer"))->Replace();

  auto* grid = static_cast<TDBGrid*>(form->FindComponent("Grid"));
  std::vector<std::string> titles;
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    titles.push_back(grid->Columns()->GetColumn(i)->Title()->Caption());
  }
  // The Name column has no title of its own, yet its title is translated from the field name. The
  // Price column's explicit 'Unit price' is translated too.
  EXPECT_EQ(titles, (std::vector<std::string>{"Bezeichnung", "Stueckpreis", "Qty"}));
  // After the lookups, the dictionary table's cursor is expected to sit at its end.
  EXPECT_TRUE(words->Eof());
  // Field labels are left alone: the dataset handler is not registered.
  auto* goods = static_cast<TDataSet*>(form->FindComponent("Goods"));
  EXPECT_EQ(goods->FieldByName("Name")->DisplayLabel(), "Name");
  // The translated titles are what the form now stores.
  EXPECT_NE(WriteForm(*form).find("        FieldName = 'Name'\n"
                                  "        Title.Caption = 'Bezeichnung'\n"),
            std::string::npos);
}

TEST_F(DBFormTest, DestroyingTheDataSetClearsTheDictionarysReference) {
  std::unique_ptr<TComponent> form = Read();
  auto* dd = static_cast<TKivoMultiDBDD*>(form->FindComponent("WordsDD"));
  // Deleting the dataset must clear the dictionary's reference, both in memory and in the written
  // form.
  delete form->FindComponent("Words");
  EXPECT_EQ(dd->DataSet(), nullptr);
  EXPECT_EQ(WriteForm(*form).find("DataSet = Words"), std::string::npos);
}

}  // namespace
}  // namespace kivo
