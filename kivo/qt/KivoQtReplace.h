// The walk over a Qt object tree with one of our dictionaries.
//
// KivoQtReplace hands an object, and on request everything below it, to the handler of its
// nearest registered class (KivoQtClassMethod.h). Below an object are the actions of a widget
// (QWidget::actions(), which reaches the actions of menus, menu bars and tool bars), then its
// children (QObject::children()), each of them walked the same way, depth first. Each object is
// handled at most once per walk, however many paths lead to it. The dictionary is ours: any
// dictionary that the registry KivoDDStorage holds under the option's DDName.
//
//   kivo::TQtReplaceOption option;
//   option.dd_name = "Main";
//   option.code_page = "65001";
//   kivo::KivoQtReplace(&main_window, option);
//   option.code_page = "1252";                   // another language, from the originals
//   kivo::KivoQtReplace(&main_window, option);
//   kivo::KivoQtRestore(&main_window);           // the texts the application set
//
// Translating is repeatable: a walk looks up the original of each text (KivoQtTexts.h), never
// what an earlier walk made of it.
//
// Threads: the Qt GUI thread only.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "kivo/qt/KivoQtClassMethod.h"
#include "kivo/qt/KivoQtTexts.h"

namespace kivo {

// The settings of one walk.
struct TQtReplaceOption {
  std::string dd_name;           // the dictionary, found in KivoDDStorage (letter case ignored)
  std::string code_page;         // the code page (target language) of every lookup
  std::string seq_no;            // the sequence number of every lookup
  bool replace_self = true;      // translate the object itself
  bool replace_children = true;  // translate its actions and children, recursively
  // Objects left out with everything below them: by objectName, or by class name (the object's
  // class or one it inherits, QObject::inherits).
  std::vector<std::string> excluded_names;
  std::vector<std::string> excluded_classes;
};

// The counts of one walk.
struct TQtReplaceResult {
  int objects = 0;  // objects handed to a handler
  int changed = 0;  // texts set to another value
};

// Walks `object` as `option` asks, with the handlers of `storage` (null: KivoQtClassMethodStorage)
// and the dictionary of the option's DDName. Nothing happens for a null object, without
// KivoDDStorage or without a dictionary of that name (as the core's walk). `on_change`, when
// set, is told of every text changed.
// Throws: what the dictionary raises while it loads, Exception SQtUnknownCodePage
// (KivoQtTexts.h) for a code page that does not convert; the objects handled before keep their
// texts and pairs. Exception "the Qt handler registry does not exist; call kivo::InitializeQt()
// first" without a registry.
TQtReplaceResult KivoQtReplace(QObject* object, const TQtReplaceOption& option,
                               const TQtTextChangedEvent& on_change = {},
                               const TQtClassMethodStorage* storage = nullptr);

// The same walk with `texts` for the lookups, for a caller that holds its own IDataLocate.
TQtReplaceResult KivoQtReplaceWith(QObject* object, TQtTexts& texts, const TQtReplaceOption& option,
                                   const TQtClassMethodStorage* storage = nullptr);

// Sets every text of `object` and everything below it back to its stored original: a walk
// without a dictionary.
// Throws: Exception without a registry (as KivoQtReplace).
TQtReplaceResult KivoQtRestore(QObject* object, const TQtClassMethodStorage* storage = nullptr);

// Message format of a walk without a registry.
inline constexpr const char* SQtNoRegistry =
    "the Qt handler registry does not exist; call kivo::InitializeQt() first";

}  // namespace kivo
