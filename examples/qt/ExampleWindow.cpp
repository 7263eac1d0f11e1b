/*
 * Builds the example application's widgets in code and hands back the top-level windows. Every
 * widget, layout and action is created with a parent, so Qt deletes it with that parent; only the
 * main window and the dialog are returned as unique_ptr owners. Each object gets an object name,
 * and visible texts carry '&' mnemonics. BuildMainWindow calls BuildFormPage for its first tab,
 * while BuildOptionsDialog stands alone and can be given any parent.
 */
#include "ExampleWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kivo::example {

// The page is created under `parent` and returned as a raw pointer, so whoever holds `parent` (or
// receives the page later) owns it. Each row pairs a label with its field through QFormLayout.
QWidget* BuildFormPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName("formPage");
  auto* layout = new QFormLayout(page);
  auto* name = new QLineEdit(page);
  name->setObjectName("nameEdit");
  name->setPlaceholderText("First and last name");
  auto* name_label = new QLabel("&Name:", page);
  name_label->setObjectName("nameLabel");
  // setBuddy ties the label's "&N" mnemonic to the edit, so Alt+N moves focus to the field. The
  // same applies to E-mail and Country; "Notes:" has no mnemonic and no buddy.
  name_label->setBuddy(name);
  layout->addRow(name_label, name);
  auto* mail = new QLineEdit(page);
  mail->setObjectName("mailEdit");
  mail->setPlaceholderText("name@example.org");
  mail->setToolTip("Where we send the receipt");
  auto* mail_label = new QLabel("&E-mail:", page);
  mail_label->setObjectName("mailLabel");
  mail_label->setBuddy(mail);
  layout->addRow(mail_label, mail);
  auto* country = new QComboBox(page);
  country->setObjectName("countryCombo");
  country->addItems({"Germany", "France", "United Kingdom"});
  auto* country_label = new QLabel("&Country:", page);
  country_label->setObjectName("countryLabel");
  country_label->setBuddy(country);
  layout->addRow(country_label, country);
  auto* notes = new QPlainTextEdit(page);
  notes->setObjectName("notesEdit");
  notes->setPlaceholderText("Anything we should know");
  auto* notes_label = new QLabel("Notes:", page);
  notes_label->setObjectName("notesLabel");
  layout->addRow(notes_label, notes);
  // The buttons share one child widget with a horizontal layout, so addRow with a single widget
  // spans both form columns. The stretch keeps the check box on the left and Clear and Save on the
  // right.
  auto* buttons = new QWidget(page);
  buttons->setObjectName("buttons");
  auto* row = new QHBoxLayout(buttons);
  auto* save = new QPushButton("&Save", buttons);
  save->setObjectName("saveButton");
  save->setToolTip("Save the customer");
  auto* clear = new QPushButton("C&lear", buttons);
  clear->setObjectName("clearButton");
  auto* subscribe = new QCheckBox("Subscribe to the newsletter", buttons);
  subscribe->setObjectName("subscribeCheck");
  row->addWidget(subscribe);
  row->addStretch();
  row->addWidget(clear);
  row->addWidget(save);
  layout->addRow(buttons);
  return page;
}

std::unique_ptr<QMainWindow> BuildMainWindow() {
  auto window = std::make_unique<QMainWindow>();
  window->setObjectName("MainWindow");
  window->setWindowTitle("Customers");
  window->resize(720, 480);

  // The actions are children of the window. Open and Save are added to both the File menu and the
  // tool bar as the same QAction objects, so one change of their text shows in both places.
  auto* open = new QAction("&Open...", window.get());
  open->setObjectName("actionOpen");
  open->setStatusTip("Open a customer file");
  auto* save = new QAction("&Save", window.get());
  save->setObjectName("actionSave");
  save->setStatusTip("Save the customer file");
  auto* quit = new QAction("E&xit", window.get());
  quit->setObjectName("actionExit");
  auto* copy = new QAction("&Copy", window.get());
  copy->setObjectName("actionCopy");
  auto* paste = new QAction("&Paste", window.get());
  paste->setObjectName("actionPaste");
  auto* about = new QAction("&About...", window.get());
  about->setObjectName("actionAbout");

  QMenu* file = window->menuBar()->addMenu("&File");
  file->setObjectName("menuFile");
  file->addAction(open);
  file->addAction(save);
  file->addSeparator();
  file->addAction(quit);
  QMenu* edit = window->menuBar()->addMenu("&Edit");
  edit->setObjectName("menuEdit");
  edit->addAction(copy);
  edit->addAction(paste);
  QMenu* help = window->menuBar()->addMenu("&Help");
  help->setObjectName("menuHelp");
  help->addAction(about);

  QToolBar* tools = window->addToolBar("File");
  tools->setObjectName("fileToolBar");
  // Text-only buttons are used because no action has an icon; the tool bar shows the action texts.
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tools->addAction(open);
  tools->addAction(save);

  auto* tabs = new QTabWidget(window.get());
  tabs->setObjectName("tabs");
  // The form is built under `tabs` and then taken into the tab widget. The tab tool tip uses index
  // 0 because the form is the first tab added.
  tabs->addTab(BuildFormPage(tabs), "&Form");
  tabs->setTabToolTip(0, "The customer's details");

  auto* tree = new QTreeWidget(tabs);
  tree->setObjectName("ordersTree");
  tree->setHeaderLabels({"Order", "Status"});
  // The top-level items have an empty Status column, and their children are parented to them.
  // expandAll afterwards makes every row visible.
  auto* open_orders = new QTreeWidgetItem(tree, QStringList{"Open orders", ""});
  new QTreeWidgetItem(open_orders, QStringList{"Chair", "Shipped"});
  new QTreeWidgetItem(open_orders, QStringList{"Table", "Waiting"});
  auto* closed = new QTreeWidgetItem(tree, QStringList{"Closed orders", ""});
  new QTreeWidgetItem(closed, QStringList{"Lamp", "Delivered"});
  tree->expandAll();
  tabs->addTab(tree, "&Orders");

  auto* table = new QTableWidget(3, 3, tabs);
  table->setObjectName("pricesTable");
  table->setHorizontalHeaderLabels({"Article", "Price", "Stock"});
  table->setVerticalHeaderLabels({"First", "Second", "Third"});
  const char* articles[] = {"Chair", "Table", "Lamp"};
  for (int r = 0; r < 3; ++r) {
    table->setItem(r, 0, new QTableWidgetItem(articles[r]));
    // The price is 20 × (row + 1), so Chair, Table and Lamp show 20, 40 and 60. Row 1 (Table) is
    // the only one marked "Sold out".
    table->setItem(r, 1, new QTableWidgetItem(QString::number(20 * (r + 1))));
    table->setItem(r, 2, new QTableWidgetItem(r == 1 ? "Sold out" : "In stock"));
  }
  tabs->addTab(table, "&Prices");
  window->setCentralWidget(tabs);

  // The dock's list is parented to the dock, and setWidget makes it the dock's content, shown in
  // the right dock area.
  auto* dock = new QDockWidget("History", window.get());
  dock->setObjectName("historyDock");
  auto* history = new QListWidget(dock);
  history->setObjectName("historyList");
  history->addItems({"Customer created", "Address changed"});
  dock->setWidget(history);
  window->addDockWidget(Qt::RightDockWidgetArea, dock);

  window->statusBar()->showMessage("Ready");
  return window;
}

// The dialog is created under `parent`, which may be null, and its children are parented to the
// dialog or to its group box. The returned unique_ptr owns the dialog.
std::unique_ptr<QDialog> BuildOptionsDialog(QWidget* parent) {
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setObjectName("OptionsDialog");
  dialog->setWindowTitle("Options");
  auto* layout = new QVBoxLayout(dialog.get());
  auto* group = new QGroupBox("Start-up", dialog.get());
  group->setObjectName("startupGroup");
  auto* group_layout = new QVBoxLayout(group);
  auto* restore = new QCheckBox("Open the last file", group);
  restore->setObjectName("restoreCheck");
  group_layout->addWidget(restore);
  auto* empty = new QRadioButton("Start empty", group);
  empty->setObjectName("emptyRadio");
  group_layout->addWidget(empty);
  layout->addWidget(group);
  // The box holds Qt's standard OK and Cancel buttons, whose texts come from Qt rather than from
  // this code.
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
  buttons->setObjectName("buttonBox");
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace kivo::example
