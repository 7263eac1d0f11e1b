/*
 * Binds grid columns to dataset fields. A TCustomDBGrid owns a TDBGridColumns collection of
 * TColumn items, and each column owns a TColumnTitle that points back to it. A column has no
 * stored field pointer: on every Field call it walks column → collection → grid → data source →
 * dataset and looks the field up by name. The title's default caption is built from that result.
 * The grid holds its data source without owning it, and clears the pointer when a free
 * notification reports that the source is being removed.
 */
#include "kivo/rtl/dbcontrols/DBGrids.h"

#include <functional>
#include <memory>
#include <string>

namespace kivo {

// --- TColumnTitle

KIVO_DESCRIBE_CLASS(TColumnTitle) {
  // Written when a caption has been set that differs from the derived default, also an empty
  // one.
  b.String("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption)
      .NoDefault()
      .Stored(std::function<bool(const TObject&)>(
          [](const TObject& o) { return static_cast<const TColumnTitle&>(o).IsCaptionStored(); }));
}

TColumnTitle::TColumnTitle(TColumn* column) : column_(column) {}

std::string TColumnTitle::Caption() const {
  // caption_set_ separates an empty caption that was set from no caption at all: SetCaption("")
  // shows "", not the default.
  if (caption_set_) return caption_;
  return DefaultCaption();
}

std::string TColumnTitle::DefaultCaption() const {
  if (const TField* field = column_->Field()) return field->DisplayLabel();
  return column_->FieldName();
}

// The default follows the dataset's state, so the same caption can be stored or skipped. For a
// column "Price" with the dataset closed, a caption of "Price" equals the default and is not
// written.
bool TColumnTitle::IsCaptionStored() const { return caption_set_ && caption_ != DefaultCaption(); }

void TColumnTitle::SetCaption(const std::string& caption) {
  caption_ = caption;
  caption_set_ = true;
}

void TColumnTitle::RestoreDefaults() {
  caption_.clear();
  caption_set_ = false;
}

// The raw caption and its flag are copied, not Caption(), so an unset title stays unset and keeps
// following its own column's default.
void TColumnTitle::Assign(const TPersistent* source) {
  if (const auto* title = As<TColumnTitle>(source)) {
    caption_ = title->caption_;
    caption_set_ = title->caption_set_;
    return;
  }
  TPersistent::Assign(source);
}

TPersistent* TColumnTitle::GetOwner() const { return column_; }

// --- TColumn

KIVO_DESCRIBE_CLASS(TColumn) {
  b.String("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  b.Object("Title", &TColumn::Title, &TColumn::SetTitle);
}

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), title_(std::make_unique<TColumnTitle>(this)) {}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const std::string& name) {
  // A repeated name returns before Changed, so no change notice is sent.
  if (name == field_name_) return;
  field_name_ = name;
  Changed(false);
}

// The title object is kept, along with its back pointer to this column; only its values are copied
// in.
void TColumn::SetTitle(const TColumnTitle* title) { title_->Assign(title); }

// This returns null at the first missing link: no grid, no data source, no dataset, or a closed
// dataset.
TField* TColumn::Field() const {
  const TCustomDBGrid* grid = Grid();
  if (grid == nullptr || grid->DataSource() == nullptr) return nullptr;
  const TDataSet* dataset = grid->DataSource()->DataSet();
  if (dataset == nullptr || !dataset->Active()) return nullptr;
  return dataset->FindField(field_name_);
}

TCustomDBGrid* TColumn::Grid() const {
  // A column outside a TDBGridColumns has no grid.
  const auto* columns = As<TDBGridColumns>(Collection());
  return columns == nullptr ? nullptr : columns->Owner();
}

void TColumn::Assign(const TPersistent* source) {
  if (const auto* column = As<TColumn>(source)) {
    SetFieldName(column->field_name_);
    title_->Assign(column->title_.get());
    return;
  }
  TCollectionItem::Assign(source);
}

std::string TColumn::GetDisplayName() const {
  return field_name_.empty() ? TCollectionItem::GetDisplayName() : field_name_;
}

// --- TDBGridColumns

KIVO_DESCRIBE_CLASS(TDBGridColumns) {}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid) : TTypedOwnedCollection(grid) {}

// --- TCustomDBGrid

KIVO_DESCRIBE_CLASS(TCustomDBGrid) {}

TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomControl(owner), columns_(std::make_unique<TDBGridColumns>(this)) {}

TCustomDBGrid::~TCustomDBGrid() = default;

// Free notification is moved from the old source to the new one, so Notification can clear the
// pointer when the current source is destroyed.
void TCustomDBGrid::SetDataSource(TDataSource* source) {
  if (source == data_source_) return;
  if (data_source_ != nullptr) RemoveFreeNotification(data_source_);
  data_source_ = source;
  if (data_source_ != nullptr) FreeNotification(data_source_);
}

void TCustomDBGrid::SetColumns(const TDBGridColumns* columns) { columns_->Assign(columns); }

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // This clears the pointer only when the removed component is the current data source.
  if (operation == opRemove && component == data_source_) data_source_ = nullptr;
}

// --- TDBGrid

KIVO_DESCRIBE_CLASS(TDBGrid) {
  b.Component("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  b.Collection("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns);
}

TDBGrid::TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}

}  // namespace kivo
