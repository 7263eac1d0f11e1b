// The form-file layer's class list: every class of the layer registers here and nowhere else.
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/controls/ControlClasses.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

void RegisterFormFileClasses() {
  static const bool registered = [] {
    RegisterControlClasses();
    RegisterClasses({TUnknownComponent::StaticClass(), TUnknownControl::StaticClass(),
                     TUnknownForm::StaticClass(), TUnknownDataModule::StaticClass(),
                     TUnknownAction::StaticClass()});
    return true;
  }();
  (void)registered;
}

}  // namespace kivo
