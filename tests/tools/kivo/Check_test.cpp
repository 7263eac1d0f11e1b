/*
 * Drives the "check" command end to end through the KivoTool fixture: each case writes a
 * dictionary file, runs the tool, and compares exit status, stdout and stderr. Findings() parses
 * report lines into (where, severity, rule) tuples, so cases can list expected findings compactly.
 * The file extension picks the reader: ".ktc" for CSV-flavoured text, ".ktf" for DFM-flavoured
 * text, ".kbf" for binary. Further tests call CheckDictionary directly: one compares it with the
 * registered reader on damaged inputs, another counts form texts with CoverTexts and
 * WriteCoverage.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "support/Bytes.h"
#include "tools/kivo/DictionaryCheck.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::Int32LE;
using testing::LengthPrefixed;

// The four field names with a trailing separator and CRLF, the layout the text cases treat as
// correct. Most cases append records to it.
const std::string kHeader = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";

// A finding as the output shows it: where, severity, rule.
using Finding = std::tuple<int, std::string, std::string>;

// The findings in `out`, the report of the file `path`: its lines "PATH:WHERE: SEVERITY: …
// [RULE]" (WHERE -1 for "PATH: SEVERITY: …").
std::vector<Finding> Findings(const std::string& out, const std::string& path) {
  std::vector<Finding> findings;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Summary lines ("… 3 records", "… not shown") do not end in "]", so only finding lines pass.
    if (line.rfind(path + ":", 0) != 0 || line.back() != ']') continue;
    std::string rest = line.substr(path.size() + 1);
    int where = -1;
    // A location follows the colon directly. A file-level finding has a space there and keeps -1.
    if (!rest.empty() && rest[0] != ' ') {
      const size_t colon = rest.find(':');
      where = std::stoi(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
    }
    // For rest " error: msg [escape]" the severity is the text from index 1 up to the next colon,
    // "error".
    const std::string severity = rest.substr(1, rest.find(':', 1) - 1);
    // The rule is the text between the last "[" and the closing "]".
    const std::string rule = rest.substr(rest.rfind('[') + 1, rest.size() - rest.rfind('[') - 2);
    findings.emplace_back(where, severity, rule);
  }
  return findings;
}

// In text files a finding's place is a line number, in binary files a byte offset. The status is 1
// when any error is found and 0 with warnings only.
struct CheckCase {
  const char* name;
  std::string file_name;
  std::string bytes;
  std::vector<Finding> findings;
  int status;
};

class Check : public KivoTool {
 protected:
  // Findings go to stdout only, so stderr must stay empty for every case.
  void ExpectFindings(const std::vector<CheckCase>& cases) {
    for (const CheckCase& row : cases) {
      SCOPED_TRACE(row.name);
      WriteFile(row.file_name, row.bytes);
      const RunResult result = Run({"check", Path(row.file_name)});
      EXPECT_EQ(result.status, row.status) << result.out;
      EXPECT_EQ(Findings(result.out, Path(row.file_name)), row.findings) << result.out;
      EXPECT_EQ(result.err, "");
    }
  }
};

TEST_F(Check, TextLayoutTraps) {
  const std::string record = "\"File\",\"1252\",,\"Datei\",\r\n";
  // A byte-order mark glued to a used field name breaks that name (error plus missing-field), but
  // before an unused one it is only a warning. A blank or unterminated last line is a warning,
  // while a blank line between records is an error. An open quote in the header runs the field
  // names together, so the required fields are reported missing.
  ExpectFindings({
      {"the example", "ok.ktc", kExampleCSV, {}, 0},
      {"bare LF",
       "lf.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\n\"File\",\"1252\",,\"Datei\",\n",
       {{1, "error", "line-end"}},
       1},
      {"CR only",
       "cr.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\"File\",\"1252\",,\"Datei\",\r"
       "\"Edit\",\"1252\",,\"Bearbeiten\",\r",
       {{1, "error", "line-end"}},
       1},
      {"one line ends in LF alone",
       "mixed.ktc",
       kHeader + "\"File\",\"1252\",,\"Datei\",\n\"Edit\",\"1252\",,\"Bearbeiten\",\r\n",
       {{2, "error", "line-end"}},
       1},
      {"header without trailing separator",
       "header.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\"\r\n" + record,
       {{1, "error", "separator"}, {1, "error", "missing-field"}},
       1},
      {"records without trailing separator",
       "records.ktc",
       kHeader + record + "\"Edit\",\"1252\",,\"Bearbeiten\"\r\n\"Help\",\"1252\",,\"Hilfe\"\r\n" +
           record,
       {{3, "error", "separator"}, {4, "error", "separator"}},
       1},
      {"last line without separator and line end",
       "last.ktc",
       kHeader + record + "\"Edit\",\"1252\",,\"Bearbeiten\"",
       {{3, "warning", "separator"}},
       0},
      {"last line without line end",
       "noend.ktc",
       kHeader + "\"File\",\"1252\",,\"Datei\",",
       {{2, "warning", "line-end"}},
       0},
      {"byte-order mark",
       "bom.ktc",
       "\xEF\xBB\xBF" + kHeader + record,
       {{1, "error", "encoding"}, {1, "error", "missing-field"}},
       1},
      {"byte-order mark before a field not used",
       "bom2.ktc",
       "\xEF\xBB\xBF\"Note\",\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
       ",\"File\",\"1252\",,\"Datei\",\r\n",
       {{1, "warning", "encoding"}},
       0},
      {"UTF-16",
       "utf16.ktc",
       "\xFF\xFE\"\0D\0D\0K\0e\0y\0\"\0,\0\r\0\n\0"s,
       {{1, "error", "encoding"}},
       1},
      {"blank last line",
       "blank.ktc",
       kHeader + record + "\r\n",
       {{3, "warning", "blank-line"}},
       0},
      {"blank line between records",
       "blank2.ktc",
       kHeader + record + "\r\n" + "\"Edit\",\"1252\",,\"Bearbeiten\",\r\n",
       {{3, "error", "blank-line"}},
       1},
      {"fewer and more fields",
       "fields.ktc",
       kHeader + record + "\"Edit\",\"1252\",\"Bearbeiten\",\r\n" + record +
           "\"Help\",\"1252\",,\"Hilfe\",\"x\",\r\n" + "\"Quit\",\"1252\",,\"Beenden\",\r\n",
       {{3, "error", "fields"}, {5, "error", "fields"}},
       1},
      {"a quote left open",
       "open.ktc",
       kHeader + record + "\"Edit,\"1252\",,\"Bearbeiten\",\r\n",
       {{3, "error", "quote"}},
       1},
      {"a quote left open in the header",
       "header-quote.ktc",
       "\"DDKey,\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n" + record,
       {{1, "error", "quote"},
        {1, "error", "missing-field"},
        {1, "error", "missing-field"},
        {1, "warning", "missing-field"},
        {1, "warning", "missing-field"}},
       1},
      {"a line break inside a quoted value",
       "break.ktc",
       kHeader + "\"Two\r\nlines\",\"1252\",,\"Zwei\r\nZeilen\",\r\n",
       {{2, "warning", "line-break"}, {3, "warning", "line-break"}},
       0},
      {"empty file", "empty.ktc", "", {{-1, "warning", "empty"}}, 0},
  });
}

TEST_F(Check, EscapesQuotesAndFlavours) {
  ExpectFindings({
      {"stray percent",
       "percent.ktc",
       kHeader + "\"File %s not found\",\"1252\",,\"Datei %%s nicht gefunden\",\r\n",
       {{2, "error", "escape"}},
       1},
      {"percent at the end",
       "end.ktc",
       kHeader + "\"50%\",\"1252\",,50%,\r\n",
       {{2, "error", "escape"}, {2, "error", "escape"}},
       1},
      {"single quote (CSV)",
       "quote.ktc",
       kHeader + "\"Say \"hi\"\",\"1252\",,\"Sag \"\"hallo\"\"\",\r\n",
       {{2, "error", "quote"}},
       1},
      {"single quote (DFM)",
       "quote.ktf",
       kHeader + "\"Say \"\"hi\"\"\",\"1252\",,\"Sag \"hallo\"\",\r\n",
       {{2, "error", "quote"}},
       1},
      {"\"#\" without a number (DFM)",
       "code.ktf",
       kHeader + "\"File\",\"1252\",,\"Datei\",\r\n\"Line\",\"1252\",,\"Zeile\"#,\r\n",
       {{3, "error", "escape"}},
       1},
      {"DFM flavour read as CSV", "dfm.ktc", kExampleDFM, {{3, "error", "flavour"}}, 1},
      {"CSV flavour read as DFM", "csv.ktf", kExampleCSV, {{3, "error", "flavour"}}, 1},
      {"binary read as text", "binary.ktc", ExampleBinary(), {{1, "error", "flavour"}}, 1},
      {"text read as binary", "text.kbf", kExampleCSV, {{0, "error", "flavour"}}, 1},
  });
}

TEST_F(Check, FieldsAndDuplicates) {
  ExpectFindings({
      {"missing fields",
       "fields.ktc",
       "\"DDKey\",\"Translation\",\r\n\"File\",\"Datei\",\r\n",
       {{1, "error", "missing-field"},
        {1, "warning", "missing-field"},
        {1, "warning", "missing-field"}},
       1},
      {"a field named twice",
       "twice.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\"displayvalue\",\r\n"
       "\"File\",\"1252\",,\"Datei\",\"Datei\",\r\n",
       {{1, "warning", "field-name"}},
       0},
      {"duplicate",
       "duplicate.ktc",
       kHeader + "\"File\",\"1252\",,\"Datei\",\r\n\"Edit\",\"1252\",,\"Bearbeiten\",\r\n"
                 "\"File\",\"1252\",,\"Akte\",\r\n\"File\",\"936\",,\"文件\",\r\n",
       {{4, "error", "duplicate"}},
       1},
      {"no key field: every key is empty, which is no duplicate of its own",
       "nokey.ktc",
       "\"Key\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n\"File\",\"1252\",,\"Datei\",\r\n"
       "\"Edit\",\"1252\",,\"Bearbeiten\",\r\n",
       {{1, "error", "missing-field"}},
       1},
      {"null and empty sequence numbers are one key",
       "seqno.ktc",
       kHeader + "\"File\",\"1252\",,\"Datei\",\r\n\"File\",\"1252\",\"\",\"Akte\",\r\n",
       {{3, "error", "duplicate"}},
       1},
  });
}

TEST_F(Check, TranslationsAgainstTheirKeys) {
  // CSV values are written with "%%" because the reader turns it into "%", so the placeholders are
  // compared after decoding. In the binary case the count and two length-prefixed names take
  // 4+9+16 = 29 bytes, and the record count ends at 33. The second record ("%s?" against "%d")
  // starts at 33+5+5 = 43, which is where its findings are placed.
  ExpectFindings({
      {"Format placeholders",
       "format.ktc",
       kHeader + "\"%%s files\",\"1252\",,\"%%d Dateien\",\r\n"
                 "\"%%s of %%s\",\"1252\",,\"%%1:s von %%0:s\",\r\n",
       {{2, "error", "placeholders"}},
       1},
      {"printf placeholders",
       "printf.ktc",
       kHeader + "\"%%1$s of %%2$s\",\"1252\",,\"%%1$s\",\r\n"
                 "\"%%5.2f MB\",\"1252\",,\"%%.1f MB\",\r\n\"%%lld\",\"1252\",,\"%%d\",\r\n",
       {{2, "error", "placeholders"}, {4, "error", "placeholders"}},
       1},
      {"accelerator, spaces, punctuation",
       "text.ktc",
       kHeader + "\"&File\",\"1252\",,\"Datei\",\r\n\"Name: \",\"1252\",,\"Name:\",\r\n"
                 "\"Quit?\",\"1252\",,\"Beenden.\",\r\n\"Fish && Chips\",\"1252\",,\"Fisch && "
                 "Pommes\",\r\n",
       {{2, "warning", "accelerator"}, {3, "warning", "spaces"}, {4, "warning", "punctuation"}},
       0},
      {"untranslated records are not compared",
       "untranslated.ktc",
       kHeader + "\"&File %%s?\",\"1252\",,,\r\n\"&Edit\",\"1252\",,\"\",\r\n",
       {},
       0},
      {"binary: placed by byte offset",
       "offsets.kbf",
       Int32LE(2) + LengthPrefixed("DDKey") + LengthPrefixed("DisplayValue") + Int32LE(2) +
           LengthPrefixed("A") + LengthPrefixed("a") + LengthPrefixed("%s?") + LengthPrefixed("%d"),
       {{0, "warning", "missing-field"},
        {0, "warning", "missing-field"},
        {43, "error", "placeholders"},
        {43, "warning", "punctuation"}},
       1},
  });
}

TEST_F(Check, BinaryTraps) {
  // With 4-byte length prefixes the header is 4+9+12+9+16 = 50 bytes, where the record count sits.
  // Each record is 8+8+4+9 = 29 bytes, so records start at 54 and 83. A length of -1 passes (the
  // duplicate case reports nothing else), while -7 is malformed.
  const std::string header = Int32LE(4) + LengthPrefixed("DDKey") + LengthPrefixed("CodePage") +
                             LengthPrefixed("SeqNo") + LengthPrefixed("DisplayValue");
  const std::string record =
      LengthPrefixed("File") + LengthPrefixed("1252") + Int32LE(-1) + LengthPrefixed("Datei");
  ExpectFindings({
      {"the example", "ok.kbf", ExampleBinary(), {}, 0},
      {"a record cut short",
       "short.kbf",
       header + Int32LE(2) + record + record.substr(0, 10),
       {{50, "warning", "record-count"}, {83, "error", "truncated"}},
       1},
      {"another record count",
       "count.kbf",
       header + Int32LE(3) + record,
       {{50, "warning", "record-count"}},
       0},
      {"the header cut short", "header.kbf", header.substr(0, 20), {{13, "error", "truncated"}}, 1},
      {"negative field count",
       "negative.kbf",
       Int32LE(-1) + Int32LE(0),
       {{0, "error", "malformed"}},
       1},
      {"invalid value length",
       "length.kbf",
       header + Int32LE(2) + record + LengthPrefixed("Edit") + Int32LE(-7) + Int32LE(-1) +
           LengthPrefixed("x"),
       {{83, "error", "malformed"}},
       1},
      {"duplicate",
       "duplicate.kbf",
       header + Int32LE(2) + record + record,
       {{83, "error", "duplicate"}},
       1},
  });
}

TEST_F(Check, MessagesNameTheTrapAndTheFix) {
  WriteFile("de.ktc", kHeader +
                          "\"File %s\",\"1252\",,\"Datei %%s\",\r\n"
                          "\"Edit\",\"1252\",\"Bearbeiten\",\r\n"
                          "\"Help\",\"1252\",,\"Hilfe\",\r\n"
                          "\"Help\",\"1252\",,\"Hilfe!\",\r\n");
  // After line 3 the reader's records no longer begin where lines begin (one has the empty code
  // page); the lines as written are still compared: line 5's punctuation is reported.
  const RunResult result = Run({"check", Path("de.ktc")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.out,
      Expand(
          "{dir}/de.ktc:2: error: field \"DDKey\": \"%s\" is no escape: the reader reads it as "
          "\"s\"; write \"%%\" for a percent sign (escapes: \"%%\", \"%0\", \"%c\", \"%n\") "
          "[escape]\n"
          "{dir}/de.ktc:3: error: 3 fields, the header has 4: the reader takes the missing fields "
          "from what follows the line end [fields]\n"
          "{dir}/de.ktc:5: warning: final punctuation differs: none in the key, \"!\" in the "
          "translation [punctuation]\n"
          "{dir}/de.ktc: 2 errors, 1 warning; 3 records\n"
          "  code page \"\": 1 record, 0 translated, 1 untranslated\n"
          "  code page \"1252\": 2 records, 2 translated, 0 untranslated\n"));
}

TEST_F(Check, LinesAfterAMisreadLineAreStillChecked) {
  WriteFile("de.ktc", kHeader +
                          "\"File\",\"1252\",,\"Datei\"\r\n"
                          "\"Edit\",\"1252\",,\"Bearbeiten\"\r\n"
                          "\"Help\",\"1252\",,\"Hilfe\",\r\n"
                          "\"View\",\"1252\",,\"Ansicht\"\r\n");
  const RunResult result = Run({"check", Path("de.ktc")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Findings(result.out, Path("de.ktc")),
            (std::vector<Finding>{
                {2, "error", "separator"}, {3, "error", "separator"}, {5, "error", "separator"}}));
}

TEST_F(Check, StatisticsPerCodePage) {
  // A null and an empty DisplayValue both count as untranslated. A translation equal to its key
  // counts as translated. A null code page is grouped under "". The same key under other code
  // pages is no duplicate.
  WriteFile("de.ktc", kHeader +
                          "\"File\",\"1252\",,\"Datei\",\r\n"
                          "\"Edit\",\"1252\",,,\r\n"
                          "\"Help\",\"1252\",,\"\",\r\n"
                          "\"File\",\"936\",,\"文件\",\r\n"
                          "\"File\",,,\"File\",\r\n");
  const RunResult result = Run({"check", Path("de.ktc")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Expand("{dir}/de.ktc: 0 errors, 0 warnings; 5 records\n"
                               "  code page \"\": 1 record, 1 translated, 0 untranslated\n"
                               "  code page \"1252\": 3 records, 1 translated, 2 untranslated\n"
                               "  code page \"936\": 1 record, 1 translated, 0 untranslated\n"));
  EXPECT_EQ(result.err, "");
}

TEST_F(Check, StrictMakesWarningsFail) {
  WriteFile("de.ktc", kHeader + "\"&File\",\"1252\",,\"Datei\",\r\n");
  // Without --strict a warning alone leaves status 0. With it the same findings are printed but
  // the status is 1.
  EXPECT_EQ(Run({"check", Path("de.ktc")}).status, 0);
  const RunResult strict = Run({"check", Path("de.ktc"), "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(Findings(strict.out, Path("de.ktc")),
            (std::vector<Finding>{{2, "warning", "accelerator"}}));
}

TEST_F(Check, DuplicatesBeyondTwentyAreCounted) {
  std::string bytes = kHeader;
  for (int i = 0; i < 30; ++i)
    bytes += "\"File\",\"1252\",,\"Datei " + std::to_string(i) + "\",\r\n";
  WriteFile("de.ktc", bytes);
  const RunResult result = Run({"check", Path("de.ktc")});
  EXPECT_EQ(result.status, 1);
  const std::vector<Finding> findings = Findings(result.out, Path("de.ktc"));
  ASSERT_EQ(findings.size(), 20u);
  for (size_t i = 0; i < findings.size(); ++i)
    EXPECT_EQ(findings[i], Finding(static_cast<int>(i) + 3, "error", "duplicate"));
  EXPECT_NE(result.out.find(Expand(
                "{dir}/de.ktc:3: error: duplicate hash key: key \"File\", code page \"1252\", "
                "sequence number \"\", first at line 2; the dictionary does not load "
                "[duplicate]\n")),
            std::string::npos);
  EXPECT_NE(result.out.find(Expand("{dir}/de.ktc: error: 9 more [duplicate] not shown\n"
                                   "{dir}/de.ktc: 29 errors, 0 warnings; 30 records\n")),
            std::string::npos)
      << result.out;
}

TEST_F(Check, SeveralFilesAndTheirFormats) {
  // Each file gets its own summary, and the status is 1 when any file fails. --reader names the
  // reader for a file whose extension does not.
  WriteFile("good.ktc", kExampleCSV);
  WriteFile("bad.ktf", kExampleCSV);
  WriteFile("good.bin", ExampleBinary());
  const RunResult both = Run({"check", Path("good.ktc"), Path("bad.ktf")});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.out.find(Expand("{dir}/good.ktc: 0 errors")), std::string::npos);
  EXPECT_NE(both.out.find(Expand("{dir}/bad.ktf: 1 error")), std::string::npos);

  const RunResult binary = Run({"check", Path("good.bin"), "--reader", "kivobinary"});
  EXPECT_EQ(binary.status, 0) << binary.out;

  // A file that cannot be read fails, and the others are still checked.
  const RunResult missing = Run({"check", Path("none.ktc"), Path("good.ktc")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("kivo: "), std::string::npos);
  EXPECT_NE(missing.err.find("none.ktc"), std::string::npos);
  EXPECT_NE(missing.out.find(Expand("{dir}/good.ktc: 0 errors")), std::string::npos);
}

TEST_F(Check, CodePageThatNoRecordHas) {
  WriteFile("de.ktc", kExampleCSV);
  // Asking for a code page that no record has is an error ([code-page]). The example passes with
  // 936.
  EXPECT_EQ(Run({"check", Path("de.ktc"), "--codepage", "936"}).status, 0);
  const RunResult result = Run({"check", Path("de.ktc"), "--codepage", "1252"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(
                Expand("{dir}/de.ktc: error: no record has code page \"1252\" [code-page]\n")),
            std::string::npos)
      << result.out;
}

TEST_F(Check, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  // Usage errors exit with 2, print nothing on stdout, and put the message and a help hint on
  // stderr.
  const std::vector<Case> cases = {
      {"no dictionary", {"check"}, "kivo: missing argument DICT\nTry 'kivo check --help'.\n"},
      {"only options",
       {"check", "--strict"},
       "kivo: missing argument DICT\nTry 'kivo check --help'.\n"},
      {"unknown format",
       {"check", "a.ktc", "b.txt"},
       "kivo: unknown dictionary format of \"b.txt\" (give --reader ID)\n"
       "Try 'kivo check --help'.\n"},
      {"unknown option",
       {"check", "a.ktc", "--fix"},
       "kivo: unknown option \"--fix\"\nTry 'kivo check --help'.\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
  const RunResult help = Run({"check", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kivo check DICT... [--codepage CP] [--seqno S] [--strict]", 0),
            0u);
  // The help lists each rule on its own line, indented two spaces and followed by a space.
  for (const char* rule :
       {"line-end",    "separator",     "fields",     "blank-line", "quote",     "escape",
        "line-break",  "encoding",      "flavour",    "truncated",  "malformed", "record-count",
        "empty",       "missing-field", "field-name", "duplicate",  "code-page", "placeholders",
        "accelerator", "spaces",        "punctuation"})
    EXPECT_NE(help.out.find(std::string("\n  ") + rule + " "), std::string::npos) << rule;
}

// The shipped dictionaries (this file is tests/tools/kivo/Check_test.cpp).
TEST_F(Check, ShippedDictionariesHaveNoFindings) {
  // Four parent_path() steps climb from this source file to the repository root that holds
  // "examples".
  const fs::path examples =
      fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "examples";
  int checked = 0;
  for (const char* folder : {"dictionaries", "forms"}) {
    for (const auto& entry : fs::directory_iterator(examples / folder)) {
      const std::string path = entry.path().string();
      // Files whose extension maps to no reader are skipped.
      if (ReaderIDForFile(path).empty()) continue;
      SCOPED_TRACE(path);
      const RunResult result = Run({"check", path, "--strict"});
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_TRUE(Findings(result.out, path).empty()) << result.out;
      ++checked;
    }
  }
  // Guards against the walk passing because it found almost no files.
  EXPECT_GE(checked, 9);
}

// The records and code pages that the registered reader `reader_id` reads from `bytes`; false
// when the reader fails.
bool ReadAsTheReaderDoes(const std::string& bytes, const std::string& reader_id, int64_t& records,
                         std::map<std::string, int64_t>& code_pages) {
  // Reset first, so a failing reader leaves zero records and no code pages.
  records = 0;
  code_pages.clear();
  try {
    TMemoryStream source;
    source.WriteString(bytes);
    std::unique_ptr<TCustomStreamDDReader> reader = GetDDReaderClass(reader_id).create(source);
    int code_page = -1;
    // The CodePage field is found by case-insensitive name. Without it, every record counts under
    // "".
    for (int i = 0; i < reader->_GetFieldCount(); ++i)
      if (AnsiSameText(reader->_GetFieldName(i), "CodePage")) code_page = i;
    for (reader->_First(); !reader->_Eof(); reader->_Next()) {
      ++records;
      ++code_pages[code_page < 0 ? "" : reader->_GetFieldValue(code_page)];
    }
  } catch (const Exception&) {
    return false;
  }
  return true;
}

TEST(CheckDamage, ReadsEveryDamagedFileAsItsReaderDoes) {
  // The core lives for the whole test, before any reader class is looked up.
  TKivoCore core;
  const std::string csv = kHeader +
                          "\"File\",\"1252\",,\"Datei\",\r\n"
                          "\"Say \"\"%%s\"\"\",\"1252\",\"\",\"50%%%c%nmehr\",\r\n"
                          "\"&Edit\",\"936\",\"2\",\"编辑(&E)\",\r\n";
  const std::string dfm = kHeader +
                          "\"File\",\"1252\",,\"Datei\",\r\n"
                          "\"Say \"\"%s\"\"\",\"1252\",\"\",\"50%\"#13#10\"mehr\",\r\n"
                          "\"&Edit\",\"936\",\"2\",\"编辑(&E)\",\r\n";
  const struct {
    std::string reader_id;
    std::string bytes;
  } sources[] = {{"KivoTextCSV", csv}, {"KivoTextDFM", dfm}, {"KivoBinary", ExampleBinary()}};
  for (const auto& source : sources) {
    // Every prefix, every byte left out, and every byte replaced by one that matters to a format.
    std::vector<std::string> damaged;
    // Every byte position yields 10 variants: the prefix before it, the source without it, and
    // eight copies with it replaced by a byte that means something to a format.
    for (size_t n = 0; n < source.bytes.size(); ++n) {
      damaged.push_back(source.bytes.substr(0, n));
      damaged.push_back(source.bytes.substr(0, n) + source.bytes.substr(n + 1));
      for (const char b : {'\r', '\n', '"', ',', '%', '#', '\0', '\xFF'}) {
        std::string bytes = source.bytes;
        bytes[n] = b;
        damaged.push_back(bytes);
      }
    }
    for (const std::string& bytes : damaged) {
      SCOPED_TRACE(source.reader_id + ": " + Quoted(bytes));
      TMemoryStream stream;
      stream.WriteString(bytes);
      TCheckReport report;
      // The check must never throw, whatever the damage. The empty braces pass default options.
      ASSERT_NO_THROW(report = CheckDictionary(stream, GetDDReaderClass(source.reader_id), {}));
      int64_t records = 0;
      std::map<std::string, int64_t> code_pages;
      if (!ReadAsTheReaderDoes(bytes, source.reader_id, records, code_pages)) {
        // The reader fails: the check says so with an error, and reads on where it can.
        EXPECT_GT(report.errors, 0);
        continue;
      }
      // When the reader succeeds, the check must count exactly the records and code pages the
      // reader yields.
      EXPECT_EQ(report.records, records);
      std::map<std::string, int64_t> checked;
      for (const auto& [code_page, count] : report.code_pages) checked[code_page] = count.records;
      EXPECT_EQ(checked, code_pages);
    }
  }
}

TEST(CheckCoverage, CountsTheTextsADictionaryAnswers) {
  TKivoCore core;
  TMemoryStream source;
  source.WriteString(kHeader +
                     "\"&File\",\"1252\",,\"&Datei\",\r\n"
                     "\"&Edit\",\"1252\",,,\r\n"
                     "\"&Help\",\"936\",,\"帮助(&H)\",\r\n"
                     "\"OK\",\"1252\",\"2\",\"Gut\",\r\n");
  const TCheckReport report = CheckDictionary(source, GetDDReaderClass("KivoTextCSV"), {});
  // The list holds an empty text and a repeated "&File", so only 5 distinct texts are asked.
  const std::vector<std::string> texts = {"&File", "&Edit", "", "&Help", "&File", "OK", "Cancel"};

  // Under code page 1252 and sequence number "", "&File" and "&Edit" are answered, and "&Edit"
  // counts as empty because its translation is null. "&Help" exists only under 936, "OK" only with
  // sequence number 2, and "Cancel" nowhere. Missing texts keep the order of their first
  // appearance.
  const TFormCoverage coverage = CoverTexts(texts, report.index, "1252", "");
  EXPECT_EQ(coverage.texts, 5);  // the empty text is not asked, "&File" is asked once
  EXPECT_EQ(coverage.answered, 2);
  EXPECT_EQ(coverage.empty, 1);
  EXPECT_EQ(coverage.missing, (std::vector<std::string>{"&Help", "OK", "Cancel"}));

  std::ostringstream out;
  WriteCoverage(out, "Main.dfm", coverage, "1252", "");
  EXPECT_EQ(out.str(),
            "  form \"Main.dfm\": 5 texts, 2 answered (1 of them empty), 3 missing (code page "
            "\"1252\", sequence number \"\")\n"
            "    missing \"&Help\"\n"
            "    missing \"OK\"\n"
            "    missing \"Cancel\"\n");

  // With sequence number "2", only "OK" is answered.
  const TFormCoverage second = CoverTexts(texts, report.index, "1252", "2");
  EXPECT_EQ(second.answered, 1);
  EXPECT_EQ(second.missing, (std::vector<std::string>{"&File", "&Edit", "&Help", "Cancel"}));
}

TEST_F(Check, AFormsTextsAreCountedAgainstEachDictionary) {
  // The shipped form and its German dictionary: the walk asks for every text of the form, and
  // the dictionary answers all but the menu separators' "-".
  const std::string examples =
      (fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "examples" /
       "forms")
          .string();
  const std::string form = examples + "/MainForm.dfm";
  std::string german = ReadFile(examples + "/German.ktc");
  // short.ktc drops this one record, so the second dictionary answers 62 of the form's 64 texts
  // instead of 63.
  const std::string record = "\"Ready\",\"65001\",,\"Bereit\",\r\n";
  ASSERT_NE(german.find(record), std::string::npos);
  WriteFile("de.ktc", german);
  german.erase(german.find(record), record.size());
  WriteFile("short.ktc", german);

  const RunResult result =
      Run({"check", "{dir}/de.ktc", "{dir}/short.ktc", "--form", form, "--codepage", "65001"});
  EXPECT_EQ(result.status, 0) << result.err;
  // When no answered text is empty, the coverage line leaves out the "(… empty)" part.
  EXPECT_NE(result.out.find("  form \"" + form +
                            "\": 64 texts, 63 answered, 1 missing (code page \"65001\", sequence "
                            "number \"\")\n    missing \"-\"\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  form \"" + form +
                            "\": 64 texts, 62 answered, 2 missing (code page \"65001\", sequence "
                            "number \"\")\n    missing \"-\"\n    missing \"Ready\"\n"),
            std::string::npos)
      << result.out;

  // A form that cannot be read gives status 1 and names the file on stderr.
  const RunResult broken = Run({"check", "{dir}/de.ktc", "--form", "{dir}/none.dfm"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("none.dfm"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace kivo::tool
