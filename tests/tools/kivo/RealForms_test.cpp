// Real form files of open-source applications (tests/data/realforms, listed in its README.md)
// through `kivo translate`: each is read in lenient mode, and an empty dictionary gives it back
// byte for byte.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using RealForms = KivoTool;

constexpr const char* kEmptyDictionary = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";

// The forms of tests/data/realforms, in name order.
std::vector<fs::path> Forms() {
  const char* data = std::getenv("KIVO_TEST_DATA");
  const fs::path folder = fs::path(data != nullptr ? data : "tests/data") / "realforms";
  std::vector<fs::path> forms;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".dfm") forms.push_back(entry.path());
    }
  }
  std::sort(forms.begin(), forms.end());
  return forms;
}

std::string Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The line of `text` that holds byte `offset`, CR shown as \r.
std::string LineAt(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  const size_t begin = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 is 0
  const size_t end = text.find('\n', offset);
  std::string line = text.substr(begin, end == std::string::npos ? end : end - begin);
  for (size_t cr; (cr = line.find('\r')) != std::string::npos;) line.replace(cr, 1, "\\r");
  return line;
}

// Where `actual` first differs from `expected`: the line number and both lines.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto offset = static_cast<size_t>(at.first - expected.begin());
  const auto line = std::count(expected.begin(), at.first, '\n') + 1;
  return "first difference at line " + std::to_string(line) +
         ":\n  expected: " + LineAt(expected, offset) + "\n  written:  " + LineAt(actual, offset);
}

TEST_F(RealForms, TheFixturesAreThere) { EXPECT_GE(Forms().size(), 5u); }

TEST_F(RealForms, EachIsReadInLenientMode) {
  WriteFile("empty.ktc", kEmptyDictionary);
  for (const fs::path& form : Forms()) {
    SCOPED_TRACE(form.filename().string());
    const RunResult result = Run({"translate", form.string(), "-o", Path("out.dfm"), "--dict",
                                  Path("empty.ktc"), "--codepage", "65001", "--quiet"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(RealForms, AnEmptyDictionaryGivesEachBackByteForByte) {
  WriteFile("empty.ktc", kEmptyDictionary);
  for (const fs::path& form : Forms()) {
    SCOPED_TRACE(form.filename().string());
    const RunResult result = Run({"translate", form.string(), "-o", Path("out.dfm"), "--dict",
                                  Path("empty.ktc"), "--codepage", "65001", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string input = Bytes(form);
    const std::string output = ReadFile("out.dfm");
    EXPECT_TRUE(output == input) << FirstDifference(input, output);
  }
}

}  // namespace
}  // namespace kivo::tool
