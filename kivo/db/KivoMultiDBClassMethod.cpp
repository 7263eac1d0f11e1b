/*
 * Two class handlers that look texts up through GetDisplayValue and write the answers back, one
 * for dataset field labels and one for database grid column titles, plus the calls that add the
 * grid handler to the class-handler registry and remove it again.
 */
#include "kivo/db/KivoMultiDBClassMethod.h"

#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"

namespace kivo {

void Proc_TDataSet(IDataLocate& locate, TObject* object, const std::string& code_page,
                   const std::string& seq_no, TFont* /*font*/) {
  auto* dataset = static_cast<TDataSet*>(object);
  TFields& fields = dataset->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TField* field = fields.Fields(i);
    // Every field's label is set, in field order.
    field->SetDisplayLabel(GetDisplayValue(locate, field->DisplayLabel(), code_page, seq_no));
  }
}

namespace {

void Proc_TCustomDBGrid(IDataLocate& locate, TObject* object, const std::string& code_page,
                        const std::string& seq_no, TFont* /*font*/) {
  auto* grid = static_cast<TCustomDBGrid*>(object);
  TDBGridColumns* columns = grid->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    TColumnTitle* title = columns->GetColumn(i)->Title();
    title->SetCaption(GetDisplayValue(locate, title->Caption(), code_page, seq_no));
  }
}

}  // namespace

void RegisterDBClassMethods() {
  // Without the registry there is nothing to register into or remove from.
  if (KivoClassMethodStorage == nullptr) return;
  KivoClassMethodStorage->RegisterClassMethod(TCustomDBGrid::StaticClass(), Proc_TCustomDBGrid);
}

void UnRegisterDBClassMethods() {
  if (KivoClassMethodStorage == nullptr) return;
  KivoClassMethodStorage->UnRegisterClassMethod(TCustomDBGrid::StaticClass());
}

}  // namespace kivo
