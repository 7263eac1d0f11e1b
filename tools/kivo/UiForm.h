// Qt Designer forms (.ui) in `kivo translate` and `kivo extract`: the strings the Qt bridge
// translates (kivo/uifile/UiFile.h), looked up in our dictionaries, and the form written back
// with the translated strings alone changed.
//
// A .ui form is UTF-8. With code page 65001 (or none) its texts are the dictionary's keys as
// they stand; with another code page they are converted to it through iconv ("1252" as CP1252)
// before the lookup, and the translations back to UTF-8.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/kivo/FormRun.h"
#include "tools/kivo/FormTexts.h"

namespace kivo::tool {

// Message formats.
inline constexpr const char* SUiOption = "option \"%s\" does not apply to a Qt Designer form";
inline constexpr const char* SUiCodePage = "code page \"%s\": iconv does not know \"%s\"";
inline constexpr const char* SUiNothingTranslates =
    "nothing translates \"%s\"; give --dict FILE or --use NAME";
inline constexpr const char* SUiNoDictionaryNamed = "no dictionary named \"%s\"";
inline constexpr const char* SUiUnchanged = "no text of \"%s\" changed";

// True when `form` names a Qt Designer form: its extension is ".ui", in any letter case.
bool IsUiForm(const std::string& form);

// What `kivo translate FORM.ui` does.
struct TUiTranslateRequest {
  std::string form;  // as given; "-" for standard input
  std::string out;   // absolute; empty for standard output
  std::string code_page;
  std::string seq_no;
  std::vector<TDictionaryFile> dictionaries;
  std::string use;  // the dictionary to look up with; empty for the first of `dictionaries`
  bool list = false;
  bool quiet = false;
};

// Translates the form; returns the exit status, after writing a usage error to `err`.
// Throws: Exception for a form that does not read (UiFile.h), a dictionary that does not load,
// an output that cannot be written.
int TranslateUiForm(const TUiTranslateRequest& request, std::ostream& out, std::ostream& err);

// The texts that translating the form `form` asks for, each once, in the order of the file, with
// the place of each answer ("Main.tabs.page:title").
// Throws: as ReadText and ReadUiTexts; Exception SUiCodePage.
std::vector<TExtractedText> CollectUiTexts(const std::string& form,
                                           const TFormTextOptions& options);

}  // namespace kivo::tool
