// An in-memory dataset: field definitions in code or in a form file, rows in memory, edited in
// place. For tests, and for data an application holds itself.
//
//   TMemDataSet table(&form);
//   table.FieldDefs()->Add("DDKey", ftString);
//   table.FieldDefs()->Add("Data", ftBlob);
//   table.Open();
//   table.AppendRecord({std::string("File"), std::string("A\0B", 3)});
//
// In a form file the definitions are a collection and Active opens the table once the form is
// read:
//
//   object Table: TMemDataSet
//     Active = True
//     FieldDefs = <
//       item
//         Name = 'DDKey'
//         DataType = ftString
//       end>
//   end
//
// RecordCount is the number of rows, RecNo the 1-based position of the current row (0 with no
// rows). Rows are kept while the table is closed and open again with it; changing the
// definitions of a table that has rows empties it (at once when it is closed; when it opens again
// for a definition deleted while it was open). Adding a definition, changing one and assigning
// the definitions raise EDatabaseError "Cannot change the field definitions of open dataset X"
// while the table is open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {

class TMemDataSet;

// One column of a TMemDataSet: a name, a type and a size. Published: Name, DataType (always
// written), Size. The setters throw as TFieldDefs::Add while the table is open.
class TFieldDef : public TCollectionItem {
  KIVO_CLASS(TFieldDef, TCollectionItem)

  explicit TFieldDef(TCollection* collection);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type);
  int Size() const { return size_; }
  void SetSize(int size);

  void Assign(const TPersistent* source) override;

 protected:
  std::string GetDisplayName() const override;

 private:
  void CheckClosed() const;

  std::string name_;
  TFieldType data_type_ = ftString;
  int size_ = 0;
};

class TFieldDefs : public TTypedOwnedCollection<TFieldDef, TMemDataSet> {
  KIVO_CLASS(TFieldDefs, TCollection)

  explicit TFieldDefs(TMemDataSet* owner);

  // Adds a definition. Throws: EDatabaseError "Duplicate field name 'X'" (letter case ignored);
  // EDatabaseError "Cannot change the field definitions of open dataset X".
  TFieldDef* Add(const std::string& name, TFieldType type, int size = 0);

  // Throws: EDatabaseError "Cannot change the field definitions of open dataset X" while the
  // owning table is open.
  void CheckClosed() const;

 protected:
  void Update(TCollectionItem* item) override;
};

class TMemDataSet : public TDataSet {
  KIVO_CLASS(TMemDataSet, TDataSet)

  explicit TMemDataSet(TComponent* owner);
  ~TMemDataSet() override;

  // Published (a collection); changing it while the table is open raises EDatabaseError.
  TFieldDefs* FieldDefs() const { return field_defs_.get(); }
  void SetFieldDefs(const TFieldDefs* defs);

  // Appends a row with these values (one per field, in field order; fewer leave the rest null)
  // and posts it. Throws: as Append and Post.
  void AppendRecord(const std::vector<TFieldData>& values);
  // Removes every row (an edited or inserted row is cancelled first).
  void EmptyTable();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalNext() override;
  int GetRecordCount() const override;
  int GetRecNo() const override;
  void InternalPost() override;

 private:
  friend class TFieldDefs;
  // The definitions changed: the rows no longer fit them.
  void DefsChanged();
  // Copies the current row into the dataset's buffer.
  void LoadRow();

  std::unique_ptr<TFieldDefs> field_defs_;
  std::vector<std::vector<TFieldData>> rows_;
  int current_ = -1;           // the index of the current row, -1 when none
  bool defs_changed_ = false;  // changed while open: the rows go at the next open
};

}  // namespace kivo
