// The example application's main window and its dialog, built in code. The main window is the
// one MainWindow.ui describes (the same object names and texts), built without Qt's form loader
// so that the example needs Qt's widgets alone.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <memory>

namespace kivo::example {

// The main window: a menu bar (File, Edit, Help), a tool bar with the File actions, and tabs
// holding a tree, a table with both headers and a form of labels, edits, a combo box and
// buttons; a dock with a list; a status bar with a message.
std::unique_ptr<QMainWindow> BuildMainWindow();

// The form of the main window's "Form" tab, on its own (the benchmark repeats it).
QWidget* BuildFormPage(QWidget* parent);

// The options dialog: a group of check and radio buttons and a button box (OK, Cancel).
std::unique_ptr<QDialog> BuildOptionsDialog(QWidget* parent);

}  // namespace kivo::example
