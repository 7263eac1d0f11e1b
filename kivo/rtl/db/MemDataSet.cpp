/*
 * Keeps a table's rows in memory, as described by a collection of column definitions. Each
 * definition setter and Add first asks the collection whether the owning table is open, and raises
 * if it is. TFieldDefs::Update hands every change notice to the table's DefsChanged, which empties
 * the rows at once when the table is closed, or marks them to be emptied at the next InternalOpen.
 * On open, one field is made per definition. Posting copies the record buffer into rows_, and
 * navigation copies rows_[current_] back into it.
 */
#include "kivo/rtl/db/MemDataSet.h"

#include <string>
#include <utility>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

namespace {

inline constexpr const char* SDefsOfOpenDataSet =
    "Cannot change the field definitions of open dataset %s";

}  // namespace

// --- TFieldDef

KIVO_DESCRIBE_CLASS(TFieldDef) {
  b.String("Name", &TFieldDef::Name, &TFieldDef::SetName);
  // Always written: a definition says what it is even when it is the usual string.
  b.Enumeration("DataType", FieldTypeInfo(), &TFieldDef::DataType, &TFieldDef::SetDataType);
  // Default(0) matches the initial size_, so a zero size is not written to a form file.
  b.Integer("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
}

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::SetName(const std::string& name) {
  // The early return comes before CheckClosed, so setting the same value on an open table neither
  // throws nor sends a change notice.
  if (name == name_) return;
  CheckClosed();
  name_ = name;
  Changed(false);
}

void TFieldDef::SetDataType(TFieldType type) {
  if (type == data_type_) return;
  CheckClosed();
  data_type_ = type;
  Changed(false);
}

void TFieldDef::SetSize(int size) {
  if (size == size_) return;
  CheckClosed();
  size_ = size;
  Changed(false);
}

// This goes through the setters so that each value is checked against an open table and notifies
// on its own; a value equal to the current one is skipped.
void TFieldDef::Assign(const TPersistent* source) {
  if (const auto* def = As<TFieldDef>(source)) {
    SetName(def->name_);
    SetDataType(def->data_type_);
    SetSize(def->size_);
    return;
  }
  TCollectionItem::Assign(source);
}

std::string TFieldDef::GetDisplayName() const {
  return name_.empty() ? TCollectionItem::GetDisplayName() : name_;
}

void TFieldDef::CheckClosed() const {
  // A definition that is not in a TFieldDefs has no table to check, so it never throws.
  if (const auto* defs = As<TFieldDefs>(Collection())) defs->CheckClosed();
}

// --- TFieldDefs

KIVO_DESCRIBE_CLASS(TFieldDefs) {}

TFieldDefs::TFieldDefs(TMemDataSet* owner) : TTypedOwnedCollection(owner) {}

// Closed is checked before duplicates. The name comparison ignores case, so "Data" and "DATA"
// collide. The item is created empty and then filled through the setters.
TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType type, int size) {
  CheckClosed();
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Items(i)->Name(), name)) {
      throw EDatabaseError(FormatMessage(SDuplicateFieldName, {name}));
    }
  }
  TFieldDef* def = TTypedOwnedCollection::Add();
  def->SetName(name);
  def->SetDataType(type);
  def->SetSize(size);
  return def;
}

void TFieldDefs::CheckClosed() const {
  const TMemDataSet* table = Owner();
  // With no owner this never throws. A table with no name is reported by class name, for example
  // TMemDataSet.
  if (table != nullptr && table->Active()) {
    throw EDatabaseError(FormatMessage(
        SDefsOfOpenDataSet, {table->Name().empty() ? table->ClassName() : table->Name()}));
  }
}

void TFieldDefs::Update(TCollectionItem* /*item*/) {
  if (TMemDataSet* table = Owner()) table->DefsChanged();
}

// --- TMemDataSet

KIVO_DESCRIBE_CLASS(TMemDataSet) {
  b.Collection("FieldDefs", &TMemDataSet::FieldDefs, &TMemDataSet::SetFieldDefs);
}

TMemDataSet::TMemDataSet(TComponent* owner)
    : TDataSet(owner), field_defs_(std::make_unique<TFieldDefs>(this)) {}

TMemDataSet::~TMemDataSet() {
  // Nobody hears of the closing: the dataset is going away.
  Destroying();
  Close();
}

void TMemDataSet::SetFieldDefs(const TFieldDefs* defs) {
  // This is checked before Assign, so an open table raises before any definition is touched.
  field_defs_->CheckClosed();
  field_defs_->Assign(defs);
}

void TMemDataSet::AppendRecord(const std::vector<TFieldData>& values) {
  Append();
  // Values beyond the field count are dropped: with 3 values and 2 fields, the third is ignored.
  const size_t count = std::min(values.size(), static_cast<size_t>(FieldCount()));
  for (size_t i = 0; i < count; ++i) Fields().Fields(static_cast<int>(i))->SetData(values[i]);
  Post();
}

// Cancel runs first so that an edit or insert in progress, which refers to the current row, ends
// before the rows are gone.
void TMemDataSet::EmptyTable() {
  Cancel();
  rows_.clear();
  current_ = -1;
  if (Active()) First();
}

void TMemDataSet::DefsChanged() {
  // Rows of other definitions would not fit the new fields; while open, the fields (and rows)
  // stay as they were opened, and the rows go when the table opens again.
  if (Active()) {
    defs_changed_ = true;
  } else {
    rows_.clear();
    current_ = -1;
  }
}

// Fields are created in definition order, so field i matches element i of every row. current_
// stays -1 until First loads a row.
void TMemDataSet::InternalOpen() {
  if (defs_changed_) {
    rows_.clear();
    defs_changed_ = false;
  }
  for (int i = 0; i < field_defs_->Count(); ++i) {
    const TFieldDef* def = field_defs_->Items(i);
    CreateField(def->Name(), def->DataType(), def->Size());
  }
  current_ = -1;
}

void TMemDataSet::InternalClose() { current_ = -1; }

bool TMemDataSet::InternalFirst() {
  if (rows_.empty()) {
    current_ = -1;
    return false;
  }
  current_ = 0;
  LoadRow();
  return true;
}

bool TMemDataSet::InternalNext() {
  // At the last row this returns false and leaves current_ where it is: with 3 rows and current_
  // 2, 3 >= 3.
  if (current_ + 1 >= static_cast<int>(rows_.size())) return false;
  ++current_;
  LoadRow();
  return true;
}

int TMemDataSet::GetRecordCount() const { return static_cast<int>(rows_.size()); }

// Index 2 gives RecNo 3; with no current row, -1 gives 0.
int TMemDataSet::GetRecNo() const { return current_ + 1; }

// An insert always appends at the end, whatever the position, and makes the new row current. An
// edit overwrites the current row.
void TMemDataSet::InternalPost() {
  if (State() == dsInsert) {
    rows_.push_back(Buffer());
    current_ = static_cast<int>(rows_.size()) - 1;
  } else {
    rows_[static_cast<size_t>(current_)] = Buffer();
  }
}

void TMemDataSet::LoadRow() {
  const std::vector<TFieldData>& row = rows_[static_cast<size_t>(current_)];
  // Only the shorter of row and buffer is copied, so buffer slots past a short row keep their
  // previous data.
  for (size_t i = 0; i < row.size() && i < Buffer().size(); ++i) {
    SetFieldData(static_cast<int>(i), row[i]);
  }
}

}  // namespace kivo
