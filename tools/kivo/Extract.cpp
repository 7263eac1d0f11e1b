// kivo extract: a template of the texts that translating forms asks for, as a PO template or a
// dictionary whose translations are still to be written.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "tools/kivo/Commands.h"
#include "tools/kivo/FormRun.h"
#include "tools/kivo/FormTexts.h"
#include "tools/kivo/Formats.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/UiForm.h"

namespace kivo::tool {
namespace {

// Printed whole for --help, and RunExtract then returns success without reading any form; the
// behaviour it describes comes from the collectors and WriteTarget as well as from this file.
constexpr const char* kExtractUsage =
    "usage: kivo extract FORM... -o TEMPLATE [--codepage CP] [--seqno S] [--charset NAME]\n"
    "                    [--to ID] [--form-charset NAME] [--strict] [--texts FILE]...\n"
    "\n"
    "Runs the translation of each form file FORM as 'kivo translate' runs it, with dictionaries\n"
    "that note every text they are asked for instead of translating it, and writes those texts\n"
    "to TEMPLATE: exactly the keys the application looks up, each once, in the order first\n"
    "asked, with the same exclusions as when it runs. A form's replacers whose AutoReplace is on\n"
    "translate it with their own settings (ReplaceComs with their own options, UnReplaceComs\n"
    "left out); a form without one is walked whole. The form's own dictionaries are not read,\n"
    "and every dictionary a replacer names is taken to be there when the application runs.\n"
    "\n"
    "TEMPLATE's format follows its extension: .pot or .po (a gettext template, every entry\n"
    "untranslated, with a reference per place its text goes to:\n"
    "  #: MainForm.MainMenu.FileMenu.OpenItem:Caption\n"
    "the object's path and the property as 'kivo translate --list' names them, joined by a colon,\n"
    "since gettext splits references at spaces), .ktc and .lng, .ktf, .kbf (a dictionary whose\n"
    "DisplayValue is null in every record), .csv (ordinary CSV).\n"
    "\n"
    "  -o TEMPLATE      the file to write, through a temporary file beside it that replaces it\n"
    "                   only when complete\n"
    "  --codepage CP    the CodePage of every record, and of the whole-form walk's lookups\n"
    "                   (empty when not given)\n"
    "  --seqno S        the SeqNo of every record (msgctxt in a PO template), and of the\n"
    "                   whole-form walk's lookups (null, no msgctxt, when not given)\n"
    "  --charset NAME   the charset a PO template names; by default UTF-8 for code page 65001\n"
    "                   or when every text is UTF-8, else the charset of a Windows code page\n"
    "  --to ID          the format of TEMPLATE: a reader identifier, po or csv, in any letter\n"
    "                   case\n"
    "  --form-charset NAME  the character set of the bytes above 127 in the forms' strings\n"
    "                   (see 'kivo translate'); without it they are UTF-8\n"
    "  --strict         refuse what the platform does not know in a form (see 'kivo translate')\n"
    "  --texts FILE     rules for the texts of classes and properties the platform does not\n"
    "                   know, after the default ones (see 'kivo translate'); may be repeated\n";

// Usage errors found after the command line was read.
constexpr const char* SMissingTemplate = "missing option -o TEMPLATE";
// RunExtract reports this whenever --charset appears and the chosen format is not a PO template,
// whatever its value, because the check looks only at whether the option was given.
constexpr const char* SCharsetForPo = "option \"--charset\" applies only to a PO template";

// RunExtract fills this from the checked command line and hands it to Extract; options carries the
// code page, sequence number, strictness, form charset and text rules, which both the collection
// of texts and the records use.
struct TExtractRequest {
  std::vector<std::string> forms;
  std::string out;
  TFormat format;
  TFormTextOptions options;
  std::string charset;
};

// Builds one record per distinct key across all forms, in the order each key is first met, and
// gathers every place its text goes to. The table and references run in parallel, with record i
// matching references[i], which is why a new key is mapped to references.size() before its record
// is added.
void Extract(const TExtractRequest& request) {
  TKivoCore core;
  // The fields in the dictionary build's order; every record gets a null display value, so the
  // template carries no translations.
  TRecordTable table({kDDKeyField, kCodePageField, kSeqNoField, kDisplayValueField});
  std::vector<std::vector<std::string>> references;
  std::map<std::string, size_t> index;  // key → its record's index
  for (const std::string& form : request.forms) {
    // A UI form and an ordinary form file are read by different collectors, and both yield each
    // key with the places it is used.
    for (TExtractedText& text : IsUiForm(form) ? CollectUiTexts(form, request.options)
                                               : CollectFormTexts(form, request.options)) {
      // try_emplace keeps the first index for a repeated key, so a text asked for by form A and
      // then by form B gives one record whose places list A's references followed by B's.
      const auto [it, added] = index.try_emplace(text.key, references.size());
      if (added) {
        references.emplace_back();
        const std::string& seq_no = request.options.seq_no;
        // An empty --seqno gives a null SeqNo rather than an empty string, so a PO template then
        // has no msgctxt.
        table.Add({{text.key, false},
                   {request.options.code_page, false},
                   seq_no.empty() ? kNull : TFieldValue{seq_no, false},
                   kNull});
      }
      // Places are appended for repeated keys too, so a text used three times carries three
      // references.
      std::vector<std::string>& places = references[it->second];
      places.insert(places.end(), text.references.begin(), text.references.end());
    }
  }
  // The forms' names are joined with ", ", so forms A and B give "A, B", and this is handed to
  // WriteTarget as the template's source.
  std::string source_name;
  for (const std::string& form : request.forms)
    source_name += (source_name.empty() ? "" : ", ") + form;
  TWriteOptions options;
  options.code_page = request.options.code_page;
  options.charset = request.charset;
  // A pointer to the local vector, whose entries line up with the table's records, so it is valid
  // only for the WriteTarget call below.
  options.references = &references;
  WriteTarget(table, source_name, request.out, request.format, options);
}

}  // namespace

// Every command-line mistake returns a usage error before any form is read; only then are the
// rules read and the extraction run, with any std::exception turned into a failure exit.
int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  CommandSyntax syntax{
      {"FORM"},
      {"-o", "--codepage", "--seqno", "--charset", "--to", "--form-charset", "--texts"},
      {"--strict"},
      true};
  const std::string error = ParseCommandLine(args, syntax, line);
  if (!error.empty()) return UsageError(err, "extract", error);
  if (line.help) {
    out << kExtractUsage;
    return kExitSuccess;
  }
  TExtractRequest request;
  request.forms = line.arguments;
  request.out = line.Option("-o");
  // An empty value counts as a missing -o, and the message tells apart -o given without a value
  // from -o not given at all.
  if (request.out.empty()) {
    return UsageError(err, "extract",
                      line.options.contains("-o") ? FormatMessage(SMissingOptionValue, {"-o"})
                                                  : std::string(SMissingTemplate));
  }
  // ChooseFormat gets both --to and the output name, and on failure the message names both.
  if (!ChooseFormat(line, "--to", request.out, request.format))
    return UsageError(err, "extract", FormatMessage(SUnknownFormat, {request.out, "--to"}));
  // This is checked only after the format is known, since whether --charset is allowed depends on
  // the target being a PO template.
  if (line.options.contains("--charset") && request.format.kind != TFormat::kPo)
    return UsageError(err, "extract", SCharsetForPo);
  request.options.code_page = line.Option("--codepage");
  request.options.seq_no = line.Option("--seqno");
  request.options.strict = line.Flag("--strict");
  request.options.form_charset = line.Option("--form-charset");
  // The name is checked here, so a bad charset is a usage error rather than a failure while the
  // forms are read.
  if (const std::string problem = CheckFormCharset(request.options.form_charset, "--form-charset");
      !problem.empty())
    return UsageError(err, "extract", problem);
  request.charset = line.Option("--charset");
  // Reading the --texts files and extracting share one handler, so an unreadable rules file, a bad
  // form or a failed write each end in Failure with the exception's message.
  try {
    request.options.rules = ReadTextRules(line.Values("--texts"));
    Extract(request);
  } catch (const std::exception& e) {
    return Failure(err, e.what());
  }
  return kExitSuccess;
}

}  // namespace kivo::tool
