// The database library's start-up: its class list and its handler. This is the one unit that
// knows every unit of the library.
#include "kivo/db/KivoDB.h"

#include "kivo/core/KivoCore.h"
#include "kivo/db/KivoMultiDBClassMethod.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/dbcontrols/DBControlClasses.h"

namespace kivo {
namespace {

// The library's class list: every class of the library registers here and nowhere else, so that
// form files find them by name whatever the link order. The database controls register the
// datasets' classes too.
void RegisterDBClasses() {
  RegisterDBControlClasses();
  RegisterClasses({
      TDBDDReader::StaticClass(),
      TKivoMultiDBDD::StaticClass(),
  });
}

int db_init_count = 0;

}  // namespace

void InitializeDB() {
  // The units start in their order: the reader and the dictionary have nothing to do but make
  // their classes known, the class handlers register the grid's, the writers have nothing to do.
  InitializeCore();
  if (db_init_count++ > 0) return;
  RegisterDBClasses();
  RegisterDBClassMethods();
}

void FinalizeDB() {
  if (db_init_count == 0) return;
  if (--db_init_count == 0) UnRegisterDBClassMethods();
  FinalizeCore();
}

}  // namespace kivo
