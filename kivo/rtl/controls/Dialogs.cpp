/*
 * Implements the dialog free functions on top of a replaceable current service, the terminal
 * service that writes a dialog as text and reads the answer, and the form-file descriptions and
 * constructors of the dialog components. Each free function asks Dialogs() for the current service
 * on every call. Dialogs() answers either the service held in a single function-local slot or a
 * terminal service over standard input and standard error. Each terminal method turns its
 * arguments into a list of Choice values and a default index, then hands them to Ask, which writes
 * the dialog and reads the answer. SetDialogService swaps the slot's content, and
 * TScopedDialogService puts back what it displaced, so nested guards unwind in order.
 */
#include "kivo/rtl/controls/Dialogs.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <iostream>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <utility>

#include "kivo/rtl/StrUtils.h"

namespace kivo {

namespace {

// The result of the Help button: it shows the help context and closes nothing.
constexpr int kHelpResult = -1;

// Indexed by TMsgDlgType from mtWarning to mtConfirmation; mtCustom has no entry, so MessageDlg
// checks the index before using it.
const char* const kDialogTitles[] = {"Warning", "Error", "Information", "Confirmation"};

struct ButtonInfo {
  const char* caption;
  int result;
};
// Indexed by TMsgDlgBtn.
constexpr ButtonInfo kButtons[] = {
    {"Yes", mrYes},
    {"No", mrNo},
    {"OK", mrOk},
    {"Cancel", mrCancel},
    {"Abort", mrAbort},
    {"Retry", mrRetry},
    {"Ignore", mrIgnore},
    {"All", mrAll},
    {"No to All", mrNoToAll},
    {"Yes to All", mrYesToAll},
    {"Help", kHelpResult},
};
// MessageDlg casts each index below this count to TMsgDlgBtn, so kButtons must list the buttons in
// enum order.
constexpr int kButtonCount = static_cast<int>(std::size(kButtons));

// On glibc this is the invocation name without directories. Elsewhere it is empty, and so is the
// default application title.
std::string ProgramName() {
#if defined(__GLIBC__)
  return program_invocation_short_name;
#else
  return std::string();
#endif
}

// Narrows the view instead of copying: "  yes \n" becomes "yes". The result points into the
// caller's string, which must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Goes through unsigned char because std::tolower is undefined for negative values other than EOF.
char AsciiLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Forwards every call to a service that someone else owns.
class TBorrowedDialogService : public TDialogService {
 public:
  explicit TBorrowedDialogService(TDialogService& target) : target_(target) {}

  void ShowMessage(const std::string& text) override { target_.ShowMessage(text); }
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 int help_context) override {
    return target_.MessageDlg(text, type, buttons, help_context);
  }
  int MessageBoxA(uint32_t window, const std::string& text, const std::string& caption,
                  uint32_t flags) override {
    return target_.MessageBoxA(window, text, caption, flags);
  }

 private:
  TDialogService& target_;  // not owned
};

// Function-local static, so the slot exists on first use whatever the order of static
// initialisation. Null means the terminal service is current.
std::unique_ptr<TDialogService>& InstalledService() {
  static std::unique_ptr<TDialogService> service;
  return service;
}

// Built on first use, reading from standard input and writing to standard error. It is interactive
// when file descriptor 0 is a terminal, and it takes the program name as its title.
TDialogService& TerminalService() {
  static TTerminalDialogService service(std::cin, std::cerr, ::isatty(0) != 0);
  return service;
}

}  // namespace

struct TTerminalDialogService::Choice {
  std::string caption;
  int result = mrNone;  // the modal result or ID answered for the button; kHelpResult for Help
};

TTerminalDialogService::TTerminalDialogService(std::istream& in, std::ostream& out,
                                               bool interactive, std::string application_title)
    : in_(in),
      out_(out),
      interactive_(interactive),
      application_title_(std::move(application_title)) {}

TTerminalDialogService::TTerminalDialogService(std::istream& in, std::ostream& out,
                                               bool interactive)
    : TTerminalDialogService(in, out, interactive, ProgramName()) {}

// A single OK choice that is also the default, so without interaction Ask returns at once. The
// result is dropped.
void TTerminalDialogService::ShowMessage(const std::string& text) {
  const Choice ok{kButtons[mbOK].caption, mrOk};
  Ask(application_title_, text, &ok, 1, 0, 0);
}

int TTerminalDialogService::MessageDlg(const std::string& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, int help_context) {
  // Sized for every button, so any TMsgDlgButtons value fits; the choices keep TMsgDlgBtn order.
  Choice choices[kButtonCount];
  int count = 0;
  for (int b = 0; b < kButtonCount; ++b) {
    if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) {
      choices[count++] = Choice{kButtons[b].caption, kButtons[b].result};
    }
  }
  // The outer loop sets the priority OK, then Yes, then Retry. For {mbYes, mbNo, mbOK} the choices
  // are Yes, No, OK, and mrOk is found first, so the default index is 2.
  int default_index = -1;
  for (int result : {mrOk, mrYes, mrRetry}) {
    for (int i = 0; i < count && default_index < 0; ++i) {
      if (choices[i].result == result) default_index = i;
    }
  }
  // With no OK, Yes or Retry the first non-Help button is the default. With only Help, or no
  // buttons, the index stays -1 and Ask answers mrNone without reading.
  for (int i = 0; i < count && default_index < 0; ++i) {
    if (choices[i].result != kHelpResult) default_index = i;
  }
  // mtCustom, and any value outside the table, takes the application title.
  const int type_index = static_cast<int>(type);
  const bool known_type = type_index >= 0 && type_index < static_cast<int>(mtCustom);
  const std::string title = known_type ? kDialogTitles[type_index] : application_title_;
  return Ask(title, text, choices, count, default_index, help_context);
}

int TTerminalDialogService::MessageBoxA(uint32_t /*window*/, const std::string& text,
                                        const std::string& caption, uint32_t flags) {
  // One row per button code MB_OK to MB_RETRYCANCEL. The unused slots of shorter rows are never
  // read, because kLayoutSizes limits the count.
  static const Choice kLayouts[][3] = {
      {{"OK", IDOK}},
      {{"OK", IDOK}, {"Cancel", IDCANCEL}},
      {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}},
      {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}},
      {{"Yes", IDYES}, {"No", IDNO}},
      {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}},
  };
  static const int kLayoutSizes[] = {1, 2, 3, 3, 2, 2};
  // Example: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124. The low bits give layout 4 (Yes,
  // No), and (0x124 >> 8) & 0xF gives default index 1, No. Codes 6 to 15 fall back to MB_OK.
  uint32_t layout = flags & 0xF;
  if (layout >= std::size(kLayouts)) layout = MB_OK;
  const int count = kLayoutSizes[layout];
  // MB_DEFBUTTON3 on a two-button layout gives index 2, which is clamped to the first button.
  int default_index = static_cast<int>((flags >> 8) & 0xF);
  if (default_index >= count) default_index = 0;
  return Ask(caption, text, kLayouts[layout], count, default_index, 0);
}

int TTerminalDialogService::Ask(const std::string& title, const std::string& text,
                                const Choice* choices, int count, int default_index,
                                int help_context) {
  // Each button's shortcut: the first letter of its caption not taken by an earlier button.
  std::string shortcuts(static_cast<size_t>(count), '\0');
  // The choices line. A letter taken as a shortcut is bracketed in its original case, e.g. Yes,
  // No, No to All becomes "[Y]es [N]o N[o] to All".
  std::string line;
  for (int i = 0; i < count; ++i) {
    const std::string& caption = choices[i].caption;
    size_t at = std::string::npos;
    for (size_t k = 0; k < caption.size() && at == std::string::npos; ++k) {
      const char c = AsciiLower(caption[k]);
      // shortcuts holds the letters already taken. Unset slots are '\0', which is never
      // alphabetic, so they cannot match.
      if (std::isalpha(static_cast<unsigned char>(c)) && shortcuts.find(c) == std::string::npos) {
        at = k;
        shortcuts[static_cast<size_t>(i)] = c;
      }
    }
    if (i > 0) line += ' ';
    // A caption with no free letter is shown without brackets. Its shortcut stays '\0', so only
    // its full caption selects it.
    if (at == std::string::npos) {
      line += caption;
    } else {
      line.append(caption, 0, at).append("[").append(1, caption[at]).append("]");
      line.append(caption, at + 1);
    }
  }
  // All three lines are written even when nothing will be read.
  out_ << title << '\n' << text << '\n' << line << '\n';
  // Reached only from MessageDlg when there is no button other than Help.
  if (default_index < 0) {
    out_.flush();
    return mrNone;
  }
  const int fallback = choices[default_index].result;
  // The stream is flushed before returning, because no prompt follows to flush it.
  if (!interactive_) {
    out_.flush();
    return fallback;
  }
  // An unknown answer and a Help answer each use one attempt. After kMaxAttempts of them the
  // default is returned.
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    out_ << "> " << std::flush;
    std::string answer_line;
    // End of input or a failed read takes the default button, like an empty line.
    if (!std::getline(in_, answer_line)) return fallback;
    const std::string_view answer = Trim(answer_line);
    if (answer.empty()) return fallback;
    int chosen = -1;
    // A one-character answer is compared with the shortcuts; any answer is compared with the full
    // captions through SameText. The first button that matches wins, so "n" and "NO" both choose
    // No in "[Y]es [N]o".
    for (int i = 0; i < count && chosen < 0; ++i) {
      const bool by_shortcut = answer.size() == 1 && shortcuts[static_cast<size_t>(i)] != '\0' &&
                               AsciiLower(answer[0]) == shortcuts[static_cast<size_t>(i)];
      if (by_shortcut || SameText(answer, choices[i].caption)) chosen = i;
    }
    if (chosen < 0) {
      out_ << "Unknown answer \"" << answer << "\"\n" << line << '\n';
    } else if (choices[chosen].result == kHelpResult) {
      out_ << "Help context " << help_context << '\n';
    } else {
      return choices[chosen].result;
    }
  }
  return fallback;
}

// The service is looked up on each call, so a service installed later applies to the next dialog.
void ShowMessage(const std::string& text) { Dialogs().ShowMessage(text); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
               int help_context) {
  return Dialogs().MessageDlg(text, type, buttons, help_context);
}

int MessageBoxA(uint32_t window, const std::string& text, const std::string& caption,
                uint32_t flags) {
  return Dialogs().MessageBoxA(window, text, caption, flags);
}

TDialogService& Dialogs() {
  const std::unique_ptr<TDialogService>& installed = InstalledService();
  return installed ? *installed : TerminalService();
}

// The old service is moved out of the slot before the new one goes in; assigning straight into the
// slot would destroy it instead of handing it back.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  std::unique_ptr<TDialogService> previous = std::move(InstalledService());
  InstalledService() = std::move(service);
  return previous;
}

// previous_ holds whatever was installed before, which is null when the terminal service was
// current.
TScopedDialogService::TScopedDialogService(std::unique_ptr<TDialogService> service)
    : previous_(SetDialogService(std::move(service))) {}

TScopedDialogService::TScopedDialogService(TDialogService& service)
    : TScopedDialogService(std::make_unique<TBorrowedDialogService>(service)) {}

// Reinstalls previous_. The service installed at that moment comes back as the discarded result
// and is destroyed.
TScopedDialogService::~TScopedDialogService() { SetDialogService(std::move(previous_)); }

// --- Dialog components

const TEnumInfo& OpenOptionInfo() {
  // The names follow TOpenOption order, so a name's position is its enumerator's value.
  static const TEnumInfo info{"TOpenOption", {"ofReadOnly",
                                              "ofOverwritePrompt",
                                              "ofHideReadOnly",
                                              "ofNoChangeDir",
                                              "ofShowHelp",
                                              "ofNoValidate",
                                              "ofAllowMultiSelect",
                                              "ofExtensionDifferent",
                                              "ofPathMustExist",
                                              "ofFileMustExist",
                                              "ofCreatePrompt",
                                              "ofShareAware",
                                              "ofNoReadOnlyReturn",
                                              "ofNoTestFileCreate",
                                              "ofNoNetworkButton",
                                              "ofNoLongNames",
                                              "ofOldStyleDialog",
                                              "ofNoDereferenceLinks",
                                              "ofEnableIncludeNotify",
                                              "ofEnableSizing",
                                              "ofDontAddToRecent",
                                              "ofForceShowHidden"}};
  return info;
}

KIVO_DESCRIBE_CLASS(TCommonDialog) {
  // The declared default matches the initial value of help_context_.
  b.Integer("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
}

KIVO_DESCRIBE_CLASS(TOpenDialog) {
  b.String("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  b.String("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  b.String("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  // FilterIndex 1 and the Options default repeat the field initialisers in TOpenDialog; keep them
  // in step.
  b.Integer("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  b.String("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  b.Set("Options", OpenOptionInfo(), &TOpenDialog::Options, &TOpenDialog::SetOptions)
      .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
  b.String("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}

KIVO_DESCRIBE_CLASS(TSaveDialog) {}

// Reading Font goes through SetFont, which copies into the dialog's own font through Assign.
KIVO_DESCRIBE_CLASS(TFontDialog) { b.Object("Font", &TFontDialog::Font, &TFontDialog::SetFont); }

KIVO_DESCRIBE_CLASS(TColorDialog) {
  // The default clBlack matches the field initialiser. The colour identifiers are attached as the
  // property's names.
  b.Integer("Color", &TColorDialog::Color, &TColorDialog::SetColor)
      .Default(clBlack)
      .Idents(ColorIdents());
}

KIVO_DESCRIBE_CLASS(TPrintDialog) {}
KIVO_DESCRIBE_CLASS(TPrinterSetupDialog) {}
KIVO_DESCRIBE_CLASS(TPageSetupDialog) {}

KIVO_DESCRIBE_CLASS(TFindDialog) {
  b.String("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
}

KIVO_DESCRIBE_CLASS(TReplaceDialog) {
  b.String("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText);
}

KIVO_DESCRIBE_CLASS(TTaskDialogBaseButtonItem) {
  b.String("Caption", &TTaskDialogBaseButtonItem::Caption, &TTaskDialogBaseButtonItem::SetCaption);
}

KIVO_DESCRIBE_CLASS(TTaskDialogButtonItem) {
  b.String("CommandLinkHint", &TTaskDialogButtonItem::CommandLinkHint,
           &TTaskDialogButtonItem::SetCommandLinkHint);
  // Default 0 matches modal_result_'s initialiser.
  b.Integer("ModalResult", &TTaskDialogButtonItem::ModalResult,
            &TTaskDialogButtonItem::SetModalResult)
      .Default(0);
}

KIVO_DESCRIBE_CLASS(TTaskDialogRadioButtonItem) {}
KIVO_DESCRIBE_CLASS(TTaskDialogButtons) {}
KIVO_DESCRIBE_CLASS(TTaskDialogRadioButtons) {}
KIVO_DESCRIBE_CLASS(TCustomTaskDialog) {}

KIVO_DESCRIBE_CLASS(TTaskDialog) {
  // SetButtons and SetRadioButtons copy items into the dialog's own collections through Assign.
  // They never replace the collections themselves.
  b.Collection("Buttons", &TTaskDialog::Buttons, &TTaskDialog::SetButtons);
  b.String("Caption", &TTaskDialog::Caption, &TTaskDialog::SetCaption);
  b.String("ExpandedText", &TTaskDialog::ExpandedText, &TTaskDialog::SetExpandedText);
  b.String("FooterText", &TTaskDialog::FooterText, &TTaskDialog::SetFooterText);
  b.Collection("RadioButtons", &TTaskDialog::RadioButtons, &TTaskDialog::SetRadioButtons);
  b.String("Text", &TTaskDialog::Text, &TTaskDialog::SetText);
  b.String("Title", &TTaskDialog::Title, &TTaskDialog::SetTitle);
  b.String("VerificationText", &TTaskDialog::VerificationText, &TTaskDialog::SetVerificationText);
}

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

TFontDialog::TFontDialog(TComponent* owner)
    : TCommonDialog(owner), font_(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner) {}

TPrintDialog::TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}

TPageSetupDialog::TPageSetupDialog(TComponent* owner) : TCommonDialog(owner) {}

TFindDialog::TFindDialog(TComponent* owner) : TCommonDialog(owner) {}

TReplaceDialog::TReplaceDialog(TComponent* owner) : TFindDialog(owner) {}

TTaskDialogBaseButtonItem::TTaskDialogBaseButtonItem(TCollection* collection)
    : TLabelledItem(collection) {}

TTaskDialogButtonItem::TTaskDialogButtonItem(TCollection* collection)
    : TTaskDialogBaseButtonItem(collection) {}

// Reports the change through Changed, as SetModalResult does.
void TTaskDialogButtonItem::SetCommandLinkHint(const std::string& hint) {
  command_link_hint_ = hint;
  Changed(false);
}

void TTaskDialogButtonItem::SetModalResult(int value) {
  modal_result_ = value;
  Changed(false);
}

// The hint and the result are copied only from another TTaskDialogButtonItem. The base Assign then
// copies the caption from any source.
void TTaskDialogButtonItem::Assign(const TPersistent* source) {
  if (const auto* other = As<TTaskDialogButtonItem>(source)) {
    command_link_hint_ = other->command_link_hint_;
    modal_result_ = other->modal_result_;
  }
  TTaskDialogBaseButtonItem::Assign(source);
}

TTaskDialogRadioButtonItem::TTaskDialogRadioButtonItem(TCollection* collection)
    : TTaskDialogBaseButtonItem(collection) {}

TTaskDialogButtons::TTaskDialogButtons(TCustomTaskDialog* owner) : TTypedOwnedCollection(owner) {}

TTaskDialogRadioButtons::TTaskDialogRadioButtons(TCustomTaskDialog* owner)
    : TTypedOwnedCollection(owner) {}

// Both collections are created here with this dialog as their owner, so Buttons() and
// RadioButtons() are never null.
TCustomTaskDialog::TCustomTaskDialog(TComponent* owner)
    : TComponent(owner),
      buttons_(std::make_unique<TTaskDialogButtons>(this)),
      radio_buttons_(std::make_unique<TTaskDialogRadioButtons>(this)) {}

TCustomTaskDialog::~TCustomTaskDialog() = default;

TTaskDialog::TTaskDialog(TComponent* owner) : TCustomTaskDialog(owner) {}

}  // namespace kivo
