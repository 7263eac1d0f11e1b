/*
 * Design-time support for the core package. A component editor for TKivoMultiStreamDD offers four
 * verbs: edit, load, save and clear the stream of its dictionary. Property editors show a
 * dictionary's type and stream size, and offer drop-down lists of the registered reader IDs and
 * dictionary names. Register places five classes on the palette page and binds these editors to
 * their property names and classes, and RegisterResources adds the matching bitmaps.
 */
#include "kivo/design/KivoMultiReg.h"

#include <memory>

#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMsgBox.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplace.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/core/KivoMultiScreen.h"
#include "kivo/design/KivoBitmaps.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "kivo/rtl/design/FileDialogs.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TDictionaryEditor) {}
KIVO_DESCRIBE_CLASS(TDictionaryProperty) {}
KIVO_DESCRIBE_CLASS(TDDReaderIDProperty) {}
KIVO_DESCRIBE_CLASS(TDDNameProperty) {}

// --- TDictionaryEditor

void TDictionaryEditor::ExecuteVerb(int index) {
  // The inherited behaviour runs first for every index, including ones this editor does not know.
  TComponentEditor::ExecuteVerb(index);
  // The editor is registered for TKivoMultiStreamDD only.
  auto* dd = static_cast<TKivoMultiStreamDD*>(Component());
  switch (index) {
    case 0: {
      TDesignerSelections selection;
      selection.Add(dd);
      // Only properties of kind object are gathered, and RunPropertyEditor opens only the one
      // named Dictionary (letter case ignored), so verb 0 opens the Dictionary property's editor.
      GetComponentProperties(selection, TTypeKinds{TPropKind::kObject}, GetDesigner(),
                             [this](IProperty& prop) { RunPropertyEditor(prop); });
      break;
    }
    case 1: {
      // Held by unique_ptr, so the dialog is freed even when LoadFromFile throws.
      const auto dialog = std::make_unique<TOpenDialog>(nullptr);
      dialog->SetFilter(SDictionaryFilter);
      if (ExecuteFileDialog(*dialog)) {
        dd->Dictionary()->Stream().LoadFromFile(dialog->FileName());
        // Only a completed load marks the designer modified; a cancelled dialog changes nothing.
        // Saving leaves the component unchanged and therefore marks nothing.
        if (GetDesigner() != nullptr) GetDesigner()->Modified();
      }
      break;
    }
    case 2: {
      const auto dialog = std::make_unique<TSaveDialog>(nullptr);
      if (ExecuteFileDialog(*dialog)) dd->Dictionary()->Stream().SaveToFile(dialog->FileName());
      break;
    }
    case 3:
      // Clears at once, with no confirmation, and then marks the designer modified.
      dd->Dictionary()->Stream().Clear();
      if (GetDesigner() != nullptr) GetDesigner()->Modified();
      break;
    default:
      break;
  }
}

std::string TDictionaryEditor::GetVerb(int index) {
  switch (index) {
    case 0:
      return "Edit dictionary...";
    case 1:
      return "Load dictionary from file...";
    case 2:
      return "Save dictionary to file ...";
    case 3:
      return "Clear dictionary";
    default:
      return std::string();
  }
}

// Must match the cases handled by GetVerb and ExecuteVerb, indices 0 to 3.
int TDictionaryEditor::GetVerbCount() { return 4; }

void TDictionaryEditor::RunPropertyEditor(IProperty& prop) {
  if (AnsiCompareText(prop.GetName(), "Dictionary") == 0) prop.Edit();
}

// --- Property editors

TPropertyAttributes TDictionaryProperty::GetAttributes() {
  return TPropertyAttributes{paDialog, paReadOnly};
}

std::string TDictionaryProperty::GetValue() {
  const auto* dictionary = static_cast<const TMultiDictionary*>(GetObjValue());
  // A null object shows size 0; a stream of 512 bytes shows "(" plus the property type's name plus
  // ") Size: 512".
  const int64_t size = dictionary != nullptr ? dictionary->Stream().Size() : 0;
  return "(" + GetPropType().Name() + ") Size: " + IntToStr(size);
}

TPropertyAttributes TDDReaderIDProperty::GetAttributes() {
  return TPropertyAttributes{paValueList, paSortList, paMultiSelect, paRevertable};
}

void TDDReaderIDProperty::GetValues(const std::function<void(const std::string&)>& proc) {
  TStringProperty::GetValues(proc);
  // Without a reader storage, only the inherited values are offered.
  if (KivoDDReaderStorage == nullptr) return;
  for (int i = 0; i < KivoDDReaderStorage->GetCount(); ++i)
    proc(KivoDDReaderStorage->GetDDReaderID(i));
}

TPropertyAttributes TDDNameProperty::GetAttributes() {
  return TPropertyAttributes{paValueList, paSortList, paMultiSelect, paRevertable};
}

void TDDNameProperty::GetValues(const std::function<void(const std::string&)>& proc) {
  TStringProperty::GetValues(proc);
  // Without a dictionary storage, only the inherited values are offered; otherwise each registered
  // dictionary's DDName is offered in storage order.
  if (KivoDDStorage == nullptr) return;
  for (int i = 0; i < KivoDDStorage->GetDDCount(); ++i) proc(KivoDDStorage->GetDD(i)->DDName());
}

// --- Registration

namespace KivoMultiReg {

void Register() {
  RegisterComponents("Kivo Tarsel",
                     {TKivoMultiFileDD::StaticClass(), TKivoMultiStreamDD::StaticClass(),
                      TKivoMultiReplacer::StaticClass(), TKivoMsgBox::StaticClass(),
                      TKivoMultiScreenEye::StaticClass()});
  // A null component class binds this editor to every Dictionary property of type
  // TMultiDictionary, whichever class declares it.
  RegisterPropertyEditor(ClassTypeInfo<TMultiDictionary>(), nullptr, "Dictionary",
                         EditorClass<TDictionaryProperty>());
  RegisterPropertyEditor(StringType(), TCustomMultiReaderDD::StaticClass(), "DDReaderID",
                         EditorClass<TDDReaderIDProperty>());
  // DDName gets the name list only in TMultiReplaceOption and TKivoMsgBox, both bound below.
  RegisterPropertyEditor(StringType(), TMultiReplaceOption::StaticClass(), "DDName",
                         EditorClass<TDDNameProperty>());
  RegisterPropertyEditor(StringType(), TKivoMsgBox::StaticClass(), "DDName",
                         EditorClass<TDDNameProperty>());
  RegisterComponentEditor(TKivoMultiStreamDD::StaticClass(),
                          ComponentEditorClass<TDictionaryEditor>());
}

void RegisterResources() {
  // Each bitmap's name and DIB are moved out of the temporary vector CoreBitmaps returns.
  for (auto& [name, dib] : bitmaps::CoreBitmaps()) RegisterResource(name, std::move(dib));
}

}  // namespace KivoMultiReg

}  // namespace kivo
