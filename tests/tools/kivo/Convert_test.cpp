/*
 * Checks the convert command through the KivoTool fixture, which runs the tool inside a scratch
 * folder `dir_`; in arguments and messages "{dir}" stands for that folder. The format of each side
 * comes from its extension, matched without regard to case, unless --from or --to names it. The
 * tests check these properties. A failed conversion leaves an existing OUT as it was and leaves no
 * extra file. Permissions and symbolic links of a replaced OUT are kept. A source that yields
 * nothing is refused unless --force is given. A value the CSV writer could not read back is
 * refused.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/rtl/Stream.h"
#include "support/Bytes.h"
#include "tools/kivo/Csv.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;
using testing::Int32LE;
using testing::LengthPrefixed;

// A conversion of one input file (the only file in the folder) into one output file.
struct ConversionCase {
  const char* name;
  std::string in_name;
  std::string in_bytes;
  // Appended after IN and OUT on the command line.
  std::vector<std::string> options;
  std::string out_name;
  std::string out_bytes;
};

// Adds one table-driven check on top of the KivoTool helpers.
class Convert : public KivoTool {
 protected:
  // Runs every row in an empty folder; checks that it succeeds silently, writes exactly the
  // expected bytes, keeps the input and leaves no other file.
  void ExpectConversions(const std::vector<ConversionCase>& cases) {
    for (const ConversionCase& row : cases) {
      SCOPED_TRACE(row.name);
      // Starting each row from an empty folder lets Files() show exactly what this row produced.
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      WriteFile(row.in_name, row.in_bytes);
      std::vector<std::string> args = {"convert", Path(row.in_name), Path(row.out_name)};
      args.insert(args.end(), row.options.begin(), row.options.end());
      const RunResult result = Run(args);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(ReadFile(row.out_name), row.out_bytes);
      EXPECT_EQ(ReadFile(row.in_name), row.in_bytes);
      // Files() is compared against a sorted list, so min and max put the two names in order; the
      // check assumes IN and OUT have different names.
      EXPECT_EQ(Files(), (std::vector<std::string>{std::min(row.in_name, row.out_name),
                                                   std::max(row.in_name, row.out_name)}));
    }
  }
};

TEST(ConvertExample, BinaryBytesAreTheDocumentedLayout) {
  // The binary example, spelled out byte for byte in support/Examples.h, against its layout built
  // field by field: the record count, the length-prefixed field names, then each record's fields
  // (a length of -1 for a null value).
  using testing::Int32LE;
  using testing::LengthPrefixed;
  // Worked layout: byte 0 holds 4, the count of the four names that follow; byte 50 holds 2, the
  // number of records. Each value is a 4-byte length followed by its bytes. The first record's
  // SeqNo is -1 (null). The second record's SeqNo is a 0 length (an empty, non-null value).
  const std::string expected =
      Int32LE(4) + LengthPrefixed("DDKey") + LengthPrefixed("CodePage") + LengthPrefixed("SeqNo") +
      LengthPrefixed("DisplayValue") + Int32LE(2) + LengthPrefixed("File") + LengthPrefixed("936") +
      Int32LE(-1) + LengthPrefixed("Datei") + LengthPrefixed("Say \"hi\"") + LengthPrefixed("936") +
      Int32LE(0) + LengthPrefixed("50%\r\nmore");
  // 54 bytes of header (4 + 9 + 12 + 9 + 16 + 4) plus 28 and 36 bytes for the two records make
  // 118.
  EXPECT_EQ(expected.size(), 118U);
  EXPECT_EQ(ExampleBinary(), expected);
}

TEST_F(Convert, ExamplesConvertBetweenTheFormatsByExtension) {
  // .ktc maps to KivoTextCSV, .ktf to KivoTextDFM and .kbf to KivoBinary. .lng reads and writes
  // the same bytes as .ktc. Extensions match in any case.
  ExpectConversions({
      {"CSV to DFM", "example.ktc", kExampleCSV, {}, "example.ktf", kExampleDFM},
      {"CSV to binary", "example.ktc", kExampleCSV, {}, "example.kbf", ExampleBinary()},
      {"DFM to CSV", "example.ktf", kExampleDFM, {}, "example.ktc", kExampleCSV},
      {"binary to CSV", "example.kbf", ExampleBinary(), {}, "example.ktc", kExampleCSV},
      {"binary to DFM", "example.kbf", ExampleBinary(), {}, "example.ktf", kExampleDFM},
      {"DFM to binary", "example.ktf", kExampleDFM, {}, "example.kbf", ExampleBinary()},
      {"CSV to .lng", "example.ktc", kExampleCSV, {}, "example.lng", kExampleCSV},
      {".lng to DFM", "example.lng", kExampleCSV, {}, "example.ktf", kExampleDFM},
      {"extensions in capitals", "EXAMPLE.KTC", kExampleCSV, {}, "EXAMPLE.KBF", ExampleBinary()},
      {"extensions in mixed case", "example.Kbf", ExampleBinary(), {}, "example.kTf", kExampleDFM},
  });
}

TEST_F(Convert, FromAndToOverrideTheExtensions) {
  // Format IDs match in any case, may be given as a separate word or after "=", and take
  // precedence over what the extension would choose.
  ExpectConversions({
      {"both given, no extensions",
       "in.txt",
       kExampleCSV,
       {"--from", "KIVOTEXTCSV", "--to", "kivobinary"},
       "out.dat",
       ExampleBinary()},
      {"--to against the extension",
       "in.ktc",
       kExampleCSV,
       {"--to", "KivoTextDFM"},
       "out.ktc",
       kExampleDFM},
      {"--from against the extension",
       "in.ktc",
       ExampleBinary(),
       {"--from=kivoBinary"},
       "out.ktf",
       kExampleDFM},
      {"--from=value and --to=value",
       "in",
       kExampleDFM,
       {"--from=KivoTextDFM", "--to=KivoTextCSV"},
       "out",
       kExampleCSV},
      {"options before the files",
       "in.x",
       kExampleCSV,
       {"--to", "kivotextcsv", "--from", "kivotextcsv"},
       "out.y",
       kExampleCSV},
  });
}

TEST_F(Convert, AnUnknownFormatIsAUsageError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  // The hint names the option that would settle the side that failed. --from covers only IN, so an
  // unknown OUT extension still fails. An empty "--to=" is an unknown ID "". The error lists the
  // known IDs.
  const std::vector<Case> cases = {
      {"input",
       {"{dir}/in.txt", "{dir}/out.ktc"},
       "kivo: unknown dictionary format of \"{dir}/in.txt\" (give --from ID)\n"},
      {"output",
       {"{dir}/in.ktc", "{dir}/out.txt"},
       "kivo: unknown dictionary format of \"{dir}/out.txt\" (give --to ID)\n"},
      {"no extension",
       {"{dir}/in.ktc", "{dir}/out"},
       "kivo: unknown dictionary format of \"{dir}/out\" (give --to ID)\n"},
      {"--from does not name the output's",
       {"{dir}/in.ktc", "{dir}/out.txt", "--from", "KivoTextCSV"},
       "kivo: unknown dictionary format of \"{dir}/out.txt\" (give --to ID)\n"},
      {"unknown --from",
       {"{dir}/in.ktc", "{dir}/out.ktf", "--from", "Foo"},
       "kivo: unknown dictionary format \"Foo\" for --from (known: KivoBinary, KivoTextCSV, "
       "KivoTextDFM, po, csv)\n"},
      {"unknown --to, given empty",
       {"{dir}/in.ktc", "{dir}/out.ktf", "--to="},
       "kivo: unknown dictionary format \"\" for --to (known: KivoBinary, KivoTextCSV, "
       "KivoTextDFM, po, csv)\n"},
  };
  WriteFile("in.ktc", kExampleCSV);
  WriteFile("in.txt", kExampleCSV);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err) + "Try 'kivo convert --help'.\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.ktc", "in.txt"}));
  }
}

TEST_F(Convert, AFailureLeavesAnExistingOutputAndNoTemporaryFile) {
  // A binary source whose second record has a value length of −2: the reader fails while the
  // writer is half-way, after the temporary file exists.
  const std::string bad_second_record =
      Int32LE(1) + LengthPrefixed("DDKey") + Int32LE(2) + LengthPrefixed("File") + Int32LE(-2);
  struct Case {
    const char* name;
    std::string in_name;  // written with in_bytes unless empty
    std::string in_bytes;
    std::vector<std::string> args;
    std::string err;
  };
  // These rows are runtime failures, not usage errors: status 1, and the message has no help hint.
  const std::vector<Case> cases = {
      {"missing input",
       "",
       "",
       {"{dir}/none.ktc", "{dir}/out.ktf"},
       "kivo: Cannot open file \"{dir}/none.ktc\". No such file or directory\n"},
      {"malformed binary header",
       "in.kbf",
       Int32LE(-1),
       {"{dir}/in.kbf", "{dir}/out.ktf"},
       "kivo: Malformed binary dictionary: negative field count (-1) at byte 0 in "
       "\"{dir}/in.kbf\"\n"},
      {"malformed binary record",
       "in.kbf",
       bad_second_record,
       {"{dir}/in.kbf", "{dir}/out.ktf"},
       "kivo: Malformed binary dictionary: invalid value length (-2) at byte 25 in "
       "\"{dir}/in.kbf\"\n"},
      {"bad character code in a DFM record",
       "in.ktf",
       kExampleDFM + "\"Bad\",\"936\",,#,\r\n",
       {"{dir}/in.ktf", "{dir}/out.ktf"},
       "kivo: '' is not a valid integer value in \"{dir}/in.ktf\"\n"},
      {"output folder missing",
       "in.ktc",
       kExampleCSV,
       {"{dir}/in.ktc", "{dir}/no/out.ktf"},
       "kivo: Cannot create file \"{dir}/no/out.ktf\". No such file or directory\n"},
      {"output is a folder",
       "in.ktc",
       kExampleCSV,
       {"{dir}/in.ktc", "{dir}/sub.ktf"},
       "kivo: Cannot create file \"{dir}/sub.ktf\". Is a directory\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // Every row gets a folder named sub.ktf and an out.ktf holding "old contents". The "output is
    // a folder" row needs the folder; for the other rows, the file shows that OUT was not touched.
    fs::create_directory(Path("sub.ktf"));
    WriteFile("out.ktf", "old contents");
    if (!row.in_name.empty()) WriteFile(row.in_name, row.in_bytes);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Expand(row.err));
    EXPECT_EQ(ReadFile("out.ktf"), "old contents");
    std::vector<std::string> expected_files = {"out.ktf", "sub.ktf"};
    if (!row.in_name.empty()) expected_files.insert(expected_files.begin(), row.in_name);
    // Only the files set up above may remain, so no temporary file survived the failure.
    EXPECT_EQ(Files(), expected_files);
  }
}

// The same path as IN and OUT ends up holding the converted bytes, with no other file left.
TEST_F(Convert, AFileConvertsOntoItself) {
  WriteFile("example.ktc", kExampleCSV);
  const RunResult result =
      Run({"convert", "{dir}/example.ktc", "{dir}/example.ktc", "--to", "KivoBinary"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile("example.ktc"), ExampleBinary());
  EXPECT_EQ(Files(), std::vector<std::string>{"example.ktc"});
}

// A replaced file keeps its mode, here 0640. A new file gets 0666 minus the umask, so a mask of
// 022 gives 0644.
TEST_F(Convert, TheOutputKeepsTheReplacedFilesPermissionsOrGetsThoseOfANewFile) {
  WriteFile("example.ktc", kExampleCSV);
  WriteFile("old.ktf", "old contents");
  ASSERT_EQ(chmod(Path("old.ktf").c_str(), 0640), 0);
  ASSERT_EQ(Run({"convert", "{dir}/example.ktc", "{dir}/old.ktf"}).status, 0);
  ASSERT_EQ(Run({"convert", "{dir}/example.ktc", "{dir}/new.ktf"}).status, 0);

  // umask can only be read by setting it, so it is set to 0 and then put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat(Path("old.ktf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(Path("new.ktf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

// The link itself stays a link, while the converted bytes land in its target.
TEST_F(Convert, AnOutputThatIsASymbolicLinkIsReplacedThroughTheLink) {
  WriteFile("example.ktc", kExampleCSV);
  WriteFile("target.ktf", "old contents");
  fs::create_symlink("target.ktf", Path("link.ktf"));
  const RunResult result = Run({"convert", "{dir}/example.ktc", "{dir}/link.ktf"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_symlink(Path("link.ktf")));
  EXPECT_EQ(ReadFile("target.ktf"), kExampleDFM);
  EXPECT_EQ(Files(), (std::vector<std::string>{"example.ktc", "link.ktf", "target.ktf"}));
}

TEST_F(Convert, ALargeSourceShowsNoProgressWhenTheErrorStreamIsNoTerminal) {
  // Here a KivoTextCSV line and a KivoTextDFM line have the same bytes, so the expected DFM text
  // is built in step with the CSV text.
  std::string csv = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  std::string dfm = csv;
  for (int i = 0; i < 10000; ++i) {
    const std::string record = "\"Key" + std::to_string(i) + "\",\"1252\",,\"Value\",\r\n";
    csv += record;
    dfm += record;
  }
  WriteFile("large.ktc", csv);
  const RunResult result = Run({"convert", "{dir}/large.ktc", "{dir}/large.ktf"});
  EXPECT_EQ(result.status, 0);
  // The run's error stream is not a terminal, so even 10000 records produce no progress text.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile("large.ktf"), dfm);
}

// The values and null flags of every record of `reader`, field by field.
std::vector<std::vector<TFieldValue>> Values(IDataRead& reader) {
  std::vector<std::vector<TFieldValue>> records;
  for (reader._First(); !reader._Eof(); reader._Next()) {
    records.emplace_back();
    for (int i = 0; i < reader._GetFieldCount(); ++i)
      records.back().push_back({reader._GetFieldValue(i), reader._FieldIsNull(i)});
  }
  return records;
}

// The expected records come from ReadCsv over the same text, so the dictionary must hold exactly
// what the ordinary CSV reader sees.
TEST_F(Convert, OrdinaryCsvBecomesADictionaryThatReadsBackTheSame) {
  // As a spreadsheet writes it: a byte-order mark, LF line ends, quotes only where needed.
  const std::string csv =
      "\xEF\xBB\xBF"
      "DDKey,CodePage,SeqNo,DisplayValue\n"
      "\"Open, then close\",65001,,\"\"\"Quoted\"\" text\"\n"
      "50%,65001,1,100%% sure %n %0\n"
      "\"Two\nlines\",65001,\"\",\"Zwei\r\nZeilen\"\n"
      "  Leading spaces,65001,, f\xC3\xBChrende Leerzeichen\n"
      "Empty,65001,,\"\"\n"
      "Null,65001,,\n";
  WriteFile("sheet.csv", csv);
  RunResult result = Run({"convert", "{dir}/sheet.csv", "{dir}/de.ktc"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  TRecordTable expected = ReadCsv(csv, "sheet.csv");
  ASSERT_EQ(expected.Size(), 6u);
  TFileStream file(Path("de.ktc"), fmOpenRead);
  TTextCSVStreamDDReader dictionary(file);
  ASSERT_EQ(dictionary._GetFieldCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dictionary._GetFieldName(i), expected.Fields()[i]);
  EXPECT_EQ(Values(dictionary), Values(expected));

  // Back to CSV: every value quoted, a null one empty, CR LF line ends, no byte-order mark; and
  // that reads as the same dictionary again.
  result = Run({"convert", "{dir}/de.ktc", "{dir}/back.csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  // SeqNo shows the null/empty split: the empty quoted value is written as "", while the null one
  // is written as nothing.
  EXPECT_EQ(ReadFile("back.csv"),
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\"\r\n"
            "\"Open, then close\",\"65001\",,\"\"\"Quoted\"\" text\"\r\n"
            "\"50%\",\"65001\",\"1\",\"100%% sure %n %0\"\r\n"
            "\"Two\nlines\",\"65001\",\"\",\"Zwei\r\nZeilen\"\r\n"
            "\"  Leading spaces\",\"65001\",,\" f\xC3\xBChrende Leerzeichen\"\r\n"
            "\"Empty\",\"65001\",,\"\"\r\n"
            "\"Null\",\"65001\",,\r\n");
  // "--from CSV" reads the file as ordinary CSV. The result equals de.ktc byte for byte, so the
  // trip through CSV lost nothing.
  result = Run({"convert", "{dir}/back.csv", "{dir}/again.ktc", "--from", "CSV"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile("again.ktc"), ReadFile("de.ktc"));
}

TEST_F(Convert, ASourceNothingCouldBeReadFromIsRefusedUnlessForced) {
  struct Case {
    const char* name;
    std::string in_name;
    std::string in_bytes;
    std::string err;
    int forced_status = 0;        // with --force
    std::string forced_err = "";  // with --force
  };
  const std::string force = "; --force converts it all the same\n";
  // Unforced runs must fail with status 1 and leave only the input. Rows that do not set the
  // forced fields expect a silent success once --force is added. The forced PO row still reports
  // the left-out entry, yet exits with 0.
  const std::vector<Case> cases = {
      {"CSV flavour with bare LF line ends", "in.ktc",
       "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\n\"File\",\"936\",,\"Datei\",\n",
       "kivo: found no record in \"{dir}/in.ktc\": a KivoTextCSV dictionary's lines end with a "
       "separator after the last field and CR LF" +
           force},
      {"binary ending inside a record", "in.kbf", ExampleBinary() + Int32LE(4) + "Fi",
       "kivo: \"{dir}/in.kbf\" ends inside a record: its last 6 bytes, after 2 complete records, "
       "are not a record" +
           force},
      {"binary with no complete record", "in.kbf", ExampleBinary().substr(0, 58),
       "kivo: \"{dir}/in.kbf\" ends inside a record: its last 4 bytes, after 0 complete records, "
       "are not a record" +
           force},
      {"ordinary CSV without the dictionary's fields", "in.csv",
       "Key,Language,Text\nFile,de,Datei\n",
       "kivo: \"{dir}/in.csv\" has no field \"DDKey\", which a dictionary needs (its fields: "
       "\"Key\", \"Language\", \"Text\")" +
           force},
      {"an empty file", "in.ktf", "",
       "kivo: \"{dir}/in.ktf\" has no field \"DDKey\", which a dictionary needs (its fields: "
       "none)" +
           force,
       // Forced, it is written as the empty file, which reads back as no fields and no records.
       0, ""},
      {"a PO file whose entries are all untranslated", "in.po", "msgid \"File\"\nmsgstr \"\"\n",
       "kivo: nothing to convert: left out 1 untranslated entry of \"{dir}/in.po\" "
       "(--untranslated to keep them)" +
           force,
       0, "kivo: left out 1 untranslated entry of \"{dir}/in.po\" (--untranslated to keep them)\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(row.in_name, row.in_bytes);
    std::vector<std::string> args = {"convert", Path(row.in_name), Path("out.ktc")};
    // Only the PO row passes a code page, which its conversion needs.
    if (row.in_name == "in.po") args.insert(args.end(), {"--codepage", "1252"});
    RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Expand(row.err));
    EXPECT_EQ(Files(), std::vector<std::string>{row.in_name});

    args.push_back("--force");
    result = Run(args);
    EXPECT_EQ(result.status, row.forced_status);
    EXPECT_EQ(result.err, Expand(row.forced_err));
    // OUT exists after the forced run exactly when that run is expected to succeed.
    EXPECT_EQ(fs::exists(Path("out.ktc")), row.forced_status == 0);
  }
}

TEST_F(Convert, AFileThatWouldReadBackDifferentIsNotWritten) {
  // The CSV flavour pairs quotes from the left, so a value of nothing but quotes is the one it
  // may not read back as written: the writer refuses it, naming the record and the field, and
  // OUT stays as it was.
  for (const std::string quotes : {"\"", "\"\"", "\"\"\""}) {
    SCOPED_TRACE(quotes);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // The source is built in memory and saved as binary, so a quote-only value reaches the CSV
    // writer; a CSV source could not carry it.
    TRecordTable table({"DDKey", "CodePage", "SeqNo", "DisplayValue"});
    table.Add({{"Quote", false}, {"1252", false}, kNull, {quotes, false}});
    TMemoryStream binary;
    _SaveDataToBinaryStream(table, binary, nullptr);
    WriteFile("in.kbf", std::string(binary.Bytes()));
    WriteFile("out.ktc", "old contents");
    const RunResult result = Run({"convert", "{dir}/in.kbf", "{dir}/out.ktc"});
    {
      EXPECT_EQ(result.status, 1);
      // Records count from 1 in the message.
      EXPECT_EQ(result.err,
                Expand("kivo: Value made only of quote characters cannot be written to a CSV "
                       "text dictionary: field \"DisplayValue\", record 1 in \"{dir}/out.ktc\"\n"));
      EXPECT_EQ(ReadFile("out.ktc"), "old contents");
    }
    // No temporary file is left beside the kept OUT.
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.kbf", "out.ktc"}));
  }
}

}  // namespace
}  // namespace kivo::tool
