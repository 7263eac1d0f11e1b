// The handlers of datasets and database grids, alone and through the walk.
#include "kivo/db/KivoMultiDBClassMethod.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DBTables.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"

namespace kivo {
namespace {

using testing::MakeTable;
using testing::MapLocate;
using namespace std::string_literals;

const std::vector<testing::Column> kGoods = {
    {"Name", ftString}, {"Price", ftFloat}, {"Qty", ftInteger}};

// A form with a table of goods, a data source and a grid of the goods' three columns.
class DBClassMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetName("GoodsForm");
    goods_ = MakeTable(form_, kGoods, {{"Nut"s, 0.5, int64_t{3}}}, "Goods");
    auto* source = new TDataSource(form_);
    source->SetDataSet(goods_);
    grid_ = new TDBGrid(form_);
    grid_->SetName("Grid");
    grid_->SetParent(form_);
    grid_->SetDataSource(source);
    for (const char* field : {"Name", "Price", "Qty"}) {
      static_cast<TColumn*>(grid_->Columns()->Add())->SetFieldName(field);
    }
  }
  void TearDown() override { delete form_; }

  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < grid_->Columns()->Count(); ++i) {
      titles.push_back(grid_->Columns()->GetColumn(i)->Title()->Caption());
    }
    return titles;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < goods_->FieldCount(); ++i) {
      labels.push_back(goods_->Fields().Fields(i)->DisplayLabel());
    }
    return labels;
  }
  static TClassMethodProc GridHandler() {
    const TClassMethod* entry =
        KivoClassMethodStorage->GetClassMethod(TCustomDBGrid::StaticClass());
    return entry != nullptr ? entry->Proc() : nullptr;
  }

  TKivoDB db_;
  TForm* form_ = nullptr;
  TMemDataSet* goods_ = nullptr;
  TDBGrid* grid_ = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(DBClassMethodTest, TheGridHandlerTranslatesEveryColumnTitle) {
  // Qty shows its field's label, set here; Price a caption of its own.
  goods_->FieldByName("Qty")->SetDisplayLabel("Quantity");
  grid_->Columns()->GetColumn(1)->Title()->SetCaption("Unit price");
  MapLocate locate;
  locate.Add("Name", "1252", "", "Bezeichnung");
  locate.Add("Unit price", "1252", "", "Stueckpreis");
  locate.Add("Quantity", "936", "", "Shuliang");
  ASSERT_NE(GridHandler(), nullptr);
  GridHandler()(locate, grid_, "1252", "", nullptr);
  EXPECT_EQ(locate.asked, (Texts{"Name", "Unit price", "Quantity"}));
  EXPECT_EQ(Titles(), (Texts{"Bezeichnung", "Stueckpreis", "Quantity"}));
  // Every title now carries a caption of its own, also the one the dictionary did not know; a
  // form file stores the translated ones, not the one that equals what its title showed anyway.
  EXPECT_TRUE(grid_->Columns()->GetColumn(0)->Title()->IsCaptionStored());
  EXPECT_TRUE(grid_->Columns()->GetColumn(1)->Title()->IsCaptionStored());
  EXPECT_FALSE(grid_->Columns()->GetColumn(2)->Title()->IsCaptionStored());
  goods_->FieldByName("Qty")->SetDisplayLabel("Menge");
  EXPECT_EQ(Titles()[2], "Quantity");
  EXPECT_TRUE(grid_->Columns()->GetColumn(2)->Title()->IsCaptionStored());
}

TEST_F(DBClassMethodTest, TheDataSetHandlerTranslatesTheFieldLabels) {
  goods_->FieldByName("Price")->SetDisplayLabel("Unit price");
  MapLocate locate;
  locate.Add("Name", "1252", "0", "Bezeichnung");
  locate.Add("Unit price", "1252", "0", "Stueckpreis");
  Proc_TDataSet(locate, goods_, "1252", "0", nullptr);
  EXPECT_EQ(locate.asked, (Texts{"Name", "Unit price", "Qty"}));
  EXPECT_EQ(Labels(), (Texts{"Bezeichnung", "Stueckpreis", "Qty"}));
  // The grid's default titles follow the new labels.
  EXPECT_EQ(Titles(), (Texts{"Bezeichnung", "Stueckpreis", "Qty"}));
}

TEST_F(DBClassMethodTest, TheWalkTranslatesGridsAndOnlyRegisteredDataSets) {
  TMemDataSet* words =
      MakeTable(form_, testing::kDictionaryColumns,
                {{"Name"s, "1252"s, ""s, "Bezeichnung"s}, {"Price"s, "1252"s, ""s, "Preis"s}});
  auto* dd = new TKivoMultiDBDD(form_);
  dd->SetDDName("Goods");
  dd->SetDataSet(words);

  KivoDDStorage->ReplaceComLanguage("Goods", form_, "1252", "", nullptr, true, true, true, false);
  EXPECT_EQ(Titles(), (Texts{"Bezeichnung", "Preis", "Qty"}));
  EXPECT_EQ(Labels(), (Texts{"Name", "Price", "Qty"}));

  KivoClassMethodStorage->RegisterClassMethod(TDataSet::StaticClass(), Proc_TDataSet);
  KivoDDStorage->ReplaceComLanguage("Goods", form_, "1252", "", nullptr, true, true, true, false);
  KivoClassMethodStorage->UnRegisterClassMethod(TDataSet::StaticClass());
  EXPECT_EQ(Labels(), (Texts{"Bezeichnung", "Preis", "Qty"}));
  // The dictionary's own dataset is a dataset too: its keys are no translations' keys.
  EXPECT_EQ(words->Fields().Fields(0)->DisplayLabel(), "DDKey");
}

TEST_F(DBClassMethodTest, AHandlerErrorLeavesTheTitlesBeforeItTranslated) {
  class FailingLocate : public IDataLocate {
   public:
    std::string GetDisplayValue(const std::string& key, const std::string&,
                                const std::string&) override {
      if (key == "Price") throw Exception("lookup failed");
      return "<" + key + ">";
    }
  } locate;
  EXPECT_THROW(GridHandler()(locate, grid_, "1252", "", nullptr), Exception);
  EXPECT_EQ(Titles(), (Texts{"<Name>", "Price", "Qty"}));
}

}  // namespace
}  // namespace kivo
