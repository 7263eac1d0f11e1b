// The database library's start-up and shut-down around the core's.
#include "kivo/db/KivoDB.h"

#include <gtest/gtest.h>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"

namespace kivo {
namespace {

// The class whose entry a grid is handled by, or "" when it has none (no registry: "-").
std::string GridEntry() {
  if (KivoClassMethodStorage == nullptr) return "-";
  const TClassMethod* entry = KivoClassMethodStorage->GetNearstClassMethod(TDBGrid::StaticClass());
  return entry != nullptr ? entry->MethodClass()->Name() : "";
}

TEST(KivoDB, StartsTheCoreAndRegistersTheGridHandler) {
  ASSERT_EQ(KivoClassMethodStorage, nullptr);
  {
    TKivoDB db;
    EXPECT_NE(KivoDDStorage, nullptr);
    EXPECT_EQ(GridEntry(), "TCustomDBGrid");
    // The classes of forms are found by name.
    for (const char* name :
         {"TKivoMultiDBDD", "TDBDDReader", "TDBGrid", "TMemDataSet", "TDataSource"}) {
      EXPECT_NE(FindClass(name), nullptr) << name;
    }
  }
  EXPECT_EQ(GridEntry(), "-");
  EXPECT_EQ(KivoDDStorage, nullptr);
}

TEST(KivoDB, AGridFallsBackToItsAncestorsHandlerWhileTheCoreRuns) {
  TKivoCore core;
  EXPECT_EQ(GridEntry(), "TCustomControl");
  InitializeDB();
  EXPECT_EQ(GridEntry(), "TCustomDBGrid");
  // Nested: only the last shut-down removes the handler.
  InitializeDB();
  FinalizeDB();
  EXPECT_EQ(GridEntry(), "TCustomDBGrid");
  FinalizeDB();
  ASSERT_NE(KivoClassMethodStorage, nullptr);
  EXPECT_EQ(GridEntry(), "TCustomControl");
  EXPECT_EQ(KivoClassMethodStorage->GetClassMethod(TCustomDBGrid::StaticClass()), nullptr);
  // A shut-down without start-up leaves the core alone.
  FinalizeDB();
  EXPECT_NE(KivoClassMethodStorage, nullptr);
  // Started again, the handler is back.
  TKivoDB db;
  EXPECT_EQ(GridEntry(), "TCustomDBGrid");
}

}  // namespace
}  // namespace kivo
