// The Qt handler registry: which procedure translates the texts of which Qt class.
//
// A handler (TQtClassMethodProc) knows where objects of one Qt class keep their texts and sets
// each of them to what TQtTexts answers. TQtClassMethodStorage maps classes, by their
// QMetaObject, to handlers; the walk (KivoQtReplace.h) asks it for the handler of the nearest
// registered class of each object it visits: the object's own class when it is registered, else
// the closest ancestor found through QMetaObject::superClass(). So an application's own subclass
// of QPushButton is translated as a button without registering anything.
//
//   kivo::TKivoQt qt;   // the global registry with the standard handlers, for a scope
//   kivo::KivoQtClassMethodStorage->RegisterClassMethod(&MyChart::staticMetaObject,
//                                                       Proc_MyChart);
//
// The standard handlers, by class (each one translates the texts of QWidget first):
//
//   QWidget            windowTitle, toolTip, statusTip, whatsThis (every widget)
//   QLabel             text
//   QAbstractButton    text (push, tool, check and radio buttons); a tool button with a default
//                      action shows the action's texts and is left to the action
//   QGroupBox          title
//   QLineEdit, QTextEdit, QPlainTextEdit   placeholderText (never the user's text)
//   QComboBox          each item's text, placeholderText; an editable combo box keeps its edit
//                      text
//   QListWidget        each item's text and toolTip
//   QTreeWidget        the header item's and each item's text and toolTip, every column
//   QTableWidget       each item's text and toolTip, both headers' items
//   QTabBar            each tab's text, toolTip and whatsThis
//   QTabWidget         as its QTabBar (the texts are kept on the tab bar)
//   QToolBox           each item's text and toolTip
//   QDockWidget        as QWidget (its title is the windowTitle)
//   QMenu              its title, kept on its menuAction as the action's text
//   QDialogButtonBox   the text of each button, standard buttons included
//   QAction            text, iconText and toolTip when set apart from the text, statusTip,
//                      whatsThis
//
// Rich text and '&' accelerators are looked up as they stand. A main window's status bar message
// is the application's, and stays.
//
// Threads: the Qt GUI thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <unordered_map>

#include "kivo/qt/KivoQtTexts.h"

namespace kivo {

// A handler: sets the texts of `object`, which is of the class it was registered for (or a
// descendant), to what `texts` answers for each.
using TQtClassMethodProc = void (*)(TQtTexts& texts, QObject* object);

// The registry: at most one handler per class.
class TQtClassMethodStorage {
 public:
  TQtClassMethodStorage() = default;
  TQtClassMethodStorage(const TQtClassMethodStorage&) = delete;
  TQtClassMethodStorage& operator=(const TQtClassMethodStorage&) = delete;

  // Registers `proc` for `meta_class`, replacing the handler it had. A null handler leaves the
  // objects of the class (and of its descendants without a handler of their own) untranslated,
  // whatever their ancestors have registered. A null class is ignored.
  void RegisterClassMethod(const QMetaObject* meta_class, TQtClassMethodProc proc);
  // Removes the handler of exactly `meta_class`; an ancestor's is never removed.
  void UnRegisterClassMethod(const QMetaObject* meta_class);
  // True when `meta_class` itself has an entry.
  bool IsRegistered(const QMetaObject* meta_class) const;
  // The class of the nearest registered ancestor of `meta_class` (itself included), or null.
  const QMetaObject* GetNearstClass(const QMetaObject* meta_class) const;
  // The handler of that class, or null (none registered, or registered as null).
  TQtClassMethodProc GetNearstClassMethod(const QMetaObject* meta_class) const;
  // Removes every entry.
  void Clear();

 private:
  std::unordered_map<const QMetaObject*, TQtClassMethodProc> entries_;
  // The nearest registered class of each class asked for; emptied by every change.
  mutable std::unordered_map<const QMetaObject*, const QMetaObject*> nearest_;
};

// Registers the standard handlers (above) in `storage`, replacing those it has.
void RegisterQtClassMethods(TQtClassMethodStorage& storage);

// The global registry; null before InitializeQt and after FinalizeQt.
extern TQtClassMethodStorage* KivoQtClassMethodStorage;
// Creates KivoQtClassMethodStorage with the standard handlers; nothing when it exists.
void InitializeQt();
// Destroys KivoQtClassMethodStorage; nothing when it does not exist.
void FinalizeQt();

// InitializeQt and FinalizeQt for a scope.
class TKivoQt {
 public:
  TKivoQt() { InitializeQt(); }
  ~TKivoQt() { FinalizeQt(); }
  TKivoQt(const TKivoQt&) = delete;
  TKivoQt& operator=(const TKivoQt&) = delete;
};

// The handler of QWidget: windowTitle, toolTip, statusTip, whatsThis. Handlers of widget
// classes call it first.
// REQUIRES: `object` is a QWidget.
void Proc_QWidget(TQtTexts& texts, QObject* object);

// '&' accelerators taken out ("&&" is a literal '&'), "..." taken out, spaces trimmed: what
// QAction shows as its icon text and tool tip while they are not set apart from its text.
QString StrippedActionText(const QString& text);

}  // namespace kivo
