// The entry point of the core design-time package (KivoTarsel_Design).
#include "kivo/design/KivoMultiReg.h"
#include "kivo/rtl/design/DesignPackages.h"

extern "C" __attribute__((visibility("default"))) int KivoDesignPluginRegister(int host_version) {
  if (host_version != kivo::kDesignInterfaceVersion) return kivo::kDesignInterfaceVersion;
  kivo::KivoMultiReg::RegisterResources();
  kivo::KivoMultiReg::Register();
  return 0;
}
