// The database grid: columns bound to the fields of a dataset through a data source. Nothing is
// drawn; the grid keeps what a grid shows (its columns and their titles).
//
//   object Grid: TDBGrid
//     DataSource = Source
//     Columns = <
//       item
//         FieldName = 'Name'
//       end
//       item
//         FieldName = 'Price'
//         Title.Caption = 'Unit price'
//       end>
//   end
//
// A column's title shows the caption set for it or, while none is set, the display label of the
// column's field (its field name when the dataset is closed or has no such field); a form file
// stores the caption once it has been set to something other than that default. A grid shows the
// columns of its collection; a grid without columns shows none.
#pragma once

#include <memory>
#include <string>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {

class TColumn;
class TCustomDBGrid;

// The title of a column. Published: Caption (stored once set to something other than its
// default).
class TColumnTitle : public TPersistent {
  KIVO_CLASS(TColumnTitle, TPersistent)

  explicit TColumnTitle(TColumn* column);

  // The caption set, or the default: the display label of the column's field, else its
  // FieldName.
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Whether a form file stores the caption: one has been set, and it differs from the default
  // the title would show without it. So a title set to what it shows anyway (a translation that
  // found nothing, say) is not written.
  bool IsCaptionStored() const;
  // What the title shows while no caption is set: the display label of the column's field, else
  // the column's FieldName.
  std::string DefaultCaption() const;
  // Forgets the caption set; the default shows again.
  void RestoreDefaults();

  void Assign(const TPersistent* source) override;
  TPersistent* GetOwner() const override;

 private:
  TColumn* column_;  // not owned: the column owns its title
  std::string caption_;
  bool caption_set_ = false;
};

// Published: FieldName, Title (an owned object).
class TColumn : public TCollectionItem {
  KIVO_CLASS(TColumn, TCollectionItem)

  explicit TColumn(TCollection* collection);
  ~TColumn() override;

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name);
  TColumnTitle* Title() const { return title_.get(); }
  void SetTitle(const TColumnTitle* title);
  // The grid's dataset's field named FieldName, or null (no data source, closed, no such field).
  TField* Field() const;
  TCustomDBGrid* Grid() const;

  void Assign(const TPersistent* source) override;

 protected:
  std::string GetDisplayName() const override;

 private:
  std::string field_name_;
  std::unique_ptr<TColumnTitle> title_;
};

class TDBGridColumns : public TTypedOwnedCollection<TColumn, TCustomDBGrid> {
  KIVO_CLASS(TDBGridColumns, TCollection)

  explicit TDBGridColumns(TCustomDBGrid* grid);
  // Throws: EListError "List index out of bounds (%d)".
  TColumn* GetColumn(int index) const { return Items(index); }
};

class TCustomDBGrid : public TCustomControl {
  KIVO_CLASS(TCustomDBGrid, TCustomControl)

  explicit TCustomDBGrid(TComponent* owner);
  ~TCustomDBGrid() override;

  // Not owned; cleared when the data source is destroyed.
  TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(TDataSource* source);
  TDBGridColumns* Columns() const { return columns_.get(); }
  void SetColumns(const TDBGridColumns* columns);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSource* data_source_ = nullptr;
  std::unique_ptr<TDBGridColumns> columns_;
};

// Publishes DataSource and Columns.
class TDBGrid : public TCustomDBGrid {
  KIVO_CLASS(TDBGrid, TCustomDBGrid)

  explicit TDBGrid(TComponent* owner);
};

}  // namespace kivo
