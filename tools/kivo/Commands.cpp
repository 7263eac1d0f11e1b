/*
 * Dispatches a kivo command line. Main handles the help and version words itself; any other first
 * word is looked up in the table that Commands builds, and the remaining words go to that entry's
 * function. WriteUsage and FindCommand both walk that same table, so an entry added there is
 * listed by --help and becomes runnable at once. Every misuse found here returns through
 * UsageError with an empty command name.
 */
#include "tools/kivo/Commands.h"

#include "kivo/core/Version.h"
#include "kivo/rtl/Exceptions.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

constexpr const char* kUsage =
    "usage: kivo <command> [<args>]\n"
    "       kivo --version\n"
    "\n"
    "Commands:\n";

constexpr const char* kMore =
    "\n"
    "'kivo <command> --help' describes a command. Dictionary formats follow the file\n"
    "extension: .ktc and .lng (KivoTextCSV), .ktf (KivoTextDFM), .kbf (KivoBinary); convert\n"
    "and extract also handle .po and .pot (gettext) and .csv (ordinary CSV).\n"
    "The section \"Dictionary formats\" of README.md tells how to write each by hand. A code\n"
    "page (--codepage) is a tag naming the target language, such as 1252 or 65001, compared\n"
    "exactly; texts are never converted.\n";

void WriteUsage(std::ostream& out) {
  out << kUsage;
  for (const TCommand& command : Commands()) {
    std::string name = command.name;
    // resize pads a short name with spaces and cuts a longer one to ten bytes, so every summary
    // starts in the same column, two spaces plus ten.
    name.resize(10, ' ');
    out << "  " << name << command.summary << '\n';
  }
  out << kMore;
}

const TCommand* FindCommand(const std::string& name) {
  for (const TCommand& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

}  // namespace

const std::vector<TCommand>& Commands() {
  // The static is built on the first call and kept for the program's life, so the pointers that
  // FindCommand returns into it stay valid.
  static const std::vector<TCommand> commands = {
      {"convert", RunConvert, "convert a dictionary into another format"},
      {"extract", RunExtract, "write a template of the texts a form's translation asks for"},
      {"lookup", RunLookup, "print the translation of a key"},
      {"info", RunInfo, "describe a dictionary: fields, records, code pages, duplicates"},
      {"check", RunCheck, "report what is wrong in dictionaries, and where"},
      {"translate", RunTranslate,
       "write a form file translated with its own and given dictionaries"},
      {"design", RunDesign,
       "use the design-time packages: palette, component and property editors"},
  };
  return commands;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "", SMissingCommand);
  const std::string& first = args[0];
  // "help CMD" runs CMD with the single word "--help". A third word is refused, so "help convert
  // x" is a usage error.
  if (first == "--help" || first == "-h" || first == "help") {
    if (args.size() == 1) {
      WriteUsage(out);
      return kExitSuccess;
    }
    const TCommand* command = FindCommand(args[1]);
    if (command == nullptr) return UsageError(err, "", FormatMessage(SUnknownCommand, {args[1]}));
    if (args.size() > 2) return UsageError(err, "", FormatMessage(SUnexpectedArgument, {args[2]}));
    return command->run({"--help"}, out, err);
  }
  if (first == "--version") {
    if (args.size() > 1) return UsageError(err, "", FormatMessage(SUnexpectedArgument, {args[1]}));
    out << "kivo " << Version() << '\n';
    return kExitSuccess;
  }
  // Every other word of two or more bytes that starts with '-' is an unknown option. A lone "-"
  // falls through to the lookup below and is reported as an unknown command.
  if (first.size() > 1 && first[0] == '-')
    return UsageError(err, "", FormatMessage(SUnknownOption, {first}));
  const TCommand* command = FindCommand(first);
  if (command == nullptr) return UsageError(err, "", FormatMessage(SUnknownCommand, {first}));
  // The command receives the words after its own name, not its name.
  return command->run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace kivo::tool
