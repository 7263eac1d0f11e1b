// Class handlers for database classes: field labels of datasets and column titles of grids.
//
// Both have the handler signature of kivo/core/KivoMultiClassMethod.h and look every text up with
// GetDisplayValue (an empty text stays empty without a lookup, an unknown one comes back
// unchanged); the setter is called for every text, changed or not. The font is not used.
//
//   kivo::InitializeDB();   // kivo/db/KivoDB.h: registers Proc_TCustomDBGrid for TCustomDBGrid
//   kivo::KivoClassMethodStorage->RegisterClassMethod(kivo::TDataSet::StaticClass(),
//                                                     kivo::Proc_TDataSet);   // if wanted
//
// The grid handler (Proc_TCustomDBGrid, private to this unit) is registered by the database
// library's start-up (InitializeDB) and removed by its shut-down, so that while the library runs
// a grid is handled by it alone, not by the handler of TCustomControl, its nearest registered
// ancestor otherwise. Proc_TDataSet is never registered by
// the library: an application that wants the labels of its datasets translated by the walk
// registers it.
//
// Errors: the handlers check nothing; the object must be of the class they serve (the registry
// guarantees it). Errors of lookups and of the fields' and titles' setters pass on; the texts
// handled before keep their translations.
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "kivo/core/DataLocate.h"
#include "kivo/core/KivoMultiClassMethod.h"

namespace kivo {

class TFont;
class TObject;

// Translates the display label of every field of the dataset `object`, in field order; a field
// without a label of its own is looked up by its field name and gets the answer as its label.
// REQUIRES: `object` is a TDataSet.
void Proc_TDataSet(IDataLocate& locate, TObject* object, const std::string& code_page,
                   const std::string& seq_no, TFont* font);

// Registers for TCustomDBGrid, in KivoClassMethodStorage, the handler of database grids, which
// translates the title caption of every column, in column order; a title without a caption of
// its own is looked up by the default it shows (its field's display label, else its FieldName)
// and gets the answer as its caption. The handler is reached only through the registry
// (GetClassMethod(TCustomDBGrid::StaticClass())->Proc()). InitializeDB calls this. Does nothing
// when the registry does not exist.
void RegisterDBClassMethods();
// Removes the entry of TCustomDBGrid from KivoClassMethodStorage; FinalizeDB calls it. Does
// nothing when the registry does not exist.
void UnRegisterDBClassMethods();

}  // namespace kivo
