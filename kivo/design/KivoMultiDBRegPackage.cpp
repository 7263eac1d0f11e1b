// The entry point of the database design-time package (KivoTarselDB_Design).
#include "kivo/design/KivoMultiDBReg.h"
#include "kivo/rtl/design/DesignPackages.h"

extern "C" __attribute__((visibility("default"))) int KivoDesignPluginRegister(int host_version) {
  if (host_version != kivo::kDesignInterfaceVersion) return kivo::kDesignInterfaceVersion;
  kivo::KivoMultiDBReg::RegisterResources();
  kivo::KivoMultiDBReg::Register();
  return 0;
}
