// Dialogs: the three modal dialogs of the platform, as a replaceable service; and the common
// dialog components a form designer drops on a form.
//
// `ShowMessage` shows a text with an OK button, `MessageDlg` a text with a title of its dialog
// type and a set of buttons, `MessageBoxA` the system message box with a caption and a button
// layout chosen by flags. Each free function calls the current `TDialogService`. Without an
// installed service that is the terminal service: it writes the dialog to standard error and,
// when standard input is a terminal, reads the chosen button from it.
//
//   if (kivo::MessageDlg("Save changes?", kivo::mtConfirmation, {kivo::mbYes, kivo::mbNo}, 0) ==
//       kivo::mrYes) {
//     Save();
//   }
//
//   // In a test: every dialog goes to `recorder` until `guard` leaves the scope.
//   kivo::TScopedDialogService guard(recorder);
//
// The dialog components (TOpenDialog, TSaveDialog, TFontDialog, TColorDialog, TPrintDialog,
// TPrinterSetupDialog, TPageSetupDialog, TFindDialog, TReplaceDialog, TTaskDialog) keep the
// settings a form file gives them; nothing here shows them. Their texts for the user are an open
// or save dialog's Title and the descriptions in its Filter, and a task dialog's Caption, Title,
// Text, ExpandedText, FooterText, VerificationText and the captions of its buttons. A Filter is
// pairs of a description and its patterns, all separated by '|':
//
//   dialog->SetFilter("Text files (*.txt)|*.txt|All files|*.*");
//
// Threads: dialogs are modal user-interface calls; use them and switch the service from the
// user-interface thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Set.h"
#include "kivo/rtl/controls/Graphics.h"

namespace kivo {

// The kind of a MessageDlg dialog; it gives the dialog's title.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons a MessageDlg dialog can offer, in the order in which it shows them.
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Modal results: what MessageDlg answers for the button chosen (mbHelp closes no dialog).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

// MessageBoxA flags. The low four bits choose the buttons, the next four the icon, the next
// four the default button.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x0;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;

// MessageBoxA results: the button chosen.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The dialogs. An implementation shows them however it can and answers the button chosen.
class TDialogService {
 public:
  virtual ~TDialogService() = default;

  // Shows `text` with an OK button and returns once it is acknowledged.
  virtual void ShowMessage(const std::string& text) = 0;
  // Shows `text` under the title of `type` with `buttons`; returns the chosen button's modal
  // result (mrYes for mbYes, …).
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                         int help_context) = 0;
  // Shows `text` under `caption` with the buttons of `flags`; returns the chosen button's ID
  // (IDOK, IDCANCEL, …). `window` is the handle of the parent window, 0 for none.
  virtual int MessageBoxA(uint32_t window, const std::string& text, const std::string& caption,
                          uint32_t flags) = 0;
};

// The terminal service: dialogs as text on a stream, answers read from another.
//
// A dialog is written as three lines: the title, the text, the choices ("[Y]es [N]o [C]ancel").
// The title of ShowMessage, and of MessageDlg with mtCustom, is the application title; of
// MessageDlg otherwise "Warning", "Error", "Information" or "Confirmation"; of MessageBoxA the
// caption. MessageDlg lists its buttons in the order of TMsgDlgBtn; MessageBoxA in the order of
// its layout (OK Cancel; Abort Retry Ignore; Yes No Cancel; Yes No; Retry Cancel); a button
// layout outside MB_OK … MB_RETRYCANCEL is taken as MB_OK. The icon bits and the window handle
// are not used.
//
// Default button: for MessageDlg mbOK, else mbYes, else mbRetry, else the first button listed;
// for MessageBoxA the button that MB_DEFBUTTON1 … 3 selects, or the first one when the layout
// has fewer buttons.
//
// Without interaction the service answers the default button and reads nothing. With
// interaction it writes the prompt "> " and reads a line; leading and trailing blanks do not
// count. The answer is a button's caption or its shortcut, the letter in brackets, both without
// regard to ASCII letter case. A button's shortcut is the first letter of its caption that no
// button listed before it has taken. An empty line or the end of input takes the default
// button; an answer that names no button writes "Unknown answer "<answer>"" and asks again, and
// after kMaxAttempts such answers the default button is taken. Choosing Help writes
// "Help context <n>" and asks again, counting as an attempt. A MessageDlg with no button other
// than Help reads nothing and answers mrNone.
class TTerminalDialogService : public TDialogService {
 public:
  // The number of answers that are read for one dialog before the default button is taken.
  static constexpr int kMaxAttempts = 3;

  // A service that writes to `out` and, when `interactive`, reads answers from `in`. Its
  // application title is `application_title`.
  // REQUIRES: `in` and `out` outlive the service.
  TTerminalDialogService(std::istream& in, std::ostream& out, bool interactive,
                         std::string application_title);
  // The same with the program's name (its file name without directories) as application title.
  TTerminalDialogService(std::istream& in, std::ostream& out, bool interactive);
  TTerminalDialogService(const TTerminalDialogService&) = delete;
  TTerminalDialogService& operator=(const TTerminalDialogService&) = delete;

  void ShowMessage(const std::string& text) override;
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 int help_context) override;
  int MessageBoxA(uint32_t window, const std::string& text, const std::string& caption,
                  uint32_t flags) override;

  const std::string& ApplicationTitle() const { return application_title_; }

 private:
  struct Choice;

  // Writes the dialog and returns the result of the button chosen.
  int Ask(const std::string& title, const std::string& text, const Choice* choices, int count,
          int default_index, int help_context);

  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  std::string application_title_;
};

// Shows `text` with an OK button through the current service.
void ShowMessage(const std::string& text);
// Shows a dialog of `type` with `buttons` through the current service; returns its modal result.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int help_context);
// Shows the system message box through the current service; returns the button's ID.
int MessageBoxA(uint32_t window, const std::string& text, const std::string& caption,
                uint32_t flags);

// The current service: the installed one, or else the terminal service over standard input
// and standard error, interactive when standard input is a terminal.
TDialogService& Dialogs();
// Installs `service` as the current service; null brings back the terminal service.
// Ownership: the installed service is owned until it is replaced; the previously installed
// service is handed back to the caller (null when the terminal service was current).
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// Installs a service for the guard's lifetime and restores the previous one on destruction.
//
//   kivo::testing::RecordingDialogs recorder;
//   {
//     kivo::TScopedDialogService guard(recorder);
//     kivo::ShowMessage("Saved");   // recorded
//   }
class TScopedDialogService {
 public:
  // Installs `service`. Ownership: the guard owns it until its destruction.
  explicit TScopedDialogService(std::unique_ptr<TDialogService> service);
  // Installs a service that forwards every call to `service`.
  // REQUIRES: `service` outlives the guard.
  explicit TScopedDialogService(TDialogService& service);
  // Restores the service that was current when the guard was made.
  ~TScopedDialogService();
  TScopedDialogService(const TScopedDialogService&) = delete;
  TScopedDialogService& operator=(const TScopedDialogService&) = delete;

 private:
  std::unique_ptr<TDialogService> previous_;  // null: the terminal service was current
};

// --- Dialog components

// Base of the dialog components.
class TCommonDialog : public TComponent {
  KIVO_CLASS(TCommonDialog, TComponent)

  explicit TCommonDialog(TComponent* owner);

  // The help topic of the dialog (0: none).
  int HelpContext() const { return help_context_; }
  void SetHelpContext(int value) { help_context_ = value; }

 private:
  int help_context_ = 0;
};

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden,
};
using TOpenOptions = TSet<TOpenOption>;
// The value names of TOpenOption.
const TEnumInfo& OpenOptionInfo();

// The dialog that picks a file to open.
class TOpenDialog : public TCommonDialog {
  KIVO_CLASS(TOpenDialog, TCommonDialog)

  // Creates a dialog with the options ofHideReadOnly and ofEnableSizing and FilterIndex 1.
  explicit TOpenDialog(TComponent* owner);

  // The extension added to a file name typed without one ("txt").
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const std::string& value) { default_ext_ = value; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& value) { file_name_ = value; }
  // Descriptions and patterns, alternating, separated by '|' (see the file comment).
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& value) { filter_ = value; }
  // The pair of the filter chosen first, counted from 1.
  int FilterIndex() const { return filter_index_; }
  void SetFilterIndex(int value) { filter_index_ = value; }
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string& value) { initial_dir_ = value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  // The title of the dialog's window; empty: the system's.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& value) { title_ = value; }

 private:
  std::string default_ext_;
  std::string file_name_;
  std::string filter_;
  int filter_index_ = 1;
  std::string initial_dir_;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  std::string title_;
};

// The dialog that picks a file to save to.
class TSaveDialog : public TOpenDialog {
  KIVO_CLASS(TSaveDialog, TOpenDialog)

  explicit TSaveDialog(TComponent* owner);
};

// The dialog that picks a font.
class TFontDialog : public TCommonDialog {
  KIVO_CLASS(TFontDialog, TCommonDialog)

  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;

  // The font shown first and chosen. Ownership: the dialog owns it; never null.
  TFont* Font() const { return font_.get(); }
  // Copies every attribute of `font` (TFont::Assign).
  // Throws: EConvertError "Cannot assign a nil to a TFont" for null.
  void SetFont(const TFont* font) { font_->Assign(font); }

 private:
  std::unique_ptr<TFont> font_;
};

// The dialog that picks a colour.
class TColorDialog : public TCommonDialog {
  KIVO_CLASS(TColorDialog, TCommonDialog)

  explicit TColorDialog(TComponent* owner);

  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

 private:
  TColor color_ = clBlack;
};

// The dialogs that set up printing: what to print, the printer, the page.
class TPrintDialog : public TCommonDialog {
  KIVO_CLASS(TPrintDialog, TCommonDialog)

  explicit TPrintDialog(TComponent* owner);
};

class TPrinterSetupDialog : public TCommonDialog {
  KIVO_CLASS(TPrinterSetupDialog, TCommonDialog)

  explicit TPrinterSetupDialog(TComponent* owner);
};

class TPageSetupDialog : public TCommonDialog {
  KIVO_CLASS(TPageSetupDialog, TCommonDialog)

  explicit TPageSetupDialog(TComponent* owner);
};

// The dialog that asks for a text to find. The text is the user's, not a text for the user.
class TFindDialog : public TCommonDialog {
  KIVO_CLASS(TFindDialog, TCommonDialog)

  explicit TFindDialog(TComponent* owner);

  const std::string& FindText() const { return find_text_; }
  void SetFindText(const std::string& value) { find_text_ = value; }

 private:
  std::string find_text_;
};

// The dialog that asks for a text to find and one to replace it with.
class TReplaceDialog : public TFindDialog {
  KIVO_CLASS(TReplaceDialog, TFindDialog)

  explicit TReplaceDialog(TComponent* owner);

  const std::string& ReplaceText() const { return replace_text_; }
  void SetReplaceText(const std::string& value) { replace_text_ = value; }

 private:
  std::string replace_text_;
};

class TCustomTaskDialog;

// A button of a task dialog: a caption.
class TTaskDialogBaseButtonItem : public TLabelledItem<TTaskDialogBaseButtonItem> {
  KIVO_CLASS(TTaskDialogBaseButtonItem, TCollectionItem)

  explicit TTaskDialogBaseButtonItem(TCollection* collection);

  // The caption: the item's label (see TLabelledItem, which also copies it in Assign).
  const std::string& Caption() const { return Label(); }
  void SetCaption(const std::string& caption) { SetLabel(std::string(caption)); }
};

// A push button of a task dialog, with the line a command link shows below its caption.
class TTaskDialogButtonItem : public TTaskDialogBaseButtonItem {
  KIVO_CLASS(TTaskDialogButtonItem, TTaskDialogBaseButtonItem)

  explicit TTaskDialogButtonItem(TCollection* collection);

  const std::string& CommandLinkHint() const { return command_link_hint_; }
  void SetCommandLinkHint(const std::string& hint);
  // The result the dialog gives when the button is pressed.
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int value);

  // Copies a TTaskDialogButtonItem's caption, hint and result; other items' caption.
  void Assign(const TPersistent* source) override;

 private:
  std::string command_link_hint_;
  int modal_result_ = 0;
};

// A radio button of a task dialog.
class TTaskDialogRadioButtonItem : public TTaskDialogBaseButtonItem {
  KIVO_CLASS(TTaskDialogRadioButtonItem, TTaskDialogBaseButtonItem)

  explicit TTaskDialogRadioButtonItem(TCollection* collection);
};

class TTaskDialogButtons : public TTypedOwnedCollection<TTaskDialogButtonItem, TCustomTaskDialog> {
  KIVO_CLASS(TTaskDialogButtons, TCollection)

  // The buttons of `owner`, which (may be null) owns the collection and outlives it.
  explicit TTaskDialogButtons(TCustomTaskDialog* owner);
};

class TTaskDialogRadioButtons
    : public TTypedOwnedCollection<TTaskDialogRadioButtonItem, TCustomTaskDialog> {
  KIVO_CLASS(TTaskDialogRadioButtons, TCollection)

  // The radio buttons of `owner`, which (may be null) owns the collection and outlives it.
  explicit TTaskDialogRadioButtons(TCustomTaskDialog* owner);
};

// A message dialog an application builds itself: a window caption, a title, a text, an
// expandable text, a footer, a check box's text, and buttons and radio buttons of its own.
class TCustomTaskDialog : public TComponent {
  KIVO_CLASS(TCustomTaskDialog, TComponent)

  explicit TCustomTaskDialog(TComponent* owner);
  ~TCustomTaskDialog() override;

  // The window's caption.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  // The main instruction, in large type.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& value) { title_ = value; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value) { text_ = value; }
  // The text shown when the user expands the dialog.
  const std::string& ExpandedText() const { return expanded_text_; }
  void SetExpandedText(const std::string& value) { expanded_text_ = value; }
  const std::string& FooterText() const { return footer_text_; }
  void SetFooterText(const std::string& value) { footer_text_ = value; }
  // The caption of the check box at the bottom ("Do not ask again").
  const std::string& VerificationText() const { return verification_text_; }
  void SetVerificationText(const std::string& value) { verification_text_ = value; }
  // The buttons and radio buttons. Ownership: the dialog owns them; never null.
  TTaskDialogButtons* Buttons() const { return buttons_.get(); }
  void SetButtons(const TTaskDialogButtons* buttons) { buttons_->Assign(buttons); }
  TTaskDialogRadioButtons* RadioButtons() const { return radio_buttons_.get(); }
  void SetRadioButtons(const TTaskDialogRadioButtons* buttons) { radio_buttons_->Assign(buttons); }

 private:
  std::string caption_;
  std::string title_;
  std::string text_;
  std::string expanded_text_;
  std::string footer_text_;
  std::string verification_text_;
  std::unique_ptr<TTaskDialogButtons> buttons_;
  std::unique_ptr<TTaskDialogRadioButtons> radio_buttons_;
};

class TTaskDialog : public TCustomTaskDialog {
  KIVO_CLASS(TTaskDialog, TCustomTaskDialog)

  explicit TTaskDialog(TComponent* owner);
};

}  // namespace kivo
