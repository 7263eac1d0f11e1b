/*
 * Tests the Qt side of translation: TQtClassMethodStorage, which maps a QMetaObject to a handler
 * and answers with the nearest registered ancestor, StrippedActionText, and the standard handlers
 * that RegisterQtClassMethods installs, as KivoQtReplace and KivoQtRestore drive them over sample
 * widgets. Each handler case builds a widget tree and checks it with a prefix, so one check serves
 * both translated and restored states. One dictionary serves every case: it holds each sample text
 * under two code pages, and the option passed to a walk chooses which of them is used.
 */
#include "kivo/qt/KivoQtClassMethod.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "kivo/qt/KivoQtReplace.h"
#include "support/QtApplication.h"

namespace kivo {
namespace {

using testing::QtDictionary;

// An application's own button class, with a class of its own in Qt's meta-object system.
class ColourButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;
};

// Two unregistered levels above a Qt class give the storage something to search through; Q_OBJECT
// gives each class its own meta-object, produced by the moc file included at the end.
class RoundColourButton : public ColourButton {
  Q_OBJECT

 public:
  using ColourButton::ColourButton;
};

// Two handlers that do nothing and differ only by address, so a test can see which one was found.
void ProcA(TQtTexts&, QObject*) {}
void ProcB(TQtTexts&, QObject*) {}

TEST(TQtClassMethodStorage, FindsTheNearestRegisteredAncestor) {
  TQtClassMethodStorage storage;
  RegisterQtClassMethods(storage);
  const QMetaObject* round = &RoundColourButton::staticMetaObject;
  // The search passes QPushButton by and stops at QAbstractButton, so QPushButton has no entry of
  // its own among the standard ones.
  EXPECT_EQ(storage.GetNearstClass(round), &QAbstractButton::staticMetaObject);
  EXPECT_EQ(storage.GetNearstClass(&QStatusBar::staticMetaObject), &QWidget::staticMetaObject);
  // QObject has no entry and no ancestor, so the answer is null.
  EXPECT_EQ(storage.GetNearstClass(&QObject::staticMetaObject), nullptr);

  // Registering an ancestor between the object's class and the one found before takes over.
  storage.RegisterClassMethod(&ColourButton::staticMetaObject, ProcA);
  EXPECT_EQ(storage.GetNearstClass(round), &ColourButton::staticMetaObject);
  EXPECT_EQ(storage.GetNearstClassMethod(round), ProcA);
  // Registering again replaces the handler.
  storage.RegisterClassMethod(&ColourButton::staticMetaObject, ProcB);
  EXPECT_EQ(storage.GetNearstClassMethod(round), ProcB);
  // A null handler stops the search: no handler, whatever the ancestors have.
  storage.RegisterClassMethod(round, nullptr);
  // An entry with a null handler is still found, so the search stops there and returns no handler,
  // unlike a class with no entry at all.
  EXPECT_EQ(storage.GetNearstClass(round), round);
  EXPECT_EQ(storage.GetNearstClassMethod(round), nullptr);
  // Unregistering removes only the class's own entry.
  storage.UnRegisterClassMethod(round);
  // The second call finds no entry and changes nothing; ColourButton's ProcB is found again.
  storage.UnRegisterClassMethod(round);
  EXPECT_EQ(storage.GetNearstClassMethod(round), ProcB);
  storage.UnRegisterClassMethod(&ColourButton::staticMetaObject);
  EXPECT_EQ(storage.GetNearstClass(round), &QAbstractButton::staticMetaObject);
  // Removing the application's entries leaves the standard QAbstractButton entry in place.
  EXPECT_TRUE(storage.IsRegistered(&QAbstractButton::staticMetaObject));
  // A null class neither fails to register nor becomes findable: looking up null gives null.
  storage.RegisterClassMethod(nullptr, ProcA);
  EXPECT_EQ(storage.GetNearstClass(nullptr), nullptr);
}

TEST(TQtClassMethodStorage, TranslatesAnApplicationsSubclassAsItsNearestAncestor) {
  QtDictionary dictionary({{"Pick", "65001", "", "Wählen"}});
  RoundColourButton button(QStringLiteral("Pick"));
  TQtReplaceOption option = testing::QtOption("65001");
  // The subclass has no handler of its own, so the one found through QAbstractButton translates
  // its text.
  KivoQtReplace(&button, option);
  EXPECT_EQ(button.text(), QStringLiteral("Wählen"));
}

// What StrippedActionText makes of an action's text: what QAction shows as a derived icon text.
TEST(StrippedActionText, DropsAcceleratorsEllipsisAndSpaces) {
  // Ensures an application object exists before any QAction is made.
  testing::QtApplication();
  struct Case {
    QString text;
    QString stripped;
  } cases[] = {
      {"&Open...", "Open"},
      {"Save &As", "Save As"},
      {"Fish && Chips", "Fish & Chips"},
      {" &Help ", "Help"},
      {"", ""},
      {"Trailing &", "Trailing"},
  };
  // Cases: "&&" turns into "&", a trailing lone "&" is dropped, "..." is removed, and outer spaces
  // are trimmed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(StrippedActionText(c.text), c.stripped);
    QAction action(c.text);
    // The action has no icon text set, so Qt derives one from its text; both must agree.
    EXPECT_EQ(action.iconText(), c.stripped);  // the same rule as Qt's own
  }
}

// Every standard handler over a sample widget: its texts are translated ("DE " or "FR " before
// each original), the texts that are not the handler's stay, every walk starts from the
// originals, and a restoring walk gives back every original exactly.
struct HandlerCase {
  const char* name;
  // Returns a new widget that the caller owns; children are parented to it and go with it.
  std::function<QWidget*()> build;
  // Checks the texts; `de` is the prefix of the language ("" after restoring).
  std::function<void(QWidget*, const QString& de)> check;
};

// With an empty prefix, this gives back the original text, the expected state after a restore.
QString T(const QString& de, const char* text) { return de + QString::fromUtf8(text); }

std::vector<HandlerCase> HandlerCases() {
  return {
      {"QWidget",
       [] {
         auto* w = new QWidget;
         w->setWindowTitle("Window");
         w->setToolTip("Tip");
         w->setStatusTip("Status");
         w->setWhatsThis("What");
         return w;
       },
       [](QWidget* w, const QString& de) {
         EXPECT_EQ(w->windowTitle(), T(de, "Window"));
         EXPECT_EQ(w->toolTip(), T(de, "Tip"));
         EXPECT_EQ(w->statusTip(), T(de, "Status"));
         EXPECT_EQ(w->whatsThis(), T(de, "What"));
       }},
      {"QLabel with rich text and an accelerator",
       [] {
         // Rich text with an accelerator is looked up whole, as the key "<b>&Name</b>".
         auto* label = new QLabel("<b>&Name</b>");
         label->setToolTip("Tip");
         return label;
       },
       [](QWidget* w, const QString& de) {
         EXPECT_EQ(static_cast<QLabel*>(w)->text(), T(de, "<b>&Name</b>"));
         EXPECT_EQ(w->toolTip(), T(de, "Tip"));
       }},
      {"buttons",
       [] {
         auto* box = new QWidget;
         new QPushButton("&OK", box);
         new QCheckBox("Check", box);
         new QRadioButton("Radio", box);
         auto* tool = new QToolButton(box);
         tool->setText("Tool");
         return box;
       },
       [](QWidget* w, const QString& de) {
         // The check relies on findChildren returning the buttons in the order they were added to
         // the box.
         auto buttons = w->findChildren<QAbstractButton*>();
         ASSERT_EQ(buttons.size(), 4);
         EXPECT_EQ(buttons[0]->text(), T(de, "&OK"));
         EXPECT_EQ(buttons[1]->text(), T(de, "Check"));
         EXPECT_EQ(buttons[2]->text(), T(de, "Radio"));
         EXPECT_EQ(buttons[3]->text(), T(de, "Tool"));
       }},
      {"QGroupBox", [] { return new QGroupBox("Group"); },
       [](QWidget* w, const QString& de) {
         EXPECT_EQ(static_cast<QGroupBox*>(w)->title(), T(de, "Group"));
       }},
      {"edits keep the user's text",
       [] {
         auto* box = new QWidget;
         // "Name" is also a dictionary key, so the unchanged contents show that edits' texts are
         // skipped, not merely missing from the dictionary.
         auto* line = new QLineEdit("Name", box);
         line->setPlaceholderText("Line");
         auto* text = new QTextEdit("Name", box);
         text->setPlaceholderText("Text");
         auto* plain = new QPlainTextEdit("Name", box);
         plain->setPlaceholderText("Plain");
         return box;
       },
       [](QWidget* w, const QString& de) {
         auto* line = w->findChild<QLineEdit*>();
         auto* text = w->findChild<QTextEdit*>();
         auto* plain = w->findChild<QPlainTextEdit*>();
         EXPECT_EQ(line->placeholderText(), T(de, "Line"));
         EXPECT_EQ(text->placeholderText(), T(de, "Text"));
         EXPECT_EQ(plain->placeholderText(), T(de, "Plain"));
         EXPECT_EQ(line->text(), "Name");
         EXPECT_EQ(text->toPlainText(), "Name");
         EXPECT_EQ(plain->toPlainText(), "Name");
       }},
      {"QComboBox keeps its edit text",
       [] {
         auto* box = new QWidget;
         auto* fixed = new QComboBox(box);
         fixed->addItems({"Red", "Green"});
         // A placeholder on a fixed, non-editable combo box is translated like its items.
         fixed->setPlaceholderText("Colour");
         auto* editable = new QComboBox(box);
         editable->setEditable(true);
         editable->addItems({"Name", "Blue"});
         return box;
       },
       [](QWidget* w, const QString& de) {
         auto combos = w->findChildren<QComboBox*>();
         EXPECT_EQ(combos[0]->itemText(0), T(de, "Red"));
         EXPECT_EQ(combos[0]->itemText(1), T(de, "Green"));
         EXPECT_EQ(combos[0]->placeholderText(), T(de, "Colour"));
         EXPECT_EQ(combos[1]->itemText(0), T(de, "Name"));
         EXPECT_EQ(combos[1]->itemText(1), T(de, "Blue"));
         // Item 0 becomes "DE Name", yet the edit text stays "Name": what the user typed is kept.
         EXPECT_EQ(combos[1]->currentText(), "Name");
       }},
      {"QListWidget",
       [] {
         auto* list = new QListWidget;
         list->addItems({"One", "Two"});
         // Only item 1 has a tooltip; item 0 must not gain one.
         list->item(1)->setToolTip("Tip");
         return list;
       },
       [](QWidget* w, const QString& de) {
         auto* list = static_cast<QListWidget*>(w);
         EXPECT_EQ(list->item(0)->text(), T(de, "One"));
         EXPECT_EQ(list->item(1)->text(), T(de, "Two"));
         EXPECT_EQ(list->item(1)->toolTip(), T(de, "Tip"));
       }},
      {"QTreeWidget",
       [] {
         auto* tree = new QTreeWidget;
         tree->setHeaderLabels({"Name", "Size"});
         // Built with the tree as parent, so it is a top-level item; the child sits under it.
         auto* top = new QTreeWidgetItem(tree, QStringList{"Folder", "Big"});
         auto* child = new QTreeWidgetItem(top, QStringList{"File", "Small"});
         child->setToolTip(1, "Tip");
         return tree;
       },
       [](QWidget* w, const QString& de) {
         auto* tree = static_cast<QTreeWidget*>(w);
         EXPECT_EQ(tree->headerItem()->text(0), T(de, "Name"));
         EXPECT_EQ(tree->headerItem()->text(1), T(de, "Size"));
         QTreeWidgetItem* top = tree->topLevelItem(0);
         EXPECT_EQ(top->text(0), T(de, "Folder"));
         EXPECT_EQ(top->text(1), T(de, "Big"));
         EXPECT_EQ(top->child(0)->text(0), T(de, "File"));
         EXPECT_EQ(top->child(0)->toolTip(1), T(de, "Tip"));
       }},
      {"QTableWidget",
       [] {
         auto* table = new QTableWidget(2, 2);
         table->setHorizontalHeaderLabels({"Name", "Size"});
         table->setVerticalHeaderLabels({"First", "Second"});
         table->setItem(0, 0, new QTableWidgetItem("Cell"));
         table->item(0, 0)->setToolTip("Tip");
         // The check verifies the handler creates no items for empty cells.
         return table;  // the other cells have no item
       },
       [](QWidget* w, const QString& de) {
         auto* table = static_cast<QTableWidget*>(w);
         EXPECT_EQ(table->horizontalHeaderItem(0)->text(), T(de, "Name"));
         EXPECT_EQ(table->horizontalHeaderItem(1)->text(), T(de, "Size"));
         EXPECT_EQ(table->verticalHeaderItem(1)->text(), T(de, "Second"));
         EXPECT_EQ(table->item(0, 0)->text(), T(de, "Cell"));
         EXPECT_EQ(table->item(0, 0)->toolTip(), T(de, "Tip"));
         EXPECT_EQ(table->item(1, 1), nullptr);
       }},
      {"QTabWidget",
       [] {
         auto* tabs = new QTabWidget;
         tabs->addTab(new QWidget, "&General");
         tabs->addTab(new QWidget, "Advanced");
         tabs->setTabToolTip(1, "Tip");
         return tabs;
       },
       [](QWidget* w, const QString& de) {
         auto* tabs = static_cast<QTabWidget*>(w);
         EXPECT_EQ(tabs->tabText(0), T(de, "&General"));
         EXPECT_EQ(tabs->tabText(1), T(de, "Advanced"));
         EXPECT_EQ(tabs->tabToolTip(1), T(de, "Tip"));
       }},
      {"QTabBar",
       [] {
         auto* bar = new QTabBar;
         bar->addTab("One");
         bar->setTabWhatsThis(0, "What");
         return bar;
       },
       [](QWidget* w, const QString& de) {
         auto* bar = static_cast<QTabBar*>(w);
         EXPECT_EQ(bar->tabText(0), T(de, "One"));
         EXPECT_EQ(bar->tabWhatsThis(0), T(de, "What"));
       }},
      {"QToolBox",
       [] {
         auto* box = new QToolBox;
         box->addItem(new QWidget, "Page");
         box->setItemToolTip(0, "Tip");
         return box;
       },
       [](QWidget* w, const QString& de) {
         auto* box = static_cast<QToolBox*>(w);
         EXPECT_EQ(box->itemText(0), T(de, "Page"));
         EXPECT_EQ(box->itemToolTip(0), T(de, "Tip"));
       }},
      {"QDockWidget", [] { return new QDockWidget("Panel"); },
       [](QWidget* w, const QString& de) {
         auto* dock = static_cast<QDockWidget*>(w);
         EXPECT_EQ(dock->windowTitle(), T(de, "Panel"));
         // The dock's toggle action shows the translated title as well.
         EXPECT_EQ(dock->toggleViewAction()->text(), T(de, "Panel"));
       }},
      {"menus and actions, status bar message left alone",
       [] {
         auto* window = new QMainWindow;
         QMenu* file = window->menuBar()->addMenu("&File");
         QAction* open = file->addAction("&Open...");
         open->setStatusTip("Status");
         open->setWhatsThis("What");
         QAction* save = file->addAction("&Save");
         // Save has an icon text of its own, translated by itself; Open has none, so its icon text
         // must stay the one derived from its translated text.
         save->setIconText("Store");
         save->setToolTip("Tip");
         QMenu* recent = file->addMenu("Recent");
         recent->addAction("Clear");
         // "Name" is a dictionary key, yet the status bar message must stay as it is.
         window->statusBar()->showMessage("Name");
         return window;
       },
       [](QWidget* w, const QString& de) {
         auto* window = static_cast<QMainWindow*>(w);
         QList<QAction*> menus = window->menuBar()->actions();
         EXPECT_EQ(menus[0]->text(), T(de, "&File"));
         QMenu* file = menus[0]->menu();
         EXPECT_EQ(file->title(), T(de, "&File"));
         QList<QAction*> items = file->actions();
         EXPECT_EQ(items[0]->text(), T(de, "&Open..."));
         EXPECT_EQ(items[0]->statusTip(), T(de, "Status"));
         EXPECT_EQ(items[0]->whatsThis(), T(de, "What"));
         EXPECT_EQ(items[0]->iconText(), StrippedActionText(items[0]->text()));
         EXPECT_EQ(items[1]->text(), T(de, "&Save"));
         EXPECT_EQ(items[1]->iconText(), T(de, "Store"));
         EXPECT_EQ(items[1]->toolTip(), T(de, "Tip"));
         EXPECT_EQ(items[2]->menu()->title(), T(de, "Recent"));
         EXPECT_EQ(items[2]->menu()->actions()[0]->text(), T(de, "Clear"));
         EXPECT_EQ(window->statusBar()->currentMessage(), "Name");
       }},
      {"a tool button shows its default action's texts",
       [] {
         auto* button = new QToolButton;
         // Owned by the button, so deleting the button frees the action too.
         auto* action = new QAction("&Open...", button);
         action->setToolTip("Tip");
         button->setDefaultAction(action);
         return button;
       },
       [](QWidget* w, const QString& de) {
         auto* button = static_cast<QToolButton*>(w);
         // The button shows the action's stripped icon text: "DE &Open..." becomes "DE Open".
         EXPECT_EQ(button->text(), StrippedActionText(T(de, "&Open...")));  // its icon text
         EXPECT_EQ(button->toolTip(), T(de, "Tip"));
         // The button itself records no original text, so a restore goes through the action.
         EXPECT_EQ(TQtTexts::Original(button, "text"), QString());  // kept on the action
       }},
      {"QDialogButtonBox standard buttons",
       [] {
         auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
         box->addButton("Apply", QDialogButtonBox::ApplyRole);
         return box;
       },
       [](QWidget* w, const QString& de) {
         auto* box = static_cast<QDialogButtonBox*>(w);
         EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), T(de, "OK"));
         EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), T(de, "Cancel"));
         // The Apply button added by text is counted, but its text is not checked.
         EXPECT_EQ(box->buttons().size(), 3);
       }},
  };
}

// Every text of the samples, translated to "DE " and the text in UTF-8, and to "FR " and the
// text in code page 1252.
std::vector<std::vector<std::string>> SampleRows() {
  // Two rows for each of the 41 keys, one per code page, 82 rows in all.
  std::vector<std::vector<std::string>> rows;
  for (const char* key :
       {"Window",   "Tip",      "Status", "What",  "<b>&Name</b>", "&OK",      "Check",
        "Radio",    "Tool",     "Group",  "Line",  "Text",         "Plain",    "Red",
        "Green",    "Colour",   "Name",   "Blue",  "One",          "Two",      "Size",
        "Folder",   "Big",      "File",   "Small", "First",        "Second",   "Cell",
        "&General", "Advanced", "Page",   "Panel", "&File",        "&Open...", "&Save",
        "Store",    "Recent",   "Clear",  "OK",    "Cancel",       "Apply"}) {
    rows.push_back({key, "65001", "", std::string("DE ") + key});
    rows.push_back({key, "1252", "", std::string("FR ") + key});
  }
  return rows;
}

TEST(StandardQtHandlers, TranslateEverySampleWidgetAndRestoreItExactly) {
  QtDictionary dictionary(SampleRows());
  // Repeating German checks that a second walk does not prefix again; switching to French checks
  // that each walk starts from the originals; French after a restore checks that the originals
  // survived it.
  struct Step {
    const char* code_page;  // null: restore
    const char* prefix;
  } steps[] = {{"65001", "DE "}, {"65001", "DE "}, {"1252", "FR "}, {"65001", "DE "},
               {nullptr, ""},    {"1252", "FR "},  {nullptr, ""}};
  for (const HandlerCase& c : HandlerCases()) {
    SCOPED_TRACE(c.name);
    // Owns the whole tree; deleting the top widget frees its children too.
    std::unique_ptr<QWidget> widget(c.build());
    for (const Step& step : steps) {
      SCOPED_TRACE(step.code_page != nullptr ? step.code_page : "restore");
      if (step.code_page != nullptr) {
        KivoQtReplace(widget.get(), testing::QtOption(step.code_page));
      } else {
        KivoQtRestore(widget.get());
      }
      // An empty prefix after a restore makes every check expect the original text exactly.
      c.check(widget.get(), QString::fromLatin1(step.prefix));
    }
  }
}

}  // namespace
}  // namespace kivo

#include "KivoQtClassMethod_test.moc"
