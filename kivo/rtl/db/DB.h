// Datasets: tables of rows with typed fields, a cursor over the rows, and editing in place.
//
// A dataset is a component. Its fields (TFields) are made when it opens, from what its source
// declares (a table's columns, an in-memory dataset's field definitions); its rows come from that
// source. The cursor stands on one row at a time, the current row, whose values the fields read
// and write:
//
//   TMemDataSet table(&form);            // kivo/rtl/db/MemDataSet.h
//   table.FieldDefs()->Add("Title", ftString);
//   table.Open();
//   table.Append();
//   table.FieldByName("title")->SetAsString("File");   // names ignore letter case
//   table.Post();
//   for (table.First(); !table.Eof(); table.Next()) use(table.Fields().Fields(0)->AsString());
//
// States: a closed dataset is dsInactive; an open one is dsBrowse, dsEdit after Edit (the
// current row's values may change), dsInsert after Append (a new row, all fields null, not yet
// stored). Post stores the row and returns to dsBrowse; Cancel drops the changes. A Post that
// fails (BeforePost raises, the source refuses the row) leaves the dataset in its state with the
// row's values as they were set, so the caller can mend them and post again, or cancel. Moving
// the cursor (First, Next) while a row is edited or inserted posts it first; Close cancels it.
//
// Cursor: First makes the first row current; Next the following one. Eof is true when Next has
// been called on the last row (the last row stays current) or when there are no rows. RecNo and
// RecordCount are answered as the source reports them; a source that cannot count answers -1.
//
// Controls: DisableControls and EnableControls nest; while any DisableControls is open, the data
// sources linked to the dataset hear nothing of its moves and changes, and when the last one is
// closed they hear one change of the whole dataset. TDataSetControlsScope is the bracket as a
// scope.
//
// Values: each field holds its value in the dataset's buffer of the current row as TFieldData
// (null, an integer, a double, a Boolean or bytes); the field's class converts it to and from
// text. Bytes are bytes: zero bytes and line breaks are kept, nothing is converted between
// character sets.
//
// Errors: EDatabaseError (kivo/rtl/Exceptions.h) with the messages given at each operation;
// EListError for a field index outside the list.
//
// Subclasses (a table of a database, an in-memory table) implement the Internal… operations;
// the base keeps the state, the fields, the buffer of the current row and the controls counter.
//
// Threads: datasets belong to the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kivo/rtl/Bracket.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Persistent.h"

namespace kivo {

class TStream;
class TDataSet;
class TDataSource;

// Message formats of the dataset errors; "%s" is the dataset's name (its class name while it has
// none), the value or the field name.
inline constexpr const char* SDataSetClosed = "Dataset %s is closed";
inline constexpr const char* SNotEditing = "Dataset %s is not in edit or insert mode";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset %s";
inline constexpr const char* SDataSetEmpty = "Dataset %s is empty";
inline constexpr const char* SInvalidFieldValue = "'%s' is not a valid value for field '%s'";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The type of a field's values; it chooses the field class (TDataSet::CreateField).
enum TFieldType {
  ftUnknown,
  ftString,   // TStringField: bytes, written as they stand
  ftInteger,  // TIntegerField: a 64-bit integer
  ftFloat,    // TFloatField: a double
  ftBoolean,  // TBooleanField
  ftBlob,     // TBlobField: bytes of any length
  ftMemo,     // TMemoField: text of any length
  ftGraphic,  // TGraphicField: the bytes of a picture
};

// The value names of TFieldType ("ftString", …), for published properties.
const TEnumInfo& FieldTypeInfo();

// A value of the current row: null (monostate), an integer, a double, a Boolean or bytes.
using TFieldData = std::variant<std::monostate, int64_t, double, bool, std::string>;

// A column of a dataset. Made and owned by its dataset (TFields); it reads and writes the
// dataset's current row.
class TField : public TPersistent {
  KIVO_CLASS(TField, TPersistent)

  // REQUIRES: called by TDataSet::CreateField, which gives the field to the dataset's TFields.
  TField(TDataSet* dataset, std::string field_name, TFieldType type);
  ~TField() override;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  const std::string& FieldName() const { return field_name_; }
  TFieldType DataType() const { return type_; }
  // The position in the dataset's field list.
  int Index() const { return index_; }
  // The declared size (a string column's length, 0 when unlimited); informative only.
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }

  // The label shown for the field: the one set, or the field name while none is set.
  const std::string& DisplayLabel() const;
  void SetDisplayLabel(const std::string& label);

  // The value of the current row. Throws: EDatabaseError "Dataset X is closed" (naming the
  // dataset) when it is closed. The reference stays valid until the row changes.
  const TFieldData& Data() const;
  bool IsNull() const;
  // The value as text, the field class's own conversion; "" for null.
  std::string AsString() const;
  // The same text as AsString, written into `out`: bytes are assigned into the room `out` has,
  // so a pass that reads every row into one string allocates only when a value outgrows it.
  void GetText(std::string& out) const;
  // The value's bytes in the current row when they are its text as they stand (a value held as
  // bytes, in a class that keeps bytes as text: every class here), else null; no copy is made.
  // The pointer stays valid until the row changes or the value is set.
  const std::string* TextBytes() const;
  // Sets the value from text; for a number or a Boolean field "" makes it null.
  // Throws: EDatabaseError "Dataset X is not in edit or insert mode"; EDatabaseError "'abc' is
  // not a valid value for field 'Qty'" when the class cannot convert.
  void SetAsString(const std::string& text);
  // The value as a number or a Boolean: null gives 0 (false); another kind converts (a Boolean
  // is 0 or 1, a number is true when not 0, text is read as the field class reads it).
  // Throws: EDatabaseError "'abc' is not a valid value for field 'Name'" when text does not
  // convert.
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // Set the value, converted to the kind the field holds (text as DataToText writes it).
  // Throws: as SetAsString.
  void SetAsInteger(int64_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  // Makes the value null. Throws: as SetAsString.
  void Clear();
  // Sets the value as given, without conversion (a source filling its buffer uses it through
  // TDataSet::SetFieldData instead). Throws: as SetAsString.
  void SetData(TFieldData data);

  // Whether the field is a blob field (TBlobField or a descendant), by its class only.
  bool IsBlob() const { return blob_; }

 protected:
  // The class's conversions between the stored value and text. `data` is never null here.
  virtual std::string DataToText(const TFieldData& data) const;
  // DataToText into `out`. The base assigns bytes as they stand and converts other kinds with
  // DataToText; a class whose DataToText changes bytes overrides this as well.
  virtual void DataToTextInto(const TFieldData& data, std::string& out) const;
  // Whether a value held as bytes is its own text (TextBytes). The base: true; a class whose
  // DataToText changes bytes answers false. Asked once, when CreateField makes the field.
  virtual bool TextKeepsBytes() const;
  // Throws: EDatabaseError naming the value and the field when the text does not convert.
  virtual TFieldData TextToData(const std::string& text) const;
  // Raises EDatabaseError "'text' is not a valid value for field 'Name'".
  [[noreturn]] void InvalidValue(const std::string& text) const;

 private:
  friend class TDataSet;
  friend class TBlobField;
  // `value` converted to the kind of value this field holds.
  TFieldData Convert(const TFieldData& value) const;

  TDataSet* dataset_;  // not owned: the dataset owns this field
  int index_ = -1;     // the position in the dataset's field list, set by CreateField
  std::string field_name_;
  TFieldType type_;
  int size_ = 0;
  std::string display_label_;  // empty: the field name is shown
  bool blob_ = false;          // a TBlobField (set by its constructor), so IsBlob walks no classes
  bool keeps_bytes_ = true;    // TextKeepsBytes, asked once by CreateField
};

class TStringField : public TField {
  KIVO_CLASS(TStringField, TField)
  TStringField(TDataSet* dataset, std::string field_name);
};

// Integers as decimal text ("0", "-12"); text converts when it is a decimal integer in range.
class TIntegerField : public TField {
  KIVO_CLASS(TIntegerField, TField)
  TIntegerField(TDataSet* dataset, std::string field_name);

 protected:
  std::string DataToText(const TFieldData& data) const override;
  TFieldData TextToData(const std::string& text) const override;
};

// Doubles as the shortest decimal text that reads back to the same double ("0.1", "1e+300").
class TFloatField : public TField {
  KIVO_CLASS(TFloatField, TField)
  TFloatField(TDataSet* dataset, std::string field_name);

 protected:
  std::string DataToText(const TFieldData& data) const override;
  TFieldData TextToData(const std::string& text) const override;
};

// "True" and "False"; text "true"/"false" in any letter case, "1"/"0" convert.
class TBooleanField : public TField {
  KIVO_CLASS(TBooleanField, TField)
  TBooleanField(TDataSet* dataset, std::string field_name);

 protected:
  std::string DataToText(const TFieldData& data) const override;
  TFieldData TextToData(const std::string& text) const override;
};

// Bytes of any length, unchanged: zero bytes and line breaks included.
class TBlobField : public TField {
  KIVO_CLASS(TBlobField, TField)
  TBlobField(TDataSet* dataset, std::string field_name, TFieldType type = ftBlob);

  // Writes the whole value (nothing for null or empty) at the stream's position.
  void SaveToStream(TStream& stream) const;
  // Replaces the value by the stream's bytes from its position to its end.
  // Throws: as SetAsString; the stream's read errors.
  void LoadFromStream(TStream& stream);
};

class TMemoField : public TBlobField {
  KIVO_CLASS(TMemoField, TBlobField)
  TMemoField(TDataSet* dataset, std::string field_name);
};

class TGraphicField : public TBlobField {
  KIVO_CLASS(TGraphicField, TBlobField)
  TGraphicField(TDataSet* dataset, std::string field_name);
};

// The ordered field list of a dataset, which owns the fields.
class TFields {
 public:
  TFields() = default;
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(fields_.size()); }
  // Throws: EListError "List index out of bounds (%d)".
  TField* Fields(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return fields_[static_cast<size_t>(index)].get();
  }
  // The first field named `name` (letter case ignored), or null.
  TField* FindField(std::string_view name) const;

 private:
  friend class TDataSet;
  // Raises EListError "List index out of bounds (%d)".
  [[noreturn]] static void IndexError(int index);

  std::vector<std::unique_ptr<TField>> fields_;
};

using TDataSetNotifyEvent = TEvent<void(TDataSet* dataset)>;

class TDataSet : public TComponent {
  KIVO_CLASS(TDataSet, TComponent)

  explicit TDataSet(TComponent* owner);
  // Frees the fields and tells its data sources it is gone (they forget it). The source is
  // released by the subclass: REQUIRES a subclass whose source holds anything to Close in its
  // own destructor (the base cannot call InternalClose once the subclass is gone).
  ~TDataSet() override;

  // Opens the source, makes the fields and the first row current (Eof when there is none).
  // Does nothing when open. Throws: the source's errors; the dataset stays closed.
  void Open();
  // Cancels an edited or inserted row, frees the fields and closes the source. Does nothing when
  // closed. Pointers to the fields are valid only until then; the next Open makes new ones.
  void Close();
  bool Active() const { return state_ != dsInactive; }
  // Opens or closes. While the dataset is being read from a form file the value is kept and the
  // dataset opens in Loaded, once everything around it has been read.
  void SetActive(bool active);
  TDataSetState State() const { return state_; }

  // Throws (each cursor and editing operation): EDatabaseError "Dataset X is closed" when closed.
  // An edited or inserted row is posted first (and a failed Post stops the move).
  void First();
  // Does nothing at Eof.
  void Next();
  // True at the end, also when closed.
  bool Eof() const;
  // The source's count of rows, or -1 when it cannot count.
  int RecordCount() const;
  // The 1-based number of the current row as the source reports it, or -1 when it cannot tell.
  int RecNo() const;
  // An estimate of the bytes that the values of all rows take as text, for a consumer that
  // reserves room for them at once (a dictionary's table): at least those bytes as far as the
  // source can tell, and never more than the source holds; 0 when it cannot tell.
  int64_t DataSize() const;

  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  // The first field named `name` (letter case ignored), or null.
  TField* FindField(std::string_view name) const;
  // Throws: EDatabaseError "Field 'X' not found".
  TField* FieldByName(std::string_view name) const;

  void DisableControls();
  // Throws: what a linked data source's handler raises when the last bracket closes.
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // Makes the current row editable. Does nothing in dsEdit or dsInsert.
  // Throws: EDatabaseError "Cannot modify a read-only dataset X" (ReadOnly, or a source that
  // cannot write); EDatabaseError "Dataset X is empty" on no current row.
  void Edit();
  // Adds a new row after the last one and makes it current, every field null, in dsInsert. An
  // edited or inserted row is posted first. Throws: as Edit for a read-only dataset.
  void Append();
  // Runs BeforePost, stores the row through the source, then AfterPost.
  // Throws: EDatabaseError "Dataset X is not in edit or insert mode"; whatever BeforePost or the
  // source raises, leaving the state and the values as they were.
  void Post();
  // Drops the changes of an edited row, or the inserted row. Does nothing in dsBrowse.
  void Cancel();

  // A read-only dataset refuses Edit and Append. Published; default false.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  // Whether rows can be edited and added: not ReadOnly and the source can write.
  bool CanModify() const;

  TDataSetNotifyEvent BeforePost;
  TDataSetNotifyEvent AfterPost;

  // The dataset's value of `field` in the current row. Throws: as TField::Data.
  const TFieldData& FieldData(const TField& field) const {
    CheckActive();
    return buffer_[static_cast<size_t>(field.Index())];
  }
  // Sets the value of `field` in the current row (TField's setters come here).
  // Throws: EDatabaseError "Dataset X is not in edit or insert mode".
  void SetFieldValue(const TField& field, TFieldData data);

  void Loaded() override;

  // Data sources linked to this dataset register here (TDataSource does it).
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

 protected:
  // Opens the source and declares its columns with CreateField, in order. One that fails
  // releases what it took itself (the base frees the fields declared); once it has returned, a
  // failure of the first fetch is undone by InternalClose.
  virtual void InternalOpen() = 0;
  // Releases the source; the fields are freed by the base afterwards.
  virtual void InternalClose() = 0;
  // Makes the first row current by filling the buffer (SetFieldData); false when there is none.
  virtual bool InternalFirst() = 0;
  // Makes the following row current; false at the end (the buffer keeps the last row's values).
  virtual bool InternalNext() = 0;
  virtual int GetRecordCount() const = 0;
  virtual int GetRecNo() const = 0;
  // DataSize. The base: 0.
  virtual int64_t GetDataSize() const;
  // Whether the source can write rows at all (a view or a join cannot). The base: true.
  virtual bool GetCanModify() const;
  // Called before the state becomes dsEdit; may refuse with an error.
  virtual void InternalEdit();
  // Called after the buffer was set to a new row of nulls, before the state becomes dsInsert.
  virtual void InternalInsert();
  // Stores the buffer: dsEdit updates the current row, dsInsert adds the row and makes it
  // current. On error nothing of it is stored.
  virtual void InternalPost() = 0;
  // Called when Cancel drops the changes; the base restores the buffer itself.
  virtual void InternalCancel();

  // Declares a column while opening: makes the field of `type`'s class and appends it.
  TField* CreateField(const std::string& name, TFieldType type, int size = 0);
  // Fills the buffer of the current row, whatever the state (sources call it while fetching).
  void SetFieldData(int index, TFieldData data);
  // The buffer of the current row, one value per field.
  std::vector<TFieldData>& Buffer() { return buffer_; }
  const std::vector<TFieldData>& Buffer() const { return buffer_; }

  // Raises EDatabaseError with `message`'s "%s" replaced by the dataset's name.
  [[noreturn]] void DatabaseError(const char* message) const;

 private:
  void CheckActive() const {
    if (!Active()) DatabaseError(SDataSetClosed);
  }
  void CheckBrowseMode();
  // Tells the linked data sources of a change, unless controls are disabled or the dataset is
  // being destroyed.
  void DataEvent();
  // Sets every value of the buffer to null.
  void ClearBuffer();
  // Frees the fields and the buffers and makes the state dsInactive.
  void FreeFields();

  TDataSetState state_ = dsInactive;
  TFields fields_;
  std::vector<TFieldData> buffer_;      // the current row
  std::vector<TFieldData> old_buffer_;  // the row as it was before Edit / Append; stale after Post
  bool eof_ = true;
  bool has_row_ = false;  // a current row exists (false for an empty source)
  bool read_only_ = false;
  bool stream_active_ = false;  // Active read from a form file, applied in Loaded
  int disable_count_ = 0;
  std::vector<TDataSource*> sources_;  // not owned; each removes itself
};

// Defined here, where TDataSet is complete, so that a pass over the rows reads values inline.
inline const TFieldData& TField::Data() const { return dataset_->FieldData(*this); }

inline const std::string* TField::TextBytes() const {
  const auto* bytes = std::get_if<std::string>(&Data());
  return bytes != nullptr && keeps_bytes_ ? bytes : nullptr;
}

// DisableControls … EnableControls as a scope.
using TDataSetControlsScope =
    TBracket<TDataSet, &TDataSet::DisableControls, &TDataSet::EnableControls>;

// Links controls to a dataset; they learn of its changes through it.
class TDataSource : public TComponent {
  KIVO_CLASS(TDataSource, TComponent)

  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  // The dataset, not owned; cleared when it is destroyed. Published.
  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* dataset);

  // Runs when the dataset's current row or contents change while its controls are enabled.
  TNotifyEvent OnDataChange;

  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  void DataChanged();

  TDataSet* dataset_ = nullptr;
};

}  // namespace kivo
