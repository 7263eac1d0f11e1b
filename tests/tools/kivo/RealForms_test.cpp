// Forms written by other applications through `kivo translate`: real form files of open-source
// applications (tests/data/realforms, listed in its README.md) and small forms written for the
// tests, one per kind of trouble (tests/data/faultforms). Each is read in lenient mode, an empty
// dictionary gives it back byte for byte, a dictionary of every string it holds changes those
// strings and nothing else, and the writer's own layout reads back to itself.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/formfile/FormPatch.h"
#include "support/CsvDictionary.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using RealForms = KivoTool;

constexpr const char* kEmptyDictionary = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";

// The forms of tests/data/realforms, then of tests/data/faultforms, each folder in name order.
std::vector<fs::path> Forms() {
  const char* data = std::getenv("KIVO_TEST_DATA");
  std::vector<fs::path> forms;
  for (const char* name : {"realforms", "faultforms"}) {
    const fs::path folder = fs::path(data != nullptr ? data : "tests/data") / name;
    std::vector<fs::path> found;
    if (fs::is_directory(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".dfm") found.push_back(entry.path());
      }
    }
    std::sort(found.begin(), found.end());
    forms.insert(forms.end(), found.begin(), found.end());
  }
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

TEST_F(RealForms, TheFixturesAreThere) { EXPECT_GE(Forms().size(), 13u); }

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

// `text` with every string value (quoted pieces and #nnn codes, joined by '+' across lines)
// replaced by "S": what must stay as it was when only strings change.
std::string WithoutStrings(const std::string& text) {
  std::string out;
  size_t i = 0;
  const auto piece_at = [&text](size_t at) {
    return at < text.size() &&
           (text[at] == '\'' ||
            (text[at] == '#' && at + 1 < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[at + 1])) != 0 || text[at + 1] == '$')));
  };
  while (i < text.size()) {
    if (!piece_at(i)) {
      out += text[i++];
      continue;
    }
    for (;;) {
      while (piece_at(i)) {
        if (text[i] == '\'') {
          for (++i; i < text.size(); ++i) {
            if (text[i] != '\'') continue;
            if (i + 1 < text.size() && text[i + 1] == '\'') {
              ++i;
              continue;
            }
            ++i;
            break;
          }
        } else {
          for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0;)
            ++i;
        }
      }
      // A '+' and the next piece, across blanks and line ends, continue the value.
      size_t next = i;
      while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0)
        ++next;
      if (next >= text.size() || text[next] != '+') break;
      ++next;
      while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0)
        ++next;
      if (!piece_at(next)) break;
      i = next;
    }
    out += 'S';
  }
  return out;
}

TEST(WithoutStrings, KeepsAllButTheValues) {
  EXPECT_EQ(WithoutStrings("  Caption = 'O''K'#13#10'x'\r\n  Tag = 3\r\n"),
            "  Caption = S\r\n  Tag = 3\r\n");
  EXPECT_EQ(
      WithoutStrings("  Hint =\n    'a' +\n    #$41'b'\n  Items.Strings = (\n    'x'\n    'y')\n"),
      "  Hint =\n    S\n  Items.Strings = (\n    S\n    S)\n");
  EXPECT_EQ(WithoutStrings("  Data = {\n    0A0B}\n  Left = 8\n"),
            "  Data = {\n    0A0B}\n  Left = 8\n");
}

TEST_F(RealForms, ADictionaryOfEveryStringChangesOnlyTheStrings) {
  WriteFile("empty.ktc", kEmptyDictionary);
  size_t translated = 0;  // forms in which some text was translated
  for (const fs::path& form : Forms()) {
    SCOPED_TRACE(form.filename().string());
    const std::string input = Bytes(form);
    std::set<std::string> texts;
    for (const TFormChange& value : FormStrings(ParseFormText(input, form.string()))) {
      if (!value.text.empty()) texts.insert(value.text);
    }
    std::vector<std::vector<std::string>> rows;
    for (const std::string& text : texts) rows.push_back({text, "65001", "", "<<" + text + ">>"});
    WriteFile("marks.ktc", testing::CsvDictionary(rows));
    const RunResult result = Run({"translate", form.string(), "-o", Path("out.dfm"), "--dict",
                                  Path("marks.ktc"), "--codepage", "65001", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string output = ReadFile("out.dfm");
    const std::string kept = WithoutStrings(input);
    const std::string now = WithoutStrings(output);
    EXPECT_TRUE(now == kept) << FirstDifference(kept, now);
    if (output.find("<<") != std::string::npos) ++translated;
    // What was written reads again, and an empty dictionary gives it back.
    const RunResult again = Run({"translate", Path("out.dfm"), "-o", Path("again.dfm"), "--dict",
                                 Path("empty.ktc"), "--codepage", "65001", "--quiet"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile("again.dfm"), output);
  }
  // All but the data module hold texts for the user.
  EXPECT_EQ(translated + 1, Forms().size());
}

TEST_F(RealForms, TheWritersOwnLayoutReadsBackToItself) {
  WriteFile("empty.ktc", kEmptyDictionary);
  for (const fs::path& form : Forms()) {
    SCOPED_TRACE(form.filename().string());
    const RunResult first = Run({"translate", form.string(), "--normalize", "-o", Path("n1.dfm"),
                                 "--dict", Path("empty.ktc"), "--codepage", "65001", "--quiet"});
    ASSERT_EQ(first.status, 0) << first.err;
    const RunResult second = Run({"translate", Path("n1.dfm"), "--normalize", "-o", Path("n2.dfm"),
                                  "--dict", Path("empty.ktc"), "--codepage", "65001", "--quiet"});
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string n1 = ReadFile("n1.dfm");
    const std::string n2 = ReadFile("n2.dfm");
    EXPECT_TRUE(n1 == n2) << FirstDifference(n1, n2);
  }
}

}  // namespace
}  // namespace kivo::tool
