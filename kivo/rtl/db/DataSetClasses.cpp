// The dataset layer's class list: every class of the layer registers here and nowhere else.
#include "kivo/rtl/db/DataSetClasses.h"

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/db/CustomQuery.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/db/MemDataSet.h"

namespace kivo {

void RegisterDataSetClasses() {
  // The lambda runs only on the first call, because a function-local static is initialized once
  // and C++ makes concurrent first calls wait for that initialization, so RegisterClasses sees the
  // list once.
  static const bool registered = [] {
    RegisterClasses({
        TField::StaticClass(),
        TStringField::StaticClass(),
        TIntegerField::StaticClass(),
        TFloatField::StaticClass(),
        TBooleanField::StaticClass(),
        TBlobField::StaticClass(),
        TMemoField::StaticClass(),
        TGraphicField::StaticClass(),
        TDataSet::StaticClass(),
        TDataSource::StaticClass(),
        TFieldDef::StaticClass(),
        TFieldDefs::StaticClass(),
        TMemDataSet::StaticClass(),
        TCustomConnection::StaticClass(),
        TCustomQuery::StaticClass(),
    });
    // The value is never read: it exists only so the one-time initializer has something to
    // produce.
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
