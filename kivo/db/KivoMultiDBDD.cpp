/*
 * A data dictionary component that builds its table from a dataset, plus a function that rewrites
 * chosen fields of every record of a dataset with their translations from a named dictionary. The
 * component follows its dataset through free notification and clears the pointer when the dataset
 * is removed; building without a dataset throws EDatabaseError naming the dictionary.
 */
#include "kivo/db/KivoMultiDBDD.h"

#include <string_view>
#include <vector>

#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/db/DB.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TKivoMultiDBDD) {
  using D = TKivoMultiDBDD;
  // DDName starts with the generated name, never "", so it is always written.
  b.String("DDName", &D::DDName, &D::SetDDName).NoDefault();
  b.Component("DataSet", &D::DataSet, &D::SetDataSet);
  b.Boolean("UseDefaultFields", &D::UseDefaultFields, &D::SetUseDefaultFields).Default(true);
  b.Object("FieldsOption", &D::FieldsOption, &D::SetFieldsOption);
  b.Event("OnBeforeBuildDD", &D::OnBeforeBuildDD);
  b.Event("OnAfterBuildDD", &D::OnAfterBuildDD);
  b.Event("OnBuildingDD", &D::OnBuildingDD);
}

TKivoMultiDBDD::TKivoMultiDBDD(TComponent* owner) : TCustomMultiDD(owner) {}

void TKivoMultiDBDD::SetDataSet(TDataSet* value) {
  dataset_ = value;
  // Only the new dataset is registered for notification; the previous one is not released here.
  if (value != nullptr) value->FreeNotification(this);
}

void TKivoMultiDBDD::Notification(TComponent* component, TOperation operation) {
  Inherited::Notification(component, operation);
  // Clears the pointer, so a later build throws instead of reading a removed dataset.
  if (operation == opRemove && component == dataset_) dataset_ = nullptr;
}

void TKivoMultiDBDD::BuildDictionary() {
  if (dataset_ == nullptr) throw EDatabaseError(FormatMessage(SDBDDNoDataSet, {DDName()}));
  TDBDDReader reader(*dataset_);  // borrowed by the build, destroyed here on every path
  BuildHashTable(reader);
}

void ReplaceDataSetContent(TDataSet& dataset, const std::string& field_names,
                           const std::string& dd_name, const std::string& code_page) {
  // Does nothing without the dictionary storage, with no field names, or when no dictionary is
  // named `dd_name`.
  if (KivoDDStorage == nullptr || field_names.empty()) return;
  TCustomMultiDD* dd = KivoDDStorage->FindDD(dd_name);
  if (dd == nullptr) return;

  // Every ";" ends a name, the appended one included, so "Title;" is "Title" and "".
  std::vector<std::string> names;
  std::string_view rest(field_names);
  for (;;) {
    // Example: for "Name;Title" the first find returns 4, so "Name" is kept and the rest becomes
    // "Title"; the next find returns npos, so "Title" is kept and the loop ends.
    const size_t end = rest.find(';');
    names.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  // Every lookup uses the fixed sequence number "0".
  const std::string seq_no = "0";
  TDataSetControlsScope controls(dataset);
  dataset.First();
  // Each record is put in edit, every listed field is replaced by its translation, and the record
  // is posted before the cursor moves on.
  while (!dataset.Eof()) {
    dataset.Edit();
    for (const std::string& name : names) {
      const std::string text = dataset.FieldByName(name)->AsString();
      dataset.FieldByName(name)->SetAsString(dd->GetDisplayValue(text, code_page, seq_no));
    }
    dataset.Post();
    dataset.Next();
  }
}

}  // namespace kivo
