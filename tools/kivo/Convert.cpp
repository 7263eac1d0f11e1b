// kivo convert: a dictionary, PO or CSV file into another format, replacing the output only when
// it is complete and reads back as it was meant.
#include <algorithm>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/rtl/Exceptions.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/Formats.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/Progress.h"

namespace kivo::tool {
namespace {

// RunConvert writes this text to `out` and returns success before anything is read or checked.
constexpr const char* kConvertUsage =
    "usage: kivo convert IN OUT [--from ID] [--to ID] [--codepage CP] [--charset NAME]\n"
    "                    [--untranslated] [--fuzzy] [--obsolete] [--force]\n"
    "                    [--table NAME] [--query SQL] [--append | --replace]\n"
    "\n"
    "Reads the dictionary IN and writes its fields and records to OUT. OUT is written to a\n"
    "temporary file beside it, read back and compared with what was meant, and replaces OUT\n"
    "only when both agree; IN and OUT may be the same. A large conversion shows its progress on\n"
    "a terminal.\n"
    "\n"
    "IN - reads standard input and needs --from; OUT - writes standard output, once the output\n"
    "is complete and reads back as meant, and needs --to. A binary dictionary is not written to\n"
    "a terminal.\n"
    "\n"
    "Formats follow the file's extension: .ktc and .lng (KivoTextCSV), .ktf (KivoTextDFM), .kbf\n"
    "(KivoBinary), .po and .pot (po: a gettext catalogue or template), .csv (csv: ordinary CSV\n"
    "as spreadsheets write it, the first line naming the fields).\n"
    "\n"
    "IN or OUT sqlite:FILE is a table of the SQLite database FILE (./sqlite:x is a file of that\n"
    "name). A table is read in the order its rows were inserted, so a file converted into a\n"
    "table and back gives the same bytes. OUT sqlite:FILE is written in one transaction: a table\n"
    "that does not exist is created (a TEXT column per field of IN and an index on DDKey,\n"
    "CodePage, SeqNo), the records are appended, read back and compared, and only then\n"
    "committed; on any error the table, and the database, are as they were. Null values are\n"
    "stored as NULL.\n"
    "\n"
    "  --from ID        the format of IN\n"
    "  --to ID          the format of OUT\n"
    "  --codepage CP    with a PO file IN (required): the CodePage of every record; with a PO\n"
    "                   file OUT: the code page whose records are written (required when IN\n"
    "                   holds more than one)\n"
    "  --charset NAME   the charset a PO file OUT names; by default UTF-8 for code page 65001\n"
    "                   or when every text is UTF-8, else the charset of a Windows code page\n"
    "                   (1252: CP1252). Texts are never converted.\n"
    "  --untranslated   keep the untranslated entries of a PO file IN, with a null DisplayValue\n"
    "  --fuzzy          keep its fuzzy entries\n"
    "  --obsolete       keep its obsolete (#~) entries\n"
    "  --force          convert a source that looks as if nothing could be read from it\n"
    "  --table NAME     the table of a database IN or OUT (default: dictionary)\n"
    "  --query SQL      read the rows of the SELECT statement SQL from a database IN instead\n"
    "                   of a table\n"
    "  --append         add the records to a table OUT that already has rows\n"
    "  --replace        replace the rows of a table OUT that already has rows (without\n"
    "                   --append or --replace, such a table is refused)\n"
    "\n"
    "ID is a reader identifier, in any letter case (KivoTextCSV, KivoTextDFM, KivoBinary, or\n"
    "one an application registers), or po or csv.\n"
    "\n"
    "Without --force, convert refuses a source from which nothing could be read: a text\n"
    "dictionary without records whose lines do not end in a separator and CR LF, a binary one\n"
    "that ends inside a record, a PO file none of whose entries is kept, a source without one\n"
    "of the fields DDKey, CodePage, SeqNo and DisplayValue.\n"
    "\n"
    "A PO file and a dictionary map onto each other as msgid = DDKey, msgctxt = SeqNo (no\n"
    "msgctxt is a null SeqNo, msgctxt \"\" an empty one), msgstr = DisplayValue (an untranslated\n"
    "entry is a null DisplayValue); the header entry is no record. Reading a PO file leaves out\n"
    "untranslated, fuzzy and obsolete entries unless asked for, and keeps a plural entry as its\n"
    "singular msgid with its first form msgstr[0], which is what gettext answers for it; what\n"
    "was left out is said on standard error. Writing a PO file refuses, naming the record and\n"
    "the field, what it cannot carry: an empty (not null) DisplayValue, an empty DDKey, a NUL\n"
    "or EOT byte, a value of another field, two records with the same DDKey and SeqNo, and\n"
    "whatever msgfmt --check would reject. Its references (#:) are kept only from extract.\n"
    "\n"
    "In ordinary CSV an empty field is null and a quoted empty field (\"\") is empty; the\n"
    "writer quotes every value, writes CR LF line ends and no byte-order mark.\n";

// Usage errors found after the command line was read.
constexpr const char* SNeedsCodePage =
    "converting the PO file \"%s\" needs --codepage CP, the code page of its translations";
constexpr const char* SSeveralCodePages = "\"%s\" holds the code pages %s; give --codepage CP";
constexpr const char* SOnlyFor = "option \"%s\" applies only to %s";
// A code page that no record has.
constexpr const char* SNoRecordOfCodePage =
    "\"%s\" has no record of code page \"%s\" (its code pages: %s)";

// RunConvert fills this in once the command line has passed ChooseEndpoint and MisplacedOption.
// code_page stays empty when --codepage was not given, and Convert tells that apart from a given
// value. existing_rows stays kRefuse unless --append or --replace was given.
struct TConvertRequest {
  std::string in;
  std::string out;
  TFormat from;
  TFormat to;
  std::optional<std::string> code_page;
  std::string charset;
  TPoReadOptions po;
  bool force = false;
  TExistingRows existing_rows = TExistingRows::kRefuse;
};

// ""1252", "936"".
std::string QuotedList(const std::vector<std::string>& texts) {
  std::string list;
  // The separator goes only before the second and later entries, so an empty vector gives "" and a
  // single entry has no comma.
  for (const std::string& text : texts) list += (list.empty() ? "" : ", ") + Quoted(text);
  return list;
}

// Runs the request; returns the exit status (a usage error found only once IN is read is
// written to `err`).
int Convert(const TConvertRequest& request, std::ostream& out, std::ostream& err) {
  // The core lives for the whole run, through reading IN and writing OUT, and its destructor runs
  // on return or when an exception leaves.
  TKivoCore core;
  TSource source = ReadSource(request.in, request.from, request.po);
  // Without --force, CheckSource throws for a source it judges unreadable, before WriteTarget
  // starts any output.
  if (!request.force) CheckSource(source);
  IDataRead& records = source.Records();

  TWriteOptions options;
  // For a PO target, the code page to write is chosen from the records' own code pages. With
  // records in "1252" and "936" and no --codepage, this is a usage error listing both; with only
  // "1252", that one is used; with none, options.code_page is left as it was. A given --codepage
  // that no record has, say "1250" against "1252", is an error unless --force is given or no code
  // page was found at all.
  if (request.to.kind == TFormat::kPo) {
    std::vector<std::string> code_pages;
    AboutFile(request.in, [&] { code_pages = CodePagesOf(records); });
    if (request.code_page) {
      options.code_page = *request.code_page;
      if (!request.force && !code_pages.empty() &&
          std::find(code_pages.begin(), code_pages.end(), options.code_page) == code_pages.end()) {
        throw Exception(FormatMessage(SNoRecordOfCodePage,
                                      {request.in, options.code_page, QuotedList(code_pages)}) +
                        SForceHint);
      }
    } else if (code_pages.size() > 1) {
      // This misuse depends on the data, so it can only be found after IN has been read. It is
      // returned as a usage error, while the throw above reaches RunConvert and ends as a failure.
      return UsageError(err, "convert",
                        FormatMessage(SSeveralCodePages, {request.in, QuotedList(code_pages)}));
    } else if (!code_pages.empty()) {
      options.code_page = code_pages.front();
    }
    options.charset = request.charset;
  }

  std::optional<TProgressBar> bar;
  options.existing_rows = request.existing_rows;
  options.reading = source.Database();
  // The bar is shown only for targets other than PO and CSV, and only when standard error is a
  // terminal and the source holds at least kProgressMinRecords records.
  if (request.to.kind != TFormat::kPo && request.to.kind != TFormat::kCsv && IsTerminal(err) &&
      records._GetRecordCount() >= kProgressMinRecords) {
    bar.emplace(err);
    // The callback captures `bar` by reference and ignores its other two arguments. `bar` outlives
    // WriteTarget because both belong to this function.
    options.progress = [&bar](double APercent, const std::vector<std::string>&, bool&) {
      bar->Update(APercent);
    };
  }
  // `&out` is the destination used when OUT names standard output.
  WriteTarget(records, request.in, request.out, request.to, options, &out);
  // When WriteTarget throws, the bar is not finished and the notice below is not written; the
  // exception reaches RunConvert instead.
  if (bar) bar->Finish();
  // What the PO reader left out is reported only after the output has been written.
  if (!source.Notice().empty()) err << "kivo: " << source.Notice() << '\n';
  return kExitSuccess;
}

// The usage error of an option given where it does not apply, or "".
std::string MisplacedOption(const CommandLine& line, const TConvertRequest& request) {
  // The checks run in this order, and only the first that fails is reported. For example, --fuzzy
  // with a CSV IN together with --charset for a CSV OUT reports only --fuzzy.
  const bool po_in = request.from.kind == TFormat::kPo;
  const bool po_out = request.to.kind == TFormat::kPo;
  for (const char* flag : {"--untranslated", "--fuzzy", "--obsolete"})
    if (line.Flag(flag) && !po_in) return FormatMessage(SOnlyFor, {flag, "a PO file IN"});
  if (line.options.contains("--charset") && !po_out)
    return FormatMessage(SOnlyFor, {"--charset", "a PO file OUT"});
  if (line.options.contains("--codepage") && !po_in && !po_out)
    return FormatMessage(SOnlyFor, {"--codepage", "a PO file IN or OUT"});
  // A PO IN needs --codepage. This check comes after the ones above, so a PO IN that also has a
  // misplaced option reports that option first.
  if (po_in && !line.options.contains("--codepage"))
    return FormatMessage(SNeedsCodePage, {request.in});
  const bool database_in = request.from.kind == TFormat::kDatabase;
  const bool database_out = request.to.kind == TFormat::kDatabase;
  if (database_in && line.options.contains("--from"))
    return FormatMessage(SNotForDatabase, {"--from", request.in});
  if (database_out && line.options.contains("--to"))
    return FormatMessage(SNotForDatabase, {"--to", request.out});
  if (line.options.contains("--table") && !database_in && !database_out)
    return FormatMessage(SDatabaseOnly, {"--table", "IN or OUT"});
  if (line.options.contains("--query") && !database_in)
    return FormatMessage(SDatabaseOnly, {"--query", "IN"});
  // --table and --query together pass only when OUT is a database. ChooseEndpoint gives --table to
  // both endpoints but --query only to IN, so --table then names the output table while --query
  // selects IN's rows.
  if (line.options.contains("--query") && line.options.contains("--table") && !database_out)
    return STableAndQuery;
  for (const char* flag : {"--append", "--replace"})
    if (line.Flag(flag) && !database_out) return FormatMessage(SDatabaseOnly, {flag, "OUT"});
  // Each of --append and --replace alone is already known to have a database OUT at this point.
  if (line.Flag("--append") && line.Flag("--replace")) return SAppendAndReplace;
  return "";
}

// The format of IN (`is_in`) or OUT: a database table or a file's format. Returns a usage
// error's message, or "".
std::string ChooseEndpoint(const CommandLine& line, const char* option, const std::string& name,
                           bool is_in, TFormat& format) {
  std::optional<TDatabaseEndpoint> database;
  // ParseEndpoint decides whether the name is a database endpoint. An error it reports is returned
  // unchanged and no format is set.
  if (std::string error = ParseEndpoint(name, database); !error.empty()) return error;
  if (database) {
    // The format is reset first so that none of its previous contents remain. --table falls back
    // to kDefaultTable, and only IN takes --query.
    format = TFormat();
    format.kind = TFormat::kDatabase;
    format.database = std::move(database);
    format.selection.table = line.Option("--table", kDefaultTable);
    if (is_in) format.selection.query = line.Option("--query");
    return "";
  }
  if (ChooseFormat(line, option, name, format)) return "";
  // A name with no format gets one of two messages. For a standard stream it says that --from or
  // --to is needed; for any other name it says the name's format is unknown.
  return IsStandardStream(name)
             ? FormatMessage(SStandardStreamFormat, {is_in ? "input" : "output", option})
             : FormatMessage(SUnknownFormat, {name, option});
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  // ParseCommandLine is given three lists: the positional arguments IN and OUT, the options that
  // take a value, and the flags.
  const std::string error = ParseCommandLine(
      args,
      {{"IN", "OUT"},
       {"--from", "--to", "--codepage", "--charset", "--table", "--query"},
       {"--untranslated", "--fuzzy", "--obsolete", "--force", "--append", "--replace"}},
      line);
  if (!error.empty()) return UsageError(err, "convert", error);
  if (line.help) {
    out << kConvertUsage;
    return kExitSuccess;
  }
  TConvertRequest request;
  request.in = line.arguments[0];
  request.out = line.arguments[1];
  // IN is chosen before OUT, so when both are wrong only IN's problem is reported.
  for (const bool is_in : {true, false}) {
    const std::string problem = is_in
                                    ? ChooseEndpoint(line, "--from", request.in, true, request.from)
                                    : ChooseEndpoint(line, "--to", request.out, false, request.to);
    if (!problem.empty()) return UsageError(err, "convert", problem);
  }
  // This runs only after both formats are chosen, because its checks depend on the kinds of IN and
  // OUT.
  if (const std::string misplaced = MisplacedOption(line, request); !misplaced.empty())
    return UsageError(err, "convert", misplaced);
  // request.code_page is set only when the option was given, so its absence stays visible to
  // Convert.
  if (line.options.contains("--codepage")) request.code_page = line.Option("--codepage");
  request.charset = line.Option("--charset");
  request.po.code_page = line.Option("--codepage");
  request.po.untranslated = line.Flag("--untranslated");
  request.po.fuzzy = line.Flag("--fuzzy");
  request.po.obsolete = line.Flag("--obsolete");
  request.force = line.Flag("--force");
  if (line.Flag("--append")) request.existing_rows = TExistingRows::kAppend;
  if (line.Flag("--replace")) request.existing_rows = TExistingRows::kReplace;
  // A binary dictionary bound for standard output on a terminal is refused before IN is read. A
  // core is kept alive for the lookup of the reader class by its identifier.
  if (IsStandardStream(request.out) && request.to.kind == TFormat::kDictionary &&
      IsTerminalOutput(out)) {
    TKivoCore core;
    if (&GetDDReaderClass(request.to.reader_id) == StreamDDReaderClass<TBinaryStreamDDReader>())
      return Failure(err, SBinaryToTerminal);
  }
  // std::bad_alloc is caught before std::exception, which it derives from, so running out of
  // memory gets its own message naming IN. An exception not derived from std::exception is not
  // caught here.
  try {
    return Convert(request, out, err);
  } catch (const std::bad_alloc&) {
    // IN is read whole into memory; nothing else the command holds grows with the data.
    return Failure(err, FormatMessage(SOutOfMemoryReading, {request.in}));
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
}

}  // namespace kivo::tool
