// The database controls layer's class list: every class of the layer registers here and nowhere
// else.
#include "kivo/rtl/dbcontrols/DBControlClasses.h"

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/controls/ControlClasses.h"
#include "kivo/rtl/db/DataSetClasses.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"

namespace kivo {

void RegisterDBControlClasses() {
  static const bool registered = [] {
    RegisterControlClasses();
    RegisterDataSetClasses();
    RegisterClasses({
        TColumnTitle::StaticClass(),
        TColumn::StaticClass(),
        TDBGridColumns::StaticClass(),
        TCustomDBGrid::StaticClass(),
        TDBGrid::StaticClass(),
    });
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
