// kivo check: what is wrong in dictionary files and database tables, and where, as their readers
// read them.
#include <algorithm>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/DictionaryCheck.h"
#include "tools/kivo/FormTexts.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

// The whole help text, written to out as is when the command line asks for help; RunCheck then
// returns success without reading any DICT or form.
constexpr const char* kCheckUsage =
    "usage: kivo check DICT... [--codepage CP] [--seqno S] [--strict] [--reader ID]\n"
    "                  [--table NAME | --query SQL] [--form FORM]...\n"
    "\n"
    "Reads each dictionary DICT as its reader reads it and reports what is wrong in it, one\n"
    "line per finding:\n"
    "\n"
    "  de.ktc:7: error: placeholders differ: \"%s\" in the key, none in the translation "
    "[placeholders]\n"
    "\n"
    "The number is the line for a text dictionary, the byte offset for a binary one, and the\n"
    "record for the format of another registered reader and for a database; a finding about\n"
    "the whole file has none. An error keeps the dictionary from loading, or makes its reader\n"
    "lose or change data or the application fail; a warning reads as written but is probably\n"
    "not meant. The rules below give errors unless they say warning. Of each rule at most 20\n"
    "findings a file are shown and the rest counted. Then a summary, and per code page the\n"
    "records, the translated ones and the untranslated ones (an empty or null translation,\n"
    "which a lookup answers with an empty text).\n"
    "DICT sqlite:FILE is a table of the SQLite database FILE; its rows get the checks of all\n"
    "dictionaries and of translated records below.\n"
    "\n"
    "Every line of a text dictionary is checked as written, also where a broken line before\n"
    "it has made the reader read the following lines askew; the translation on each line that\n"
    "is as it should be is compared with its key. Duplicates and the statistics are the\n"
    "reader's records, as an application loads them.\n"
    "\n"
    "Text dictionaries (a line ends in CR LF, LF or CR):\n"
    "  line-end      a line that does not end in CR LF: LF alone (a header ending so hides\n"
    "                every record), CR alone (the reader drops the next line's first byte); a\n"
    "                last line without line end (warning)\n"
    "  separator     no separator after a line's last field: the field runs on into the next\n"
    "                line (on the last line, without line end: warning)\n"
    "  fields        a line with more or fewer fields than the header\n"
    "  blank-line    a blank line: one more record at the end (warning), else joined to the\n"
    "                record after it\n"
    "  quote         a single quote inside a value, which the CSV flavour drops and which ends\n"
    "                the quoted text in the DFM flavour; a quote left open\n"
    "  escape        CSV flavour: \"%\" before a byte other than %, 0, c, n, or at the end of a\n"
    "                field (\"%s\" reads as \"s\"; write \"%%s\"); DFM flavour: \"#\" without a\n"
    "                number, on which the reader fails\n"
    "  line-break    a raw line break inside a quoted value: read as written (warning)\n"
    "  encoding      a byte-order mark, which becomes part of the first field's name (a\n"
    "                warning unless it hides DDKey, CodePage, SeqNo or DisplayValue); UTF-16\n"
    "  flavour       a file of another format, found by heuristics: a DFM-flavour file read as\n"
    "                CSV (fields made of quoted runs and \"#13\" codes), a CSV-flavour file\n"
    "                read as DFM (\"%c%n\", \"%%s\" or \"%%d\" in a field), a binary dictionary\n"
    "                read as text (a field count and a name length first)\n"
    "Binary dictionaries:\n"
    "  truncated     the data ends inside the header or inside a record, which the reader\n"
    "                drops\n"
    "  malformed     a negative count or length, or a count larger than the data: the reader\n"
    "                fails\n"
    "  record-count  the header announces another number of records than follow (warning)\n"
    "  flavour       a text dictionary read as binary (heuristic: a quote or four printable\n"
    "                bytes first)\n"
    "All dictionaries:\n"
    "  empty         the file is empty (warning)\n"
    "  missing-field no field DDKey or DisplayValue (the dictionary cannot load); no field\n"
    "                CodePage or SeqNo (warning: read as empty); names match in any letter case\n"
    "  field-name    two fields of one of these names (warning: the dictionary reads the last)\n"
    "  duplicate     a record with the key, code page and sequence number of an earlier one,\n"
    "                which keeps the dictionary from loading; both places are named\n"
    "  code-page     no record has the code page of --codepage\n"
    "Translated records, the translation against its key (heuristics):\n"
    "  placeholders  Format placeholders (%s, %d, %1:s, %-10.3f, %*d; %% is a percent sign)\n"
    "                and printf ones (%s, %5.2f, %1$s, %lld) that take other arguments or\n"
    "                types; their order may change\n"
    "  accelerator   an accelerator \"&\" in one and not the other (\"&&\" is a literal &)\n"
    "                (warning)\n"
    "  spaces        other leading or trailing spaces (warning)\n"
    "  punctuation   another final punctuation mark: . : ; ! ? ... and the ellipsis, the\n"
    "                full-width, Arabic and Devanagari forms in UTF-8 (warning)\n"
    "\n"
    "Exit status: 0 when no dictionary has an error (warnings alone give 0 unless --strict),\n"
    "1 when one has or cannot be read, 2 on a usage error.\n"
    "\n"
    "  --codepage CP   the code page the application asks for: an error when no record has it;\n"
    "                  with --form, the code page of the lookups (empty when not given)\n"
    "  --seqno S       with --form, the sequence number of the lookups (empty when not given)\n"
    "  --strict        warnings count as errors for the exit status\n"
    "  --reader ID     the format of every DICT file: KivoTextCSV, KivoTextDFM or KivoBinary,\n"
    "                  in any letter case; without it the format follows each file's extension\n"
    "                  (.ktc and .lng, .ktf, .kbf)\n"
    "  --table NAME    the table of every database DICT (default: dictionary)\n"
    "  --query SQL     the SELECT statement whose rows are the records of every database DICT\n"
    "  --form FORM     (repeatable) the texts that the walk of the form file FORM asks for: how\n"
    "                  many each DICT answers under --codepage and --seqno (a line after the\n"
    "                  code pages), and the ones it lacks\n";

// The texts that translating the form file `form` looks up in a dictionary, in the order first
// asked (FormTexts.h), read leniently as `kivo translate` reads it.
// Throws: what reading the form raises (EFOpenError, EFormFileError …).
std::vector<std::string> FormKeys(const std::string& form, const CommandLine& line) {
  // The walk takes the same --codepage and --seqno that CheckFile later passes to CoverTexts, so
  // the texts collected and the lookups counted use one code page and sequence number.
  TFormTextOptions options;
  options.code_page = line.Option("--codepage");
  options.seq_no = line.Option("--seqno");
  std::vector<std::string> keys;
  // Only each extracted text's key is kept; it can be moved out because the collection returned by
  // CollectFormTexts is a temporary that ends with the loop.
  for (TExtractedText& text : CollectFormTexts(form, options)) keys.push_back(std::move(text.key));
  return keys;
}

// One DICT: a file in a format, or a database.
struct TCheckSource {
  // Also the name WriteReport prints, for a database DICT too.
  std::string file_name;  // as given
  // Filled by ChooseReaderID only for a file; it stays empty for a database.
  std::string reader_id;  // of a file
  // Set by ParseEndpoint when the argument names a database; then reader_id is unused and
  // selection holds the table or query.
  std::optional<TDatabaseEndpoint> database;
  // Filled only for a database: the table defaults to kDefaultTable and the query is whatever
  // --query gives.
  TDatabaseSelection selection;
};

// Reads the DICT arguments of `line` into `sources`. --reader applies to the files among them,
// --table and --query to the databases; an option that applies to none is a usage error. Returns
// the usage error's message, or "".
std::string ChooseSources(const CommandLine& line, std::vector<TCheckSource>& sources) {
  // Checked before any argument is looked at, so this message wins over every other usage error.
  const bool table = line.options.contains("--table");
  const bool query = line.options.contains("--query");
  if (table && query) return STableAndQuery;
  bool files = false;
  std::string database_name;  // the first database DICT
  for (const std::string& name : line.arguments) {
    TCheckSource source;
    source.file_name = name;
    // ParseEndpoint leaves source.database empty for a plain file name; an argument it cannot
    // parse stops the whole command at that DICT.
    if (std::string error = ParseEndpoint(name, source.database); !error.empty()) return error;
    if (source.database) {
      if (database_name.empty()) database_name = name;
      // Every database DICT gets the same selection, because --table and --query are not given per
      // DICT.
      source.selection.table = line.Option("--table", kDefaultTable);
      source.selection.query = line.Option("--query");
    } else {
      files = true;
      // ChooseReaderID picks the format from --reader, or else from the file's extension; failing
      // means neither names a known reader.
      if (!ChooseReaderID(line, "--reader", name, source.reader_id))
        return FormatMessage(SUnknownFormat, {name, "--reader"});
    }
    sources.push_back(std::move(source));
  }
  // Tested after the loop because it depends on whether any DICT was a database: "kivo check
  // de.ktc --table t" has none, so --table is reported.
  if ((table || query) && database_name.empty())
    return FormatMessage(SDatabaseOnly, {table ? "--table" : "--query", "DICT"});
  // --reader given while every DICT is a database: the message names the first database DICT.
  if (!files && line.options.contains("--reader"))
    return FormatMessage(SNotForDatabase, {"--reader", database_name});
  return "";
}

// Checks one dictionary; writes its report and, for each form, what it answers. Returns the
// exit status for it.
int CheckFile(const TCheckSource& source, const CommandLine& line,
              const std::vector<std::vector<std::string>>& form_texts, std::ostream& out,
              std::ostream& err) {
  const std::string& file_name = source.file_name;
  TCheckOptions options;
  // Set only when --codepage is on the command line; otherwise options keep their default code
  // page.
  if (line.options.count("--codepage") != 0) options.code_page = line.Option("--codepage");
  TCheckReport report;
  try {
    if (source.database) {
      // TDatabaseSource is constructed outside AboutFile's callback, and AboutFile is given the
      // database location rather than the DICT argument; only reading the records runs inside it.
      TDatabaseSource records(*source.database, source.selection);
      AboutFile(source.database->location,
                [&] { report = CheckRecords(records.Records(), options); });
    } else {
      // reader_id was already accepted by ChooseReaderID, so this looks up a format known to
      // exist.
      const TStreamDDReaderClass& reader_class = GetDDReaderClass(source.reader_id);
      AboutFile(file_name, [&] {
        // Opened for reading while others are denied writing; the stream lives only inside the
        // callback, so the file is closed before the report is written.
        TFileStream stream(file_name, fmOpenRead | fmShareDenyWrite);
        report = CheckDictionary(stream, reader_class, options);
      });
    }
  } catch (const std::exception& e) {
    // A DICT that cannot be read is reported on err and counts as failed for this DICT alone;
    // RunCheck goes on with the next one, and no report or coverage is written for it.
    return Failure(err, e.what());
  }
  // Reached only when reading succeeded, so a report is never written half-filled.
  WriteReport(out, file_name, report);
  const std::vector<std::string> forms = line.Values("--form");
  // forms[i] and form_texts[i] belong together: RunCheck fills form_texts from the same --form
  // values in the same order, one entry per form.
  for (size_t i = 0; i < forms.size(); ++i) {
    const std::string code_page = line.Option("--codepage");
    const std::string seq_no = line.Option("--seqno");
    // CoverTexts looks up the form's texts in the report's index under this code page and sequence
    // number, which are the same for every form.
    WriteCoverage(out, forms[i], CoverTexts(form_texts[i], report.index, code_page, seq_no),
                  code_page, seq_no);
  }
  // Errors always fail; warnings fail only under --strict: 0 errors and 3 warnings give
  // kExitSuccess without it and kExitFailure with it.
  const bool failed = report.errors > 0 || (line.Flag("--strict") && report.warnings > 0);
  return failed ? kExitFailure : kExitSuccess;
}

}  // namespace

// Returns a usage error or failure as soon as the command line or a form cannot be used; otherwise
// failure when any DICT failed, else success.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // DICT... takes every positional word: the syntax names as many as there are words, and only
  // a missing first one is an error.
  const CommandSyntax syntax{std::vector<std::string>(std::max<size_t>(args.size(), 1), "DICT"),
                             {"--codepage", "--seqno", "--reader", "--table", "--query", "--form"},
                             {"--strict"}};
  CommandLine line;
  const std::string error = ParseCommandLine(args, syntax, line);
  // Options make ParseCommandLine report a missing DICT, since the syntax names one DICT per word;
  // that error alone is ignored once at least one DICT was read. "a.ktc --strict" is two words
  // with one DICT and passes; "--strict" alone has none and fails.
  if (!error.empty() &&
      (line.arguments.empty() || error != FormatMessage(SMissingArgument, {"DICT"})))
    return UsageError(err, "check", error);
  // Help is honoured only when no parse error was reported.
  if (line.help) {
    out << kCheckUsage;
    return kExitSuccess;
  }
  std::vector<TCheckSource> sources;
  // Every DICT argument is validated before any is read, so a usage error in the last one stops
  // the command before any report is written.
  if (const std::string problem = ChooseSources(line, sources); !problem.empty())
    return UsageError(err, "check", problem);
  // Constructed before any form or dictionary is read and kept until RunCheck returns.
  TKivoCore core;
  std::vector<std::vector<std::string>> form_texts;  // the texts of each --form, in order
  // All forms are read before any dictionary: a form that cannot be read fails the whole command
  // at once, with the form's name added to the message, and no dictionary report is written.
  for (const std::string& form : line.Values("--form")) {
    try {
      form_texts.push_back(FormKeys(form, line));
    } catch (const std::exception& e) {
      return Failure(err, WithFileName(e.what(), form));
    }
  }
  int status = kExitSuccess;
  // Every DICT is checked even after an earlier one failed; the status stays failure once any
  // failed.
  for (const TCheckSource& source : sources) {
    if (CheckFile(source, line, form_texts, out, err) != kExitSuccess) status = kExitFailure;
  }
  return status;
}

}  // namespace kivo::tool
