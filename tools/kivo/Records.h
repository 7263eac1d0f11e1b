// Records held in memory and read through the record cursor, for the formats whose files the
// tool parses whole before it converts them (ordinary CSV, PO) and for the records it makes
// itself (the texts of a form).
//
//   kivo::tool::TRecordTable table({"DDKey", "CodePage", "SeqNo", "DisplayValue"});
//   table.Add({{"&File"}, {"65001"}, kNull, {"&Datei"}});
//   kivo::_SaveDataToTextStream(table, stream, kivo::EncodeTextCSVStr, ',', '"', nullptr);
//
// Threads: single-threaded, no locking.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"

namespace kivo::tool {

// One value of a record: its bytes and whether it is null (a null value's bytes are empty).
struct TFieldValue {
  std::string text;
  bool is_null = false;

  friend bool operator==(const TFieldValue&, const TFieldValue&) = default;
};

// The null value.
inline const TFieldValue kNull{"", true};

// A table of named fields and records, each record one value per field.
//
// As a cursor it behaves as the stream readers do: after construction and after _First it is on
// the first record (or at end); _GetRecordCount is the number of records (at most the largest
// int); a field index outside the fields, and a name that no field has (letter case ignored,
// the first of equal names wins), give the empty value and the null flag true; no field is a
// blob; the controls bracket does nothing.
class TRecordTable final : public IDataRead {
 public:
  TRecordTable() = default;
  explicit TRecordTable(std::vector<std::string> fields) : fields_(std::move(fields)) {}

  const std::vector<std::string>& Fields() const { return fields_; }
  size_t Size() const { return records_.size(); }
  const std::vector<TFieldValue>& Record(size_t index) const { return records_[index]; }
  // Appends a record and rewinds the cursor to the first record.
  // REQUIRES: `record` has one value per field.
  void Add(std::vector<TFieldValue> record);

  // The record cursor.
  void _First() override;
  void _Next() override;
  bool _Eof() override { return current_ >= records_.size(); }
  int _GetFieldCount() override { return static_cast<int>(fields_.size()); }
  int _GetRecordCount() override;
  int _GetRecordNo() override { return record_no_; }
  const std::string& _GetFieldName(int index) override;
  const std::string& _GetFieldValue(int index) override;
  const std::string& _GetFieldValue(const std::string& name) override;
  bool _FieldIsNull(int index) override;
  bool _FieldIsNull(const std::string& name) override;
  bool _FieldIsBlob(int /*index*/) override { return false; }
  bool _FieldIsBlob(const std::string& /*name*/) override { return false; }
  void _DisableControls() override {}
  void _EnableControls() override {}

 private:
  // The index of the first field named `name` (letter case ignored), or −1.
  int FieldIndex(const std::string& name) const;
  // The current record's value of field `index`, or null for an index outside the fields or
  // at end.
  const TFieldValue& Value(int index) const;

  std::vector<std::string> fields_;
  std::vector<std::vector<TFieldValue>> records_;
  size_t current_ = 0;  // the current record; records_.size() at end
  int record_no_ = 0;   // 1-based number of the current record, 0 before the first
  size_t last_ = 0;     // the record whose values stay current at end
};

}  // namespace kivo::tool
