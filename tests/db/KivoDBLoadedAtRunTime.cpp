// The database library loaded into a running program that links only the core and the grid's
// layer, as a program loads the database package: it starts after the core and ends before it,
// and it uses the process's one class registry and the core's registries. Built in shared builds
// only, where the database library is a file of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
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

TEST(KivoDBLoadedAtRunTime, StartsAfterTheCoreAndEndsBeforeIt) {
  TKivoCore core;
  EXPECT_EQ(GridEntry(), "TCustomControl");
  EXPECT_EQ(FindClass("TKivoMultiDBDD"), nullptr);

  // Kept loaded to the end of the process, as a host keeps the packages it loaded: the classes
  // it registered stay registered.
  void* library = dlopen(KIVO_DB_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // kivo::InitializeDB() and kivo::FinalizeDB(), by their names in the C++ ABI.
  using TStep = void (*)();
  auto initialize = reinterpret_cast<TStep>(dlsym(library, "_ZN4kivo12InitializeDBEv"));
  auto finalize = reinterpret_cast<TStep>(dlsym(library, "_ZN4kivo10FinalizeDBEv"));
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(finalize, nullptr);

  initialize();
  EXPECT_EQ(GridEntry(), "TCustomDBGrid");
  EXPECT_NE(FindClass("TKivoMultiDBDD"), nullptr);
  finalize();
  // The grid handler left while the core's registry still exists.
  ASSERT_NE(KivoClassMethodStorage, nullptr);
  EXPECT_EQ(GridEntry(), "TCustomControl");
}

}  // namespace
}  // namespace kivo
