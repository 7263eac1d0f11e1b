/*
 * Answers each IDataRead operation by forwarding it to the wrapped dataset, or to the field at
 * that position of its field list, so moving the reader moves the dataset's own cursor. Field
 * values come straight from the row when the field holds its text as bytes; otherwise ValueOf
 * writes them into a per-index slot of values_, and a later read of the same field overwrites that
 * slot.
 */
#include "kivo/db/KivoMultiDBDDReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TDBDDReader) {}

TDBDDReader::TDBDDReader(TDataSet& dataset) : dataset_(&dataset) {}

void TDBDDReader::_First() { dataset_->First(); }

void TDBDDReader::_Next() { dataset_->Next(); }

bool TDBDDReader::_Eof() { return dataset_->Eof(); }

int TDBDDReader::_GetFieldCount() { return dataset_->FieldCount(); }

int TDBDDReader::_GetRecordCount() { return dataset_->RecordCount(); }

int TDBDDReader::_GetRecordNo() { return dataset_->RecNo(); }

const std::string& TDBDDReader::_GetFieldName(int index) {
  return dataset_->Fields().Fields(index)->FieldName();
}

const std::string& TDBDDReader::_GetFieldValue(int index) {
  const TField& field = *dataset_->Fields().Fields(index);
  // Bytes that are their own text are answered where the row holds them.
  if (!field.IsBlob()) {
    if (const std::string* bytes = field.TextBytes()) return *bytes;
  }
  return ValueOf(field, index);
}

const std::string& TDBDDReader::_GetFieldValue(const std::string& name) {
  const TField* field = dataset_->FieldByName(name);
  if (!field->IsBlob()) {
    if (const std::string* bytes = field->TextBytes()) return *bytes;
  }
  // Using the field's own list index makes the name form and the index form of one field share a
  // single slot, so reading it by name and then by index overwrites the first answer.
  return ValueOf(*field, field->Index());
}

bool TDBDDReader::_FieldIsNull(int index) { return dataset_->Fields().Fields(index)->IsNull(); }

bool TDBDDReader::_FieldIsNull(const std::string& name) {
  return dataset_->FieldByName(name)->IsNull();
}

bool TDBDDReader::_FieldIsBlob(int index) { return dataset_->Fields().Fields(index)->IsBlob(); }

bool TDBDDReader::_FieldIsBlob(const std::string& name) {
  return dataset_->FieldByName(name)->IsBlob();
}

void TDBDDReader::_DisableControls() { dataset_->DisableControls(); }

void TDBDDReader::_EnableControls() { dataset_->EnableControls(); }

size_t TDBDDReader::SourceSize() const {
  if (!dataset_->Active()) return 0;
  // DataSize is widened to 64 bits and a negative report is clamped to 0 before the cast, so a
  // dataset answering -1 gives a size of 0 rather than a huge size_t.
  return static_cast<size_t>(std::max<int64_t>(0, dataset_->DataSize()));
}

const std::string& TDBDDReader::ValueOf(const TField& field, int index) {
  const auto slot = static_cast<size_t>(index);
  // An index of 5 into an empty deque grows it to six empty strings.
  if (slot >= values_.size()) values_.resize(slot + 1);
  std::string& value = values_[slot];
  if (field.IsBlob()) {
    TMemoryStream bytes;  // freed on every path
    static_cast<const TBlobField&>(field).SaveToStream(bytes);
    value.assign(bytes.Bytes());
  } else {
    field.GetText(value);  // in the slot's room: no allocation once it has grown
  }
  return value;
}

}  // namespace kivo
