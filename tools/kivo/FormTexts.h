// The texts that translating a form asks a dictionary for, found by running the translation.
//
//   TFormTextOptions options;
//   options.code_page = "65001";
//   for (const TExtractedText& text : CollectFormTexts("MainForm.dfm", options))
//     Use(text.key, text.references);   // "&Open...",
//     {"MainForm.MainMenu.FileMenu.OpenItem:Caption"}
//
// The form is read and translated as `kivo translate` translates it (FormRun.h): in its own
// folder; its replacers whose AutoReplace is on translate it with their own settings —
// ReplaceComs with their own options, UnReplaceComs left out — and a form on which none
// translates itself is walked whole, with the code page and sequence number of the options. But
// every dictionary that the translation asks is a recording one, which notes each text it is
// asked for and answers it unchanged, tagged with an invisible mark; the marks in the form as
// written afterwards show where each answer went (its references). The form's own dictionaries
// are never loaded, so their files need not exist; every dictionary name that a replacer gives
// is taken to exist when the application runs. The tag is a byte 1, the text's number and a
// byte 2 after the text, so that sorted lists keep their order; a text asked again that already
// carries a tag (a second replacer's walk over translated texts) is answered as it is and not
// noted again.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kivo/formtexts/TextRules.h"

namespace kivo::tool {

// How a form is read and walked.
struct TFormTextOptions {
  std::string code_page;     // of the whole-form walk
  std::string seq_no;        // of the whole-form walk
  bool strict = false;       // refuse what the platform does not know (see FormFile.h)
  std::string form_charset;  // of the form's raw bytes (TFormReadOptions::charset)
  // Which texts kept from what the platform does not know are translated (TextRules.h).
  TTextRules rules = TTextRules::Default();
};

// One text a form's translation asks for.
struct TExtractedText {
  std::string key;
  // Where its answer went, in the order found: "PATH:PROPERTY", PATH and PROPERTY as `kivo
  // translate --list` names them ("MainForm.Pages.RecentSheet.DocumentList:Columns[0].Caption").
  // Empty when the answer went to no property the form file stores.
  std::vector<std::string> references;
  // The code pages and sequence numbers it was asked with, each pair once, in order.
  std::vector<std::pair<std::string, std::string>> lookups;
};

// The texts that translating the form file `form` asks for, each once, in the order first asked.
// Initialises the core library for the call when it is not, and registers the handler of action
// lists, the handlers of more classes and that of kept texts with `options.rules` in it, as `kivo
// translate` does.
// Throws: EFOpenError; EFormFileError "Unknown property 'X' of Y (TZ) at form.dfm:14" and the
// reader's other errors; Exception "Cannot change to folder "x". <reason>"; Exception "a
// dictionary named "X" is registered outside the form "f.dfm"" when a dictionary that does not
// belong to the form holds a name that the form's replacers give.
// REQUIRES: no dictionary outside the form is registered under a name that its replacers give.
std::vector<TExtractedText> CollectFormTexts(const std::string& form,
                                             const TFormTextOptions& options);

}  // namespace kivo::tool
