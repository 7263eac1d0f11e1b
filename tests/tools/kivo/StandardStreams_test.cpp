// The kivo program reading what has no size to tell — a FIFO, a pipe, standard input — and
// writing standard output, run as a shell runs it.
#include <filesystem>
#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using StandardStreams = KivoTool;

// The folder of the example forms.
fs::path FormsFolder() {
  // Four parent_path steps climb from this file through kivo, tools and tests to the folder that
  // holds them, so the forms are found beside the tests only while __FILE__ keeps those folder
  // names.
  return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "examples" /
         "forms";
}

// The program's path for the shell.
std::string Kivo() { return ShellQuoted(KIVO_PROGRAM); }

// Each command gives convert an input that cannot tell its size in advance, and each must still
// yield the same binary as the example dictionary.
TEST_F(StandardStreams, ADictionaryWithoutASizeIsReadToItsEnd) {
  WriteFile("src.ktc", kExampleCSV);
  // The FIFO is made once, before the loop; only the first case writes to it.
  ASSERT_EQ(Shell("mkfifo " + ShellQuoted(Path("fifo.ktc"))).status, 0);
  struct Case {
    const char* name;
    std::string command;
  };
  // In the FIFO case, cat runs in a subshell in the background so the shell goes on to start kivo,
  // and cat's open blocks until kivo opens the FIFO for reading. Standard input has no extension,
  // so the last three cases give --from; the one spelled in lower case must succeed too.
  const std::vector<Case> cases = {
      {"a FIFO", "(cat {dir}/src.ktc > {dir}/fifo.ktc &); " + Kivo() +
                     " convert {dir}/fifo.ktc {dir}/out.kbf"},
      {"/dev/stdin from a pipe",
       "cat {dir}/src.ktc | " + Kivo() + " convert /dev/stdin {dir}/out.kbf --from KivoTextCSV"},
      {"- from a pipe",
       "cat {dir}/src.ktc | " + Kivo() + " convert - {dir}/out.kbf --from kivotextcsv"},
      {"- from a file", Kivo() + " convert - {dir}/out.kbf --from KivoTextCSV < {dir}/src.ktc"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Removing the output first keeps a file left by the case before from passing the comparison
    // below.
    fs::remove(Path("out.kbf"));
    const ShellResult result = Shell(Expand(row.command));
    EXPECT_EQ(result.status, 0) << result.output;
    // The output also carries standard error, as the error messages of the next test show, so
    // empty means the run printed nothing at all.
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(ReadFile("out.kbf") == ExampleBinary());
  }
}

// A failing case must print only its message and leave no partial output. Status 1 marks a value
// the format cannot hold; status 2 marks a usage error followed by the help hint.
TEST_F(StandardStreams, ConvertWritesStandardOutputOnceTheOutputIsChecked) {
  WriteFile("src.ktc", kExampleCSV);
  struct Case {
    const char* name;
    std::string command;
    int status;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"to the DFM flavour", "convert - - --from KivoTextCSV --to KivoTextDFM < {dir}/src.ktc", 0,
       kExampleDFM},
      {"to binary", "convert {dir}/src.ktc - --to KivoBinary", 0, ExampleBinary()},
      {"a value the format cannot carry",
       "convert - - --from KivoTextDFM --to KivoTextCSV < {dir}/quotes.ktf", 1,
       "kivo: Value made only of quote characters cannot be written to a CSV text dictionary: "
       "field \"DisplayValue\", record 1 in \"-\"\n"},
      {"IN - without --from", "convert - {dir}/out.ktf < {dir}/src.ktc", 2,
       "kivo: \"-\" (standard input) has no extension to tell the format by; give --from ID\n"
       "Try 'kivo convert --help'.\n"},
      {"OUT - without --to", "convert {dir}/src.ktc -", 2,
       "kivo: \"-\" (standard output) has no extension to tell the format by; give --to ID\n"
       "Try 'kivo convert --help'.\n"},
  };
  // The one record's DisplayValue is made only of doubled quote characters. The file is written
  // before the snapshot below, so it is part of the folder as it was.
  WriteFile("quotes.ktf",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n\"a\",,,\"\"\"\"\"\"\"\",\r\n");
  // Every case, passing or failing, must leave the folder unchanged: "-" creates no file, and "IN
  // - without --from" must not create out.ktf.
  const std::vector<std::string> before = Files();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each command is appended to the quoted program path; Expand fills in {dir}.
    const ShellResult result = Shell(Kivo() + " " + Expand(row.command));
    EXPECT_EQ(result.status, row.status);
    EXPECT_TRUE(result.output == Expand(row.output)) << result.output;
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(StandardStreams, ABinaryDictionaryIsNotWrittenToATerminal) {
  // script comes from util-linux; without it no terminal can be given to the command.
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  WriteFile("src.ktc", kExampleCSV);
  // script runs the command with a terminal as its standard output.
  const auto on_terminal = [this](const std::string& args) {
    // -q keeps script quiet, -e passes on the command's exit status, -c gives the command, and
    // /dev/null takes the typescript so nothing is written to the test folder. The terminal turns
    // each "\n" into "\r\n", so the expected message below ends in "\r\n".
    return Shell("script -qec " + ShellQuoted(Kivo() + " " + Expand(args)) + " /dev/null");
  };
  const ShellResult binary = on_terminal("convert {dir}/src.ktc - --to KivoBinary");
  EXPECT_EQ(binary.status, 1);
  EXPECT_EQ(binary.output,
            "kivo: not writing a binary dictionary to a terminal; redirect standard output or "
            "give a file\r\n");
  // A text flavour is still written to a terminal; only the binary one is refused.
  const ShellResult text = on_terminal("convert {dir}/src.ktc - --to KivoTextDFM");
  EXPECT_EQ(text.status, 0) << text.output;
}

TEST_F(StandardStreams, TranslateReadsAndWritesTheStandardStreams) {
  const std::string form = (FormsFolder() / "MainForm.dfm").string();
  const std::string dict = "--dict " + ShellQuoted((FormsFolder() / "Spanish.kbf").string()) +
                           " --codepage 65001 --quiet";
  // The expected output comes from the tool itself, reading the form by path, so the cases check
  // only that the stream forms give the same bytes.
  const ShellResult expected = Shell(Kivo() + " translate " + ShellQuoted(form) + " " + dict);
  ASSERT_EQ(expected.status, 0) << expected.output;
  ASSERT_EQ(Shell("mkfifo " + ShellQuoted(Path("fifo.dfm"))).status, 0);
  // The form's own dictionaries are named relative to its folder, where a form from standard
  // input is read.
  const std::string in_forms = "cd " + ShellQuoted(FormsFolder().string()) + " && ";
  struct Case {
    const char* name;
    std::string command;
  };
  // The first three cases cd into the forms folder, where a form read from a stream has its
  // dictionaries named. The last case names the form by path but reads the dictionary from a FIFO,
  // which cat fills in the background.
  const std::vector<Case> cases = {
      {"FORM -", in_forms + "cat MainForm.dfm | " + Kivo() + " translate - " + dict},
      {"FORM - and -o -", in_forms + Kivo() + " translate - -o - " + dict + " < MainForm.dfm"},
      {"a FIFO", in_forms + "(cat MainForm.dfm > {dir}/fifo.dfm &); " + Kivo() +
                     " translate {dir}/fifo.dfm " + dict},
      {"a dictionary from a FIFO",
       "(cat " + ShellQuoted((FormsFolder() / "Spanish.kbf").string()) + " > {dir}/fifo.kbf &); " +
           Kivo() + " translate " + ShellQuoted(form) + " --dict {dir}/fifo.kbf --codepage 65001"},
  };
  // fifo.kbf is made after the cases are built, but before the loop that uses it.
  ASSERT_EQ(Shell("mkfifo " + ShellQuoted(Path("fifo.kbf"))).status, 0);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ShellResult result = Shell(Expand(row.command));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(result.output == expected.output) << result.output;
  }
}

}  // namespace
}  // namespace kivo::tool
