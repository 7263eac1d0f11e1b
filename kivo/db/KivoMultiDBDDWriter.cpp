/*
 * Appends the records of any IDataRead source to a dataset, and writes a dataset's rows out by
 * putting a TDBDDReader in front of the core text and binary writers. SaveDataToDataSet first
 * refuses a reader over the target dataset itself, then maps every source field to a dataset field
 * by name, then walks the source from its first record. For each record it copies the values,
 * offers them to the progress callback, and appends and posts a row when the callback accepts
 * them.
 */
#include "kivo/db/KivoMultiDBDDWriter.h"

#include <cstddef>
#include <vector>

#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {
namespace {

// APercent for the current record, as the core writers compute it.
double Percent(IDataRead& source) {
  const int count = source._GetRecordCount();
  // A count of 0 answers 0 instead of dividing by zero; record 3 of an announced 4 gives 0.75.
  if (count == 0) return 0.0;
  return static_cast<double>(source._GetRecordNo()) / static_cast<double>(count);
}

// The dataset as the writer's messages name it: its Name, or its class for a dataset without one.
const std::string& DataSetName(const TDataSet& dataset) {
  return dataset.Name().empty() ? dataset.ClassName() : dataset.Name();
}

// The partner of each source field: the first dataset field of the same name (AnsiCompareText).
// Throws: EDatabaseError (SSourceFieldNotInDataSet) for a source field without one.
std::vector<TField*> MapFields(TDataSet& dataset, IDataRead& source) {
  const int count = source._GetFieldCount();
  std::vector<TField*> partners;
  // A negative field count reserves nothing instead of converting to a huge size, and the loop
  // below then runs zero times.
  partners.reserve(static_cast<size_t>(count > 0 ? count : 0));
  const TFields& fields = dataset.Fields();
  for (int i = 0; i < count; ++i) {
    const std::string& name = source._GetFieldName(i);
    TField* partner = nullptr;
    // The search stops at the first match, so when two dataset fields differ only in letter case,
    // the earlier one in the list receives the value.
    for (int j = 0; j < fields.Count() && partner == nullptr; ++j) {
      if (AnsiCompareText(fields.Fields(j)->FieldName(), name) == 0) partner = fields.Fields(j);
    }
    if (partner == nullptr) {
      throw EDatabaseError(FormatMessage(SSourceFieldNotInDataSet, {name, DataSetName(dataset)}));
    }
    partners.push_back(partner);
  }
  return partners;
}

}  // namespace

void SaveDataToDataSet(TDataSet& dataset, IDataRead& source, const TProgressProc& progress) {
  // Only a TDBDDReader over this very dataset object is refused, by address; the check runs before
  // any controls are disabled or fields mapped.
  if (const auto* reader = dynamic_cast<const TDBDDReader*>(&source);
      reader != nullptr && &reader->DataSet() == &dataset) {
    throw EDatabaseError(FormatMessage(SDataSetIntoItself, {DataSetName(dataset)}));
  }
  TMemoryStream scratch;  // every blob value of the run passes through it
  // Set up before MapFields, so the source's controls are already disabled while its field names
  // are read.
  TControlsScope controls(source);
  const std::vector<TField*> partners = MapFields(dataset, source);
  std::vector<std::string> values(partners.size());
  source._First();
  while (!source._Eof()) {
    for (size_t i = 0; i < values.size(); ++i) {
      // The values are copied into strings owned here because the source's references last only
      // until its cursor moves; assigning into the same strings reuses their room from record to
      // record.
      values[i].assign(source._GetFieldValue(static_cast<int>(i)));
    }
    bool accept = true;
    if (progress) progress(Percent(source), values, accept);
    if (accept) {
      dataset.Append();
      for (size_t i = 0; i < values.size(); ++i) {
        if (partners[i]->IsBlob()) {
          // Cleared, filled and rewound for each blob value, so LoadFromStream reads exactly this
          // value from its start and nothing left from an earlier one.
          scratch.Clear();
          scratch.WriteString(values[i]);
          scratch.SetPosition(0);
          static_cast<TBlobField*>(partners[i])->LoadFromStream(scratch);
        } else {
          partners[i]->SetAsString(values[i]);
        }
      }
      dataset.Post();
    }
    // Runs for rejected records too, so a record the callback declines is skipped, not retried.
    source._Next();
  }
}

// Each of these four functions makes the reader on the stack, so it is destroyed when the core
// writer returns or throws.
void SaveDataSetToTextFile(TDataSet& dataset, const std::string& file_name, TEncodeStrFunc encode,
                           const TProgressProc& progress, char separator, char quote) {
  TDBDDReader reader(dataset);
  _SaveDataToTextFile(reader, file_name, encode, separator, quote, progress);
}

void SaveDataSetToTextStream(TDataSet& dataset, TStream& dest, TEncodeStrFunc encode,
                             const TProgressProc& progress, char separator, char quote) {
  TDBDDReader reader(dataset);
  _SaveDataToTextStream(reader, dest, encode, separator, quote, progress);
}

void SaveDataSetToBinaryFile(TDataSet& dataset, const std::string& file_name,
                             const TProgressProc& progress) {
  TDBDDReader reader(dataset);
  _SaveDataToBinaryFile(reader, file_name, progress);
}

void SaveDataSetToBinaryStream(TDataSet& dataset, TStream& dest, const TProgressProc& progress) {
  TDBDDReader reader(dataset);
  _SaveDataToBinaryStream(reader, dest, progress);
}

}  // namespace kivo
