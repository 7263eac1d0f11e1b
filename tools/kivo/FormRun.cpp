/*
 * Helpers for the commands that read forms: reading a file whole, turning a --dict value into a
 * dictionary description and that description into a dictionary component, registering what a walk
 * needs, and flattening a form tree. TWorkingDirectory and TTextHandlers change process-wide state
 * in their constructors (the current directory; the registered class methods and kept texts) and
 * undo some of it in their destructors, so they must outlive the work that depends on them.
 * Untranslated switches off a form's replacers before loading it, so loading does not translate
 * it. CollectObject and CollectValue then list the string values of a tree with their paths.
 */
#include "tools/kivo/FormRun.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>

#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/formtexts/KeptTexts.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/sqlite/SQLiteClasses.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {

// Registers the SQLite classes on construction; the destructor undoes nothing.
TFormLibraries::TFormLibraries() { RegisterSQLiteClasses(); }

namespace fs = std::filesystem;

// The current directory is saved before chdir so the destructor can return to it; if chdir fails
// the constructor throws with the system's message, the destructor never runs, and the directory
// is left unchanged.
TWorkingDirectory::TWorkingDirectory(const fs::path& folder) : saved_(fs::current_path()) {
  if (chdir(folder.c_str()) != 0)
    throw Exception(FormatMessage(SCannotEnterFolder, {folder.string(), SystemMessage(errno)}));
}

TWorkingDirectory::~TWorkingDirectory() {
  // The error_code overload swallows a failure to restore, so the destructor cannot throw.
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

std::string ReadText(const std::string& file_name) {
  std::string text;
  AboutFile(file_name, [&] {
    TFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
    // Read to the end rather than to the size the file had when it was opened: a file that
    // shrinks or grows meanwhile is read as it is, and the size is only a hint for the memory.
    text.reserve(static_cast<size_t>(std::max<int64_t>(file.Size(), 0)));
    // The file is read in chunks on the stack, and the loop stops at the first read that returns
    // zero or less.
    char buffer[TStream::kCopyChunkSize];
    for (int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
  });
  return text;
}

// Splits a --dict value at its last '=' into source and name, so "texts/de.ktc=German" gives
// source texts/de.ktc and name German, while "texts/de.ktc" alone is named by its stem, de.
// Returns an empty string on success or else a message; given is set even when it fails.
std::string ParseDictionary(const std::string& value, TDictionaryFile& file, std::string& given) {
  const size_t equals = value.rfind('=');
  given = value;
  // An '=' in the first position does not split, so in "=x" the whole value is the source.
  if (equals != std::string::npos && equals > 0) {
    given = value.substr(0, equals);
    file.name = value.substr(equals + 1);
    if (file.name.empty()) return FormatMessage(SMissingDictionaryName, {value});
  } else {
    file.name = fs::path(given).stem().string();
  }
  if (given.empty()) return FormatMessage(SMissingOptionValue, {"--dict"});
  if (std::string error = ParseEndpoint(given, file.database); !error.empty()) return error;
  file.given = given;
  if (file.database) {
    // A database file is named absolutely; a PostgreSQL connection string stays as it is.
    if (file.database->scheme == "sqlite")
      file.database->location = fs::absolute(file.database->location).string();
    // Without an explicit name, a database dictionary takes the stem of its location in place of
    // the stem of the whole value computed above.
    if (equals == std::string::npos || equals == 0)
      file.name = fs::path(file.database->location).stem().string();
    file.file_name = file.database->location;
    return "";
  }
  // The path is made absolute now, so a later change of working directory does not change which
  // file is read.
  file.file_name = fs::absolute(given).string();
  return "";
}

std::vector<TCustomMultiDD*> RegisterDictionaryFiles(TComponent& holder,
                                                     const std::vector<TDictionaryFile>& files) {
  std::vector<TCustomMultiDD*> result;
  for (const TDictionaryFile& file : files) {
    if (file.database) {
      result.push_back(CreateDatabaseDictionary(holder, *file.database, file.selection, file.name));
      continue;
    }
    GetDDReaderClass(file.reader_id);  // an unknown reader fails before the form is read
    // Each dictionary is created with holder as its owner, and the returned pointers are used
    // while holder lives.
    auto* dictionary = new TKivoMultiFileDD(&holder);
    dictionary->SetDDName(file.name);
    dictionary->SetFileName(file.file_name);
    dictionary->SetDDReaderID(file.reader_id);
    result.push_back(dictionary);
  }
  return result;
}

void RegisterActionLists() {
  KivoClassMethodStorage->RegisterClassMethod(TCustomActionList::StaticClass(),
                                              Proc_TCustomActionList);
}

// The default rules come first, then each file in the order given.
TTextRules ReadTextRules(const std::vector<std::string>& files) {
  TTextRules rules = TTextRules::Default();
  for (const std::string& file : files) rules.Parse(ReadText(file), file);
  return rules;
}

// Registers more class methods and the kept texts for the rules; the destructor unregisters only
// the kept texts.
TTextHandlers::TTextHandlers(TTextRules rules) {
  RegisterMoreClassMethods(*KivoClassMethodStorage);
  RegisterKeptTexts(std::move(rules));
}

TTextHandlers::~TTextHandlers() { UnRegisterKeptTexts(); }

// Returns true as soon as one of root's own components is a replacer with AutoReplace on;
// components nested deeper are not examined.
bool TranslatesItself(const TComponent& root) {
  for (int i = 0; i < root.ComponentCount(); ++i) {
    const auto* replacer = As<TKivoMultiReplacer>(root.Components(i));
    if (replacer != nullptr && replacer->AutoReplace()) return true;
  }
  return false;
}

void WalkWholeForm(TCustomMultiDD& dictionary, TComponent& root, const std::string& code_page,
                   const std::string& seq_no) {
  dictionary.ReplaceComLanguage(&root, code_page, seq_no, nullptr, true, true, true, false);
}

// Gives every object of a replacer class or subclass exactly one AutoReplace property set to
// False, first removing any existing one in any letter case. An object whose class is not
// registered is left alone, and children are visited recursively.
void DisableAutoReplace(TFormObject& object) {
  const TClass cls = FindClass(object.class_name);
  if (cls != nullptr && cls->InheritsFrom(TKivoMultiReplacer::StaticClass())) {
    std::erase_if(object.properties, [](const TFormValue::Property& property) {
      return SameText(property.name, "AutoReplace");
    });
    TFormValue::Property off;
    off.name = "AutoReplace";
    off.value.kind = TFormValue::kIdent;
    off.value.text = "False";
    object.properties.push_back(std::move(off));
  }
  for (TFormObject& child : object.children) DisableAutoReplace(child);
}

TFormObject Untranslated(std::string_view text, const TFormReadOptions& options) {
  TFormObject tree = ParseFormText(text, options.file_name, options.charset);
  DisableAutoReplace(tree);
  TFormReadOptions layout = options;  // the layout is UTF-8, whatever the file's character set
  layout.charset.clear();
  // The rewritten tree is loaded into live components and written back, so the result is the form
  // as loaded, with no replacer translating it.
  const std::unique_ptr<TComponent> root = ReadForm(FormObjectToText(tree), layout);
  return WriteFormObject(*root);
}

namespace {

// Only string values become texts. Lists and collections recurse with the index added to the
// property path, so the second item of Lines gives "Lines[1]" and field Caption of the first item
// of Columns gives "Columns[0].Caption".
void CollectValue(const TFormValue& value, const std::string& object, const std::string& property,
                  std::vector<TFormText>& texts) {
  switch (value.kind) {
    case TFormValue::kString:
      texts.push_back({object, property, value.text});
      break;
    case TFormValue::kList:
      for (size_t i = 0; i < value.items.size(); ++i)
        CollectValue(value.items[i], object, property + "[" + std::to_string(i) + "]", texts);
      break;
    case TFormValue::kCollection:
      for (size_t i = 0; i < value.collection.size(); ++i) {
        const std::string item = property + "[" + std::to_string(i) + "].";
        for (const TFormValue::Property& field : value.collection[i])
          CollectValue(field.value, object, item + field.name, texts);
      }
      break;
    default:
      break;
  }
}

}  // namespace

// An unnamed object is named by its class and its index among its parent's children, such as
// "(TLabel#2)", and names are joined with dots from the root. An object's properties are listed
// before its children, so the texts come in depth-first order.
void CollectObject(const TFormObject& object, const std::string& parent, size_t index,
                   std::vector<TFormText>& texts) {
  const std::string name = object.name.empty()
                               ? "(" + object.class_name + "#" + std::to_string(index) + ")"
                               : object.name;
  const std::string path = parent.empty() ? name : parent + "." + name;
  for (const TFormValue::Property& property : object.properties)
    CollectValue(property.value, path, property.name, texts);
  for (size_t i = 0; i < object.children.size(); ++i)
    CollectObject(object.children[i], path, i, texts);
}

}  // namespace kivo::tool
