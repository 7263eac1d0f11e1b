/*
 * Registers the database package's one component class on the shared palette page, and its palette
 * bitmap, moved out of the pair DBBitmap builds.
 */
#include "kivo/design/KivoMultiDBReg.h"

#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/design/KivoBitmaps.h"
#include "kivo/rtl/design/DesignIntf.h"

namespace kivo::KivoMultiDBReg {

void Register() { RegisterComponents("Kivo Tarsel", {TKivoMultiDBDD::StaticClass()}); }

void RegisterResources() {
  auto [name, dib] = bitmaps::DBBitmap();
  RegisterResource(name, std::move(dib));
}

}  // namespace kivo::KivoMultiDBReg
