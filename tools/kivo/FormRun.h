// The steps that run a form file as an application runs it, for the commands that read forms.
//
//   TComponent holder(nullptr);                      // owns the --dict dictionaries
//   RegisterDictionaryFiles(holder, dictionaries);   // before the form, so its replacers find them
//   RegisterActionLists();
//   TTextHandlers text_handlers(ReadTextRules(texts_files));   // more classes, kept texts
//   const std::string text = ReadText(form);
//   TWorkingDirectory folder(fs::absolute(form).parent_path());   // relative names inside it
//   std::unique_ptr<TComponent> root = ReadForm(text, options);   // its replacers run here
//   if (!TranslatesItself(*root)) WalkWholeForm(*dictionary, *root, code_page, seq_no);
//
// A form's own dictionaries register themselves while it is read, and a replacer in it whose
// AutoReplace is on translates it then, with the replacer's own settings. A form without such a
// replacer is walked whole: itself, what it owns and its controls.
//
// The texts of a form are named by the path of their object and the path of their property:
// "MainForm.Pages.GeneralSheet.OkButton" and "Caption", "Items.Strings[2]", "Columns[0].Caption"
// (see CollectObject).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/db/KivoDB.h"
#include "kivo/formtexts/TextRules.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/Database.h"

namespace kivo::tool {

// The libraries whose components a form may hold, for the scope of a command that reads forms:
// the core, the database library (dataset dictionaries, database grids, whose titles the walk
// translates) and the SQLite datasets, their classes registered by name so that a form file
// finds them.
class TFormLibraries {
 public:
  TFormLibraries();
  TFormLibraries(const TFormLibraries&) = delete;
  TFormLibraries& operator=(const TFormLibraries&) = delete;

 private:
  TKivoDB db_;
};

// A folder that cannot be entered.
inline constexpr const char* SCannotEnterFolder = "Cannot change to folder \"%s\". %s";
// A --dict value "FILE=" without a name.
inline constexpr const char* SMissingDictionaryName = "missing dictionary name in \"%s\"";

// One dictionary given on the command line (--dict FILE[=NAME]): a file, or a database table
// (--dict sqlite:FILE[=NAME]).
struct TDictionaryFile {
  std::string file_name;                      // absolute; a database's file
  std::string given;                          // as given, named in messages
  std::string name;                           // DDName
  std::string reader_id;                      // of a file
  std::optional<TDatabaseEndpoint> database;  // a database, its location absolute
  TDatabaseSelection selection;               // of a database: its table or query
};

// Keeps the process in another working directory for a scope.
class TWorkingDirectory {
 public:
  // Throws: Exception "Cannot change to folder "x". <reason>".
  explicit TWorkingDirectory(const std::filesystem::path& folder);
  // Returns to the former working directory.
  ~TWorkingDirectory();
  TWorkingDirectory(const TWorkingDirectory&) = delete;
  TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

// The whole content of the file `file_name`, read to its end.
// Throws: EFOpenError "Cannot open file "x". <reason>"; EReadError "Stream read error. <reason> in
// "x"".
std::string ReadText(const std::string& file_name);

// Reads "FILE[=NAME]" into `file` and `given` (FILE as given); the name defaults to the file's
// name without its extension, for a database ("sqlite:data/app.db") the name of its file without
// the extension ("app"). Returns a usage error's message (ParseEndpoint's included), or "".
// `file.reader_id` and `file.selection` are left as they were.
std::string ParseDictionary(const std::string& value, TDictionaryFile& file, std::string& given);

// Creates a dictionary owned by `holder` for each of `files`, named and read as it says: a file
// dictionary, or a dictionary over a database table or query (CreateDatabaseDictionary), whose
// database is opened here.
// Throws: Exception "dictionary reader ID "X" ,not registered!" for an unknown reader, before any
// form is read; Exception "data dictionary: "X" already exists." for a name that is taken; the
// errors of CreateDatabaseDictionary, naming the database.
// Returns the dictionaries in the order of `files`.
// Ownership: the dictionaries belong to `holder`, which must be destroyed before the core.
std::vector<TCustomMultiDD*> RegisterDictionaryFiles(TComponent& holder,
                                                     const std::vector<TDictionaryFile>& files);

// Registers the handler of action lists (Proc_TCustomActionList), which the tool translates
// too. REQUIRES: the core is initialised.
void RegisterActionLists();

// The default text rules, followed by the rules of each of `files` in order (TextRules.h).
// Throws: EFOpenError, EReadError (as ReadText); Exception "text rule "x" names no property at
// rules.txt:3" and the other errors of a table.
TTextRules ReadTextRules(const std::vector<std::string>& files);

// Registers, for its lifetime, the handlers the tool translates with beyond the standard set:
// those of more classes (RegisterMoreClassMethods) and the handler of what the form-file reader
// kept from classes and properties the platform does not know, with `rules` (RegisterKeptTexts),
// which it takes away again at the end.
// REQUIRES: the core is initialised and outlives the object; the handlers the walk should chain
// (RegisterActionLists) are registered before.
class TTextHandlers {
 public:
  explicit TTextHandlers(TTextRules rules);
  ~TTextHandlers();
  TTextHandlers(const TTextHandlers&) = delete;
  TTextHandlers& operator=(const TTextHandlers&) = delete;
};

// True when `root` owns a replacer with AutoReplace on, which translated it when it was read.
bool TranslatesItself(const TComponent& root);

// Walks `root` whole with `dictionary`: the form itself, what it owns, its controls, for
// `code_page` and `seq_no`, without fonts.
// Throws: whatever the dictionary raises while it loads.
void WalkWholeForm(TCustomMultiDD& dictionary, TComponent& root, const std::string& code_page,
                   const std::string& seq_no);

// Sets AutoReplace to False on every replacer in `object`'s tree.
void DisableAutoReplace(TFormObject& object);

// The form `text` as the writer writes it when no replacer translates it while it is read. The
// text is read a second time for this, after the first reading succeeded, in the character set
// of `options`.
// Throws: as ReadForm.
TFormObject Untranslated(std::string_view text, const TFormReadOptions& options);

// One string value of a form's syntax tree: the object's path, the property's path and the
// text.
struct TFormText {
  std::string object;
  std::string property;
  std::string text;
};

// Collects the string values of `object` and of the objects nested in it. An object's path is
// its parent's path, a dot and its name; an unnamed one is "(TClass#i)", i its index among its
// siblings. A property's path is its name, with [i] for the strings of a list and the items of a
// collection ("Items.Strings[2]", "Columns[0].Caption"). Call it with `parent` "" and `index` 0
// for a form.
void CollectObject(const TFormObject& object, const std::string& parent, size_t index,
                   std::vector<TFormText>& texts);

}  // namespace kivo::tool
