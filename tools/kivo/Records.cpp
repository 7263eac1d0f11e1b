/*
 * Implements the in-memory record cursor: Add appends a record and rewinds, _Next moves current_
 * toward end while last_ keeps the last record reached, and every field read goes through Value,
 * which looks up records_[last_], so values stay readable after end.
 */
#include "tools/kivo/Records.h"

#include <climits>

#include "kivo/rtl/StrUtils.h"

namespace kivo::tool {

void TRecordTable::Add(std::vector<TFieldValue> record) {
  records_.push_back(std::move(record));
  // Every append rewinds, so records added while reading restart the cursor at the first record.
  _First();
}

void TRecordTable::_First() {
  current_ = 0;
  last_ = 0;
  record_no_ = records_.empty() ? 0 : 1;
}

void TRecordTable::_Next() {
  if (_Eof()) return;
  ++current_;
  if (_Eof()) return;  // the last record stays current
  last_ = current_;
  ++record_no_;
}

int TRecordTable::_GetRecordCount() {
  // Clamps to int, so a table holding more than INT_MAX records reports INT_MAX.
  return records_.size() > INT_MAX ? INT_MAX : static_cast<int>(records_.size());
}

const std::string& TRecordTable::_GetFieldName(int index) {
  static const std::string empty;
  return index >= 0 && static_cast<size_t>(index) < fields_.size()
             ? fields_[static_cast<size_t>(index)]
             : empty;
}

const std::string& TRecordTable::_GetFieldValue(int index) { return Value(index).text; }

const std::string& TRecordTable::_GetFieldValue(const std::string& name) {
  return Value(FieldIndex(name)).text;
}

bool TRecordTable::_FieldIsNull(int index) { return Value(index).is_null; }

bool TRecordTable::_FieldIsNull(const std::string& name) { return Value(FieldIndex(name)).is_null; }

int TRecordTable::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (AnsiSameText(fields_[i], name)) return static_cast<int>(i);
  return -1;
}

const TFieldValue& TRecordTable::Value(int index) const {
  // With no records last_ is 0 but records_[0] does not exist, so the null value is returned
  // instead.
  if (index < 0 || static_cast<size_t>(index) >= fields_.size() || records_.empty()) return kNull;
  return records_[last_][static_cast<size_t>(index)];
}

}  // namespace kivo::tool
