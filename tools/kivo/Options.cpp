/*
 * Holds the command-line machinery and message helpers that the kivo commands share.
 * ParseCommandLine first scans for a help request, then sorts each word into positional arguments,
 * valued options or flags according to the CommandSyntax. Once the syntax is satisfied, it checks
 * the values of the format options against FormatIDs. UsageError, Failure and Warning each write
 * "kivo:" lines, and OneLine escapes line breaks so every message stays on one line. Quoted,
 * WithFileName and ReadableDictionaryMessage shape message text before it reaches those writers.
 */
#include "tools/kivo/Options.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/formfile/FormCharset.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo::tool {

// Gives the last value that ParseCommandLine stored; an option given as "--x=" yields "" rather
// than `fallback`.
std::string CommandLine::Option(const std::string& name, const std::string& fallback) const {
  const auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

// Returns a copy, so callers may change the list without touching the parsed line.
std::vector<std::string> CommandLine::Values(const std::string& name) const {
  const auto it = values.find(name);
  return it == values.end() ? std::vector<std::string>() : it->second;
}

// A linear search; a flag given twice is stored twice and still reads as true.
bool CommandLine::Flag(const std::string& name) const {
  return std::find(flags.begin(), flags.end(), name) != flags.end();
}

namespace {

// The options whose values name dictionary formats.
constexpr const char* kFormatOptions[] = {"--reader", "--from", "--to"};

// The usage error of the first value of a format option in `line` that names no format, or "".
std::string CheckFormatOptions(const CommandLine& line) {
  // The options are checked in the order --reader, --from, --to, so when two of them hold bad
  // values only the first in this order is reported.
  for (const char* option : kFormatOptions) {
    const auto given = line.values.find(option);
    if (given == line.values.end()) continue;
    const std::vector<std::string> known = FormatIDs(option);
    for (const std::string& value : given->second) {
      // Letter case is ignored, so "kivobinary" is accepted for "KivoBinary".
      const auto same = [&value](const std::string& id) { return AnsiSameText(id, value); };
      if (std::any_of(known.begin(), known.end(), same)) continue;
      std::string list;
      // The known identifiers are joined with ", ", e.g. registry ids A and B for --from give "A,
      // B, po, csv".
      for (const std::string& id : known) list += (list.empty() ? "" : ", ") + id;
      return FormatMessage(SUnknownFormatID, {value, option, list});
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> FormatIDs(const std::string& option) {
  TKivoCore core;
  std::vector<std::string> ids;
  // The two extra slots are for "po" and "csv", which are added for every option but --reader.
  ids.reserve(KivoDDReaderStorage->GetCount() + 2);
  for (int i = 0; i < KivoDDReaderStorage->GetCount(); ++i)
    ids.push_back(KivoDDReaderStorage->GetDDReaderID(i));
  if (option != "--reader") {
    ids.push_back("po");
    ids.push_back("csv");
  }
  return ids;
}

std::string ParseCommandLine(const std::vector<std::string>& args, const CommandSyntax& syntax,
                             CommandLine& line) {
  // Resetting first means a reused CommandLine carries nothing over from an earlier parse.
  line = CommandLine();
  // The first pass lets "--help" or "-h" win over any other usage error, but only before a "--";
  // after it they are ordinary arguments.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      line.help = true;
      return "";
    }
  }
  std::string error;
  bool options_ended = false;
  for (size_t i = 0; i < args.size() && error.empty(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" (shorter than 2) and any word not starting with '-' are positional, so "-" can
    // name standard input or output; after "--" every word is positional.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      // Once all named arguments are filled, a further word is an error unless the last argument
      // repeats, in which case it is appended.
      if (line.arguments.size() == syntax.arguments.size() && !syntax.repeat_last)
        error = FormatMessage(SUnexpectedArgument, {arg});
      else
        line.arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // The word is split at its first '=' only, so "--query=a=b" gives the value "a=b".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto has = [&name](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (has(syntax.flags)) {
      if (equals != std::string::npos)
        error = FormatMessage(SFlagWithValue, {name});
      else
        line.flags.push_back(name);
    } else if (!has(syntax.options)) {
      error = FormatMessage(SUnknownOption, {name});
    } else if (equals != std::string::npos) {
      // `options` keeps the last value and `values` keeps them all: "--from=a --from b" leaves
      // options "b" and values {"a", "b"}.
      line.options[name] = arg.substr(equals + 1);
      line.values[name].push_back(line.options[name]);
    } else if (i + 1 < args.size()) {
      line.options[name] = args[++i];
      line.values[name].push_back(line.options[name]);
    } else {
      error = FormatMessage(SMissingOptionValue, {name});
    }
  }
  // The error names the first argument not given: args {"x"} with arguments {"DICT", "KEY"} give
  // "missing argument KEY".
  if (error.empty() && line.arguments.size() < syntax.arguments.size())
    error = FormatMessage(SMissingArgument, {syntax.arguments[line.arguments.size()]});
  // Format values are checked only after the syntax itself has passed.
  if (error.empty()) error = CheckFormatOptions(line);
  return error;
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
  // E.g. command "lookup" and message m give "kivo: m" and "Try 'kivo lookup --help'.".
  err << "kivo: " << message << "\nTry 'kivo " << (command.empty() ? "" : command + " ")
      << "--help'.\n";
  return kExitUsage;
}

namespace {

// `message` as one line: CR and LF shown as "\r" and "\n".
std::string OneLine(std::string_view message) {
  std::string line;
  // E.g. "a<LF>b" becomes the single line a\nb, with a literal backslash and n.
  for (const char c : message) {
    if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else
      line += c;
  }
  return line;
}

}  // namespace

int Failure(std::ostream& err, std::string_view message) {
  err << "kivo: " << OneLine(message) << '\n';
  return kExitFailure;
}

std::string ReaderIDForFile(const std::string& file_name) {
  // The extension keeps its dot and its case, and SameText ignores case, so "x.KTC" matches; "-"
  // and a name without an extension give "".
  const std::string extension = std::filesystem::path(file_name).extension().string();
  if (SameText(extension, ".ktc") || SameText(extension, ".lng")) return "KivoTextCSV";
  if (SameText(extension, ".ktf")) return "KivoTextDFM";
  if (SameText(extension, ".kbf")) return "KivoBinary";
  return "";
}

bool ChooseReaderID(const CommandLine& line, const std::string& option,
                    const std::string& file_name, std::string& result) {
  const auto it = line.options.find(option);
  // A given option wins over the extension even when its value is empty, and the call still
  // returns true in that case.
  result = it != line.options.end() ? it->second : ReaderIDForFile(file_name);
  return it != line.options.end() || !result.empty();
}

std::string WithFileName(const std::string& message, const std::string& file_name) {
  // A message that already names the quoted file, e.g. from a nested AboutFile, is returned as it
  // is, so the name is not added twice.
  if (message.find('"' + file_name + '"') != std::string::npos) return message;
  return FormatMessage(SInFile, {message, file_name});
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // The cast makes bytes of 128 and above compare as large, not negative, so they reach the
    // final branch and are kept.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 32 || byte == 127) {
      char hex[8];
      // "\x%02X" writes four characters plus NUL, e.g. byte 1 gives \x01, which fits in the 8-byte
      // buffer.
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string ReadableDictionaryMessage(const std::string& message) {
  const std::string_view format = SDuplicateHashListEntry;
  // The prefix is the format's text before its %s; a message without that prefix comes back
  // unchanged.
  const std::string prefix(format.substr(0, format.find("%s")));
  const size_t start = message.find(prefix);
  if (start == std::string::npos) return message;
  const size_t key = start + prefix.size();
  size_t end = message.size();
  // Trace: "…entry: k\tcp\ts (loading A (B) from F)" is scanned from its end; the depth goes 1, 2,
  // 1 and reaches 0 at the '(' after "s ". The space before it becomes the end, so only "k\tcp\ts"
  // is quoted.
  if (!message.empty() && message.back() == ')') {
    // The parenthesis that the message ends with opens after a space.
    int depth = 0;
    for (size_t i = message.size(); i-- > key;) {
      depth += message[i] == ')' ? 1 : message[i] == '(' ? -1 : 0;
      if (depth == 0) {
        // A matching '(' that has no space before it, or an unbalanced tail, leaves `end` at the
        // message's end, so the whole rest is quoted.
        if (i > key && message[i - 1] == ' ') end = i - 1;
        break;
      }
    }
  }
  return message.substr(0, key) + Quoted(std::string_view(message).substr(key, end - key)) +
         message.substr(end);
}

bool IsStandardStream(const std::string& file_name) { return file_name == kStandardStream; }

std::string InputFileName(const std::string& file_name) {
  return IsStandardStream(file_name) ? std::string("/dev/stdin") : file_name;
}

// Only std::cout on a terminal at descriptor 1 counts; any other stream gives false even when it
// writes to a terminal.
bool IsTerminalOutput(const std::ostream& out) { return &out == &std::cout && isatty(1) == 1; }

void Warning(std::ostream& err, std::string_view message) {
  err << "kivo: warning: " << OneLine(message) << '\n';
}

std::string CheckFormCharset(const std::string& charset, const std::string& option) {
  if (charset.empty()) return "";
  try {
    // The object is built only to see whether its constructor throws EFormFileError; it is not
    // used afterwards.
    TFormCharset known(charset);
  } catch (const EFormFileError&) {
    return FormatMessage(SUnknownFormCharset, {charset, option});
  }
  return "";
}

}  // namespace kivo::tool
