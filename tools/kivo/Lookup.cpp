// kivo lookup: the translation of one key in a dictionary file or a database table.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

constexpr const char* kLookupUsage =
    "usage: kivo lookup DICT KEY [--codepage CP] [--seqno S] [--reader ID] [--exit-status]\n"
    "                   [--table NAME | --query SQL]\n"
    "\n"
    "Loads the dictionary DICT and prints the translation of KEY, or KEY itself when there is\n"
    "none. The lookup is exact on the key, the code page and the sequence number. DICT\n"
    "sqlite:FILE is a table of the SQLite database FILE, with the fields DDKey, CodePage,\n"
    "SeqNo and DisplayValue.\n"
    "\n"
    "  --codepage CP   the code page (empty when not given)\n"
    "  --seqno S       the sequence number (empty when not given)\n"
    "  --reader ID     the format of DICT: KivoTextCSV, KivoTextDFM or KivoBinary, in any\n"
    "                  letter case; without it the format follows the file's extension\n"
    "                  (.ktc and .lng, .ktf, .kbf)\n"
    "  --table NAME    the table of a database DICT (default: dictionary)\n"
    "  --query SQL     the SELECT statement whose rows are the records of a database DICT\n"
    "  --exit-status   tell by the exit status whether DICT has a record for KEY, as grep -q\n"
    "                  does: 0 when it has one (also one whose translation is KEY itself), 1\n"
    "                  when it has none (KEY is printed all the same), 2 on an error or a\n"
    "                  misuse\n";

// The exit statuses of --exit-status.
constexpr int kExitFound = 0;
constexpr int kExitMissing = 1;
constexpr int kExitTrouble = 2;

// What a lookup found.
struct TLookupResult {
  std::string value;  // the translation, or the key
  bool found = false;
};

// Where the dictionary of a lookup is: a file in a format, or a database.
struct TLookupSource {
  std::string file_name;  // as given
  std::string reader_id;  // of a file
  std::optional<TDatabaseEndpoint> database;
  TDatabaseSelection selection;
};

// Looks `key` up in the dictionary of `source`. With `tell_found`, the build reports whether a
// record has the lookup's hash key, since the answer alone cannot tell a missing record from a
// translation that equals the key.
TLookupResult Lookup(const TLookupSource& source, const std::string& key,
                     const std::string& code_page, const std::string& seq_no, bool tell_found) {
  const std::string& file_name = source.file_name;
  TKivoCore core;
  TComponent holder(nullptr);  // owns the dictionary; freed before the core
  TCustomMultiDD* dictionary = nullptr;
  if (source.database) {
    dictionary = CreateDatabaseDictionary(holder, *source.database, source.selection, "");
  } else {
    GetDDReaderClass(source.reader_id);  // an unknown reader is not an error of the file
    auto* file = new TKivoMultiFileDD(&holder);
    file->SetFileName(file_name);
    file->SetDDReaderID(source.reader_id);
    dictionary = file;
  }
  TLookupResult result;
  if (tell_found) {
    TCustomMultiDD* dd = dictionary;
    dictionary->OnBuildingDD = [&result, dd, wanted = dd->GetHashKey(key, code_page, seq_no)](
                                   TObject*, const std::string& record_key,
                                   const std::string& record_code_page,
                                   const std::string& record_seq_no, bool& /*accept*/) {
      // Only a hash key of the wanted length can be the wanted one.
      if (!result.found &&
          record_key.size() + record_code_page.size() + record_seq_no.size() + 2 == wanted.size() &&
          dd->GetHashKey(record_key, record_code_page, record_seq_no) == wanted)
        result.found = true;
    };
  }
  AboutDictionaryFile(file_name,
                      [&] { result.value = dictionary->GetDisplayValue(key, code_page, seq_no); });
  return result;
}

}  // namespace

int RunLookup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  const std::string error =
      ParseCommandLine(args,
                       {{"DICT", "KEY"},
                        {"--codepage", "--seqno", "--reader", "--table", "--query"},
                        {"--exit-status"}},
                       line);
  if (!error.empty()) return UsageError(err, "lookup", error);
  if (line.help) {
    out << kLookupUsage;
    return kExitSuccess;
  }
  TLookupSource source;
  source.file_name = line.arguments[0];
  if (const std::string problem = ChooseDictionarySource(line, source.file_name, source.reader_id,
                                                         source.database, source.selection);
      !problem.empty())
    return UsageError(err, "lookup", problem);
  const bool exit_status = line.Flag("--exit-status");
  try {
    const TLookupResult result = Lookup(source, line.arguments[1], line.Option("--codepage"),
                                        line.Option("--seqno"), exit_status);
    out << result.value << '\n';
    if (exit_status) return result.found ? kExitFound : kExitMissing;
  } catch (const std::exception& e) {
    Failure(err, e.what());
    return exit_status ? kExitTrouble : kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace kivo::tool
