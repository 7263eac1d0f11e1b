#include "tools/kivo/TempFile.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using TempFile = KivoTool;

// `command` run as the unprivileged user "nobody" when the tests run as root (for whom no
// permission bit counts), else as it is; "" when that cannot be done.
std::string Unprivileged(const std::string& command) {
  if (::geteuid() != 0) return command;
  if (!HaveProgram("setpriv")) return "";
  return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

TEST_F(TempFile, AReadOnlyOutputIsRefusedInItsOwnName) {
  WriteFile("in.ktc", kExampleCSV);
  fs::copy_file(fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                    "examples" / "forms" / "MainForm.dfm",
                Path("MainForm.dfm"));
  fs::copy_file(fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                    "examples" / "forms" / "Spanish.kbf",
                Path("Spanish.kbf"));
  struct Case {
    const char* name;
    std::string out;
    std::string args;
  };
  const std::vector<Case> cases = {
      {"convert", "out.ktc", "convert {dir}/in.ktc {dir}/out.ktc"},
      {"translate -o", "out.dfm",
       "translate {dir}/MainForm.dfm --dict {dir}/Spanish.kbf --codepage 65001 -o {dir}/out.dfm"},
  };
  // The folder is the user's to write in; only the output is read-only.
  fs::permissions(dir_, fs::perms::all);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    WriteFile(row.out, "old contents");
    fs::permissions(Path(row.out),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::string> before = Files();
    const std::string command = Unprivileged(std::string(KIVO_PROGRAM) + " " + Expand(row.args));
    if (command.empty()) GTEST_SKIP() << "running as root without setpriv";
    const ShellResult result = Shell(command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              Expand("kivo: Cannot create file \"{dir}/" + row.out + "\". Permission denied\n"));
    EXPECT_EQ(ReadFile(row.out), "old contents");
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(TempFile, CommitFlushesTheFileThenRenamesItThenFlushesTheFolder) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  WriteFile("in.ktc", kExampleCSV);
  const ShellResult result =
      // The leak checker of a sanitizer build cannot run under ptrace.
      Shell("ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=fsync,rename,renameat,renameat2 " +
            Expand(std::string(KIVO_PROGRAM) + " convert {dir}/in.ktc {dir}/out.kbf"));
  if (result.output.find("PTRACE") != std::string::npos ||
      result.output.find("Operation not permitted") != std::string::npos)
    GTEST_SKIP() << "strace may not trace here: " << result.output;
  ASSERT_EQ(result.status, 0) << result.output;
  // The calls in order, without their results: "fsync(3)" → "fsync", "rename(…)" → "rename".
  std::vector<std::string> calls;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[pid", 0) == 0) line = line.substr(line.find(']') + 2);
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.find(" = 0") == std::string::npos) continue;
    const std::string call = line.substr(0, paren);
    calls.push_back(call.rfind("rename", 0) == 0 ? "rename" : call);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"fsync", "rename", "fsync"})) << result.output;
}

}  // namespace
}  // namespace kivo::tool
