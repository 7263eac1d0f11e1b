/*
 * Shows the platform's dialogs with texts first looked up in a named dictionary through the global
 * dictionary registry, then formatted when arguments are given. The free functions take the code
 * page, sequence number and dictionary name on every call, and all of them pass through one lookup
 * helper. TKivoMsgBox stores the code page and dictionary name as published properties and
 * forwards each of its methods to the free function of the same family with them.
 */
#include "kivo/core/KivoMsgBox.h"

#include "kivo/core/KivoMultiDD.h"

namespace kivo {

// Both properties are described with a getter and a setter, so reading a form file restores them
// by name.
KIVO_DESCRIBE_CLASS(TKivoMsgBox) {
  b.String("CodePage", &TKivoMsgBox::CodePage, &TKivoMsgBox::SetCodePage);
  b.String("DDName", &TKivoMsgBox::DDName, &TKivoMsgBox::SetDDName);
}

namespace {

// The named dictionary's translation of `text`; `text` itself without the registry.
std::string Translate(const std::string& text, const std::string& code_page,
                      const std::string& seq_no, const std::string& dd_name) {
  // Without the registry the text comes back unchanged, with no error. This happens before
  // InitializeCore and after FinalizeCore.
  if (KivoDDStorage == nullptr) return text;
  return KivoDDStorage->GetDisplayValue(dd_name, text, code_page, seq_no);
}

// The translation of `text`, formatted with `args` unless the list is empty.
std::string TranslateAndFormat(const std::string& text, const std::string& code_page,
                               std::span<const TVarRec> args, const std::string& seq_no,
                               const std::string& dd_name) {
  std::string result = Translate(text, code_page, seq_no, dd_name);
  // Format runs on the translation, not on `text`. A translation whose placeholders do not fit
  // `args` therefore throws here, before any dialog appears.
  if (!args.empty()) result = Format(result, args);
  return result;
}

// Constructing std::string from a null pointer is undefined, so null becomes the empty string.
// That empty string is then looked up like any other text.
std::string FromText(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

void MultiShowMessage(const std::string& msg, const std::string& code_page,
                      const std::string& seq_no, const std::string& dd_name) {
  ShowMessage(Translate(msg, code_page, seq_no, dd_name));
}

void MultiShowMessage2(const std::string& msg, const std::string& code_page,
                       std::span<const TVarRec> args, const std::string& seq_no,
                       const std::string& dd_name) {
  ShowMessage(TranslateAndFormat(msg, code_page, args, seq_no, dd_name));
}

int MultiMessageBox(uint32_t window, const char* text, const char* caption, uint32_t flags,
                    const std::string& code_page, const std::string& seq_no,
                    const std::string& dd_name) {
  // Caption and text are looked up separately in the same dictionary, and neither is formatted.
  const std::string shown_caption = Translate(FromText(caption), code_page, seq_no, dd_name);
  const std::string shown_text = Translate(FromText(text), code_page, seq_no, dd_name);
  return MessageBoxA(window, shown_text, shown_caption, flags);
}

int MultiMessageBox2(uint32_t window, const char* text, const char* caption, uint32_t flags,
                     const std::string& code_page, std::span<const TVarRec> text_args,
                     std::span<const TVarRec> caption_args, const std::string& seq_no,
                     const std::string& dd_name) {
  // Each text is formatted only with its own list. An empty caption_args leaves the caption
  // unformatted even when text_args is not empty.
  const std::string shown_text =
      TranslateAndFormat(FromText(text), code_page, text_args, seq_no, dd_name);
  const std::string shown_caption =
      TranslateAndFormat(FromText(caption), code_page, caption_args, seq_no, dd_name);
  return MessageBoxA(window, shown_text, shown_caption, flags);
}

int MultiMessageDlg(const std::string& msg, TMsgDlgType dlg_type, TMsgDlgButtons buttons,
                    int help_context, const std::string& code_page, const std::string& seq_no,
                    const std::string& dd_name) {
  // The dialog's modal result is passed back unchanged.
  return MessageDlg(Translate(msg, code_page, seq_no, dd_name), dlg_type, buttons, help_context);
}

int MultiMessageDlg2(const std::string& msg, TMsgDlgType dlg_type, TMsgDlgButtons buttons,
                     int help_context, const std::string& code_page, std::span<const TVarRec> args,
                     const std::string& seq_no, const std::string& dd_name) {
  return MessageDlg(TranslateAndFormat(msg, code_page, args, seq_no, dd_name), dlg_type, buttons,
                    help_context);
}

TKivoMsgBox::TKivoMsgBox(TComponent* owner) : TComponent(owner) {}

// This performs only the lookup and shows nothing, for texts the caller displays some other way.
std::string TKivoMsgBox::GetDisplayValue(const std::string& text, const std::string& seq_no) const {
  return Translate(text, code_page_, seq_no, dd_name_);
}

// Every method reads CodePage and DDName at the time of the call, so changing them affects only
// later calls.
void TKivoMsgBox::ShowMessage(const std::string& msg, const std::string& seq_no) const {
  MultiShowMessage(msg, code_page_, seq_no, dd_name_);
}

void TKivoMsgBox::ShowMessage2(const std::string& msg, std::span<const TVarRec> args,
                               const std::string& seq_no) const {
  MultiShowMessage2(msg, code_page_, args, seq_no, dd_name_);
}

int TKivoMsgBox::MessageBox(uint32_t window, const char* text, const char* caption, uint32_t flags,
                            const std::string& seq_no) const {
  return MultiMessageBox(window, text, caption, flags, code_page_, seq_no, dd_name_);
}

int TKivoMsgBox::MessageBox2(uint32_t window, const char* text, const char* caption, uint32_t flags,
                             std::span<const TVarRec> text_args,
                             std::span<const TVarRec> caption_args,
                             const std::string& seq_no) const {
  return MultiMessageBox2(window, text, caption, flags, code_page_, text_args, caption_args, seq_no,
                          dd_name_);
}

int TKivoMsgBox::MessageDlg(const std::string& msg, TMsgDlgType dlg_type, TMsgDlgButtons buttons,
                            int help_context, const std::string& seq_no) const {
  return MultiMessageDlg(msg, dlg_type, buttons, help_context, code_page_, seq_no, dd_name_);
}

int TKivoMsgBox::MessageDlg2(const std::string& msg, TMsgDlgType dlg_type, TMsgDlgButtons buttons,
                             int help_context, std::span<const TVarRec> args,
                             const std::string& seq_no) const {
  return MultiMessageDlg2(msg, dlg_type, buttons, help_context, code_page_, args, seq_no, dd_name_);
}

}  // namespace kivo
