/*
 * Maps Qt classes, by their QMetaObject, to handlers that set the texts of one Qt class, and
 * defines the standard handlers together with the global registry that holds them. Lookups climb
 * QMetaObject::superClass() to the nearest registered class, and a cache remembers each answer
 * until the next registration change. Each handler reads a text, asks TQtTexts for its answer and
 * calls the setter only when the answer differs. Item views keep the original texts as a string
 * list in each item's kOriginalRole data, so a later walk can look up the originals again.
 * InitializeQt fills the global registry through RegisterQtClassMethods, and FinalizeQt destroys
 * it.
 */
#include "kivo/qt/KivoQtClassMethod.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <string>

namespace kivo {

// Owned through this pointer: InitializeQt creates it and FinalizeQt deletes it.
TQtClassMethodStorage* KivoQtClassMethodStorage = nullptr;

void TQtClassMethodStorage::RegisterClassMethod(const QMetaObject* meta_class,
                                                TQtClassMethodProc proc) {
  if (meta_class == nullptr) return;
  // The cache is emptied because a new entry can become the nearest class of classes already
  // answered; for example, a cached QPushButton → QAbstractButton answer must turn into
  // QPushButton once QPushButton is registered.
  entries_[meta_class] = proc;
  nearest_.clear();
}

void TQtClassMethodStorage::UnRegisterClassMethod(const QMetaObject* meta_class) {
  // The cache is kept when nothing was erased, since no answer can have changed.
  if (entries_.erase(meta_class) != 0) nearest_.clear();
}

bool TQtClassMethodStorage::IsRegistered(const QMetaObject* meta_class) const {
  return entries_.count(meta_class) != 0;
}

const QMetaObject* TQtClassMethodStorage::GetNearstClass(const QMetaObject* meta_class) const {
  if (meta_class == nullptr) return nullptr;
  // A null answer is cached too, so a class with no registered ancestor is walked only once.
  auto cached = nearest_.find(meta_class);
  if (cached != nearest_.end()) return cached->second;
  // Walks from the class itself upward; for example, a QPushButton subclass passes QPushButton
  // (not registered) and stops at QAbstractButton.
  const QMetaObject* found = meta_class;
  while (found != nullptr && entries_.count(found) == 0) found = found->superClass();
  nearest_.emplace(meta_class, found);
  return found;
}

TQtClassMethodProc TQtClassMethodStorage::GetNearstClassMethod(
    const QMetaObject* meta_class) const {
  const QMetaObject* found = GetNearstClass(meta_class);
  // A non-null `found` is always a key of entries_, because every change clears the cache, so at()
  // does not throw; a class registered with a null handler yields null here.
  return found != nullptr ? entries_.at(found) : nullptr;
}

void TQtClassMethodStorage::Clear() {
  entries_.clear();
  nearest_.clear();
}

namespace {

// Sets the text named `slot` of `holder` through `set` when its answer differs from `current`.
template <class Set>
void Translate(TQtTexts& texts, QObject* holder, std::string_view slot, const QString& current,
               Set set) {
  // Calling the setter only on a difference leaves unchanged texts untouched.
  QString result = texts.Text(holder, slot, current);
  if (result != current) set(result);
}

// The slot name of the `what` text of the `index`th tab or item: "tab/2/text".
std::string IndexSlot(const char* kind, int index, const char* what) {
  // IndexSlot("tab", 2, "toolTip") gives "tab/2/toolTip".
  return std::string(kind) + "/" + std::to_string(index) + "/" + what;
}

// The texts of one item of an item view: each column's text and tool tip, the pairs kept in the
// item's data (column 0, kOriginalRole). `Item` is QTreeWidgetItem-like (column arguments).
template <class Item>
void TranslateTreeItem(TQtTexts& texts, QObject* view, Item* item, int columns) {
  // The list holds two entries per column: the text at 2*c and the tool tip at 2*c+1, so column 1
  // uses indices 2 and 3.
  QStringList pairs = item->data(0, kOriginalRole).toStringList();
  bool changed = false;
  for (int c = 0; c < columns; ++c) {
    QString text = item->text(c);
    QString result = texts.ItemText(view, pairs, 2 * c, text, changed);
    if (result != text) item->setText(c, result);
    QString tip = item->toolTip(c);
    result = texts.ItemText(view, pairs, 2 * c + 1, tip, changed);
    if (result != tip) item->setToolTip(c, result);
  }
  // Written back only when ItemText reported a change to the pairs, so items whose originals are
  // already stored are not touched again.
  if (changed) item->setData(0, kOriginalRole, pairs);
}

// The text and tool tip of a list or table item, the pairs kept in its kOriginalRole data.
template <class Item>
void TranslateItem(TQtTexts& texts, QObject* view, Item* item) {
  // Tables hand in null for empty cells and missing header items; these are skipped.
  if (item == nullptr) return;
  // Here the text is at index 0 and the tool tip at index 1 of the pairs.
  QStringList pairs = item->data(kOriginalRole).toStringList();
  bool changed = false;
  QString text = item->text();
  QString result = texts.ItemText(view, pairs, 0, text, changed);
  if (result != text) item->setText(result);
  QString tip = item->toolTip();
  result = texts.ItemText(view, pairs, 1, tip, changed);
  if (result != tip) item->setToolTip(result);
  if (changed) item->setData(kOriginalRole, pairs);
}

void Proc_QLabel(TQtTexts& texts, QObject* object) {
  // Widget-level texts come first, as in every widget handler here.
  Proc_QWidget(texts, object);
  auto* label = static_cast<QLabel*>(object);
  Translate(texts, label, "text", label->text(), [&](const QString& v) { label->setText(v); });
}

void Proc_QAbstractButton(TQtTexts& texts, QObject* object) {
  auto* tool = qobject_cast<QToolButton*>(object);
  // Returns before Proc_QWidget, so nothing of such a button, its tool tip included, is set here;
  // its texts are left to the action's own handler.
  if (tool != nullptr && tool->defaultAction() != nullptr) return;
  Proc_QWidget(texts, object);
  auto* button = static_cast<QAbstractButton*>(object);
  Translate(texts, button, "text", button->text(), [&](const QString& v) { button->setText(v); });
}

void Proc_QGroupBox(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* box = static_cast<QGroupBox*>(object);
  Translate(texts, box, "title", box->title(), [&](const QString& v) { box->setTitle(v); });
}

template <class Edit>
void Proc_Placeholder(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  // One template serves the three edit classes, which share the placeholderText API; the user's
  // content is never read or set.
  auto* edit = static_cast<Edit*>(object);
  Translate(texts, edit, "placeholderText", edit->placeholderText(),
            [&](const QString& v) { edit->setPlaceholderText(v); });
}

void Proc_QComboBox(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* combo = static_cast<QComboBox*>(object);
  // Changing the current item's text of an editable combo box would change its edit text too.
  bool editable = combo->isEditable();
  // Saved before the items are renamed, because renaming the current item changes the edit text of
  // an editable combo box.
  QString edit_text = editable ? combo->currentText() : QString();
  for (int i = 0; i < combo->count(); ++i) {
    // Each item keeps one pair, for its text only, at index 0 of its kOriginalRole data.
    QStringList pairs = combo->itemData(i, kOriginalRole).toStringList();
    bool changed = false;
    QString text = combo->itemText(i);
    QString result = texts.ItemText(combo, pairs, 0, text, changed);
    if (result != text) combo->setItemText(i, result);
    if (changed) combo->setItemData(i, pairs, kOriginalRole);
  }
  // Puts the user's edit text back only when renaming altered it.
  if (editable && combo->currentText() != edit_text) combo->setEditText(edit_text);
  Translate(texts, combo, "placeholderText", combo->placeholderText(),
            [&](const QString& v) { combo->setPlaceholderText(v); });
}

void Proc_QListWidget(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* list = static_cast<QListWidget*>(object);
  for (int i = 0; i < list->count(); ++i) TranslateItem(texts, list, list->item(i));
}

void Proc_QTreeWidget(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* tree = static_cast<QTreeWidget*>(object);
  // One column count serves both the header item and every item.
  int columns = tree->columnCount();
  if (QTreeWidgetItem* header = tree->headerItem()) {
    TranslateTreeItem(texts, tree, header, columns);
  }
  // QTreeWidgetItemIterator also visits nested items, so every level of the tree is translated.
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    TranslateTreeItem(texts, tree, *it, columns);
  }
}

void Proc_QTableWidget(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* table = static_cast<QTableWidget*>(object);
  // The header items come first, then every cell; TranslateItem skips the null ones.
  for (int c = 0; c < table->columnCount(); ++c) {
    TranslateItem(texts, table, table->horizontalHeaderItem(c));
  }
  for (int r = 0; r < table->rowCount(); ++r) {
    TranslateItem(texts, table, table->verticalHeaderItem(r));
  }
  for (int r = 0; r < table->rowCount(); ++r) {
    for (int c = 0; c < table->columnCount(); ++c) TranslateItem(texts, table, table->item(r, c));
  }
}

void TranslateTabs(TQtTexts& texts, QTabBar* bar) {
  for (int i = 0; i < bar->count(); ++i) {
    // Slots are keyed by tab index with the bar as holder, so the same tab yields the same slot
    // whether it is reached from the tab bar or from its QTabWidget.
    Translate(texts, bar, IndexSlot("tab", i, "text"), bar->tabText(i),
              [&](const QString& v) { bar->setTabText(i, v); });
    Translate(texts, bar, IndexSlot("tab", i, "toolTip"), bar->tabToolTip(i),
              [&](const QString& v) { bar->setTabToolTip(i, v); });
    Translate(texts, bar, IndexSlot("tab", i, "whatsThis"), bar->tabWhatsThis(i),
              [&](const QString& v) { bar->setTabWhatsThis(i, v); });
  }
}

void Proc_QTabBar(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  TranslateTabs(texts, static_cast<QTabBar*>(object));
}

void Proc_QTabWidget(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  // The tab widget keeps its tabs' texts in its tab bar; so do the pairs, whichever of the two
  // a walk reaches first.
  TranslateTabs(texts, static_cast<QTabWidget*>(object)->tabBar());
}

void Proc_QToolBox(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* box = static_cast<QToolBox*>(object);
  for (int i = 0; i < box->count(); ++i) {
    // Slots like "item/0/text", keyed by page index.
    Translate(texts, box, IndexSlot("item", i, "text"), box->itemText(i),
              [&](const QString& v) { box->setItemText(i, v); });
    Translate(texts, box, IndexSlot("item", i, "toolTip"), box->itemToolTip(i),
              [&](const QString& v) { box->setItemToolTip(i, v); });
  }
}

void Proc_QMenu(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  auto* menu = static_cast<QMenu*>(object);
  QAction* action = menu->menuAction();
  // The title is kept as the menu action's text, so the lookup uses the action with slot "text"
  // while the setter goes through setTitle.
  Translate(texts, action, "text", action->text(), [&](const QString& v) { menu->setTitle(v); });
}

void Proc_QDialogButtonBox(TQtTexts& texts, QObject* object) {
  Proc_QWidget(texts, object);
  // buttons() also returns the standard buttons the box created itself, so their texts are looked
  // up under each button as holder.
  const QList<QAbstractButton*> buttons = static_cast<QDialogButtonBox*>(object)->buttons();
  for (QAbstractButton* button : buttons) {
    Translate(texts, button, "text", button->text(), [&](const QString& v) { button->setText(v); });
  }
}

void Proc_QAction(TQtTexts& texts, QObject* object) {
  // Proc_QWidget is not called: an action is not a widget.
  auto* action = static_cast<QAction*>(object);
  // The icon text and tool tip follow the text while the application has not set them apart;
  // such a derived text is left to follow the translated text.
  QString stripped = StrippedActionText(action->text());
  // Decided before the text is set, because setting the text changes the derived icon text and
  // tool tip; for example, text "&Open..." strips to "Open", so an icon text of "Open" counts as
  // derived and is left to follow.
  bool own_icon_text = action->iconText() != stripped;
  bool own_tool_tip = action->toolTip() != stripped;
  Translate(texts, action, "text", action->text(), [&](const QString& v) { action->setText(v); });
  if (own_icon_text) {
    Translate(texts, action, "iconText", action->iconText(),
              [&](const QString& v) { action->setIconText(v); });
  }
  if (own_tool_tip) {
    Translate(texts, action, "toolTip", action->toolTip(),
              [&](const QString& v) { action->setToolTip(v); });
  }
  Translate(texts, action, "statusTip", action->statusTip(),
            [&](const QString& v) { action->setStatusTip(v); });
  Translate(texts, action, "whatsThis", action->whatsThis(),
            [&](const QString& v) { action->setWhatsThis(v); });
}

}  // namespace

void Proc_QWidget(TQtTexts& texts, QObject* object) {
  // Every widget handler calls this first, so these four slots are looked up for every widget,
  // whatever its class.
  auto* widget = static_cast<QWidget*>(object);
  Translate(texts, widget, "windowTitle", widget->windowTitle(),
            [&](const QString& v) { widget->setWindowTitle(v); });
  Translate(texts, widget, "toolTip", widget->toolTip(),
            [&](const QString& v) { widget->setToolTip(v); });
  Translate(texts, widget, "statusTip", widget->statusTip(),
            [&](const QString& v) { widget->setStatusTip(v); });
  Translate(texts, widget, "whatsThis", widget->whatsThis(),
            [&](const QString& v) { widget->setWhatsThis(v); });
}

QString StrippedActionText(const QString& text) {
  QString s = text;
  // Every "..." is removed, not only a trailing one; for example, "&Save As..." becomes "Save As".
  s.remove(QStringLiteral("..."));
  for (qsizetype i = 0; i < s.size(); ++i) {
    // After removal the next character moves to index i and the loop steps past it, so "Fish &&
    // Chips" becomes "Fish & Chips".
    if (s.at(i) == u'&') s.remove(i, 1);  // the character after it stays, a second '&' too
  }
  return s.trimmed();
}

void RegisterQtClassMethods(TQtClassMethodStorage& storage) {
  // The order of these calls does not matter, because lookup goes by class and not by registration
  // order.
  storage.RegisterClassMethod(&QWidget::staticMetaObject, Proc_QWidget);
  storage.RegisterClassMethod(&QLabel::staticMetaObject, Proc_QLabel);
  storage.RegisterClassMethod(&QAbstractButton::staticMetaObject, Proc_QAbstractButton);
  storage.RegisterClassMethod(&QGroupBox::staticMetaObject, Proc_QGroupBox);
  storage.RegisterClassMethod(&QLineEdit::staticMetaObject, Proc_Placeholder<QLineEdit>);
  storage.RegisterClassMethod(&QTextEdit::staticMetaObject, Proc_Placeholder<QTextEdit>);
  storage.RegisterClassMethod(&QPlainTextEdit::staticMetaObject, Proc_Placeholder<QPlainTextEdit>);
  storage.RegisterClassMethod(&QComboBox::staticMetaObject, Proc_QComboBox);
  storage.RegisterClassMethod(&QListWidget::staticMetaObject, Proc_QListWidget);
  storage.RegisterClassMethod(&QTreeWidget::staticMetaObject, Proc_QTreeWidget);
  storage.RegisterClassMethod(&QTableWidget::staticMetaObject, Proc_QTableWidget);
  storage.RegisterClassMethod(&QTabBar::staticMetaObject, Proc_QTabBar);
  storage.RegisterClassMethod(&QTabWidget::staticMetaObject, Proc_QTabWidget);
  storage.RegisterClassMethod(&QToolBox::staticMetaObject, Proc_QToolBox);
  // Gives QDockWidget the same handler it would inherit from QWidget.
  storage.RegisterClassMethod(&QDockWidget::staticMetaObject, Proc_QWidget);
  storage.RegisterClassMethod(&QMenu::staticMetaObject, Proc_QMenu);
  storage.RegisterClassMethod(&QDialogButtonBox::staticMetaObject, Proc_QDialogButtonBox);
  storage.RegisterClassMethod(&QAction::staticMetaObject, Proc_QAction);
}

void InitializeQt() {
  // A second call keeps the existing registry and the changes made to it.
  if (KivoQtClassMethodStorage != nullptr) return;
  // Held in a unique_ptr while it is filled, so an exception from a registration frees it and
  // leaves the global null.
  auto storage = std::make_unique<TQtClassMethodStorage>();
  RegisterQtClassMethods(*storage);
  KivoQtClassMethodStorage = storage.release();
}

void FinalizeQt() {
  // Deleting null does nothing, so FinalizeQt may be called repeatedly.
  delete KivoQtClassMethodStorage;
  KivoQtClassMethodStorage = nullptr;
}

}  // namespace kivo
