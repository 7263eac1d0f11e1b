// The core design-time package: the palette page "Kivo Tarsel" with the core's five components,
// and the editors of form-stored dictionaries, dictionary names and reader identifiers.
//
// `Register` is what a form designer calls once it has loaded the package (the package's entry
// point calls it, see KivoMultiRegPackage.cpp); the unit does nothing when loaded. The editors
// work on the live registries of the core (KivoDDReaderStorage, KivoDDStorage), so the host has
// the core initialised (kivo/core/KivoCore.h) while it uses them.
//
//   kivo::TKivoCore core;
//   kivo::KivoMultiReg::Register();
//   auto editor = kivo::GetComponentEditor(stream_dd, &designer);   // a TDictionaryEditor
//   editor->ExecuteVerb(3);                                          // "Clear dictionary"
#pragma once

#include <functional>
#include <string>

#include "kivo/rtl/design/DesignIntf.h"

namespace kivo {

// The filter of the dialog that loads a dictionary file: each format's description and patterns.
inline constexpr const char* SDictionaryFilter =
    "All (*.ktc;*.lng;*.ktf;*.kbf)|*.ktc;*.lng;*.ktf;*.kbf|KivoTextCSV (*.ktc;*.lng)|*.ktc;*.lng|"
    "KivoTextDFM (*.ktf)|*.ktf|KivoBinary (*.kbf)|*.kbf|ANY (*.*)|*.*";

// The component editor of TKivoMultiStreamDD: four commands that edit the dictionary bytes stored
// in the form.
//
//   0 "Edit dictionary..."            runs the edit operation of the Dictionary property's editor
//   1 "Load dictionary from file..."  an open dialog; the chosen file's bytes replace the stored
//                                     ones as they are (format and DDReaderID unchecked); the
//                                     designer is told
//   2 "Save dictionary to file ..."   a save dialog; the stored bytes are written to the chosen
//                                     file; the form has not changed
//   3 "Clear dictionary"              empties the stored bytes; the designer is told
//
// A cancelled dialog changes nothing. No command touches the records that the dictionary may
// have loaded already.
// The overridable operations, in their fixed slot order: ExecuteVerb, GetVerb, GetVerbCount.
class TDictionaryEditor : public TComponentEditor {
  KIVO_CLASS(TDictionaryEditor, TComponentEditor)

  using TComponentEditor::TComponentEditor;

  // Runs the base operation, then command `index`; any other index does nothing more.
  // Throws: the file stream's error when the chosen file cannot be read (load) or created
  // (save): EFOpenError, EReadError, EFCreateError, EWriteError; the dialog is freed and the
  // designer not told.
  void ExecuteVerb(int index) override;
  // The command's menu text; the empty text for any other index.
  std::string GetVerb(int index) override;
  // 4.
  int GetVerbCount() override;

  // The callback of command 0, called with each class-typed property's editor: runs the edit
  // operation of the one named "Dictionary" (letter case ignored) and ignores the others.
  void RunPropertyEditor(IProperty& prop);
};

// The property editor of every property named Dictionary of type TMultiDictionary: shows the type
// and the number of bytes stored, "(TMultiDictionary) Size: 1234"; read-only, with a dialog.
class TDictionaryProperty : public TClassProperty {
  KIVO_CLASS(TDictionaryProperty, TClassProperty)

  using TClassProperty::TClassProperty;

  // paDialog and paReadOnly.
  TPropertyAttributes GetAttributes() override;
  // "(" + the type's name + ") Size: " + the stored bytes' count in decimal.
  std::string GetValue() override;
};

// The property editor of DDReaderID of TCustomMultiReaderDD: the registered reader identifiers.
class TDDReaderIDProperty : public TStringProperty {
  KIVO_CLASS(TDDReaderIDProperty, TStringProperty)

  using TStringProperty::TStringProperty;

  // paValueList, paSortList, paMultiSelect and paRevertable; not read-only, so a value the list
  // does not offer can be typed.
  TPropertyAttributes GetAttributes() override;
  // The base's values, then each identifier of KivoDDReaderStorage in its (ascending) order.
  void GetValues(const std::function<void(const std::string&)>& proc) override;
};

// The property editor of DDName of TMultiReplaceOption and TKivoMsgBox: the names of the
// dictionaries registered at the moment.
class TDDNameProperty : public TStringProperty {
  KIVO_CLASS(TDDNameProperty, TStringProperty)

  using TStringProperty::TStringProperty;

  // paValueList, paSortList, paMultiSelect and paRevertable.
  TPropertyAttributes GetAttributes() override;
  // The base's values, then the DDName of each dictionary of KivoDDStorage in its (ascending)
  // order.
  void GetValues(const std::function<void(const std::string&)>& proc) override;
};

namespace KivoMultiReg {

// Puts TKivoMultiFileDD, TKivoMultiStreamDD, TKivoMultiReplacer, TKivoMsgBox and
// TKivoMultiScreenEye on the palette page "Kivo Tarsel", then registers, in this order, the
// editors: TDictionaryProperty (TMultiDictionary, any class, "Dictionary"), TDDReaderIDProperty
// (string, TCustomMultiReaderDD, "DDReaderID"), TDDNameProperty (string, TMultiReplaceOption,
// "DDName"), TDDNameProperty (string, TKivoMsgBox, "DDName"), TDictionaryEditor
// (TKivoMultiStreamDD).
void Register();
// Registers the palette bitmaps of the five classes (resources named after each class in capital
// letters); the host's loader does this when it loads the package.
void RegisterResources();

}  // namespace KivoMultiReg

}  // namespace kivo
