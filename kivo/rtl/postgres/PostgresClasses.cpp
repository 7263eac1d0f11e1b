// The PostgreSQL layer's class list: every class of the layer registers here and nowhere else.
#include "kivo/rtl/postgres/PostgresClasses.h"

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/db/DataSetClasses.h"
#include "kivo/rtl/postgres/Postgres.h"

namespace kivo {

void RegisterPgClasses() {
  static const bool registered = [] {
    RegisterDataSetClasses();
    RegisterClasses({
        TPgConnection::StaticClass(),
        TPgQuery::StaticClass(),
    });
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
