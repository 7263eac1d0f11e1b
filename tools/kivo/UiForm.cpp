/*
 * Translates and extracts the texts of Qt Designer forms. The form's XML is read, its texts come
 * from ReadUiTexts, and TUiCodePage turns each text into a dictionary key. TranslateUiForm looks
 * each key up in one dictionary and patches the changed texts back into the XML, or lists them.
 * CollectUiTexts gathers each key once, with every place it occurs. WriteUiResult sends either
 * result to the output stream or to the named file.
 */
#include "tools/kivo/UiForm.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/formfile/FormCharset.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/uifile/UiFile.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {
namespace {

// Converts between the form's UTF-8 and the dictionary's code page.
class TUiCodePage {
 public:
  explicit TUiCodePage(const std::string& code_page) {
    // An empty code page or "65001" leaves charset_ null, so texts pass through unchanged as
    // UTF-8.
    if (code_page.empty() || code_page == "65001") return;
    bool digits = std::all_of(code_page.begin(), code_page.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    // A code page made only of digits gets a "CP" prefix, so "1252" becomes "CP1252"; any other
    // name is used as given.
    std::string name = digits ? "CP" + code_page : code_page;
    try {
      charset_ = std::make_unique<TFormCharset>(name);
    } catch (const EFormFileError&) {
      // The charset error becomes an Exception that names both the given code page and the name
      // that was tried.
      throw Exception(FormatMessage(SUiCodePage, {code_page, name}));
    }
  }
  // The key of a text; false when it has no place in the code page.
  bool Key(const std::string& text, std::string& key) {
    if (!charset_) {
      key = text;
      return true;
    }
    key.clear();
    return charset_->FromUtf8(text, key);
  }
  // The text of a translation; false when it is not text of the code page.
  bool Text(const std::string& value, std::string& text) {
    text.clear();
    if (!charset_) {
      text = value;
      // With no charset, a translation is accepted only when it is valid UTF-8.
      return IsValidUtf8(value);
    }
    return charset_->ToUtf8(value, text);
  }

 private:
  std::unique_ptr<TFormCharset> charset_;  // null for UTF-8
};

void WriteUiResult(const std::string& text, const std::string& file_name, std::ostream& out) {
  if (file_name.empty()) {
    out << text;
    return;
  }
  // Commit runs only after the write block returns, so a write that throws never reaches it.
  TTempFile temp(file_name);
  AboutFile(file_name, [&] {
    TFileStream dest(temp.Name(), fmCreate);
    dest.WriteString(text);
    dest.Close();
  });
  temp.Commit();
}

}  // namespace

bool IsUiForm(const std::string& form) {
  std::string extension = std::filesystem::path(form).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ui";
}

int TranslateUiForm(const TUiTranslateRequest& request, std::ostream& out, std::ostream& err) {
  TFormLibraries libraries;
  TComponent holder(nullptr);  // owns the --dict dictionaries; freed before the core
  RegisterDictionaryFiles(holder, request.dictionaries);
  if (request.use.empty() && request.dictionaries.empty())
    return UsageError(err, "translate", FormatMessage(SUiNothingTranslates, {request.form}));
  // When --use is not given, the name of the first --dict file picks the dictionary.
  const std::string& name = request.use.empty() ? request.dictionaries.front().name : request.use;
  TCustomMultiDD* dictionary = KivoDDStorage->FindDD(name);
  if (dictionary == nullptr)
    return UsageError(err, "translate", FormatMessage(SUiNoDictionaryNamed, {name}));

  const std::string xml = ReadText(InputFileName(request.form));
  const std::vector<TUiText> texts = ReadUiTexts(xml, request.form);
  TUiCodePage code_page(request.code_page);
  std::vector<TUiPatch> patches;
  std::string key, value, translated;
  for (const TUiText& text : texts) {
    // Empty texts are skipped, and so are texts that have no place in the code page.
    if (text.text.empty() || !code_page.Key(text.text, key)) continue;
    value = dictionary->GetDisplayValue(key, request.code_page, request.seq_no);
    // A value equal to its key counts as untranslated. A patch is made only when the value
    // converts back to UTF-8 and differs from the form's own text.
    if (value == key || !code_page.Text(value, translated) || translated == text.text) continue;
    // The patch points into `texts`, which stays alive through PatchUiTexts below.
    patches.push_back({&text, translated});
  }
  // This is only a warning: the unchanged form or the empty list is still written.
  if (patches.empty() && !request.quiet)
    err << "kivo: warning: " << FormatMessage(SUiUnchanged, {request.form}) << "\n";
  std::string result;
  if (request.list) {
    for (const TUiPatch& patch : patches) {
      result += patch.text->object + " " + patch.text->property + ": " + Quoted(patch.text->text) +
                " -> " + Quoted(patch.value) + "\n";
    }
  } else {
    result = PatchUiTexts(xml, patches);
  }
  WriteUiResult(result, request.out, out);
  return kExitSuccess;
}

std::vector<TExtractedText> CollectUiTexts(const std::string& form,
                                           const TFormTextOptions& options) {
  const std::string xml = ReadText(InputFileName(form));
  TUiCodePage code_page(options.code_page);
  std::vector<TExtractedText> collected;
  std::map<std::string, size_t> index;  // key → its place in `collected`
  std::string key;
  for (const TUiText& text : ReadUiTexts(xml, form)) {
    if (text.text.empty() || !code_page.Key(text.text, key)) continue;
    // Only the first occurrence of a key adds an entry, at the next index. For texts "Open",
    // "Save", "Open", the index becomes {Open→0, Save→1}, so order follows first appearance.
    auto [it, added] = index.try_emplace(key, collected.size());
    if (added) {
      collected.push_back({key, {}, {{options.code_page, options.seq_no}}});
    }
    // Every occurrence, repeats included, adds its object:property reference to the key's entry.
    collected[it->second].references.push_back(text.object + ":" + text.property);
  }
  return collected;
}

}  // namespace kivo::tool
