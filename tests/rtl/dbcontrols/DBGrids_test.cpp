/*
 * Tests the data-aware grid together with the in-memory table and the data source, mostly through
 * form files. Reading a form links the table, source, grid and columns by component name, opens
 * the table when the text says Active = True, and binds BeforePost to a published form method.
 * Writing the form back must reproduce the text byte for byte. Other tests check how a column
 * title derives its caption from the column's field, when a caption counts as stored and gets
 * written, how links are cleared when a table or source is deleted, copying columns, and finding
 * the classes by name.
 */
#include "kivo/rtl/dbcontrols/DBGrids.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "kivo/rtl/dbcontrols/DBControlClasses.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A form class whose method the tables' BeforePost binds to; it counts the posts it checks.
class TOrdersForm : public TForm {
  KIVO_CLASS(TOrdersForm, TForm)

  explicit TOrdersForm(TComponent* owner) : TForm(owner) {}
  // Throwing aborts the post. The table then stays in insert state, and checked counts both the
  // refused call and the accepted one.
  void TableBeforePost(TDataSet* dataset) {
    ++checked;
    if (dataset->FieldByName("Qty")->IsNull()) throw EDatabaseError("Qty is required");
  }
  int checked = 0;
};

// Publishes the method by name, so the form text "BeforePost = TableBeforePost" can be resolved to
// it while reading.
KIVO_DEFINE_CLASS(TOrdersForm) { b.Method("TableBeforePost", &TOrdersForm::TableBeforePost); }

// Only the file name is set; the loading errors expected further down end with it, so they say
// which file failed.
TFormReadOptions Strict() {
  TFormReadOptions options;
  options.file_name = "Orders.dfm";
  return options;
}

// A form as the writer lays it out: a table defined in the form, open once read, a data source
// and a grid with one column whose title caption was set and one whose title is derived.
const char* const kOrdersForm =
    "object Orders: TOrdersForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 320\n"
    "  Height = 240\n"
    "  object Table: TMemDataSet\n"
    "    Active = True\n"
    "    BeforePost = TableBeforePost\n"
    "    FieldDefs = <\n"
    "      item\n"
    "        Name = 'Name'\n"
    "        DataType = ftString\n"
    "        Size = 40\n"
    "      end\n"
    "      item\n"
    "        Name = 'Qty'\n"
    "        DataType = ftInteger\n"
    "      end\n"
    "      item\n"
    "        Name = 'Notes'\n"
    "        DataType = ftMemo\n"
    "      end>\n"
    "  end\n"
    "  object Source: TDataSource\n"
    "    DataSet = Table\n"
    "  end\n"
    "  object Grid: TDBGrid\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 300\n"
    "    Height = 200\n"
    "    DataSource = Source\n"
    "    Columns = <\n"
    "      item\n"
    "        FieldName = 'Name'\n"
    "      end\n"
    "      item\n"
    "        FieldName = 'Qty'\n"
    "        Title.Caption = 'Quantity'\n"
    "      end>\n"
    "  end\n"
    "end\n";

class DBGridForms : public ::testing::Test {
 protected:
  // ReadForm looks up component classes by name, so they must be registered before each read;
  // registering again does nothing, as a later test shows.
  void SetUp() override { RegisterDBControlClasses(); }
};

TEST_F(DBGridForms, ReadsTheTableOpenAndLinkedAndWritesItBackTheSame) {
  // The table is read with Active = True, so it is open once ReadForm returns, with one field per
  // definition.
  std::unique_ptr<TComponent> form = ReadForm(kOrdersForm, Strict());
  auto* table = As<TMemDataSet>(form->FindComponent("Table"));
  auto* source = As<TDataSource>(form->FindComponent("Source"));
  auto* grid = As<TDBGrid>(form->FindComponent("Grid"));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(grid, nullptr);

  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->FieldCount(), 3);
  // FieldByName finds the field Name from "name" regardless of letter case; its size of 40 comes
  // from the definition.
  EXPECT_EQ(table->FieldByName("name")->Size(), 40);
  EXPECT_TRUE(table->FieldByName("Notes")->IsBlob());
  EXPECT_EQ(source->DataSet(), table);
  EXPECT_EQ(grid->DataSource(), source);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  EXPECT_EQ(grid->Columns()->GetColumn(0)->Field(), table->FieldByName("Name"));
  // Column 0 has no Title.Caption in the text, so its caption is derived from the field's display
  // label, which is still the field name.
  EXPECT_EQ(grid->Columns()->GetColumn(0)->Title()->Caption(), "Name");
  EXPECT_EQ(grid->Columns()->GetColumn(1)->Title()->Caption(), "Quantity");

  // The event bound by name runs.
  auto& orders = static_cast<TOrdersForm&>(*form);
  table->Append();
  table->FieldByName("Name")->SetAsString("Bolt");
  // The handler throws because Qty is null. The post fails, the table stays in dsInsert, and the
  // row can still be completed and posted.
  EXPECT_TRUE(Raises<EDatabaseError>([&] { table->Post(); }, "Qty is required"));
  EXPECT_EQ(table->State(), dsInsert);
  table->FieldByName("Qty")->SetAsInteger(3);
  table->Post();
  // Two calls: the refused post and the one that succeeded.
  EXPECT_EQ(orders.checked, 2);

  // Rows and display labels are not form contents: the form writes back byte for byte.
  table->FieldByName("Name")->SetDisplayLabel("Part");
  const std::string written = WriteForm(*form);
  EXPECT_EQ(written, kOrdersForm);
  // A second read and write of the written text must give the same text again.
  EXPECT_EQ(WriteForm(*ReadForm(written, Strict())), written);
}

TEST_F(DBGridForms, AClosedTableStaysClosedAndItsDefinitionsAreKept) {
  const std::string text =
      "object Orders: TOrdersForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 320\n"
      "  Height = 240\n"
      "  object Table: TMemDataSet\n"
      "    ReadOnly = True\n"
      "    FieldDefs = <\n"
      "      item\n"
      "        Name = 'Picture'\n"
      "        DataType = ftGraphic\n"
      "      end>\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TComponent> form = ReadForm(text, Strict());
  auto* table = As<TMemDataSet>(form->FindComponent("Table"));
  ASSERT_NE(table, nullptr);
  // With no Active line the table stays closed after reading, while its definitions and ReadOnly
  // are still written back unchanged.
  EXPECT_FALSE(table->Active());
  EXPECT_TRUE(table->ReadOnly());
  EXPECT_EQ(WriteForm(*form), text);
  table->Open();
  // Opening creates a field class chosen by data type: ftGraphic gives TGraphicField, found here
  // by a lower-case name.
  EXPECT_EQ(table->FieldByName("picture")->ClassType(), TGraphicField::StaticClass());
}

TEST_F(DBGridForms, ATableThatCannotOpenNamesItselfAndTheFile) {
  struct Case {
    const char* name;
    const char* defs;
    const char* message;
  };
  const Case cases[] = {
      {"unknown type", "item\n Name = 'A'\n DataType = ftUnknown\n end",
       "Field 'A' is of an unknown type (loading Table (TMemDataSet) from Orders.dfm)"},
      {"same name twice", "item\n Name = 'A'\n end\n item\n Name = 'a'\n end",
       "Duplicate field name 'a' (loading Table (TMemDataSet) from Orders.dfm)"},
  };
  // Each case puts a bad definition list into an Active table, so the open during loading fails
  // and the error names the component, its class and the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        std::string("object Orders: TOrdersForm\n object Table: TMemDataSet\n") +
        " Active = True\n FieldDefs = <\n" + c.defs + ">\n end\nend\n";
    EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(text, Strict()); }, c.message));
  }
}

TEST_F(DBGridForms, ATitleCaptionIsWrittenOnlyOnceSet) {
  TOrdersForm form(nullptr);
  form.SetName("Orders");
  auto* grid = new TDBGrid(&form);
  grid->SetName("Grid");
  TColumn* column = grid->Columns()->Add();
  column->SetFieldName("Qty");
  // The derived caption is not written.
  std::string written = WriteForm(form);
  EXPECT_EQ(written.find("Title.Caption"), std::string::npos) << written;
  // Set, it is; also when set to nothing.
  for (const std::string caption : {"Quantity", ""}) {
    SCOPED_TRACE(caption);
    column->Title()->SetCaption(caption);
    written = WriteForm(form);
    // Eight spaces of indent, because the column item sits inside the Columns list of the grid
    // inside the form.
    EXPECT_NE(written.find("        Title.Caption = '" + caption + "'\n"), std::string::npos)
        << written;
    std::unique_ptr<TComponent> read = ReadForm(written, Strict());
    auto* read_grid = As<TDBGrid>(read->FindComponent("Grid"));
    ASSERT_NE(read_grid, nullptr);
    EXPECT_TRUE(read_grid->Columns()->GetColumn(0)->Title()->IsCaptionStored());
    EXPECT_EQ(read_grid->Columns()->GetColumn(0)->Title()->Caption(), caption);
  }
  // RestoreDefaults clears the set caption, so the title is derived again and is no longer
  // written.
  column->Title()->RestoreDefaults();
  EXPECT_EQ(WriteForm(form).find("Title.Caption"), std::string::npos);
  // Set to the text it shows anyway (a translation that found nothing), it is not: the written
  // form stays as it was.
  column->Title()->SetCaption("Qty");
  EXPECT_EQ(column->Title()->Caption(), "Qty");
  EXPECT_FALSE(column->Title()->IsCaptionStored());
  EXPECT_EQ(WriteForm(form).find("Title.Caption"), std::string::npos);
}

TEST(DBGrid, TitleDefaultsFollowTheColumnsField) {
  TComponent form(nullptr);
  auto* table = new TMemDataSet(&form);
  table->FieldDefs()->Add("Price", ftFloat);
  auto* source = new TDataSource(&form);
  auto* grid = new TDBGrid(&form);
  TColumn* price = grid->Columns()->Add();
  // PRICE differs in case from the definition Price; until a field is found, the title shows the
  // name as it was written.
  price->SetFieldName("PRICE");
  TColumn* missing = grid->Columns()->Add();
  missing->SetFieldName("Discount");
  TColumn* unnamed = grid->Columns()->Add();

  // No data source, a closed dataset: the column's field name as it is written.
  EXPECT_EQ(price->Title()->Caption(), "PRICE");
  grid->SetDataSource(source);
  source->SetDataSet(table);
  // The source is linked but the table is closed, so no field exists yet and Field() is null.
  EXPECT_EQ(price->Field(), nullptr);
  EXPECT_EQ(price->Title()->Caption(), "PRICE");

  // Open: the field's display label, which is its name until a label is set.
  table->Open();
  // Once the table is open, the case-insensitive lookup finds Price. The title follows the field's
  // display label, which starts as the field's own spelling.
  EXPECT_EQ(price->Field(), table->FieldByName("Price"));
  EXPECT_EQ(price->Title()->Caption(), "Price");
  table->FieldByName("Price")->SetDisplayLabel("Unit price");
  EXPECT_EQ(price->Title()->Caption(), "Unit price");
  // A caption derived from a label is not stored.
  EXPECT_FALSE(price->Title()->IsCaptionStored());
  // There is no field Discount, so the column's field name shows; a column with no field name
  // gives an empty caption.
  EXPECT_EQ(missing->Title()->Caption(), "Discount");
  EXPECT_EQ(unnamed->Title()->Caption(), "");

  // A caption set wins over the label; restored, the label shows again.
  price->Title()->SetCaption("Preis");
  EXPECT_EQ(price->Title()->Caption(), "Preis");
  price->Title()->RestoreDefaults();
  EXPECT_EQ(price->Title()->Caption(), "Unit price");

  EXPECT_EQ(price->Grid(), grid);
  // DisplayName is the field name as written, or the class name when the column has no field name.
  EXPECT_EQ(price->DisplayName(), "PRICE");
  EXPECT_EQ(unnamed->DisplayName(), "TColumn");
  // Only three columns exist, so index 3 is out of range, and the message gives the index.
  EXPECT_TRUE(
      Raises<EListError>([&] { grid->Columns()->GetColumn(3); }, "List index out of bounds (3)"));
}

TEST(DBGrid, ForgetsItsDataSourceAndSurvivesItsDataSet) {
  TComponent form(nullptr);
  auto* table = new TMemDataSet(&form);
  table->FieldDefs()->Add("Name", ftString);
  table->Open();
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  auto* grid = new TDBGrid(&form);
  grid->SetDataSource(source);
  TColumn* column = grid->Columns()->Add();
  column->SetFieldName("Name");
  table->FieldByName("Name")->SetDisplayLabel("Label");
  EXPECT_EQ(column->Title()->Caption(), "Label");

  // Deleting the table clears the source's link and the column's field, so the title falls back to
  // the column's field name instead of the old label.
  delete table;
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(column->Field(), nullptr);
  EXPECT_EQ(column->Title()->Caption(), "Name");
  // Deleting the source clears the grid's link as well; the title still shows the field name.
  delete source;
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(column->Title()->Caption(), "Name");
}

TEST(DBGrid, ColumnsCopyWithTheirTitles) {
  TDBGrid from(nullptr);
  TColumn* a = from.Columns()->Add();
  a->SetFieldName("A");
  a->Title()->SetCaption("Alpha");
  from.Columns()->Add()->SetFieldName("B");
  TDBGrid to(nullptr);
  to.Columns()->Add()->SetFieldName("old");
  // SetColumns replaces the target's existing column rather than appending, and copies each
  // title's caption together with whether it was stored.
  to.SetColumns(from.Columns());
  ASSERT_EQ(to.Columns()->Count(), 2);
  EXPECT_EQ(to.Columns()->GetColumn(0)->Title()->Caption(), "Alpha");
  EXPECT_TRUE(to.Columns()->GetColumn(0)->Title()->IsCaptionStored());
  EXPECT_FALSE(to.Columns()->GetColumn(1)->Title()->IsCaptionStored());
  EXPECT_EQ(to.Columns()->GetColumn(1)->Title()->Caption(), "B");
}

TEST(DBGrid, IsACustomControlFoundByName) {
  RegisterDBControlClasses();
  RegisterDBControlClasses();  // again: nothing happens
  TClass grid = FindClass("TDBGrid");
  ASSERT_NE(grid, nullptr);
  // InheritsFrom follows the class chain, so both the direct base and a farther ancestor are
  // found.
  EXPECT_TRUE(grid->InheritsFrom(FindClass("TCustomDBGrid")));
  EXPECT_TRUE(grid->InheritsFrom(FindClass("TCustomControl")));
  for (const char* name :
       {"TColumn", "TColumnTitle", "TDBGridColumns", "TMemDataSet", "TDataSource", "TButton"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(FindClass(name), nullptr);
  }
}

}  // namespace
}  // namespace kivo
