// The kivo tool's commands, for the people who maintain dictionaries.
//
// `Main` takes the words after the program name, runs the command that the first one names and
// returns the exit status: kExitSuccess, kExitFailure for an error (one line "kivo: <message>" on
// `err`) or kExitUsage for a misuse (that line and a hint about --help).
//
//   std::ostringstream out, err;
//   int status = kivo::tool::Main({"lookup", "de.ktc", "&File", "--codepage", "1252"}, out, err);
//
// Every command initialises the core library for its run and writes its results to `out`;
// "--help" after a command writes its usage to `out`. Errors never escape as exceptions, except
// those that are not std::exceptions.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kivo::tool {

// A command: the words after its name, the output and the error stream; returns the exit status.
using TCommandFunc = int (*)(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);

// One entry of the command table.
struct TCommand {
  const char* name;
  TCommandFunc run;
  const char* summary;  // one line for `kivo --help`
};

// The commands, in the order `kivo --help` lists them.
const std::vector<TCommand>& Commands();

// Runs the command line `args` (without the program name): a command and its words, "--help",
// "-h" or "help" (the command list; "help CMD" is "CMD --help"), or "--version" ("kivo 0.1.0").
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo convert IN OUT [--from ID] [--to ID] [--codepage CP] [--charset NAME] [--untranslated]
// [--fuzzy] [--obsolete] [--force] [--table NAME] [--query SQL] [--append | --replace]: reads IN —
// a dictionary of a registered reader, a PO file, ordinary CSV (Formats.h) or a database table or
// query (sqlite:FILE, Database.h) — and writes OUT in its format, through a temporary file in
// OUT's folder that is read back and compared, and replaces OUT only when both agree; a table OUT
// is written in one transaction that is committed only when the rows read back as meant. Refuses a
// source from which nothing could be read unless forced, and what OUT's format cannot carry. What a
// PO source left out is said on `err`. A bar on standard error shows the progress of a large source
// on a terminal.
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo extract FORM... -o TEMPLATE [--codepage CP] [--seqno S] [--charset NAME] [--to ID]
// [--strict]: writes the texts that translating the forms asks for (FormTexts.h) to TEMPLATE, a
// PO template with references or a dictionary without display values, through a temporary file
// that replaces TEMPLATE only when complete.
int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo lookup DICT KEY [--codepage CP] [--seqno S] [--reader ID] [--exit-status]
// [--table NAME | --query SQL]: writes the
// translation of KEY (KEY itself when there is none) and a newline. With --exit-status the exit
// status tells whether DICT has a record for KEY: 0 when it has, 1 when it has not, 2 on an error
// or a misuse.
int RunLookup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo info DICT [--reader ID] [--table NAME | --query SQL]: writes the fields, the announced and
// the actual record count, the records per code page and the duplicated hash keys of a dictionary
// file or database table (each list capped at 20 entries), then loads it; one that does not load
// fails with the loading error after its description.
int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo check DICT... [--codepage CP] [--seqno S] [--strict] [--reader ID] [--form FORM]...: reads
// each dictionary as its reader does and writes one line per thing wrong in it, with its line
// (or byte offset), then its records per code page; exit status 1 when one has an error (or,
// with --strict, a warning).
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo translate FORM [-o OUT] [--codepage CP] [--seqno S] [--dict FILE[=NAME]]... [--use NAME]
// [--reader ID] [--list] [--strict] [--verbose | --quiet] [--table NAME | --query SQL]: reads the
// form file FORM with the given dictionaries (files, or database tables: sqlite:FILE) registered,
// lets its own replacers translate it or walks it with one dictionary, and writes the translated
// form, or the list of texts that changed, to `out` or to OUT (replaced only when complete). The
// form is read and translated in its own folder, so that relative file names in it are relative to
// it; the working directory is restored afterwards. Warnings ("kivo: warning: …" on `err`, exit
// status unchanged) tell of a dictionary without records for the code page, of a run that changed
// no text and of what lenient reading kept.
int RunTranslate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// kivo design palette|verbs|exec|show|values ... [--plugin PATH]...: loads the design-time
// packages (from the installed package folder, the build's, or each --plugin PATH) as a form
// designer does and lists the palette (with --html a page of its icons and the components'
// properties, with --bmp the bitmaps as files), lists or runs a component editor's commands on
// a component of a form file (a file dialog answered by --file; the form written back, to -o OUT
// or in place, only when the command changed it), or shows a property editor's value,
// attributes or values.
int RunDesign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivo::tool
