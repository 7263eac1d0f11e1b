// The dataset dictionary, and the translation of a dataset's contents in place.
//
// TKivoMultiDBDD is a dictionary (kivo/core/KivoMultiDD.h) whose records are the rows of a
// dataset: on its first lookup it makes one pass over the dataset assigned to its DataSet
// property through a TDBDDReader and fills its table from the fields named "DDKey", "CodePage",
// "SeqNo" and "DisplayValue" (or the names of FieldsOption), letter case ignored. Like every
// dictionary it registers itself by name and answers later lookups from its table.
//
//   object Words: TMemDataSet ... end
//   object WordsDD: TKivoMultiDBDD
//     DDName = 'Main'
//     DataSet = Words
//   end
//
// ReplaceDataSetContent translates the data itself: chosen fields of every row of a dataset are
// replaced by their translations from a registered dictionary.
//
//   kivo::ReplaceDataSetContent(products, "Title;Remark", "Main", "1252");
//
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"

namespace kivo {

class TDataSet;

// Message format of a load while no dataset is assigned; %s is the dictionary's DDName.
inline constexpr const char* SDBDDNoDataSet = "data dictionary: \"%s\" has no dataset.";

// A dictionary loaded from a dataset. Published, in this order: DDName, DataSet,
// UseDefaultFields, FieldsOption, OnBeforeBuildDD, OnAfterBuildDD, OnBuildingDD.
//
// Lifecycle: as every dictionary (TCustomMultiDD). The records are read on the first lookup,
// when the dataset must be assigned and open (the dictionary opens nothing); the pass brackets the
// dataset's controls and leaves it past its last row, its former position not restored. The
// loaded records stay until ClearHashTable: assigning another dataset, or the dataset going
// away, neither drops nor reloads them.
class TKivoMultiDBDD : public TCustomMultiDD {
  KIVO_CLASS(TKivoMultiDBDD, TCustomMultiDD)

  explicit TKivoMultiDBDD(TComponent* owner);

  // The dataset the records come from, or null. Not owned; cleared by Notification when the
  // dataset is destroyed.
  TDataSet* DataSet() const { return dataset_; }
  // Stores the reference and asks `value` (when not null) for free notification. A dataset
  // assigned before keeps its request; the records already loaded stay.
  void SetDataSet(TDataSet* value);

  // The inherited behaviour; then a removal of the current dataset clears DataSet.
  void Notification(TComponent* component, TOperation operation) override;

  // Builds the table from one pass of a TDBDDReader over DataSet; the reader is destroyed when
  // the build ends, also on failure.
  // Throws: EDatabaseError "data dictionary: "Main" has no dataset." when none is assigned; the
  // dataset's errors (a closed dataset's EDatabaseError "Dataset Words is closed") and the
  // build's (BuildHashTable).
  void BuildDictionary() override;

 protected:
  // This class keeps the standard hash key.
  TClass StandardKeyClass() const override { return StaticClass(); }

 private:
  TDataSet* dataset_ = nullptr;  // Not owned; cleared by Notification.
};

// Translates, in every row of `dataset`, the fields that `field_names` names, with the registered
// dictionary `dd_name`, for `code_page` and the sequence number "0".
//
// `field_names` is split at every ";" (a ";" is appended first): each name runs up to the next
// ";", taken exactly as it stands, spaces included; an empty name (";;", or a ";" at the end)
// counts too, and fails. With the dataset's controls disabled, every row from the first is put
// into edit state, each named field in turn is read, looked up and written back (a text without
// translation is written back as it was), and the row is posted, also when nothing changed. The
// dataset is left past its last row. The dictionary loads on the first lookup if it has not.
//
// Does nothing, and touches no row, when no dictionary is registered as `dd_name` (letter case
// ignored; also when the core is not initialised) or `field_names` is empty.
//
// Throws: EDatabaseError "Field 'X' not found" for a name that is no field (an empty name
// included); the errors of Edit and Post (a read-only dataset's "Cannot modify a read-only dataset
// X", BeforePost's own); the dictionary's loading errors. The run stops there: rows posted before
// keep their new texts, the current row stays in edit state with the fields before the failing
// one rewritten, and the controls are enabled again.
void ReplaceDataSetContent(TDataSet& dataset, const std::string& field_names,
                           const std::string& dd_name, const std::string& code_page);

}  // namespace kivo
