// kivo translate: a form file translated as an application translates it, with the form's own
// dictionaries and replacers and with dictionary files given on the command line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDReader.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/dbcontrols/DBGrids.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/formfile/FormPatch.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/FormRun.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/TempFile.h"
#include "tools/kivo/UiForm.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTranslateUsage =
    "usage: kivo translate FORM [-o OUT] [--codepage CP] [--seqno S] [--dict FILE[=NAME]]...\n"
    "                      [--use NAME] [--reader ID] [--list] [--normalize]\n"
    "                      [--form-charset NAME] [--strict] [--verbose | --quiet]\n"
    "                      [--texts FILE]... [--table NAME | --query SQL]\n"
    "\n"
    "Reads the form file FORM, translates it as an application would, and writes the\n"
    "translated form, or with --list the texts that changed, to standard output or to OUT.\n"
    "The translated form is FORM's bytes with the translated strings replaced, each written\n"
    "as FORM wrote the string it replaces; every other byte stays as it was.\n"
    "FORM - reads the form from standard input (relative names inside it are then relative to\n"
    "the current folder); -o - writes standard output, as no -o does.\n"
    "A FORM whose name ends in .ui is a Qt Designer form: the strings that the Qt bridge\n"
    "translates (not those marked notr=\"true\") are looked up in the dictionary of --use or\n"
    "the first --dict and replaced in place; --normalize, --form-charset, --strict and --texts\n"
    "do not apply to it.\n"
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
    "                      sqlite:FILE is a table of the SQLite database FILE, named by\n"
    "                      default as FILE without its extension\n"
    "  --table NAME        the table of every database --dict (default: dictionary)\n"
    "  --query SQL         the SELECT statement whose rows are the records of every database\n"
    "                      --dict, instead of a table\n"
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
    "  --normalize         write the form in the writer's own layout instead of the input's\n"
    "                      bytes with the translated strings replaced\n"
    "  --form-charset NAME the character set of the bytes above 127 in FORM's strings, as\n"
    "                      iconv names it (CP1251, WINDOWS-1252...), for forms saved by older\n"
    "                      designers; without it they are UTF-8. #nnn codes are characters in\n"
    "                      every case.\n"
    "  --strict            refuse what the platform does not know (a class, a property, a value\n"
    "                      that does not fit, an event naming no method); without it such parts\n"
    "                      are kept and written back as they were read, but for the texts for\n"
    "                      the user that --texts tells\n"
    "  --texts FILE        rules for which texts of classes and properties the platform does\n"
    "                      not know are translated, after the default ones; may be repeated.\n"
    "                      One rule a line, '#' starts a comment:\n"
    "                        +TMyGrid Columns.Title.Caption   translate it (in TMyGrid)\n"
    "                        -TSynEdit Hint                   do not\n"
    "                        +* Prompt                        in every class (TJv*: a prefix)\n"
    "                      A property is named as the form file names it, a '*' part for any\n"
    "                      name; the last rule that matches decides. The default rules\n"
    "                      translate Caption, Hint, TextHint, Title, Filter (its descriptions),\n"
    "                      DisplayLabel, Items.Strings and Tabs.Strings, and Caption, Hint,\n"
    "                      Text and Title in collection items and sub-objects (*.Caption,\n"
    "                      *.*.Caption); never an edit's Text or a memo's Lines\n"
    "  --verbose           warn of every part kept as read, with its line\n"
    "  --quiet             no warnings\n"
    "\n"
    "Warnings go to standard error as \"kivo: warning: ...\" and leave the exit status 0:\n"
    "  - when the walk's dictionary has no record for the code page (naming the code pages it\n"
    "    has), and when no text changed at all;\n"
    "  - without --strict, the parts of the form kept as read: each unknown class once, with its\n"
    "    first object and line (a misspelled class shows here), and how many unknown\n"
    "    properties and values that do not fit there are (--verbose lists each).\n"
    "An error of a dictionary names the dictionary's file.\n";

// Usage errors found after the command line was read.
constexpr const char* SNothingTranslates =
    "\"%s\" has no replacer with AutoReplace on; give --dict FILE or --use NAME";
constexpr const char* SNoDictionaryNamed = "no dictionary named \"%s\"";
constexpr const char* SDictionaryTwice = "dictionary name \"%s\" given twice";
constexpr const char* SQuietAndVerbose = "options \"--quiet\" and \"--verbose\" exclude each other";

struct TTranslateRequest {
  std::string form;  // as given, named in messages
  std::string out;   // absolute; empty for standard output
  std::string code_page;
  std::string seq_no;
  std::vector<TDictionaryFile> dictionaries;
  std::string use;  // the walk's dictionary; empty for the first of `dictionaries`
  bool list = false;
  bool normalize = false;  // the writer's layout rather than the input patched
  std::string form_charset;
  bool strict = false;
  bool verbose = false;  // every part kept as read, one warning each
  bool quiet = false;    // no warnings
  TTextRules rules;      // of the texts kept from what the platform does not know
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
    dest.Close();
  });
  temp.Commit();
}

// --- The texts of a form's syntax tree

std::string ChangeLine(const TFormText& where, const std::string& old_text,
                       const std::string& new_text) {
  return where.object + " " + where.property + ": " + Quoted(old_text) + " -> " + Quoted(new_text) +
         "\n";
}

// The key of a text in the maps below: its object's path and its property.
std::string TextKey(const TFormText& text) { return text.object + '\n' + text.property; }

// One line per string value that differs between `before` and `after`, in the order of
// `before`, then the values that only `after` has. A value that one side lacks counts as empty,
// unless `shown` (by TextKey) holds what the form showed for it before.
std::string ListChanges(const TFormObject& before, const TFormObject& after,
                        const std::map<std::string, std::string>& shown = {}) {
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
  for (const TFormText& text : new_texts) {
    if (old_by_key.contains(key(text)) || text.text.empty()) continue;
    const auto it = shown.find(TextKey(text));
    const std::string& was = it == shown.end() ? std::string() : it->second;
    if (was != text.text) lines += ChangeLine(text, was, text.text);
  }
  return lines;
}

// --- What the grids showed before the walk

// The captions that grid column titles showed before the walk while no caption of their own was
// stored (the default: the field's display label, or the column's field name), by title. The walk
// stores a translated caption in their place, which the form before it did not hold.
using TDefaultTitles = std::map<const TColumnTitle*, std::string>;

void CollectDefaultTitles(const TComponent& owner, TDefaultTitles& titles) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const TComponent* component = owner.Components(i);
    if (component == nullptr) continue;
    if (const auto* grid = As<TCustomDBGrid>(component)) {
      for (int j = 0; j < grid->Columns()->Count(); ++j) {
        const TColumnTitle* title = grid->Columns()->GetColumn(j)->Title();
        if (!title->IsCaptionStored()) titles.emplace(title, title->Caption());
      }
    }
    CollectDefaultTitles(*component, titles);
  }
}

// The component of `root` at `path` (ListChanges' PATH): each name after the root's is looked up
// among the components of the nearest one on the way that owns components (the root, a frame).
// Null when a name is not found or the path has an unnamed object.
const TComponent* ComponentAt(const TComponent& root, std::string_view path) {
  const TComponent* scope = &root;
  const TComponent* found = &root;
  size_t dot = path.find('.');
  while (dot != std::string_view::npos) {
    const size_t next = path.find('.', dot + 1);
    const std::string_view name = path.substr(dot + 1, next - dot - 1);
    found = scope->FindComponent(name);
    if (found == nullptr) return nullptr;
    if (found->ComponentCount() > 0) scope = found;
    dot = next;
  }
  return found;
}

// What `after` holds beyond `before` that the form showed otherwise before the walk, by TextKey:
// the grid column titles that showed their default, found in `root` through `titles`.
std::map<std::string, std::string> ShownBeforeWalk(const TFormObject& before,
                                                   const TFormObject& after, const TComponent& root,
                                                   const TDefaultTitles& titles) {
  std::map<std::string, std::string> shown;
  if (titles.empty()) return shown;
  std::vector<TFormText> old_texts, new_texts;
  CollectObject(before, "", 0, old_texts);
  CollectObject(after, "", 0, new_texts);
  std::set<std::string> had;
  for (const TFormText& text : old_texts) had.insert(TextKey(text));
  constexpr std::string_view kPrefix = "Columns[", kSuffix = "].Title.Caption";
  for (const TFormText& text : new_texts) {
    const std::string_view property = text.property;
    if (had.contains(TextKey(text)) || !property.starts_with(kPrefix) ||
        !property.ends_with(kSuffix))
      continue;
    const std::string_view digits =
        property.substr(kPrefix.size(), property.size() - kPrefix.size() - kSuffix.size());
    int index = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size()) continue;
    const auto* grid = As<TCustomDBGrid>(ComponentAt(root, text.object));
    if (grid == nullptr || index < 0 || index >= grid->Columns()->Count()) continue;
    const auto it = titles.find(grid->Columns()->GetColumn(index)->Title());
    if (it != titles.end()) shown.emplace(TextKey(text), it->second);
  }
  return shown;
}

// The changes that make the strings of `before` those of `after`, for PatchFormText: the values
// that differ and those that only `after` has (ListChanges' lines). A value `after` lacks is
// empty.
std::vector<TFormChange> FormChanges(const TFormObject& before, const TFormObject& after) {
  std::vector<TFormText> old_texts, new_texts;
  CollectObject(before, "", 0, old_texts);
  CollectObject(after, "", 0, new_texts);
  const auto key = [](const TFormText& text) { return text.object + '\n' + text.property; };
  std::map<std::string, const TFormText*> old_by_key, new_by_key;
  for (const TFormText& text : old_texts) old_by_key.emplace(key(text), &text);
  for (const TFormText& text : new_texts) new_by_key.emplace(key(text), &text);
  std::vector<TFormChange> changes;
  for (const TFormText& text : old_texts) {
    const auto it = new_by_key.find(key(text));
    const std::string& now = it == new_by_key.end() ? std::string() : it->second->text;
    if (now != text.text) changes.push_back({text.object, text.property, now});
  }
  for (const TFormText& text : new_texts)
    if (!old_by_key.contains(key(text)) && !text.text.empty())
      changes.push_back({text.object, text.property, text.text});
  return changes;
}

// --- Warnings: what was kept as read, and translations that changed nothing

// Warnings about the parts of a form kept as read (lenient reading).
constexpr const char* SKeptAsRead = "kept as read: %s";
constexpr const char* SKeptMoreOfClass = "%s (and %s of class %s)";
constexpr const char* SKeptCounts = "kept as read in \"%s\": %s (--verbose lists them)";
// Warnings about a translation that changed nothing.
constexpr const char* SNoRecordForCodePage = "%s has no record for code page \"%s\" (it has %s)";
constexpr const char* SNoRecords = "%s has no records";
constexpr const char* SGiveCodePage = "%s; give --codepage";
constexpr const char* SReplacerAsks = "%s, which the replacer %s asks for";
constexpr const char* SReplacerNamesNothing =
    "no dictionary named \"%s\", which the replacer %s asks for";
constexpr const char* SNoTextChanged = "no text of \"%s\" changed";
constexpr const char* SWalkSettings = "%s (dictionary %s, code page \"%s\")";
constexpr const char* SWalkSettingsSeqNo =
    "%s (dictionary %s, code page \"%s\", sequence number \"%s\")";
// A dictionary in messages: a file's name in quotes, or one stored in the form.
constexpr const char* SStoredDictionary = "the dictionary \"%s\" stored in \"%s\"";
constexpr const char* SOtherDictionary = "the dictionary \"%s\"";
// A message about a dictionary that does not name it: the message, then the dictionary.
constexpr const char* SInDictionary = "%s in %s";
// The code pages a warning lists at most.
constexpr size_t kCodePagesShown = 10;

// `count` and the singular or plural noun phrase.
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The warnings about `kept`: with `verbose` one per entry; otherwise each unknown class once,
// with its first object, then one line with the number of the other entries of each kind.
void WarnKept(const std::vector<TFormKept>& kept, const std::string& form, bool verbose,
              std::ostream& err) {
  if (verbose) {
    for (const TFormKept& entry : kept) Warning(err, FormatMessage(SKeptAsRead, {entry.message}));
    return;
  }
  struct TClassSeen {
    const TFormKept* first;
    size_t objects;
  };
  std::vector<TClassSeen> classes;         // in the order of their first object
  std::map<std::string, size_t> by_class;  // class name in upper case → index into classes
  size_t counts[TFormKept::kReference + 1] = {};
  for (const TFormKept& entry : kept) {
    if (entry.kind != TFormKept::kClass) {
      ++counts[entry.kind];
      continue;
    }
    const auto [it, added] = by_class.try_emplace(UpperCase(entry.class_name), classes.size());
    if (added)
      classes.push_back({&entry, 1});
    else
      ++classes[it->second].objects;
  }
  for (const TClassSeen& seen : classes) {
    std::string message = seen.first->message;
    if (seen.objects > 1)
      message = FormatMessage(SKeptMoreOfClass,
                              {message, Counted(seen.objects - 1, "more object", "more objects"),
                               seen.first->class_name});
    Warning(err, FormatMessage(SKeptAsRead, {message}));
  }
  std::vector<std::string> parts;
  if (counts[TFormKept::kProperty] > 0)
    parts.push_back(
        Counted(counts[TFormKept::kProperty], "unknown property", "unknown properties"));
  if (counts[TFormKept::kValue] > 0)
    parts.push_back(
        Counted(counts[TFormKept::kValue], "value that does not fit", "values that do not fit"));
  if (counts[TFormKept::kMethod] > 0)
    parts.push_back(Counted(counts[TFormKept::kMethod], "event naming a missing method",
                            "events naming missing methods"));
  if (counts[TFormKept::kReference] > 0)
    parts.push_back(Counted(counts[TFormKept::kReference], "reference to another form",
                            "references to other forms"));
  if (parts.empty()) return;
  std::string list = parts[0];
  for (size_t i = 1; i < parts.size(); ++i)
    list += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  Warning(err, FormatMessage(SKeptCounts, {form, list}));
}

// Names dictionaries in messages, and the dictionary whose build fails in the error that
// leaves the build: it hooks the build events of the dictionaries it watches and remembers the
// one being built. It must outlive every dictionary it watches.
class TDictionaryNames {
 public:
  // `form` is the form file as named in messages.
  explicit TDictionaryNames(std::string form) : form_(std::move(form)) {}
  TDictionaryNames(const TDictionaryNames&) = delete;
  TDictionaryNames& operator=(const TDictionaryNames&) = delete;

  // Watches `dictionary`, whose file the command line named `given` (empty for a dictionary of
  // the form). A dictionary whose build events are set already is named but not watched.
  void Watch(TCustomMultiDD& dictionary, const std::string& given = "") {
    if (!given.empty()) given_[&dictionary] = given;
    if (dictionary.OnBeforeBuildDD || dictionary.OnAfterBuildDD) return;
    dictionary.OnBeforeBuildDD = [this](TObject* sender) {
      const auto* built = As<TCustomMultiDD>(sender);
      building_ = built != nullptr ? Describe(*built) : std::string();
      building_file_ = built != nullptr ? FileOf(*built) : std::string();
    };
    dictionary.OnAfterBuildDD = [this](TObject* /*sender*/) { building_.clear(); };
  }

  // Watches every registered dictionary that `owner` owns.
  void WatchOwnedBy(const TComponent& owner) {
    for (int i = 0; i < KivoDDStorage->GetDDCount(); ++i) {
      TCustomMultiDD* dictionary = KivoDDStorage->GetDD(i);
      if (dictionary->Owner() == &owner) Watch(*dictionary);
    }
  }

  // The dictionary in messages: its file in quotes, as the command line or the form names it,
  // or "the dictionary "Italian" stored in "Main.dfm"".
  // True for a dictionary that the command line gave.
  bool Given(const TCustomMultiDD& dictionary) const { return given_.contains(&dictionary); }

  std::string Describe(const TCustomMultiDD& dictionary) const {
    const auto it = given_.find(&dictionary);
    if (it != given_.end()) return '"' + it->second + '"';
    if (const auto* file = As<TKivoMultiFileDD>(&dictionary)) return '"' + file->FileName() + '"';
    if (As<TKivoMultiStreamDD>(&dictionary) != nullptr)
      return FormatMessage(SStoredDictionary, {dictionary.DDName(), form_});
    return FormatMessage(SOtherDictionary, {dictionary.DDName()});
  }

  // Runs `step` and returns what it returns. An Exception that leaves it gets its message made
  // readable (ReadableDictionaryMessage); when it left while the build of a watched dictionary
  // had begun and not ended, it names that dictionary, unless it names its file already.
  template <class F>
  auto Run(F&& step) -> decltype(step()) {
    building_.clear();
    try {
      return step();
    } catch (const std::bad_alloc&) {
      if (building_file_.empty()) throw;
      throw Exception(FormatMessage(SOutOfMemoryReading, {building_file_}));
    } catch (Exception& e) {
      std::string message = ReadableDictionaryMessage(e.Message());
      if (!building_.empty() &&
          (building_file_.empty() || message.find('"' + building_file_ + '"') == std::string::npos))
        message = FormatMessage(SInDictionary, {message, building_});
      e.SetMessage(message);
      throw;
    }
  }

 private:
  // The file of a file dictionary as it is opened, else empty.
  static std::string FileOf(const TCustomMultiDD& dictionary) {
    const auto* file = As<TKivoMultiFileDD>(&dictionary);
    return file != nullptr ? file->FileName() : std::string();
  }

  std::string form_;
  std::map<const TCustomMultiDD*, std::string> given_;  // the command line's dictionaries
  std::string building_;       // the dictionary whose build has begun and not ended, described
  std::string building_file_;  // its file, when it is a file dictionary
};

// Where a dictionary's records come from, taken while the dictionary exists, so that they can be
// read again afterwards.
struct TDictionarySource {
  std::string description;  // as TDictionaryNames describes the dictionary
  bool readable = false;    // false for a dictionary class the tool cannot read again
  bool stored = false;      // the records are `bytes`, else the file `file_name`
  std::string file_name;    // absolute
  std::string bytes;
  std::string reader_id;
  std::string code_page_field;
  // A database --dict: its query, which lives as long as the command line's dictionaries.
  TDataSet* dataset = nullptr;
};

TDictionarySource SourceOf(const TCustomMultiDD& dictionary, const TDictionaryNames& names) {
  TDictionarySource source;
  source.description = names.Describe(dictionary);
  source.code_page_field = dictionary.UseDefaultFields()
                               ? std::string(kCodePageField)
                               : dictionary.FieldsOption()->CodePageField();
  if (const auto* file = As<TKivoMultiFileDD>(&dictionary)) {
    source.file_name = fs::absolute(file->FileName()).string();
    // A pipe or a FIFO has given its bytes to the dictionary: it cannot be read again.
    std::error_code ec;
    source.readable = fs::is_regular_file(source.file_name, ec);
    source.reader_id = file->DDReaderID();
  } else if (const auto* database = As<TKivoMultiDBDD>(&dictionary);
             database != nullptr && database->DataSet() != nullptr && names.Given(dictionary)) {
    source.readable = true;
    source.dataset = database->DataSet();
  } else if (const auto* stored = As<TKivoMultiStreamDD>(&dictionary)) {
    source.readable = true;
    source.stored = true;
    const TMemoryStream& bytes = stored->Dictionary()->Stream();
    source.bytes.assign(bytes.Memory(), static_cast<size_t>(bytes.Size()));
    source.reader_id = stored->DDReaderID();
  }
  return source;
}

// The index of the first field of `reader` named `name` (letter case ignored), or -1.
int FieldIndexOf(IDataRead& reader, const std::string& name) {
  for (int i = 0; i < reader._GetFieldCount(); ++i)
    if (AnsiSameText(reader._GetFieldName(i), name)) return i;
  return -1;
}

// The number of records of each code page in `source`, read again.
// Throws: what reading it raises, naming the dictionary.
std::map<std::string, int> CodePagesOf(const TDictionarySource& source) {
  std::map<std::string, int> code_pages;
  if (source.dataset != nullptr) {
    try {
      TDBDDReader reader(*source.dataset);
      const int field = FieldIndexOf(reader, source.code_page_field);
      TControlsScope controls(reader);
      for (reader._First(); !reader._Eof(); reader._Next())
        ++code_pages[field >= 0 ? reader._GetFieldValue(field) : std::string()];
    } catch (Exception& e) {
      e.SetMessage(FormatMessage(SInDictionary, {e.Message(), source.description}));
      throw;
    }
    return code_pages;
  }
  try {
    const TStreamDDReaderClass& kind = GetDDReaderClass(source.reader_id);
    std::unique_ptr<TCustomStreamDDReader> reader;
    if (source.stored) {
      TMemoryStream bytes;
      bytes.WriteString(source.bytes);
      bytes.SetPosition(0);
      reader = kind.create(bytes);
    } else {
      TFileStream file(source.file_name, fmOpenRead | fmShareDenyWrite);
      reader = kind.create(file);
    }
    int field = -1;  // a source without the field has only the empty code page
    for (int i = 0; i < reader->_GetFieldCount() && field < 0; ++i)
      if (AnsiSameText(reader->_GetFieldName(i), source.code_page_field)) field = i;
    const std::string none;
    TControlsScope controls(*reader);
    for (reader->_First(); !reader->_Eof(); reader->_Next())
      ++code_pages[field >= 0 ? reader->_GetFieldValue(field) : none];
  } catch (const std::bad_alloc&) {
    if (source.stored) throw;  // its bytes are the form's
    throw Exception(FormatMessage(SOutOfMemoryReading, {source.file_name}));
  } catch (Exception& e) {
    std::string message = ReadableDictionaryMessage(e.Message());
    if (source.stored || message.find('"' + source.file_name + '"') == std::string::npos)
      message = FormatMessage(SInDictionary, {message, source.description});
    e.SetMessage(message);
    throw;
  }
  return code_pages;
}

// A code page as a warning lists it: as it is when it is a plain word, else quoted.
std::string ShownCodePage(const std::string& code_page) {
  const bool plain =
      !code_page.empty() && std::all_of(code_page.begin(), code_page.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
      });
  return plain ? code_page : Quoted(code_page);
}

// One translation of the run: a dictionary asked for one code page and sequence number.
struct TTranslationUse {
  std::string dd_name;
  std::optional<TDictionarySource> source;  // none when no dictionary has the name
  std::string code_page;
  std::string seq_no;
  std::string replacer;  // the replacer that asks for it; empty for the walk
};

// Warns when the dictionary of `use` has no record for its code page, naming those it has;
// returns whether it warned.
bool WarnCodePage(const TTranslationUse& use, std::ostream& err) {
  if (!use.source) {
    Warning(err, FormatMessage(SReplacerNamesNothing, {use.dd_name, use.replacer}));
    return true;
  }
  if (!use.source->readable) return false;
  const std::map<std::string, int> code_pages = CodePagesOf(*use.source);
  if (code_pages.contains(use.code_page)) return false;
  std::string message;
  if (code_pages.empty()) {
    message = FormatMessage(SNoRecords, {use.source->description});
  } else {
    std::string list;
    size_t shown = 0;
    for (const auto& [code_page, count] : code_pages) {
      if (shown++ == kCodePagesShown) break;
      list += (list.empty() ? "" : ", ") + ShownCodePage(code_page);
    }
    if (code_pages.size() > kCodePagesShown)
      list += ", … and " + std::to_string(code_pages.size() - kCodePagesShown) + " more";
    message = FormatMessage(SNoRecordForCodePage, {use.source->description, use.code_page, list});
    message = use.replacer.empty() ? FormatMessage(SGiveCodePage, {message})
                                   : FormatMessage(SReplacerAsks, {message, use.replacer});
  }
  Warning(err, message);
  return true;
}

// The translations that the replacers of `root` with AutoReplace on made while it was read.
std::vector<TTranslationUse> ReplacerUses(const TComponent& root, const TDictionaryNames& names) {
  std::vector<TTranslationUse> uses;
  const auto add = [&](const TMultiReplaceOption& option, const TKivoMultiReplacer& replacer) {
    TTranslationUse use;
    use.dd_name = option.DDName();
    if (const TCustomMultiDD* dictionary = KivoDDStorage->FindDD(option.DDName()))
      use.source = SourceOf(*dictionary, names);
    use.code_page = option.CodePage();
    use.seq_no = option.SeqNo();
    use.replacer = replacer.Name();
    uses.push_back(std::move(use));
  };
  for (int i = 0; i < root.ComponentCount(); ++i) {
    const auto* replacer = As<TKivoMultiReplacer>(root.Components(i));
    if (replacer == nullptr || !replacer->AutoReplace()) continue;
    for (int j = 0; j < replacer->ReplaceComs()->Count(); ++j) {
      const TReplaceCom* item = replacer->ReplaceComs()->Items(j);
      if (item->Component() != nullptr) add(*item->ReplaceOption(), *replacer);
    }
    add(*replacer->OwnerOption(), *replacer);
  }
  return uses;
}

// The warnings about translations that changed nothing: the walk's when it changed nothing, and
// when no text changed at all (`changed` false) those of the replacers, or else that nothing
// changed.
void WarnUnchanged(const std::optional<TTranslationUse>& walk, bool walk_changed,
                   const std::vector<TTranslationUse>& replacer_uses, bool changed,
                   const std::string& form, std::ostream& err) {
  bool explained = false;
  if (walk && !walk_changed) explained = WarnCodePage(*walk, err);
  if (changed) return;
  for (const TTranslationUse& use : replacer_uses) explained = WarnCodePage(use, err) || explained;
  if (explained) return;
  std::string message = FormatMessage(SNoTextChanged, {form});
  if (walk && walk->source) {
    message =
        walk->seq_no.empty()
            ? FormatMessage(SWalkSettings, {message, walk->source->description, walk->code_page})
            : FormatMessage(SWalkSettingsSeqNo,
                            {message, walk->source->description, walk->code_page, walk->seq_no});
  }
  Warning(err, message);
}

// --- The command

// Runs the request; returns the exit status (a usage error found only once the form is read
// is written to `err`).
int Translate(const TTranslateRequest& request, std::ostream& out, std::ostream& err) {
  TFormLibraries libraries;
  RegisterActionLists();
  TTextHandlers text_handlers(request.rules);
  TDictionaryNames names(request.form);  // outlives every dictionary it watches
  TComponent holder(nullptr);            // owns the --dict dictionaries; freed before the core
  const std::vector<TCustomMultiDD*> files = RegisterDictionaryFiles(holder, request.dictionaries);
  for (size_t i = 0; i < files.size(); ++i) names.Watch(*files[i], request.dictionaries[i].given);

  const std::string text = ReadText(InputFileName(request.form));
  std::string result;
  {
    // A form from standard input is at home in the current folder.
    TWorkingDirectory folder(IsStandardStream(request.form)
                                 ? fs::current_path()
                                 : fs::absolute(request.form).parent_path());
    TFormReadOptions options;
    options.file_name = request.form;
    options.strict = request.strict;
    options.charset = request.form_charset;
    std::vector<TFormKept> kept;
    options.kept = &kept;
    std::unique_ptr<TComponent> root = names.Run([&] { return ReadForm(text, options); });
    names.WatchOwnedBy(*root);
    if (!request.quiet) WarnKept(kept, request.form, request.verbose, err);

    const bool translated_itself = TranslatesItself(*root);
    const bool check = !request.quiet;  // look for translations that changed nothing
    // The changes of the whole run: for --list, and to patch the input with.
    const bool need_changes = request.list || !request.normalize;
    std::optional<TFormObject> before;  // the form before the walk
    std::optional<TTranslationUse> walk;
    TDefaultTitles default_titles;  // for --list, of a form that does not translate itself
    if (!request.use.empty() || !translated_itself) {
      if (request.use.empty() && request.dictionaries.empty())
        return UsageError(err, "translate", FormatMessage(SNothingTranslates, {request.form}));
      const std::string& name =
          request.use.empty() ? request.dictionaries.front().name : request.use;
      TCustomMultiDD* dictionary = KivoDDStorage->FindDD(name);
      if (dictionary == nullptr)
        return UsageError(err, "translate", FormatMessage(SNoDictionaryNamed, {name}));
      if ((need_changes && !translated_itself) || check) before = WriteFormObject(*root);
      if (request.list && !translated_itself) CollectDefaultTitles(*root, default_titles);
      try {
        names.Run([&] { WalkWholeForm(*dictionary, *root, request.code_page, request.seq_no); });
      } catch (const std::bad_alloc&) {
        // The walk's dictionary loads its file whole on its first lookup.
        const auto* file = As<TKivoMultiFileDD>(dictionary);
        if (file == nullptr) throw;
        throw Exception(FormatMessage(SOutOfMemoryReading, {file->FileName()}));
      }
      if (check)
        walk = TTranslationUse{name, SourceOf(*dictionary, names), request.code_page,
                               request.seq_no, ""};
    }

    std::optional<TFormObject> after;
    if (need_changes || check) after = WriteFormObject(*root);
    if (!request.list && request.normalize) result = WriteForm(*root);
    const bool walk_changed = walk && !ListChanges(*before, *after).empty();
    std::vector<TTranslationUse> replacer_uses;
    if (check && translated_itself) replacer_uses = ReplacerUses(*root, names);
    // The changes of the whole run need the form as read without translation.
    std::string changes;
    if (need_changes || (check && !walk_changed)) {
      if (translated_itself) {
        root.reset();  // its dictionaries leave the registry before the form is read again
        options.kept = nullptr;  // told once
        before = Untranslated(text, options);
      }
      changes = ListChanges(*before, *after,
                            root ? ShownBeforeWalk(*before, *after, *root, default_titles)
                                 : std::map<std::string, std::string>());
    }
    if (request.list) {
      result = changes;
    } else if (!request.normalize) {
      TFormPatchOptions patch;
      patch.file_name = request.form;
      patch.charset = request.form_charset;
      result = PatchFormText(text, FormChanges(*before, *after), patch);
    }
    if (check)
      WarnUnchanged(walk, walk_changed, replacer_uses, walk_changed || !changes.empty(),
                    request.form, err);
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
                        {"-o", "--codepage", "--seqno", "--dict", "--use", "--reader",
                         "--form-charset", "--texts", "--table", "--query"},
                        {"--list", "--normalize", "--strict", "--verbose", "--quiet"}},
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
  request.normalize = line.Flag("--normalize");
  request.form_charset = line.Option("--form-charset");
  if (const std::string problem = CheckFormCharset(request.form_charset, "--form-charset");
      !problem.empty())
    return UsageError(err, "translate", problem);
  request.strict = line.Flag("--strict");
  request.verbose = line.Flag("--verbose");
  request.quiet = line.Flag("--quiet");
  if (request.verbose && request.quiet) return UsageError(err, "translate", SQuietAndVerbose);
  try {
    if (line.options.contains("-o")) {
      if (line.Option("-o").empty())
        return UsageError(err, "translate", FormatMessage(SMissingOptionValue, {"-o"}));
      if (!IsStandardStream(line.Option("-o")))
        request.out = fs::absolute(line.Option("-o")).string();
    }
    for (const std::string& value : line.Values("--dict")) {
      TDictionaryFile file;
      std::string given;
      std::string problem = ParseDictionary(value, file, given);
      file.given = given;
      if (problem.empty() && !file.database &&
          !ChooseReaderID(line, "--reader", given, file.reader_id))
        problem = FormatMessage(SUnknownFormat, {given, "--reader"});
      file.selection.table = line.Option("--table", kDefaultTable);
      file.selection.query = line.Option("--query");
      for (const TDictionaryFile& other : request.dictionaries)
        if (problem.empty() && AnsiSameText(other.name, file.name))
          problem = FormatMessage(SDictionaryTwice, {file.name});
      if (!problem.empty()) return UsageError(err, "translate", problem);
      request.dictionaries.push_back(std::move(file));
    }
    const bool any_database =
        std::any_of(request.dictionaries.begin(), request.dictionaries.end(),
                    [](const TDictionaryFile& file) { return file.database.has_value(); });
    for (const char* option : {"--table", "--query"})
      if (line.options.contains(option) && !any_database)
        return UsageError(err, "translate", FormatMessage(SDatabaseOnly, {option, "--dict"}));
    if (line.options.contains("--table") && line.options.contains("--query"))
      return UsageError(err, "translate", STableAndQuery);
    if (IsUiForm(request.form)) {
      for (const char* option : {"--normalize", "--form-charset", "--strict", "--texts"})
        if (line.options.contains(option) || line.Flag(option))
          return UsageError(err, "translate", FormatMessage(SUiOption, {option}));
      return TranslateUiForm({request.form, request.out, request.code_page, request.seq_no,
                              request.dictionaries, request.use, request.list, request.quiet},
                             out, err);
    }
    request.rules = ReadTextRules(line.Values("--texts"));
    return Translate(request, out, err);
  } catch (const std::bad_alloc&) {
    // What the form's dictionaries hold is read while the form is: it is named for them too,
    // unless the dictionary being read was known (TDictionaryNames::Run).
    return Failure(err, FormatMessage(SOutOfMemoryReading, {request.form}));
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
}

}  // namespace kivo::tool
