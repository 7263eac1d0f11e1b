// The dictionary formats as README.md tells them to people who write dictionaries by hand: its
// examples, taken from the README itself, and the rules it states, checked through the tool.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

// README.md (this file is tests/tools/kivo/Formats_test.cpp).
std::string Readme() {
  const fs::path path =
      fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "README.md";
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The lines of the README's code block marked "```<info>", the only one so marked.
std::vector<std::string> Block(const std::string& readme, const std::string& info) {
  const std::string fence = "\n```" + info + "\n";
  const size_t start = readme.find(fence);
  EXPECT_NE(start, std::string::npos) << info;
  EXPECT_EQ(readme.find(fence, start + 1), std::string::npos) << info;
  std::vector<std::string> lines;
  if (start == std::string::npos) return lines;
  std::istringstream text(readme.substr(start + fence.size()));
  for (std::string line; std::getline(text, line) && line != "```";) lines.push_back(line);
  return lines;
}

// `lines` as a text dictionary holds them: each followed by CR LF.
std::string WithCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The bytes that the README's notation of a binary dictionary stands for: hexadecimal digits,
// two per byte, and text in double quotes for its own bytes; spaces and line ends separate.
std::string BinaryFromNotation(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    for (size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
      } else if (line[i] == '"') {
        const size_t end = line.find('"', i + 1);
        EXPECT_NE(end, std::string::npos) << line;
        bytes += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        i += 2;
      }
    }
  }
  return bytes;
}

// The null flags of the sequence numbers of a text dictionary's records.
std::vector<bool> SeqNoNulls(const std::string& file_name) {
  TKivoCore core;
  TFileStream file(file_name, fmOpenRead);
  const std::unique_ptr<TCustomStreamDDReader> reader =
      GetDDReaderClass(ReaderIDForFile(file_name)).create(file);
  std::vector<bool> nulls;
  for (reader->_First(); !reader->_Eof(); reader->_Next()) nulls.push_back(reader->_FieldIsNull(2));
  return nulls;
}

class DictionaryFormats : public KivoTool {};

TEST_F(DictionaryFormats, ReadmeExamplesReadAsTheTextSays) {
  const std::string readme = Readme();
  // `kivo --help` points to this section.
  EXPECT_NE(readme.find("\n## Dictionary formats\n"), std::string::npos);
  const std::vector<std::string> csv = Block(readme, "ktc");
  const std::vector<std::string> dfm = Block(readme, "ktf");
  const std::vector<std::string> binary = Block(readme, "kbf");
  ASSERT_EQ(csv.size(), 3u);
  ASSERT_EQ(dfm.size(), 3u);
  ASSERT_EQ(binary.size(), 3u);
  WriteFile("example.ktc", WithCrLf(csv));
  WriteFile("example.ktf", WithCrLf(dfm));
  WriteFile("example.kbf", BinaryFromNotation(binary));

  // The two text flavours: the same two records, for code page 1252.
  const std::string two_lines = "Sag \"hallo\"\r\nzu 100%\n";
  for (const char* file : {"example.ktc", "example.ktf"}) {
    SCOPED_TRACE(file);
    const RunResult info = Run({"info", Path(file)});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("records: 2\ncode pages: 1\n  \"1252\": 2 records\n"),
              std::string::npos)
        << info.out;
    const RunResult file_key =
        Run({"lookup", Path(file), "&File", "--codepage", "1252", "--exit-status"});
    EXPECT_EQ(file_key.status, 0);
    EXPECT_EQ(file_key.out, "&Datei\n");
    const RunResult say =
        Run({"lookup", Path(file), "Say \"hi\" to 100%", "--codepage", "1252", "--exit-status"});
    EXPECT_EQ(say.status, 0);
    EXPECT_EQ(say.out, two_lines);
    // The first sequence number is null, the second empty, and they are the same.
    EXPECT_EQ(SeqNoNulls(Path(file)), (std::vector<bool>{true, false}));
  }
  // The DFM example is what the writer writes for the CSV one.
  const RunResult to_dfm = Run({"convert", Path("example.ktc"), Path("written.ktf")});
  EXPECT_EQ(to_dfm.status, 0) << to_dfm.err;
  EXPECT_EQ(ReadFile("written.ktf"), ReadFile("example.ktf"));

  // The binary example is the first record, as the writer writes it.
  WriteFile("first.ktc", WithCrLf({csv[0], csv[1]}));
  const RunResult to_binary = Run({"convert", Path("first.ktc"), Path("written.kbf")});
  EXPECT_EQ(to_binary.status, 0) << to_binary.err;
  EXPECT_EQ(ReadFile("written.kbf"), ReadFile("example.kbf"));
  const RunResult binary_key =
      Run({"lookup", Path("example.kbf"), "&File", "--codepage", "1252", "--exit-status"});
  EXPECT_EQ(binary_key.status, 0);
  EXPECT_EQ(binary_key.out, "&Datei\n");
}

TEST_F(DictionaryFormats, TheRulesTheReadmeStatesHold) {
  const std::string header = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  struct Case {
    const char* rule;
    std::string file_name;
    std::string bytes;
    std::string key;  // looked up for code page 1252 with --exit-status
    int status;
    std::string out;
    std::string err;  // "{file}" stands for the file's path
  };
  const std::vector<Case> cases = {
      {"header names in any case and order, other fields ignored", "order.ktc",
       "\"displayvalue\",\"Notes\",\"codepage\",\"DDKEY\",\r\n\"Datei\",\"x\",\"1252\",\"File\","
       "\r\n",
       "File", 0, "Datei\n", ""},
      {"no DisplayValue field", "nodisplay.ktc",
       "\"DDKey\",\"CodePage\",\r\n\"File\",\"1252\",\r\n", "File", 2, "",
       "kivo: data dictionary: the source has no field \"DisplayValue\". in \"{file}\"\n"},
      {"CodePage and SeqNo missing read as empty", "keyonly.ktc",
       "\"DDKey\",\"DisplayValue\",\r\n\"File\",\"Datei\",\r\n", "File", 1, "File\n", ""},
      {"no trailing comma", "nocomma.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\"\r\n\"File\",\"1252\",,\"Datei\"\r\n",
       "File", 2, "",
       "kivo: data dictionary: the source has no field \"DisplayValue\". in \"{file}\"\n"},
      {"a record line without trailing comma", "runon.ktc",
       header + "\"File\",\"1252\",,\"Datei\"\r\n\"Open\",\"1252\",,\"Offen\",\r\n", "File", 0,
       "Datei\r\nOpen\n", ""},
      {"bare LF line ends", "lf.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\n\"File\",\"1252\",,\"Datei\",\n",
       "File", 1, "File\n", ""},
      {"byte-order mark", "bom.ktc", "\xEF\xBB\xBF" + header + "\"File\",\"1252\",,\"Datei\",\r\n",
       "File", 2, "", "kivo: data dictionary: the source has no field \"DDKey\". in \"{file}\"\n"},
      {"a comma inside quotes", "comma.ktc", header + "\"a,b\",\"1252\",,\"c,d\",\r\n", "a,b", 0,
       "c,d\n", ""},
      {"null display value", "null.ktc", header + "\"File\",\"1252\",,,\r\n", "File", 0, "\n", ""},
      {"empty display value", "empty.ktc", header + "\"File\",\"1252\",,\"\",\r\n", "File", 0, "\n",
       ""},
      {"duplicate", "dup.ktc",
       header + "\"File\",\"1252\",,\"Datei\",\r\n\"File\",\"1252\",\"\",\"Akte\",\r\n", "File", 2,
       "", "kivo: Duplicate hash list entry: \"File\\t1252\\t\" in \"{file}\"\n"},
      {"CSV: a % takes the closing quote", "percent.ktc",
       header + "\"100\",\"1252\",,\"100%\",\r\n", "100", 0, "100\"\n", ""},
      {"CSV: a % at the end of a field is dropped", "end.ktc", header + "100,1252,,100%,\r\n",
       "100", 0, "100\n", ""},
      {"CSV: %s is s, %%s is %s", "format.ktc",
       header + "\"File %%s\",\"1252\",,\"Datei %s, %%s\",\r\n", "File %s", 0, "Datei s, %s\n", ""},
      {"CSV: %0 is byte 0", "zero.ktc", header + "\"a%0b\",\"1252\",,\"c\",\r\n",
       std::string("a\0b", 3), 0, "c\n", ""},
      {"CSV: quotes may be left out", "plain.ktc", header + "File,1252,,Datei,\r\n", "File", 0,
       "Datei\n", ""},
      {"DFM: % has no special meaning", "percent.ktf", header + "\"100%%\",\"1252\",,\"100%\",\r\n",
       "100%%", 0, "100%\n", ""},
      {"DFM: control bytes as # codes", "tab.ktf", header + "\"a\"#9\"b\",\"1252\",,#65\"b\",\r\n",
       "a\tb", 0, "Ab\n", ""},
      {"DFM: # without digits", "hash.ktf", header + "\"File\",\"1252\",,\"x\"#,\r\n", "File", 2,
       "", "kivo: '' is not a valid integer value in \"{file}\"\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.rule);
    WriteFile(row.file_name, row.bytes);
    const RunResult result =
        Run({"lookup", Path(row.file_name), "--codepage", "1252", "--exit-status", "--", row.key});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    std::string err = row.err;
    const size_t at = err.find("{file}");
    if (at != std::string::npos) err.replace(at, 6, Path(row.file_name));
    EXPECT_EQ(result.err, err);
  }

  // A missing CodePage field is the empty code page.
  const RunResult key_only = Run({"lookup", Path("keyonly.ktc"), "File", "--exit-status"});
  EXPECT_EQ(key_only.status, 0);
  EXPECT_EQ(key_only.out, "Datei\n");
  // A file with bare LF line ends is one long header without records; a blank line at the end
  // is one more record.
  const RunResult lf = Run({"info", Path("lf.ktc")});
  EXPECT_EQ(lf.status, 0);
  EXPECT_NE(lf.out.find("\nrecords: 0\n"), std::string::npos) << lf.out;
  WriteFile("blank.ktc", header + "\"File\",\"1252\",,\"Datei\",\r\n\r\n");
  const RunResult blank = Run({"info", Path("blank.ktc")});
  EXPECT_EQ(blank.status, 0);
  EXPECT_NE(blank.out.find("\nrecords: 2\n"), std::string::npos) << blank.out;
}

}  // namespace
}  // namespace kivo::tool
