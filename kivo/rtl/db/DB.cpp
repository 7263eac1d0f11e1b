/*
 * Implements typed fields, the field list, the dataset's state machine and data sources. A field
 * reads its value from the dataset's buffer for the current row. It writes through
 * TDataSet::SetFieldValue, converting between the kinds of TFieldData and text with the virtual
 * DataToText and TextToData. TDataSet keeps the state, the current-row buffer and a saved row for
 * Edit and Append, and it calls the subclass's Internal… hooks. After each move or change it calls
 * DataEvent, which runs DataChanged on each linked TDataSource. A source registers with its
 * dataset and asks for a free notification; a dying dataset also clears each source's pointer, so
 * neither side reaches into a destroyed one.
 */
#include "kivo/rtl/db/DB.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/OnFailure.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"

namespace kivo {

namespace {

// A decimal integer: an optional '-', then digits only, within the 64-bit range.
bool ParseInteger(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars accepts no leading '+' or spaces, and requiring ptr == end refuses trailing text,
  // so "12x", " 12" and "+5" all fail; out-of-range text gives result_out_of_range and fails too.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// A decimal or scientific number, read back exactly as FloatText wrote it.
bool ParseFloat(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars in its general format takes fixed or scientific text ("0.1", "1e300") and also
  // "inf" and "nan"; a value out of the double range sets an error and is refused.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The shortest text that reads back to the same double.
std::string FloatText(double value) {
  char buffer[64];
  // The shortest round-trip form of a double needs far fewer than 64 characters, so the buffer
  // does not run short in practice; on an error the result is the empty string.
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

bool ParseBoolean(std::string_view text, bool& value) {
  // Only "1" and "0" exactly count as digits: "01" or " 1" is refused.
  if (SameText(text, "true") || text == "1") {
    value = true;
    return true;
  }
  if (SameText(text, "false") || text == "0") {
    value = false;
    return true;
  }
  return false;
}

// The text of any kind of value, as the base field class writes it.
std::string PlainText(const TFieldData& data) {
  // One case for each alternative of TFieldData; null gives "" and a Boolean gives "True"/"False",
  // which ParseBoolean reads back since it ignores letter case.
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return FloatText(v); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
  } visitor;
  return std::visit(visitor, data);
}

}  // namespace

const TEnumInfo& FieldTypeInfo() {
  // A function-local static, built on the first call and living for the whole program; the names
  // follow the order of the TFieldType enumerators.
  static const TEnumInfo info{"TFieldType",
                              {"ftUnknown", "ftString", "ftInteger", "ftFloat", "ftBoolean",
                               "ftBlob", "ftMemo", "ftGraphic"}};
  return info;
}

// --- TField

KIVO_DESCRIBE_CLASS(TField) {}
KIVO_DESCRIBE_CLASS(TStringField) {}
KIVO_DESCRIBE_CLASS(TIntegerField) {}
KIVO_DESCRIBE_CLASS(TFloatField) {}
KIVO_DESCRIBE_CLASS(TBooleanField) {}
KIVO_DESCRIBE_CLASS(TBlobField) {}
KIVO_DESCRIBE_CLASS(TMemoField) {}
KIVO_DESCRIBE_CLASS(TGraphicField) {}

// index_ stays -1 until CreateField places the field in the list.
TField::TField(TDataSet* dataset, std::string field_name, TFieldType type)
    : dataset_(dataset), field_name_(std::move(field_name)), type_(type) {}

TField::~TField() = default;

const std::string& TField::DisplayLabel() const {
  // An empty label means none is set, so setting "" shows the field name again.
  return display_label_.empty() ? field_name_ : display_label_;
}

void TField::SetDisplayLabel(const std::string& label) { display_label_ = label; }

// Data goes through TDataSet::FieldData, so this throws on a closed dataset instead of answering.
bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Data()); }

std::string TField::AsString() const {
  const TFieldData& data = Data();
  // Null is handled here so that DataToText never receives a null value.
  if (std::holds_alternative<std::monostate>(data)) return {};
  return DataToText(data);
}

void TField::GetText(std::string& out) const {
  const TFieldData& data = Data();
  if (std::holds_alternative<std::monostate>(data)) {
    out.clear();
  } else {
    // The virtual DataToTextInto lets a class reuse the room of `out` for bytes.
    DataToTextInto(data, out);
  }
}

// The class's TextToData chooses the kind: the base keeps the text as bytes, while the number and
// Boolean classes turn "" into null.
void TField::SetAsString(const std::string& text) { SetData(TextToData(text)); }

int64_t TField::AsInteger() const {
  const TFieldData& data = Data();
  if (const auto* v = std::get_if<int64_t>(&data)) return *v;
  if (const auto* v = std::get_if<double>(&data)) {
    // Truncated toward zero; a double beyond the integers (or NaN) does not convert.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // -2^63 is an exact int64_t value and 2^63 is not, hence >= at the bottom and < at the top;
    // for example 2.9 gives 2, -2.9 gives -2 and 1e19 raises.
    if (!(*v >= -kLimit && *v < kLimit)) InvalidValue(FloatText(*v));
    return static_cast<int64_t>(*v);
  }
  if (const auto* v = std::get_if<bool>(&data)) return *v ? 1 : 0;
  if (const auto* v = std::get_if<std::string>(&data)) {
    int64_t value = 0;
    // Text must be a whole decimal integer: "12" gives 12, and "12.5" or "" raises.
    if (!ParseInteger(*v, value)) InvalidValue(*v);
    return value;
  }
  // Only null remains here; it reads as 0.
  return 0;
}

double TField::AsFloat() const {
  const TFieldData& data = Data();
  if (const auto* v = std::get_if<double>(&data)) return *v;
  if (const auto* v = std::get_if<int64_t>(&data)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<bool>(&data)) return *v ? 1 : 0;
  if (const auto* v = std::get_if<std::string>(&data)) {
    double value = 0;
    // For example "1e3" gives 1000.0, while "" or "1,5" raises.
    if (!ParseFloat(*v, value)) InvalidValue(*v);
    return value;
  }
  return 0;
}

bool TField::AsBoolean() const {
  const TFieldData& data = Data();
  if (const auto* v = std::get_if<bool>(&data)) return *v;
  if (const auto* v = std::get_if<int64_t>(&data)) return *v != 0;
  // NaN differs from 0, so it reads as true, while -0.0 reads as false.
  if (const auto* v = std::get_if<double>(&data)) return *v != 0;
  if (const auto* v = std::get_if<std::string>(&data)) {
    bool value = false;
    if (!ParseBoolean(*v, value)) InvalidValue(*v);
    return value;
  }
  return false;
}

// Convert runs before SetData checks the state, so on an integer field SetAsFloat(2.0) stores 2
// (through the text "2"), while SetAsFloat(2.5) raises the invalid-value error even in dsBrowse.
void TField::SetAsInteger(int64_t value) { SetData(Convert(value)); }
void TField::SetAsFloat(double value) { SetData(Convert(value)); }
void TField::SetAsBoolean(bool value) { SetData(Convert(value)); }

// Clearing is a write like any other and needs dsEdit or dsInsert.
void TField::Clear() { SetData(std::monostate()); }

// The dataset checks that it is open and editing, then stores the value at Index() in the
// current-row buffer.
void TField::SetData(TFieldData data) { dataset_->SetFieldValue(*this, std::move(data)); }

std::string TField::DataToText(const TFieldData& data) const { return PlainText(data); }

void TField::DataToTextInto(const TFieldData& data, std::string& out) const {
  if (const auto* bytes = std::get_if<std::string>(&data)) {
    // assign copies into the capacity `out` already has instead of building a new string.
    out.assign(*bytes);
  } else {
    out = DataToText(data);
  }
}

bool TField::TextKeepsBytes() const { return true; }

// The base keeps the text as bytes; "" stays an empty string and does not become null.
TFieldData TField::TextToData(const std::string& text) const { return text; }

void TField::InvalidValue(const std::string& text) const {
  throw EDatabaseError(FormatMessage(SInvalidFieldValue, {text, field_name_}));
}

// A value already of the field's kind, or one with a direct numeric mapping, is kept as a value;
// every other pair goes through its text, as SetAsString would take it.
TFieldData TField::Convert(const TFieldData& value) const {
  switch (type_) {
    case ftInteger:
      // A Boolean maps to 1 or 0.
      if (const auto* v = std::get_if<bool>(&value)) return int64_t{*v ? 1 : 0};
      if (std::holds_alternative<int64_t>(value)) return value;
      break;
    case ftFloat:
      if (const auto* v = std::get_if<int64_t>(&value)) return static_cast<double>(*v);
      if (std::holds_alternative<double>(value)) return value;
      break;
    case ftBoolean:
      // A number is true when it is not 0, so 3 gives true and 0.0 gives false.
      if (const auto* v = std::get_if<int64_t>(&value)) return *v != 0;
      if (const auto* v = std::get_if<double>(&value)) return *v != 0;
      if (std::holds_alternative<bool>(value)) return value;
      break;
    default:
      break;
  }
  // For example SetAsInteger(5) on a string field stores the bytes "5", and a double on a string
  // field stores its shortest text.
  return TextToData(PlainText(value));
}

TStringField::TStringField(TDataSet* dataset, std::string field_name)
    : TField(dataset, std::move(field_name), ftString) {}

TIntegerField::TIntegerField(TDataSet* dataset, std::string field_name)
    : TField(dataset, std::move(field_name), ftInteger) {}

std::string TIntegerField::DataToText(const TFieldData& data) const { return PlainText(data); }

TFieldData TIntegerField::TextToData(const std::string& text) const {
  // "" clears the value; other text must parse or raise.
  if (text.empty()) return std::monostate();
  int64_t value = 0;
  if (!ParseInteger(text, value)) InvalidValue(text);
  return value;
}

TFloatField::TFloatField(TDataSet* dataset, std::string field_name)
    : TField(dataset, std::move(field_name), ftFloat) {}

std::string TFloatField::DataToText(const TFieldData& data) const { return PlainText(data); }

TFieldData TFloatField::TextToData(const std::string& text) const {
  // "" clears the value; "abc" raises.
  if (text.empty()) return std::monostate();
  double value = 0;
  if (!ParseFloat(text, value)) InvalidValue(text);
  return value;
}

TBooleanField::TBooleanField(TDataSet* dataset, std::string field_name)
    : TField(dataset, std::move(field_name), ftBoolean) {}

std::string TBooleanField::DataToText(const TFieldData& data) const { return PlainText(data); }

TFieldData TBooleanField::TextToData(const std::string& text) const {
  // "" clears the value; "yes" raises.
  if (text.empty()) return std::monostate();
  bool value = false;
  if (!ParseBoolean(text, value)) InvalidValue(text);
  return value;
}

TBlobField::TBlobField(TDataSet* dataset, std::string field_name, TFieldType type)
    : TField(dataset, std::move(field_name), type) {
  blob_ = true;
}

void TBlobField::SaveToStream(TStream& stream) const {
  // Only a value held as bytes is written, so null or another kind writes nothing.
  if (const auto* bytes = std::get_if<std::string>(&Data())) stream.WriteString(*bytes);
}

void TBlobField::LoadFromStream(TStream& stream) {
  // A position past the end makes `left` negative; it is clamped to 0, which stores an empty
  // string and not null.
  const int64_t left = stream.Size() - stream.Position();
  // ReadString grows with the bytes it actually reads, whatever the stream claims.
  SetData(stream.ReadString(std::max<int64_t>(left, 0)));
}

TMemoField::TMemoField(TDataSet* dataset, std::string field_name)
    : TBlobField(dataset, std::move(field_name), ftMemo) {}

TGraphicField::TGraphicField(TDataSet* dataset, std::string field_name)
    : TBlobField(dataset, std::move(field_name), ftGraphic) {}

// --- TFields

void TFields::IndexError(int index) { throw EListError::IndexError(index); }

TField* TFields::FindField(std::string_view name) const {
  // A linear scan in field order; CreateField refuses names that differ only in letter case, so at
  // most one field matches.
  for (const auto& field : fields_) {
    if (SameText(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

// --- TDataSet

KIVO_DESCRIBE_CLASS(TDataSet) {
  // The published properties; Active goes through SetActive, which defers opening while a form
  // file is read.
  b.Boolean("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  b.Boolean("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly).Default(false);
  b.Event("BeforePost", &TDataSet::BeforePost);
  b.Event("AfterPost", &TDataSet::AfterPost);
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // The sources must not reach back into a dataset whose derived parts are gone.
  for (TDataSource* source : sources_) source->dataset_ = nullptr;
  sources_.clear();
  FreeFields();
}

void TDataSet::Open() {
  if (Active()) return;
  {
    // On an error the dataset is closed again (the source too, once it has opened).
    OnFailure undo([this] {
      // state_ is still dsInactive when InternalOpen or the buffer's assign fails, so
      // InternalClose runs only for a failure in InternalFirst.
      if (state_ != dsInactive) InternalClose();
      FreeFields();
    });
    InternalOpen();
    // Resets the buffer to one null per declared field.
    buffer_.assign(fields_.fields_.size(), TFieldData());
    state_ = dsBrowse;
    has_row_ = InternalFirst();
    eof_ = !has_row_;
    // With no row, every field reads as null.
    if (!has_row_) ClearBuffer();
  }
  // Outside the guarded scope: an exception from a source's handler does not close a dataset that
  // has opened.
  DataEvent();
}

void TDataSet::Close() {
  if (!Active()) return;
  // A pending row is dropped, not posted.
  if (state_ == dsEdit || state_ == dsInsert) Cancel();
  InternalClose();
  // The fields are destroyed here, so any TField pointer held by a caller is left dangling.
  FreeFields();
  DataEvent();
}

void TDataSet::SetActive(bool active) {
  if (ComponentState().Contains(csLoading)) {
    // Kept until Loaded, when the rest of the form has been read.
    stream_active_ = active;
    return;
  }
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (stream_active_) {
    // Reset before Open, so a failed Open is not tried again on a later Loaded.
    stream_active_ = false;
    Open();
  }
}

void TDataSet::First() {
  CheckActive();
  // A failing Post raises here and the cursor does not move.
  CheckBrowseMode();
  has_row_ = InternalFirst();
  eof_ = !has_row_;
  if (!has_row_) ClearBuffer();
  DataEvent();
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (eof_) return;
  if (InternalNext()) {
    DataEvent();
  } else {
    // The buffer keeps the last row and no change event is sent for reaching the end.
    eof_ = true;
  }
}

bool TDataSet::Eof() const { return !Active() || eof_; }

int TDataSet::RecordCount() const {
  CheckActive();
  return GetRecordCount();
}

int TDataSet::RecNo() const {
  CheckActive();
  return GetRecNo();
}

int64_t TDataSet::DataSize() const {
  CheckActive();
  return GetDataSize();
}

int64_t TDataSet::GetDataSize() const { return 0; }

TField* TDataSet::FindField(std::string_view name) const { return fields_.FindField(name); }

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* field = fields_.FindField(name);
  // FindField answers null instead; this one raises.
  if (field == nullptr) throw EDatabaseError::FieldNotFound(std::string(name));
  return field;
}

// The counter nests; each call needs a matching EnableControls.
void TDataSet::DisableControls() { ++disable_count_; }

void TDataSet::EnableControls() {
  // An EnableControls without a matching DisableControls is ignored.
  if (disable_count_ == 0) return;
  if (--disable_count_ == 0) DataEvent();
}

void TDataSet::Edit() {
  CheckActive();
  // Checked before CanModify, so a second Edit on a row being edited never raises.
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (!CanModify()) DatabaseError(SDataSetReadOnly);
  if (!has_row_) DatabaseError(SDataSetEmpty);
  // The source may refuse here; the state and buffer are still unchanged then.
  InternalEdit();
  // The saved row that Cancel restores.
  old_buffer_ = buffer_;
  state_ = dsEdit;
  DataEvent();
}

void TDataSet::Append() {
  CheckActive();
  // A pending edit or insert is posted first, and a failing Post stops the Append.
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(SDataSetReadOnly);
  // The current row moves aside (no copy) and the new row takes the room of the one kept last.
  old_buffer_.swap(buffer_);
  buffer_.assign(old_buffer_.size(), TFieldData());
  {
    // A refused row leaves no trace: the current row shows again.
    OnFailure undo([this] {
      // The swap puts the current row back and leaves the new row empty.
      buffer_.swap(old_buffer_);
      old_buffer_.clear();
    });
    InternalInsert();
  }
  state_ = dsInsert;
  DataEvent();
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError(SNotEditing);
  // A raising handler leaves the state and buffer as they were, so the caller can correct them and
  // post again.
  if (BeforePost) BeforePost(this);
  InternalPost();
  if (state_ == dsInsert) {
    // The stored new row is now the current row.
    has_row_ = true;
    eof_ = false;
  }
  state_ = dsBrowse;
  // old_buffer_ keeps its strings: the next Edit copies the row into their room.
  DataEvent();
  // Runs after the sources have heard of the change.
  if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  // The source is told first; only then does the saved row return.
  InternalCancel();
  // After Append, old_buffer_ holds the row that was current before, so that row shows again.
  buffer_.swap(old_buffer_);
  old_buffer_.clear();
  state_ = dsBrowse;
  DataEvent();
}

bool TDataSet::CanModify() const { return !read_only_ && GetCanModify(); }

void TDataSet::SetFieldValue(const TField& field, TFieldData data) {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError(SNotEditing);
  // Any field's value lands at its own Index() in the buffer.
  buffer_[static_cast<size_t>(field.Index())] = std::move(data);
}

void TDataSet::AddDataSource(TDataSource* source) {
  // A source already linked is not added twice.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  // Removes every occurrence; a source not linked changes nothing.
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

bool TDataSet::GetCanModify() const { return true; }
void TDataSet::InternalEdit() {}
void TDataSet::InternalInsert() {}
void TDataSet::InternalCancel() {}

TField* TDataSet::CreateField(const std::string& name, TFieldType type, int size) {
  // Names compare ignoring letter case, so "Title" and "title" clash.
  if (fields_.FindField(name) != nullptr) {
    throw EDatabaseError(FormatMessage(SDuplicateFieldName, {name}));
  }
  std::unique_ptr<TField> field;
  switch (type) {
    case ftString:
      field = std::make_unique<TStringField>(this, name);
      break;
    case ftInteger:
      field = std::make_unique<TIntegerField>(this, name);
      break;
    case ftFloat:
      field = std::make_unique<TFloatField>(this, name);
      break;
    case ftBoolean:
      field = std::make_unique<TBooleanField>(this, name);
      break;
    case ftBlob:
      field = std::make_unique<TBlobField>(this, name);
      break;
    case ftMemo:
      field = std::make_unique<TMemoField>(this, name);
      break;
    case ftGraphic:
      field = std::make_unique<TGraphicField>(this, name);
      break;
    case ftUnknown:
    default:
      // Raised before anything is appended, so the list and the buffer stay in step.
      throw EDatabaseError(FormatMessage(SUnknownFieldType, {name}));
  }
  field->SetSize(size);
  // The count before the push_back, so positions run 0, 1, 2 in declaration order.
  field->index_ = fields_.Count();
  // Cached so that TextBytes needs no virtual call for each row.
  field->keeps_bytes_ = field->TextKeepsBytes();
  TField* raw = field.get();
  fields_.fields_.push_back(std::move(field));
  // One buffer slot for each field, kept at the same position.
  buffer_.emplace_back();
  return raw;
}

void TDataSet::SetFieldData(int index, TFieldData data) {
  if (index < 0 || static_cast<size_t>(index) >= buffer_.size()) {
    throw EListError::IndexError(index);
  }
  buffer_[static_cast<size_t>(index)] = std::move(data);
}

void TDataSet::DatabaseError(const char* message) const {
  // "%s" takes the component name, or the class name while the name is empty.
  throw EDatabaseError(FormatMessage(message, {Name().empty() ? ClassName() : Name()}));
}

void TDataSet::CheckBrowseMode() {
  if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::DataEvent() {
  // One event after the last EnableControls stands for all the changes that were suppressed
  // meanwhile.
  if (disable_count_ > 0 || ComponentState().Contains(csDestroying)) return;
  // A handler may unlink a source (or link one): walk a copy, skipping those gone meanwhile.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) {
    // A source unlinked by an earlier handler in this pass is skipped.
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
      source->DataChanged();
    }
  }
}

// The size stays one slot per field; only the values become null.
void TDataSet::ClearBuffer() { std::fill(buffer_.begin(), buffer_.end(), TFieldData()); }

void TDataSet::FreeFields() {
  // Called from Close, from Open's failure path and from the destructor; afterwards every Active
  // check fails.
  state_ = dsInactive;
  eof_ = true;
  has_row_ = false;
  buffer_.clear();
  old_buffer_.clear();
  fields_.fields_.clear();
}

// --- TDataSource

KIVO_DESCRIBE_CLASS(TDataSource) {
  // DataSet is published as a component reference to another component.
  b.Component("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  b.Event("OnDataChange", &TDataSource::OnDataChange);
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Null when the dataset was destroyed first and cleared this pointer.
  if (dataset_ != nullptr) dataset_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) {
    dataset_->RemoveDataSource(this);
    // Drops the free notification that was requested from the old dataset.
    RemoveFreeNotification(dataset_);
  }
  dataset_ = dataset;
  if (dataset_ != nullptr) {
    dataset_->AddDataSource(this);
    // Asks to be told when the dataset is freed, which Notification then handles.
    FreeNotification(dataset_);
  }
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The dataset is being removed: unlink so that no later call reaches it.
  if (operation == opRemove && component == dataset_) {
    dataset_->RemoveDataSource(this);
    dataset_ = nullptr;
  }
}

void TDataSource::DataChanged() {
  // The handler receives this source, not the dataset.
  if (OnDataChange) OnDataChange(this);
}

}  // namespace kivo
