// The record reader over a dataset: a dataset's fields and rows seen through IDataRead.
//
// TDBDDReader copies and buffers nothing: every operation asks the dataset, or one of its fields,
// at the moment of the call. Field i of the reader is entry i of the dataset's field list (data,
// calculated and lookup fields alike); the dataset's rows are the records, and the dataset's
// cursor is the reader's cursor, so moving the reader moves the dataset.
//
//   kivo::TMemDataSet table(&form);   // open, with DDKey, CodePage, SeqNo, DisplayValue
//   kivo::TDBDDReader reader(table);
//   dictionary->BuildHashTable(reader);   // one pass; the table is left past its last row
//
// Values. A blob field's value (TBlobField and its descendants: binary, memo and graphic fields)
// is its whole content as raw bytes, zero bytes and line breaks included, written by the field
// into a memory stream made for the call and freed on every path. Every other field's value is
// its text (TField::AsString); a null value is the empty string, and _FieldIsNull tells it from
// an empty one. _GetRecordCount and _GetRecordNo answer what the dataset reports, unchanged:
// -1 from a dataset that cannot count.
//
// Names. The forms that take a field name find the field with TDataSet::FieldByName (letter case
// ignored); a name that no field has raises EDatabaseError "Field 'X' not found", where a stream
// reader answers the empty value.
//
// Lifetime. A value returned by reference stays valid until the cursor moves, as IDataRead
// promises, or until the field's value is set, and the values of different fields may be held
// at the same time (as the dictionary build does). A value that the row holds as bytes (a string
// field's) is answered where the row holds it (TField::TextBytes); any other is written into one
// string per field, which the reader reuses (TField::GetText). So a pass copies no value and
// allocates only while the values of a non-string field grow. The reader keeps only these
// strings besides its dataset. It offers ISourceSize from the dataset's DataSize.
//
// Ownership: the reader refers to the dataset without owning it and asks for no free notification:
// the dataset must outlive the reader. The reader never opens, closes or edits it.
// Errors: none of its own; every error of the dataset or a field passes unchanged (a closed
// dataset's, a field index outside the list's EListError, a missing name's EDatabaseError).
// Threads: the user-interface thread, as its dataset.
#pragma once

#include <deque>
#include <string>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/ClassModel.h"

namespace kivo {

class TDataSet;
class TField;

class TDBDDReader : public TCustomDDReader, public ISourceSize {
  KIVO_CLASS(TDBDDReader, kivo::TCustomDDReader)

  // Stores the dataset; nothing else happens.
  // REQUIRES: `dataset` outlives the reader.
  explicit TDBDDReader(TDataSet& dataset);
  TDBDDReader(const TDBDDReader&) = delete;
  TDBDDReader& operator=(const TDBDDReader&) = delete;

  // The wrapped dataset.
  TDataSet& DataSet() const { return *dataset_; }

  // The fifteen operations of IDataRead, in its fixed order, each answered by the dataset.
  // _First and _Next: TDataSet::First and Next (a dataset that is closed raises its error).
  void _First() override;
  void _Next() override;
  bool _Eof() override;
  // The number of entries of the field list.
  int _GetFieldCount() override;
  // The dataset's RecordCount and RecNo, unchanged.
  int _GetRecordCount() override;
  int _GetRecordNo() override;
  // The FieldName of entry `index`. Throws: EListError "List index out of bounds (4)".
  const std::string& _GetFieldName(int index) override;
  // The value of entry `index` (see the top). Throws: EListError for an index outside the list;
  // the field's own errors.
  const std::string& _GetFieldValue(int index) override;
  // The value of the field FieldByName finds. Throws: EDatabaseError "Field 'X' not found".
  const std::string& _GetFieldValue(const std::string& name) override;
  // Whether the field's value is null (TField::IsNull).
  bool _FieldIsNull(int index) override;
  bool _FieldIsNull(const std::string& name) override;
  // Whether the field is a blob field, by its class alone, whatever its value.
  bool _FieldIsBlob(int index) override;
  bool _FieldIsBlob(const std::string& name) override;
  // TDataSet::DisableControls and EnableControls (they nest).
  void _DisableControls() override;
  void _EnableControls() override;

  // The dataset's DataSize (0 while it is closed or cannot tell): the ISourceSize capability,
  // with which the dictionary build reserves room for the records at once.
  size_t SourceSize() const override;

 private:
  // Reads the value of `field`, entry `index` of the field list, into that entry's slot and
  // returns the slot: a blob's content, or the text of a value the row does not hold as its own
  // text.
  const std::string& ValueOf(const TField& field, int index);

  TDataSet* dataset_;  // not owned; outlives the reader
  // One slot per field index, grown on demand (at the end, so references to the others stay
  // valid) and reused.
  std::deque<std::string> values_;
};

}  // namespace kivo
