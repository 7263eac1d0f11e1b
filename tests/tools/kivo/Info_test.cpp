/*
 * Tests of the info command: each case writes its bytes to a file in the test's folder, runs
 * "info" on that path through Main, and compares the exit status, standard output and standard
 * error with {dir} expanded. The description goes to standard output even when loading then fails,
 * which gives status 1 and one error line. Misuse of the command line gives status 2, prints
 * nothing on standard output and adds a hint to the help. Lists of code pages, duplicates and
 * fields show their first twenty entries and a count of the rest.
 */
#include <string>
#include <vector>

#include "KivoTool.h"
#include "support/Bytes.h"

namespace kivo::tool {
namespace {

using testing::Int32LE;
using testing::LengthPrefixed;

// One file to describe. Cases that succeed leave status and err at their defaults of 0 and empty.
struct InfoCase {
  const char* name;
  std::string file_name;
  std::string bytes;
  std::vector<std::string> options;
  std::string out;  // "{dir}" stands for the test's folder
  int status = 0;
  std::string err = "";
};

class Info : public KivoTool {
 protected:
  // Options are appended after the path, so "--reader" always follows the dictionary argument.
  // Both streams are checked for every case, so a failing load must still print its description.
  void ExpectInfo(const std::vector<InfoCase>& cases) {
    for (const InfoCase& row : cases) {
      SCOPED_TRACE(row.name);
      WriteFile(row.file_name, row.bytes);
      std::vector<std::string> args = {"info", Path(row.file_name)};
      args.insert(args.end(), row.options.begin(), row.options.end());
      const RunResult result = Run(args);
      EXPECT_EQ(result.status, row.status);
      EXPECT_EQ(result.out, Expand(row.out));
      EXPECT_EQ(result.err, Expand(row.err));
    }
  }
};

// The part of the description that is the same for the example in each format, after the
// dictionary and reader lines. No "missing fields" line appears when all four fields are present.
const std::string kExampleInfo =
    "fields: \"DDKey\", \"CodePage\", \"SeqNo\", \"DisplayValue\"\n"
    "records announced: 2\n"
    "records: 2\n"
    "code pages: 1\n"
    "  \"936\": 2 records\n"
    "duplicate hash keys: none\n";

// With --reader, the reader line repeats the ID as given ("kivobinary"). Without it, the reader is
// named from the extension in its own spelling.
TEST_F(Info, DescribesTheExampleInEveryFormat) {
  ExpectInfo({
      {"CSV",
       "example.ktc",
       kExampleCSV,
       {},
       "dictionary: \"{dir}/example.ktc\"\nreader: KivoTextCSV\n" + kExampleInfo},
      {"DFM",
       "example.ktf",
       kExampleDFM,
       {},
       "dictionary: \"{dir}/example.ktf\"\nreader: KivoTextDFM\n" + kExampleInfo},
      {"binary",
       "example.kbf",
       ExampleBinary(),
       {},
       "dictionary: \"{dir}/example.kbf\"\nreader: KivoBinary\n" + kExampleInfo},
      {"--reader",
       "example.bin",
       ExampleBinary(),
       {"--reader", "kivobinary"},
       "dictionary: \"{dir}/example.bin\"\nreader: kivobinary\n" + kExampleInfo},
  });
}

// Layout: field count 3, three length-prefixed names, announced count 5, then three records of
// three values. A length of -1 takes the place of the last record's code page, and that record is
// counted under "". Code pages are listed "", "1252", "936", because '1' sorts before '9' whatever
// the numbers' size.
TEST_F(Info, CountsRecordsPerCodePageAndTheAnnouncedCountApart) {
  // A binary header announcing 5 records before the 3 that follow; a record without code page.
  const std::string binary = Int32LE(3) + LengthPrefixed("DDKey") + LengthPrefixed("CodePage") +
                             LengthPrefixed("DisplayValue") + Int32LE(5) + LengthPrefixed("Open") +
                             LengthPrefixed("1252") + LengthPrefixed("Öffnen") +
                             LengthPrefixed("Open") + LengthPrefixed("936") +
                             LengthPrefixed("打开") + LengthPrefixed("Close") + Int32LE(-1) +
                             LengthPrefixed("");
  // An empty CSV file has no header, so all four fields are reported missing and 0 records are
  // announced.
  ExpectInfo({
      {"announced count differs",
       "pages.kbf",
       binary,
       {},
       "dictionary: \"{dir}/pages.kbf\"\n"
       "reader: KivoBinary\n"
       "fields: \"DDKey\", \"CodePage\", \"DisplayValue\"\n"
       "missing fields: \"SeqNo\"\n"
       "records announced: 5\n"
       "records: 3\n"
       "code pages: 3\n"
       "  \"\": 1 record\n"
       "  \"1252\": 1 record\n"
       "  \"936\": 1 record\n"
       "duplicate hash keys: none\n"},
      {"no fields at all",
       "empty.ktc",
       "",
       {},
       "dictionary: \"{dir}/empty.ktc\"\n"
       "reader: KivoTextCSV\n"
       "fields: none\n"
       "missing fields: \"DDKey\", \"CodePage\", \"SeqNo\", \"DisplayValue\"\n"
       "records announced: 0\n"
       "records: 0\n"
       "code pages: 0\n"
       "duplicate hash keys: none\n"},
  });
}

TEST_F(Info, DescribesAFileThatCannotLoadThenFailsWithTheLoadingError) {
  // "File|936|" three times (a null and an empty sequence number are one key), a key with a tab,
  // quotes and a line break twice; "File|936|1" and "File|1252|" once each. The field names are
  // found without regard to letter case.
  const std::string csv =
      "\"ddkey\",\"CODEPAGE\",\"SeqNo\",\"DisplayValue\",\r\n"
      "\"File\",\"936\",,\"A\",\r\n"
      "\"Say\t\"\"hi\"\"%c%n\",\"936\",\"1\",\"B\",\r\n"
      "\"File\",\"936\",\"\",\"C\",\r\n"
      "\"File\",\"936\",\"1\",\"D\",\r\n"
      "\"Say\t\"\"hi\"\"%c%n\",\"936\",\"1\",\"E\",\r\n"
      "\"File\",\"1252\",,\"F\",\r\n"
      "\"File\",\"936\",,\"G\",\r\n";
  // The CSV's "%c%n" comes out as \r\n, so the reader turns it into a carriage return and line
  // feed before the key is escaped for display. 936 counts six records: every row but the 1252
  // one. The error names only the first duplicate, in its tab-joined hash key form. A missing
  // SeqNo alone does not stop loading, as the binary case above shows; here only DisplayValue is
  // named.
  ExpectInfo({
      {"duplicates",
       "duplicates.ktc",
       csv,
       {},
       "dictionary: \"{dir}/duplicates.ktc\"\n"
       "reader: KivoTextCSV\n"
       "fields: \"ddkey\", \"CODEPAGE\", \"SeqNo\", \"DisplayValue\"\n"
       "records announced: 7\n"
       "records: 7\n"
       "code pages: 2\n"
       "  \"1252\": 1 record\n"
       "  \"936\": 6 records\n"
       "duplicate hash keys: 2\n"
       "  \"File\" | \"936\" | \"\": 3 records\n"
       "  \"Say\\t\\\"hi\\\"\\r\\n\" | \"936\" | \"1\": 2 records\n",
       1,
       "kivo: Duplicate hash list entry: \"File\\t936\\t\" in \"{dir}/duplicates.ktc\"\n"},
      {"no display value",
       "nodisplay.ktc",
       "\"DDKey\",\"CodePage\",\"Text\",\r\n\"File\",\"936\",\"Datei\",\r\n",
       {},
       "dictionary: \"{dir}/nodisplay.ktc\"\n"
       "reader: KivoTextCSV\n"
       "fields: \"DDKey\", \"CodePage\", \"Text\"\n"
       "missing fields: \"SeqNo\", \"DisplayValue\"\n"
       "records announced: 1\n"
       "records: 1\n"
       "code pages: 1\n"
       "  \"936\": 1 record\n"
       "duplicate hash keys: none\n",
       1,
       "kivo: data dictionary: the source has no field \"DisplayValue\". in "
       "\"{dir}/nodisplay.ktc\"\n"},
  });
}

// Code pages are zero-padded below 10 ("cp00" to "cp09"), so that ascending text order matches i.
// The first twenty expected lines are then cp00 to cp19, and 22 - 20 gives "and 2 more".
TEST_F(Info, LongListsShowTheirFirstTwentyEntries) {
  // 22 code pages, each with the key "K" twice: 22 duplicated hash keys.
  std::string csv = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  // Expected list lines, built alongside the CSV so they need not be written out by hand.
  std::string code_pages, duplicates;
  // Two passes write each key once per pass, so every code page holds two "K" records: 44 records
  // in all.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 22; ++i) {
      const std::string code_page = (i < 10 ? "cp0" : "cp") + std::to_string(i);
      csv += "\"K\",\"" + code_page + "\",,\"V\",\r\n";
      // Each expected line is added only in the first pass, so every line appears once, and only
      // for the first twenty code pages.
      if (round == 0 && i < 20) {
        code_pages += "  \"" + code_page + "\": 2 records\n";
        duplicates += "  \"K\" | \"" + code_page + "\" | \"\": 2 records\n";
      }
    }
  }
  // Bare LF line ends: the whole file is its header, and its field names hold line breaks.
  std::string bare_lf = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\n";
  // Without CR LF no line ever ends the header, so every value becomes a field. Twenty fields are
  // shown and five more are counted, while the records read stay at 0.
  for (int i = 0; i < 5; ++i)
    bare_lf += "\"File" + std::to_string(i) + "\",\"936\",\"1\",\"Datei\",\n";
  ExpectInfo({
      {"code pages and duplicates",
       "many.ktc",
       csv,
       {},
       "dictionary: \"{dir}/many.ktc\"\n"
       "reader: KivoTextCSV\n"
       "fields: \"DDKey\", \"CodePage\", \"SeqNo\", \"DisplayValue\"\n"
       "records announced: 44\n"
       "records: 44\n"
       "code pages: 22\n" +
           code_pages +
           "  … and 2 more\n"
           "duplicate hash keys: 22\n" +
           duplicates + "  … and 2 more\n",
       1,
       "kivo: Duplicate hash list entry: \"K\\tcp00\\t\" in \"{dir}/many.ktc\"\n"},
      {"fields",
       "bare.ktc",
       bare_lf,
       {},
       "dictionary: \"{dir}/bare.ktc\"\n"
       "reader: KivoTextCSV\n"
       "fields: \"DDKey\", \"CodePage\", \"SeqNo\", \"DisplayValue\", \"\\nFile0\", \"936\", "
       "\"1\", \"Datei\", \"\\nFile1\", \"936\", \"1\", \"Datei\", \"\\nFile2\", \"936\", \"1\", "
       "\"Datei\", \"\\nFile3\", \"936\", \"1\", \"Datei\", … and 5 more\n"
       "records announced: -1\n"
       "records: 0\n"
       "code pages: 0\n"
       "duplicate hash keys: none\n"},
  });
}

// Status 2 marks misuse of the command line and is followed by the hint; status 1 marks a file
// that could not be read. Standard output stays empty for every case here.
TEST_F(Info, Errors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "info"
    int status;
    std::string err;
  };
  // A field count of 1, then a name length of -1 read right after the 4-byte count, hence "at byte
  // 4". The "unknown extension" case names bad.txt, which is never written: the format is judged
  // from the name alone.
  WriteFile("bad.kbf", Int32LE(1) + Int32LE(-1));
  const std::vector<Case> cases = {
      {"missing file",
       {"{dir}/none.kbf"},
       1,
       "kivo: Cannot open file \"{dir}/none.kbf\". No such file or directory\n"},
      {"malformed binary",
       {"{dir}/bad.kbf"},
       1,
       "kivo: Malformed binary dictionary: negative name length (-1) at byte 4 in "
       "\"{dir}/bad.kbf\"\n"},
      {"unknown reader",
       {"{dir}/bad.kbf", "--reader", "Foo"},
       2,
       "kivo: unknown dictionary format \"Foo\" for --reader (known: KivoBinary, KivoTextCSV, "
       "KivoTextDFM)\nTry 'kivo info --help'.\n"},
      {"unknown extension",
       {"{dir}/bad.txt"},
       2,
       "kivo: unknown dictionary format of \"{dir}/bad.txt\" (give --reader ID)\n"
       "Try 'kivo info --help'.\n"},
      {"missing file argument", {}, 2, "kivo: missing argument DICT\nTry 'kivo info --help'.\n"},
      {"two files",
       {"{dir}/a.ktc", "{dir}/b.ktc"},
       2,
       "kivo: unexpected argument \"{dir}/b.ktc\"\nTry 'kivo info --help'.\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err));
  }
}

}  // namespace
}  // namespace kivo::tool
