// Dataset writers: records of any source appended to a dataset, and a dataset's rows written to
// a text or binary dictionary.
//
//   kivo::TFileStream file("de.ktc", kivo::fmOpenRead);
//   kivo::TTextCSVStreamDDReader reader(file);
//   kivo::SaveDataToDataSet(table, reader, nullptr);   // one row per record of de.ktc
//
//   kivo::SaveDataSetToTextFile(table, "de.ktc", kivo::EncodeTextCSVStr, nullptr, ',', '"');
//   kivo::SaveDataSetToBinaryFile(table, "de.kbf", nullptr);
//
// SaveDataToDataSet maps each source field, once before the first record, to the first field of
// the dataset whose name equals it with letter case ignored (AnsiCompareText). A source field
// that no dataset field matches refuses the run before anything is appended (the error names the
// field); dataset fields that no source field names are never written, and a new row keeps what
// the dataset gives them. Every accepted record is appended as a new row and posted: existing rows
// are neither searched nor replaced, so a key already present is added again. A value goes to a
// blob field as its exact bytes (through TBlobField::LoadFromStream from one scratch memory
// stream that serves the whole run), to any other field as its text (TField::SetAsString). Null
// source values are written as the text the source gives for them (the empty string).
//
// The SaveDataSetTo… functions put a TDBDDReader over the dataset in front of the core writers
// (kivo/core/KivoMultiDDWriter.h), whose formats, checks and errors they keep: the dataset's field
// names are the header, every row a record, a blob field's value its raw bytes, and a null value
// the formats' null (an empty field in text, the null marker in binary). They leave the dataset
// past its last row; its controls are disabled during the pass. In the two text functions the
// progress callback stands before the separator and the quote, unlike in the core writers.
//
// Progress: APercent is the source's record number over its announced count (a fraction, 1.0 at
// the last record when the count is exact; 0 when it announces 0), ARecord the record's values,
// and Accept, true on entry, may be cleared to leave the record out.
//
// Ownership: the functions borrow the dataset, the source and the destination for the call, as
// the core writers do; the reader they make over a dataset lives for the call and is destroyed on
// every path.
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/rtl/Stream.h"

namespace kivo {

class TDataSet;

// A source field that no field of the dataset matches by name: the field's name, then the
// dataset's name (its class name when it has none).
inline constexpr const char* SSourceFieldNotInDataSet =
    "Source field '%s' has no field of that name in dataset %s";
// A dataset given as the source of its own rows, which would never end: the dataset's name.
inline constexpr const char* SDataSetIntoItself =
    "Dataset %s cannot receive its own rows while they are read";

// Appends every record of `source` that `progress` (may be unset) accepts to `dataset`, as a new
// row that is posted, bracketing the source's controls (not the dataset's) with
// _DisableControls and _EnableControls on every path. The source is left at its end.
// REQUIRES: `dataset` is open and accepts new rows.
// Throws: EDatabaseError "Source field 'Remark' has no field of that name in dataset Words"
// before the first record; EDatabaseError "Dataset Words cannot receive its own rows while they
// are read" when `source` is a TDBDDReader over `dataset`; the errors of Append, of writing a
// field and of Post (BeforePost's own, a read-only dataset's), and whatever the source or
// `progress` raises. Rows posted before the error stay; the row being filled stays in insert
// state, neither posted nor cancelled.
void SaveDataToDataSet(TDataSet& dataset, IDataRead& source, const TProgressProc& progress);

// _SaveDataToTextFile over the rows of `dataset`, with each argument handed to its counterpart.
// Throws: the errors of _SaveDataToTextFile and of the dataset.
void SaveDataSetToTextFile(TDataSet& dataset, const std::string& file_name, TEncodeStrFunc encode,
                           const TProgressProc& progress, char separator, char quote);
// _SaveDataToTextStream over the rows of `dataset`, written at the position of `dest`.
// Throws: the errors of _SaveDataToTextStream and of the dataset.
void SaveDataSetToTextStream(TDataSet& dataset, TStream& dest, TEncodeStrFunc encode,
                             const TProgressProc& progress, char separator, char quote);
// _SaveDataToBinaryFile over the rows of `dataset`.
// Throws: the errors of _SaveDataToBinaryFile and of the dataset.
void SaveDataSetToBinaryFile(TDataSet& dataset, const std::string& file_name,
                             const TProgressProc& progress);
// _SaveDataToBinaryStream over the rows of `dataset`, written at the position of `dest`.
// Throws: the errors of _SaveDataToBinaryStream and of the dataset.
void SaveDataSetToBinaryStream(TDataSet& dataset, TStream& dest, const TProgressProc& progress);

}  // namespace kivo
