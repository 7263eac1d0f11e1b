// The kivo program under conditions that a user's machine can bring about: too little memory,
// devices that fail while they are read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using Hostile = KivoTool;

// The address sanitizer reserves more address space than a memory limit can leave a program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Writes a KivoTextCSV dictionary of about `megabytes` MB to `path`.
void WriteLargeDictionary(const std::string& path, int megabytes) {
  std::ofstream file(path, std::ios::binary);
  file << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  const std::string value(80, 'x');
  for (int i = 0; i < megabytes * 10000; ++i)
    file << "\"Key" << i << "\",\"936\",,\"" << value << "\",\r\n";
}

TEST_F(Hostile, RunningOutOfMemoryNamesTheFileBeingRead) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  WriteLargeDictionary(Path("big.ktc"), 48);
  WriteFile("small.dfm", "object Form1: TForm\nend\n");
  struct Case {
    const char* name;
    std::string args;
    std::string file;  // the one the message names
  };
  const std::vector<Case> cases = {
      {"convert", "convert {dir}/big.ktc {dir}/out.kbf", "{dir}/big.ktc"},
      {"translate's form", "translate {dir}/big.ktc --dict {dir}/big.ktc", "{dir}/big.ktc"},
      {"translate's dictionary", "translate {dir}/small.dfm --dict {dir}/big.ktc", "{dir}/big.ktc"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // 40 MB of address space: the program runs, the file does not fit.
    const ShellResult result =
        Shell("ulimit -v 40000 && " + std::string(KIVO_PROGRAM) + " " + Expand(row.args));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, Expand("kivo: Out of memory reading \"" + row.file + "\"\n"));
  }
  EXPECT_FALSE(fs::exists(Path("out.kbf")));
}

// Converting holds one copy of the source and buffers of a fixed size: the written file is
// checked piece by piece, not read back whole beside the source, and long values are encoded in
// pieces.
TEST_F(Hostile, ConvertingHoldsOneCopyOfTheSource) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  WriteLargeDictionary(Path("big.ktc"), 64);
  // 135 MB of address space: the program, the source's 65 MB and fixed buffers fit, a second
  // copy of the data does not.
  const ShellResult result =
      Shell("ulimit -v 135000 && " + std::string(KIVO_PROGRAM) +
            Expand(" convert {dir}/big.ktc {dir}/out.kbf && ") + std::string(KIVO_PROGRAM) +
            Expand(" convert {dir}/big.ktc {dir}/out.ktf"));
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
}

TEST_F(Hostile, AFormThatFailsWhileReadIsNamedWithTheReason) {
  // Reading a process's memory from its first byte fails: no page is mapped there.
  const RunResult result = Run({"translate", "/proc/self/mem", "--dict", "{dir}/none.ktc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "kivo: Stream read error. Input/output error in \"/proc/self/mem\"\n");
}

}  // namespace
}  // namespace kivo::tool
