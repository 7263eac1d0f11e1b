// The database design-time package: TKivoMultiDBDD on the palette page "Kivo Tarsel".
//
// `Register` is what a form designer calls once it has loaded the package (the package's entry
// point calls it, see KivoMultiDBRegPackage.cpp); the unit does nothing when loaded.
#pragma once

namespace kivo::KivoMultiDBReg {

// Puts TKivoMultiDBDD on the palette page "Kivo Tarsel" (after the core's classes when the core
// package registered first).
void Register();
// Registers the palette bitmap TKIVOMULTIDBDD; the host's loader does this when it loads the
// package.
void RegisterResources();

}  // namespace kivo::KivoMultiDBReg
