// The SQLite layer's class list: every class of the layer registers here and nowhere else.
#include "kivo/rtl/sqlite/SQLiteClasses.h"

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/db/DataSetClasses.h"
#include "kivo/rtl/sqlite/SQLite.h"

namespace kivo {

void RegisterSQLiteClasses() {
  static const bool registered = [] {
    RegisterDataSetClasses();
    RegisterClasses({
        TSQLiteConnection::StaticClass(),
        TSQLiteQuery::StaticClass(),
    });
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
