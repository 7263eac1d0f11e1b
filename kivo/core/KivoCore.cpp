// The core's start-up: its class list and its registries. This is the one unit that knows every
// unit of the core.
#include "kivo/core/KivoCore.h"

#include "kivo/core/HashList.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMsgBox.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiReplace.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/core/KivoMultiScreen.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/controls/ControlClasses.h"

namespace kivo {
namespace {

// The core's class list: every class of the core registers here and nowhere else, so that form
// files find them by name whatever the link order, also in a program that never names them in
// code, whose static link would otherwise drop them.
void RegisterCoreClasses() {
  RegisterControlClasses();
  RegisterClasses({
      // Hash lists, readers and their registry.
      TKivoHashList::StaticClass(),
      TCustomDDReader::StaticClass(),
      TCustomStreamDDReader::StaticClass(),
      TCustomTextStreamDDReader::StaticClass(),
      TTextCSVStreamDDReader::StaticClass(),
      TTextDFMStreamDDReader::StaticClass(),
      TBinaryStreamDDReader::StaticClass(),
      TKivoMultiStreamDDReaderStorage::StaticClass(),
      // Dictionaries and their registry.
      TDDFieldsOption::StaticClass(),
      TCustomMultiDD::StaticClass(),
      TKivoMultiDDStorage::StaticClass(),
      TMultiDictionary::StaticClass(),
      TCustomMultiReaderDD::StaticClass(),
      TKivoMultiFileDD::StaticClass(),
      TKivoMultiStreamDD::StaticClass(),
      // Class handlers, the walk and the components that translate.
      TClassMethod::StaticClass(),
      TMultiClassMethodStorage::StaticClass(),
      TMultiReplaceOption::StaticClass(),
      TKivoMsgBox::StaticClass(),
      TReplaceCom::StaticClass(),
      TUnReplaceCom::StaticClass(),
      TReplaceComs::StaticClass(),
      TUnReplaceComs::StaticClass(),
      TKivoMultiReplacer::StaticClass(),
      TMultiReplaceCom2::StaticClass(),
      TMultiReplaceComs2::StaticClass(),
      TMultiReplaceForm::StaticClass(),
      TMultiReplaceForms::StaticClass(),
      TMultiReplaceData::StaticClass(),
      TMultiReplaceDatas::StaticClass(),
      TKivoMultiScreenEye::StaticClass(),
  });
}

int core_init_count = 0;

}  // namespace

void InitializeCore() {
  if (core_init_count++ > 0) return;
  RegisterCoreClasses();
  // 1. The class-handler registry with the standard handlers.
  InitializeClassMethods();
  // 2. The reader registry with the built-in readers.
  KivoDDReaderStorage = new TKivoMultiStreamDDReaderStorage();
  RegisterBuiltInReaders(*KivoDDReaderStorage);
  // 3. The dictionary registry.
  KivoDDStorage = new TKivoMultiDDStorage();
}

void FinalizeCore() {
  if (core_init_count == 0 || --core_init_count > 0) return;
  // Freeing the dictionary registry frees the dictionaries still registered; it is taken out of
  // the global first, so that their destructors skip the registry step.
  TKivoMultiDDStorage* storage = KivoDDStorage;
  storage->ClearDD();
  KivoDDStorage = nullptr;
  delete storage;
  delete KivoDDReaderStorage;
  KivoDDReaderStorage = nullptr;
  FinalizeClassMethods();
}

}  // namespace kivo
