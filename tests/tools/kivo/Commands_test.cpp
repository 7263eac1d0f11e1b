/*
 * Checks the kivo command-line front end by calling Main with in-memory output and error streams
 * and comparing the exit status and both texts. Help and version requests write to standard output
 * with status 0 and nothing on the error stream. Misuse writes nothing to standard output, exits
 * with 2 and ends its message with a hint at the matching help. The Kivo helper wraps every call,
 * so each run gets fresh streams.
 */
#include "tools/kivo/Commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kivo/core/Version.h"

namespace kivo::tool {
namespace {

// What one run of Main left behind: its return value and everything written to each stream.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Fresh streams per call keep one run's text out of the next run's checks.
Result Kivo(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = Main(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(Commands, HelpListsEveryCommandOnStandardOutput) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    SCOPED_TRACE(args[0]);
    const Result result = Kivo(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // rfind with a start of 0 can only match at position 0, so this checks that the output begins
    // with the usage line.
    EXPECT_EQ(result.out.rfind("usage: kivo <command> [<args>]\n", 0), 0u) << result.out;
    for (const TCommand& command : Commands()) {
      std::string name = command.name;
      // Pads the name with spaces to 10 columns, so "info" becomes "info" plus six spaces,
      // followed directly by its summary; the help line is two spaces, that padded name, the
      // summary and a line end.
      name.resize(10, ' ');
      EXPECT_NE(result.out.find("\n  " + name + command.summary + "\n"), std::string::npos)
          << command.name;
    }
  }
  // The list ends by pointing to where the formats are told.
  const Result help = Kivo({"--help"});
  EXPECT_NE(help.out.find("section \"Dictionary formats\" of README.md"), std::string::npos);
  std::vector<std::string> names;
  for (const TCommand& command : Commands()) names.push_back(command.name);
  // Pins both the set and the order of the seven commands Commands() returns.
  EXPECT_EQ(names, (std::vector<std::string>{"convert", "extract", "lookup", "info", "check",
                                             "translate", "design"}));
}

TEST(Commands, EachCommandsHelpGoesToStandardOutput) {
  const std::string kConvertUsage =
      "usage: kivo convert IN OUT [--from ID] [--to ID] [--codepage CP] [--charset NAME]\n";
  const std::string kExtractUsage =
      "usage: kivo extract FORM... -o TEMPLATE [--codepage CP] [--seqno S] [--charset NAME]\n";
  struct Case {
    std::vector<std::string> args;
    std::string usage;  // the first line
  };
  // Help wins wherever it appears: after a file, after an unknown option, or as "help <command>",
  // it still prints usage with status 0.
  const std::vector<Case> cases = {
      {{"convert", "--help"}, kConvertUsage},
      {{"convert", "a.ktc", "-h"}, kConvertUsage},
      {{"convert", "--bogus", "--help"}, kConvertUsage},
      {{"help", "convert"}, kConvertUsage},
      {{"extract", "--help"}, kExtractUsage},
      {{"help", "extract"}, kExtractUsage},
      {{"lookup", "--help"},
       "usage: kivo lookup DICT KEY [--codepage CP] [--seqno S] [--reader ID] [--exit-status]\n"},
      {{"help", "lookup"},
       "usage: kivo lookup DICT KEY [--codepage CP] [--seqno S] [--reader ID] [--exit-status]\n"},
      {{"info", "--help"}, "usage: kivo info DICT [--reader ID]\n"},
      {{"help", "info"}, "usage: kivo info DICT [--reader ID]\n"},
      {{"translate", "--help"},
       "usage: kivo translate FORM [-o OUT] [--codepage CP] [--seqno S] [--dict FILE[=NAME]]...\n"},
      {{"translate", "--list", "-h"},
       "usage: kivo translate FORM [-o OUT] [--codepage CP] [--seqno S] [--dict FILE[=NAME]]...\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const Result result = Kivo(row.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Only the start of the output is compared, so the text after the usage line can change
    // freely.
    EXPECT_EQ(result.out.substr(0, row.usage.size()), row.usage);
  }
  // "--help" after "--" is an argument.
  const Result key = Kivo({"lookup", "/nonexistent/d.ktc", "--", "--help"});
  // The key "--help" reaches lookup, which then fails on the dictionary that does not exist:
  // status 1, with nothing on standard output.
  EXPECT_EQ(key.status, 1);
  EXPECT_EQ(key.out, "");
}

TEST(Commands, VersionPrintsTheLibrarysVersion) {
  const Result result = Kivo({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("kivo ") + Version() + "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Commands, MisuseIsAUsageErrorWithAHint) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  // Every row must give status 2 and empty standard output. Once a known command is named, the
  // hint points at that command's help rather than the general one. Command names match
  // case-sensitively, so "INFO" is unknown. For "--frob=yes" the message names only the option.
  // When several arguments are missing, only the first one is reported.
  const std::vector<Case> cases = {
      {"no command", {}, "kivo: missing command\nTry 'kivo --help'.\n"},
      {"unknown command", {"frob"}, "kivo: unknown command \"frob\"\nTry 'kivo --help'.\n"},
      {"command in capitals",
       {"INFO", "a.ktc"},
       "kivo: unknown command \"INFO\"\nTry 'kivo --help'.\n"},
      {"unknown option", {"--frob"}, "kivo: unknown option \"--frob\"\nTry 'kivo --help'.\n"},
      {"help on an unknown command",
       {"help", "frob"},
       "kivo: unknown command \"frob\"\nTry 'kivo --help'.\n"},
      {"words after --version",
       {"--version", "x"},
       "kivo: unexpected argument \"x\"\nTry 'kivo --help'.\n"},
      {"missing OUT",
       {"convert", "a.ktc"},
       "kivo: missing argument OUT\nTry 'kivo convert --help'.\n"},
      {"missing IN and OUT",
       {"convert"},
       "kivo: missing argument IN\nTry 'kivo convert --help'.\n"},
      {"third file",
       {"convert", "a.ktc", "b.ktf", "c.kbf"},
       "kivo: unexpected argument \"c.kbf\"\nTry 'kivo convert --help'.\n"},
      {"unknown option of a command",
       {"convert", "a.ktc", "b.ktf", "--frob"},
       "kivo: unknown option \"--frob\"\nTry 'kivo convert --help'.\n"},
      {"unknown option with a value",
       {"convert", "a.ktc", "b.ktf", "--frob=yes"},
       "kivo: unknown option \"--frob\"\nTry 'kivo convert --help'.\n"},
      {"flag with a value",
       {"convert", "a.ktc", "b.ktf", "--force=yes"},
       "kivo: option \"--force\" takes no value\nTry 'kivo convert --help'.\n"},
      {"option without its value",
       {"convert", "a.ktc", "b.ktf", "--from"},
       "kivo: missing value for option \"--from\"\nTry 'kivo convert --help'.\n"},
      {"single-letter option",
       {"info", "a.ktc", "-v"},
       "kivo: unknown option \"-v\"\nTry 'kivo info --help'.\n"},
      {"missing DICT", {"lookup"}, "kivo: missing argument DICT\nTry 'kivo lookup --help'.\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Result result = Kivo(row.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace kivo::tool
