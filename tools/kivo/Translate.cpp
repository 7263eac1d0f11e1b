// kivo translate: a form file translated as an application translates it, with the form's own
// dictionaries and replacers and with dictionary files given on the command line.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/FormRun.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTranslateUsage =
    "usage: kivo translate FORM [-o OUT] [--codepage CP] [--seqno S] [--dict FILE[=NAME]]...\n"
    "                      [--use NAME] [--reader ID] [--list] [--strict]\n"
    "\n"
    "Reads the form file FORM, translates it as an application would, and writes the\n"
    "translated form, or with --list the texts that changed, to standard output or to OUT.\n"
    "\n"
    "The dictionaries of --dict are registered first. While the form is read, its own\n"
    "dictionaries register themselves, and a replacer in it whose AutoReplace is on translates\n"
    "it with the replacer's own settings. A form without such a replacer is then walked whole\n"
    "(the form, what it owns, its controls) with one dictionary: the one --use names, else the\n"
    "first --dict. Given --use, the walk runs also after the form's replacer. Action lists are\n"
    "translated too.\n"
    "\n"
    "Relative file names inside the form (a dictionary's FileName) are meant relative to the\n"
    "form's folder: the form is read and translated there, and the tool returns to the current\n"
    "folder afterwards, also after an error. FORM, OUT and the --dict files are relative to the\n"
    "current folder.\n"
    "\n"
    "  -o OUT              write to OUT through a temporary file beside it, which replaces OUT\n"
    "                      only when complete: after an error OUT is as it was\n"
    "  --codepage CP       the code page of the walk's lookups (empty when not given)\n"
    "  --seqno S           the sequence number of the walk's lookups (empty when not given)\n"
    "  --dict FILE[=NAME]  register the dictionary file FILE as NAME (default: the file's name\n"
    "                      without its extension), for the walk and for the form's replacers;\n"
    "                      may be repeated. A FILE whose name holds '=' needs the =NAME.\n"
    "  --use NAME          walk with the dictionary registered as NAME, a --dict one or one of\n"
    "                      the form's own\n"
    "  --reader ID         the format of every --dict file: KivoTextCSV, KivoTextDFM or\n"
    "                      KivoBinary, in any letter case; without it each file's format\n"
    "                      follows its extension (.ktc and .lng, .ktf, .kbf)\n"
    "  --list              instead of the form, write one line per text that changed:\n"
    "                        PATH PROPERTY: \"OLD\" -> \"NEW\"\n"
    "                      PATH is the chain of object names from the form down\n"
    "                      (MainForm.Pages.GeneralSheet.OkButton; an unnamed object shows as\n"
    "                      (TClass#i), i its place among its siblings). PROPERTY is the\n"
    "                      property as the form file names it, [i] counting the strings of a\n"
    "                      list and the items of a collection from 0 (Caption, Hint,\n"
    "                      Items.Strings[2], Columns[0].Caption). Texts are quoted, '\"' and\n"
    "                      '\\' escaped by a backslash and control characters written as \\t,\n"
    "                      \\r, \\n or \\xHH.\n"
    "  --strict            refuse what the platform does not know (a class, a property, a value\n"
    "                      that does not fit, an event naming no method); without it such parts\n"
    "                      are kept and written back as they were read\n";

// Usage errors found after the command line was read.
constexpr const char* SNothingTranslates =
    "\"%s\" has no replacer with AutoReplace on; give --dict FILE or --use NAME";
constexpr const char* SNoDictionaryNamed = "no dictionary named \"%s\"";
constexpr const char* SDictionaryTwice = "dictionary name \"%s\" given twice";

struct TTranslateRequest {
  std::string form;  // as given, named in messages
  std::string out;   // absolute; empty for standard output
  std::string code_page;
  std::string seq_no;
  std::vector<TDictionaryFile> dictionaries;
  std::string use;  // the walk's dictionary; empty for the first of `dictionaries`
  bool list = false;
  bool strict = false;
};

// Writes `text` to `file_name` through a temporary file, or to `out` when `file_name` is empty.
// Throws: EFCreateError; EWriteError.
void WriteResult(const std::string& text, const std::string& file_name, std::ostream& out) {
  if (file_name.empty()) {
    out << text;
    return;
  }
  TTempFile temp(file_name);
  AboutFile(file_name, [&] {
    TFileStream dest(temp.Name(), fmCreate);
    dest.WriteString(text);
  });
  temp.Commit();
}

// --- The texts of a form's syntax tree

std::string ChangeLine(const TFormText& where, const std::string& old_text,
                       const std::string& new_text) {
  return where.object + " " + where.property + ": " + Quoted(old_text) + " -> " + Quoted(new_text) +
         "\n";
}

// One line per string value that differs between `before` and `after`, in the order of
// `before`, then the values that only `after` has. A value that one side lacks counts as empty.
std::string ListChanges(const TFormObject& before, const TFormObject& after) {
  std::vector<TFormText> old_texts, new_texts;
  CollectObject(before, "", 0, old_texts);
  CollectObject(after, "", 0, new_texts);
  const auto key = [](const TFormText& text) { return text.object + '\n' + text.property; };
  std::map<std::string, const TFormText*> old_by_key, new_by_key;
  for (const TFormText& text : old_texts) old_by_key.emplace(key(text), &text);
  for (const TFormText& text : new_texts) new_by_key.emplace(key(text), &text);

  std::string lines;
  for (const TFormText& text : old_texts) {
    const auto it = new_by_key.find(key(text));
    const std::string& now = it == new_by_key.end() ? std::string() : it->second->text;
    if (now != text.text) lines += ChangeLine(text, text.text, now);
  }
  for (const TFormText& text : new_texts)
    if (!old_by_key.contains(key(text)) && !text.text.empty())
      lines += ChangeLine(text, "", text.text);
  return lines;
}

// --- The command

// Runs the request; returns the exit status (a usage error found only once the form is read
// is written to `err`).
int Translate(const TTranslateRequest& request, std::ostream& out, std::ostream& err) {
  TKivoCore core;
  RegisterActionLists();
  TComponent holder(nullptr);  // owns the --dict dictionaries; freed before the core
  RegisterDictionaryFiles(holder, request.dictionaries);

  const std::string text = ReadText(request.form);
  std::string result;
  {
    TWorkingDirectory folder(fs::absolute(request.form).parent_path());
    TFormReadOptions options;
    options.file_name = request.form;
    options.strict = request.strict;
    std::unique_ptr<TComponent> root = ReadForm(text, options);

    const bool translated_itself = TranslatesItself(*root);
    std::optional<TFormObject> before;
    if (!request.use.empty() || !translated_itself) {
      if (request.use.empty() && request.dictionaries.empty())
        return UsageError(err, "translate", FormatMessage(SNothingTranslates, {request.form}));
      const std::string& name =
          request.use.empty() ? request.dictionaries.front().name : request.use;
      TCustomMultiDD* dictionary = KivoDDStorage->FindDD(name);
      if (dictionary == nullptr)
        return UsageError(err, "translate", FormatMessage(SNoDictionaryNamed, {name}));
      if (request.list && !translated_itself) before = WriteFormObject(*root);
      WalkWholeForm(*dictionary, *root, request.code_page, request.seq_no);
    }

    if (!request.list) {
      result = WriteForm(*root);
    } else {
      const TFormObject after = WriteFormObject(*root);
      if (!before) {
        root.reset();  // its dictionaries leave the registry before the form is read again
        before = Untranslated(text, options);
      }
      result = ListChanges(*before, after);
    }
  }
  WriteResult(result, request.out, out);
  return kExitSuccess;
}

}  // namespace

int RunTranslate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  const std::string error =
      ParseCommandLine(args,
                       {{"FORM"},
                        {"-o", "--codepage", "--seqno", "--dict", "--use", "--reader"},
                        {"--list", "--strict"}},
                       line);
  if (!error.empty()) return UsageError(err, "translate", error);
  if (line.help) {
    out << kTranslateUsage;
    return kExitSuccess;
  }
  TTranslateRequest request;
  request.form = line.arguments[0];
  request.code_page = line.Option("--codepage");
  request.seq_no = line.Option("--seqno");
  request.use = line.Option("--use");
  request.list = line.Flag("--list");
  request.strict = line.Flag("--strict");
  try {
    if (line.options.contains("-o")) {
      if (line.Option("-o").empty())
        return UsageError(err, "translate", FormatMessage(SMissingOptionValue, {"-o"}));
      request.out = fs::absolute(line.Option("-o")).string();
    }
    for (const std::string& value : line.Values("--dict")) {
      TDictionaryFile file;
      std::string given;
      std::string problem = ParseDictionary(value, file, given);
      if (problem.empty() && !ChooseReaderID(line, "--reader", given, file.reader_id))
        problem = FormatMessage(SUnknownFormat, {given, "--reader"});
      for (const TDictionaryFile& other : request.dictionaries)
        if (problem.empty() && AnsiSameText(other.name, file.name))
          problem = FormatMessage(SDictionaryTwice, {file.name});
      if (!problem.empty()) return UsageError(err, "translate", problem);
      request.dictionaries.push_back(std::move(file));
    }
    return Translate(request, out, err);
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
}

}  // namespace kivo::tool
