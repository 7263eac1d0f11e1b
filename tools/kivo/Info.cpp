// kivo info: what a dictionary file or database table holds, read record by record so that one
// that cannot be loaded as a dictionary (duplicate hash keys, a missing field) is still
// described, before the error that loading it raises.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

constexpr const char* kInfoUsage =
    "usage: kivo info DICT [--reader ID]\n"
    "                 [--table NAME | --query SQL]\n"
    "\n"
    "Describes the dictionary DICT: its fields, the record count its header announces and the\n"
    "records it holds, the records per code page, and every hash key (key, code page, sequence\n"
    "number) that more than one record has, which keeps the file from loading as a dictionary.\n"
    "Then DICT is loaded as a dictionary: when that fails (duplicate hash keys, no DDKey or no\n"
    "DisplayValue field), the error follows the description and the exit status is 1.\n"
    "Texts are shown in double quotes with control characters escaped; each list shows its\n"
    "first 20 entries and how many more there are.\n"
    "DICT sqlite:FILE is a table of the SQLite database FILE, described the same way; it\n"
    "loads as a dictionary only with the fields DDKey, CodePage, SeqNo and DisplayValue.\n"
    "\n"
    "  --reader ID   the format of DICT: KivoTextCSV, KivoTextDFM or KivoBinary, in any letter\n"
    "                case; without it the format follows the file's extension (.ktc and .lng,\n"
    "                .ktf, .kbf)\n"
    "  --table NAME  the table of a database DICT (default: dictionary)\n"
    "  --query SQL   the SELECT statement whose rows are the records of a database DICT\n";

// The most entries a list shows.
constexpr size_t kListShown = 20;
// The end of a list that shows only some of its entries: the number of the others.
constexpr const char* SAndMore = "… and %s more";

// What a scan of a dictionary's records found.
struct TDictionaryInfo {
  std::vector<std::string> fields;
  std::vector<std::string> missing_fields;  // default fields the source lacks
  int announced = 0;                        // the record count the source announces
  int records = 0;                          // the records read
  std::map<std::string, int> code_pages;    // records per code page
  struct Duplicate {
    std::string key, code_page, seq_no;
    int count;
  };
  std::vector<Duplicate> duplicates;  // in the order of their second record
};

// The index of the first field named `name` (letter case ignored), or −1, which a stream reader
// answers as a field without data.
int FieldIndex(IDataRead& reader, const char* name) {
  for (int i = 0; i < reader._GetFieldCount(); ++i)
    if (AnsiSameText(reader._GetFieldName(i), name)) return i;
  return -1;
}

TDictionaryInfo Scan(IDataRead& reader) {
  TDictionaryInfo info;
  for (int i = 0; i < reader._GetFieldCount(); ++i) info.fields.push_back(reader._GetFieldName(i));
  const int key_fields[3] = {FieldIndex(reader, kDDKeyField), FieldIndex(reader, kCodePageField),
                             FieldIndex(reader, kSeqNoField)};
  for (const char* name : {kDDKeyField, kCodePageField, kSeqNoField, kDisplayValueField})
    if (FieldIndex(reader, name) < 0) info.missing_fields.push_back(name);
  info.announced = reader._GetRecordCount();

  std::unordered_map<std::string, int> seen;  // hash key → index into duplicates, or −1
  std::string hash_key;
  const std::string none;  // the value of a field the source lacks
  const auto value = [&](int field) -> const std::string& {
    return field < 0 ? none : reader._GetFieldValue(field);
  };
  TControlsScope controls(reader);
  for (reader._First(); !reader._Eof(); reader._Next()) {
    ++info.records;
    const std::string& key = value(key_fields[0]);
    const std::string& code_page = value(key_fields[1]);
    const std::string& seq_no = value(key_fields[2]);
    ++info.code_pages[code_page];
    hash_key.assign(key).append(1, '\t').append(code_page).append(1, '\t').append(seq_no);
    auto [it, added] = seen.try_emplace(hash_key, -1);
    if (added) continue;
    if (it->second < 0) {
      it->second = static_cast<int>(info.duplicates.size());
      info.duplicates.push_back({key, code_page, seq_no, 1});
    }
    ++info.duplicates[static_cast<size_t>(it->second)].count;
  }
  controls.Close();
  return info;
}

std::string Records(int count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// "… and N more" for a list of `count` entries that shows kListShown of them; empty for a list
// that shows all.
std::string More(size_t count) {
  return count > kListShown ? FormatMessage(SAndMore, {std::to_string(count - kListShown)}) : "";
}

std::string QuotedList(const std::vector<std::string>& texts) {
  if (texts.empty()) return "none";
  std::string out;
  for (size_t i = 0; i < texts.size() && i < kListShown; ++i)
    out += (out.empty() ? "" : ", ") + Quoted(texts[i]);
  const std::string more = More(texts.size());
  return more.empty() ? out : out + ", " + more;
}

// Where the dictionary is: a file in a format, or a database.
struct TInfoSource {
  std::string file_name;  // as given
  std::string reader_id;  // of a file
  std::optional<TDatabaseEndpoint> database;
  TDatabaseSelection selection;
};

void Write(std::ostream& out, const TInfoSource& source, const TDictionaryInfo& info) {
  out << "dictionary: " << Quoted(source.file_name) << '\n';
  if (!source.database)
    out << "reader: " << source.reader_id << '\n';
  else if (source.selection.query.empty())
    out << "table: " << Quoted(source.selection.table) << '\n';
  else
    out << "query: " << Quoted(source.selection.query) << '\n';
  out << "fields: " << QuotedList(info.fields) << '\n';
  if (!info.missing_fields.empty())
    out << "missing fields: " << QuotedList(info.missing_fields) << '\n';
  out << "records announced: " << info.announced << '\n';
  out << "records: " << info.records << '\n';
  out << "code pages: " << info.code_pages.size() << '\n';
  size_t shown = 0;
  for (const auto& [code_page, count] : info.code_pages) {
    if (shown++ == kListShown) break;
    out << "  " << Quoted(code_page) << ": " << Records(count) << '\n';
  }
  if (info.code_pages.size() > kListShown) out << "  " << More(info.code_pages.size()) << '\n';
  if (info.duplicates.empty()) {
    out << "duplicate hash keys: none\n";
    return;
  }
  out << "duplicate hash keys: " << info.duplicates.size() << '\n';
  for (size_t i = 0; i < info.duplicates.size() && i < kListShown; ++i) {
    const TDictionaryInfo::Duplicate& duplicate = info.duplicates[i];
    out << "  " << Quoted(duplicate.key) << " | " << Quoted(duplicate.code_page) << " | "
        << Quoted(duplicate.seq_no) << ": " << Records(duplicate.count) << '\n';
  }
  if (info.duplicates.size() > kListShown) out << "  " << More(info.duplicates.size()) << '\n';
}

// Loads the dictionary file as lookups load it, so that what keeps it from loading is told
// exactly as they would tell it.
// Throws: what loading raises, its message readable and naming the file.
void Load(const std::string& file_name, const std::string& reader_id) {
  TKivoMultiFileDD dictionary(nullptr);
  dictionary.SetFileName(file_name);
  dictionary.SetDDReaderID(reader_id);
  AboutDictionaryFile(file_name, [&] { dictionary.LoadDictionaryData(); });
}

// Loads the table or query as a dictionary over a database loads it.
// Throws: what loading raises (SMissingField for a field it lacks), naming the database.
void LoadDatabase(const TInfoSource& source) {
  TComponent holder(nullptr);
  TKivoMultiDBDD* dictionary =
      CreateDatabaseDictionary(holder, *source.database, source.selection, "");
  AboutDictionaryFile(source.file_name, [&] { dictionary->LoadDictionaryData(); });
}

void Info(const TInfoSource& source, std::ostream& out) {
  TKivoCore core;
  TDictionaryInfo info;
  if (source.database) {
    {
      TDatabaseSource records(*source.database, source.selection);
      AboutFile(source.database->location, [&] { info = Scan(records.Records()); });
    }
    Write(out, source, info);
    LoadDatabase(source);
    return;
  }
  const std::string& file_name = source.file_name;
  const TStreamDDReaderClass& reader_class = GetDDReaderClass(source.reader_id);
  AboutFile(file_name, [&] {
    std::unique_ptr<TCustomStreamDDReader> reader;
    {
      TFileStream stream(file_name, fmOpenRead | fmShareDenyWrite);
      reader = reader_class.create(stream);
    }
    info = Scan(*reader);
  });
  Write(out, source, info);
  Load(file_name, source.reader_id);
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  const std::string error =
      ParseCommandLine(args, {{"DICT"}, {"--reader", "--table", "--query"}, {}}, line);
  if (!error.empty()) return UsageError(err, "info", error);
  if (line.help) {
    out << kInfoUsage;
    return kExitSuccess;
  }
  TInfoSource source;
  source.file_name = line.arguments[0];
  if (const std::string problem = ChooseDictionarySource(line, source.file_name, source.reader_id,
                                                         source.database, source.selection);
      !problem.empty())
    return UsageError(err, "info", problem);
  try {
    Info(source, out);
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
  return kExitSuccess;
}

}  // namespace kivo::tool
