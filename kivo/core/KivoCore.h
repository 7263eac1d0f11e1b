// The core library's start-up and shut-down.
//
// The core's global registries exist between InitializeCore and FinalizeCore: the class-handler
// registry (`KivoClassMethodStorage`), the reader registry (`KivoDDReaderStorage`) and the
// dictionary registry (`KivoDDStorage`). Subsystems built on the core chain their own start-up
// after it and their shut-down before it.
//
//   int main() {
//     kivo::TKivoCore core;   // or InitializeCore() ... FinalizeCore()
//     ...
//   }
#pragma once

namespace kivo {

// Registers the classes of the controls and of the core by name (form files name them), then
// creates the core's registries in their fixed order: the class-handler registry (with the
// standard handlers), the reader registry (with the built-in readers), the dictionary registry.
// Calls nest: only the first creates them.
void InitializeCore();
// Undoes InitializeCore in reverse order when the last nested call ends: frees every dictionary
// still registered, then the registries. Registered classes stay registered.
void FinalizeCore();

// Keeps the core library initialised for a scope.
class TKivoCore {
 public:
  TKivoCore() { InitializeCore(); }
  ~TKivoCore() { FinalizeCore(); }
  TKivoCore(const TKivoCore&) = delete;
  TKivoCore& operator=(const TKivoCore&) = delete;
};

}  // namespace kivo
