// The parts that every kivo command shares: its command line, its messages and the dictionary
// formats named by file extensions.
//
// A command's arguments (the words after the command's name) are positional arguments, all
// required (the last one may be repeatable), options that take a value, given as "--from ID" or
// "--from=ID" (an option may be given more than once), and flags without value ("--list"); "--help"
// (or "-h") asks for the command's usage, and "--" ends the options.
//
//   kivo::tool::CommandLine line;
//   std::string error = kivo::tool::ParseCommandLine(args, {{"IN", "OUT"}, {"--from"}, {}}, line);
//   if (!error.empty()) return kivo::tool::UsageError(err, "convert", error);
//
// Messages go to the error stream as one line "kivo: <message>"; a usage error adds a second
// line with a hint about --help.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/Exceptions.h"

namespace kivo::tool {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Message formats of usage errors.
inline constexpr const char* SMissingCommand = "missing command";
inline constexpr const char* SUnknownCommand = "unknown command \"%s\"";
inline constexpr const char* SUnknownOption = "unknown option \"%s\"";
inline constexpr const char* SMissingOptionValue = "missing value for option \"%s\"";
inline constexpr const char* SFlagWithValue = "option \"%s\" takes no value";
inline constexpr const char* SMissingArgument = "missing argument %s";
inline constexpr const char* SUnexpectedArgument = "unexpected argument \"%s\"";
inline constexpr const char* SUnknownFormat = "unknown dictionary format of \"%s\" (give %s ID)";
// A format option's value that names no format; the last %s lists the formats it may name.
inline constexpr const char* SUnknownFormatID =
    "unknown dictionary format \"%s\" for %s (known: %s)";
// A --form-charset value that iconv does not know.
inline constexpr const char* SUnknownFormCharset = "unknown character set \"%s\" for %s";
// A message without the name of the file it concerns gets this after it.
inline constexpr const char* SInFile = "%s in \"%s\"";

// The syntax of one command.
struct CommandSyntax {
  std::vector<std::string> arguments;  // names of the positional arguments, in order ("IN")
  std::vector<std::string> options;    // the options that take a value ("--from")
  std::vector<std::string> flags;      // the options without value ("--list")
  bool repeat_last = false;            // the last argument may be given more than once ("FORM...")
};

// A parsed command line.
struct CommandLine {
  std::vector<std::string> arguments;          // as many as the syntax names, or more
  std::map<std::string, std::string> options;  // given options by name; the last one counts
  std::map<std::string, std::vector<std::string>> values;  // every value of each option, in order
  std::vector<std::string> flags;                          // the flags given, in order
  bool help = false;                                       // "--help" or "-h" was given

  // The value of option `name`, or `fallback` when it was not given.
  std::string Option(const std::string& name, const std::string& fallback = "") const;
  // Every value of option `name`, in the order given (empty when it was not given).
  std::vector<std::string> Values(const std::string& name) const;
  // True when flag `name` was given.
  bool Flag(const std::string& name) const;
};

// Parses `args` by `syntax` into `line`. Returns the empty string on success, otherwise the
// message of the first usage error. When "--help" is given, the other words are not checked.
//
// The options "--reader", "--from" and "--to" name a dictionary format: a value of theirs must be
// the identifier of a registered reader, in any letter case, or for "--from" and "--to" also "po"
// or "csv" (see FormatIDs); any other is the usage error SUnknownFormatID, which lists them.
std::string ParseCommandLine(const std::vector<std::string>& args, const CommandSyntax& syntax,
                             CommandLine& line);

// Writes "kivo: <message>" and "Try 'kivo <command> --help'." (without a command: "Try 'kivo
// --help'.") to `err`; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);
// Writes "kivo: <message>" to `err` as one line (CR and LF shown as "\r" and "\n"); returns
// kExitFailure.
int Failure(std::ostream& err, std::string_view message);

// The formats that a value of the format option `option` may name: the identifiers of the
// registered readers, in the registry's order, then "po" and "csv" unless `option` is
// "--reader". The core library is initialised for the call when it is not.
std::vector<std::string> FormatIDs(const std::string& option);

// The reader identifier that the extension of `file_name` stands for, without regard to letter
// case: "KivoTextCSV" for .ktc and .lng, "KivoTextDFM" for .ktf, "KivoBinary" for .kbf; empty
// for any other.
std::string ReaderIDForFile(const std::string& file_name);

// The reader identifier of a dictionary file: the value of `option` when `line` has it, else the
// one of the file's extension (an option given empty stays empty). Returns false when the option
// is not given and the extension names no format.
bool ChooseReaderID(const CommandLine& line, const std::string& option,
                    const std::string& file_name, std::string& result);

// `message` followed by ` in "<file_name>"`, unless it already holds the quoted file name.
std::string WithFileName(const std::string& message, const std::string& file_name);

// Runs `step`; an Exception that leaves it gets the file name added by WithFileName.
template <class F>
void AboutFile(const std::string& file_name, F&& step) {
  try {
    step();
  } catch (Exception& e) {
    e.SetMessage(WithFileName(e.Message(), file_name));
    throw;
  }
}

// `text` in double quotes with '"' and '\' escaped by a backslash, tab, CR and LF as \t, \r, \n
// and the other bytes below 32 (and 127) as \xHH; other bytes, UTF-8 included, are kept.
std::string Quoted(std::string_view text);

// `message` of a dictionary error made readable on a terminal: the hash key of "Duplicate hash
// list entry: <key>" (key, tab, code page, tab, sequence number) shown by Quoted, so that its
// tabs and other control characters are escaped. The key runs to the end of the message, or,
// when a message that wraps it ends in a parenthesis, to the " (" that opens it ("… (loading
// Translator (TKivoMultiReplacer) from Main.dfm)"). Other messages come back unchanged.
std::string ReadableDictionaryMessage(const std::string& message);

// Runs `step`; an Exception that leaves it gets its message made readable
// (ReadableDictionaryMessage) and names the dictionary file `file_name` (WithFileName).
template <class F>
void AboutDictionaryFile(const std::string& file_name, F&& step) {
  try {
    step();
  } catch (Exception& e) {
    e.SetMessage(WithFileName(ReadableDictionaryMessage(e.Message()), file_name));
    throw;
  }
}

// Writes "kivo: warning: <message>" to `err` as one line (CR and LF shown as "\r" and "\n").
void Warning(std::ostream& err, std::string_view message);

// --- Standard input and output
//
// "-" in place of a file name stands for standard input (a file that is read) or standard output
// (a file that is written), as in other Unix tools. It has no extension to tell a format by.

// The file name that stands for standard input or output.
inline constexpr const char* kStandardStream = "-";
// A "-" whose format cannot be told: the usage error says which option gives it.
inline constexpr const char* SStandardStreamFormat =
    "\"-\" (standard %s) has no extension to tell the format by; give %s ID";
// Binary output that would go to a terminal.
inline constexpr const char* SBinaryToTerminal =
    "not writing a binary dictionary to a terminal; redirect standard output or give a file";

// True for "-".
bool IsStandardStream(const std::string& file_name);
// The name under which the file `file_name` is opened for reading: "/dev/stdin" for "-", which
// reads standard input from where it is, whatever it is (a pipe, a file, a terminal); else the
// name itself.
std::string InputFileName(const std::string& file_name);
// True when `out` is the process's standard output stream and that is a terminal.
bool IsTerminalOutput(const std::ostream& out);

// The failure of a command that ran out of memory while it read the file %s.
inline constexpr const char* SOutOfMemoryReading = "Out of memory reading \"%s\"";

// The usage error of the option `option` (--form-charset) whose value `charset` names no
// character set iconv knows, or "" when it names one (or is empty).
std::string CheckFormCharset(const std::string& charset, const std::string& option);

}  // namespace kivo::tool
