// The database library's start-up and shut-down.
//
// The database library runs on the core (kivo/core/KivoCore.h): its start-up starts the core
// first and its shut-down ends the core last, so that the grid handler it registers enters the
// core's class-handler registry after the registry is made and leaves it before the registry is
// destroyed.
//
//   int main() {
//     kivo::TKivoDB db;   // or InitializeDB() ... FinalizeDB(); the core runs inside it
//     ...
//   }
#pragma once

namespace kivo {

// Starts the core (InitializeCore, which nests), then, on the first of nested calls only,
// registers the classes of the datasets, the database controls and this library by name (form
// files name them) and registers the database grid handler (RegisterDBClassMethods).
void InitializeDB();
// When the last nested InitializeDB ends: removes the grid handler while the core's registry
// still exists (grids then fall back to the handler of their nearest registered ancestor,
// TCustomControl's by default). Then ends the core's nesting (FinalizeCore) in every case.
// Registered classes stay registered. Does nothing without a matching InitializeDB.
void FinalizeDB();

// Keeps the database library, and so the core, initialised for a scope.
class TKivoDB {
 public:
  TKivoDB() { InitializeDB(); }
  ~TKivoDB() { FinalizeDB(); }
  TKivoDB(const TKivoDB&) = delete;
  TKivoDB& operator=(const TKivoDB&) = delete;
};

}  // namespace kivo
