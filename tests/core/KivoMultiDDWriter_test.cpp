/*
 * Tests the dictionary writers, which turn an IDataRead source into a CSV text, DFM text or binary
 * dictionary through stream and file entry points. Every writer is reached through tables of
 * function pointers, so most tests loop over all three flavours. The output bytes are compared
 * with fixed examples, with the encoders' output for whole values, or with what the matching
 * readers read back. MemoryReader sources count their disable and enable calls, so the tests can
 * check that every write leaves the controls balanced, even when the source, the callback or the
 * destination fails. FailingStream destinations cut the output at chosen bytes, and the file tests
 * run in a temporary directory made and removed for each test.
 */
#include "kivo/core/KivoMultiDDWriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Stream.h"
#include "support/Errors.h"
#include "support/Examples.h"
#include "support/FailingStream.h"
#include "support/MemoryReader.h"

namespace kivo {
namespace {

using testing::Raises;

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::FailingStream;
using testing::kNull;
using testing::MemoryReader;

// The source used throughout: a null value in record 1, an empty one in record 2.
MemoryReader ExampleSource() {
  // The second record's key holds double quotes, and its last value holds a percent sign and a CR
  // LF. Together with the null and the empty value, this puts each flavour's escapes into the
  // examples compared byte for byte below.
  return MemoryReader({"DDKey", "CodePage", "SeqNo", "DisplayValue"},
                      {{"File", "936", kNull, "Datei"}, {"Say \"hi\"", "936", "", "50%\r\nmore"}});
}

// Three records; the second has a null value.
MemoryReader ThreeRecords() {
  // With three records the progress percents come out as thirds. The key "b" marks the middle
  // record, which the rejecting and failing callbacks act on.
  return MemoryReader({"Key", "Value"}, {{"a", "1"}, {"b", kNull}, {"c", "3"}});
}

// The expected bytes of ExampleSource written with ',' and '"' by the CSV, DFM and binary writers;
// WritesTheExampleSourceByteForByte compares against them.
const std::string& kExampleCSV = kivo::testing::kCsvExample;
const std::string& kExampleDFM = kivo::testing::kDfmExample;
const std::string& kExampleBinary = kivo::testing::kBinaryExample;

// A writer to a stream, for the tests that every writer must pass.
struct StreamWriter {
  // Shown in SCOPED_TRACE, and compared with "csv" and "binary" to choose the checks that differ
  // by flavour.
  const char* name;
  // A plain function pointer, so each table entry must be a lambda without captures.
  void (*write)(IDataRead& source, TStream& dest, const TProgressProc& progress);
};

// The order is csv, dfm, binary. kFileWriters refers to these entries by index, and
// RecordsLeftOutByTheCallbackAreNotWritten pairs its expected outputs with them by position.
const StreamWriter kStreamWriters[] = {
    {"csv",
     [](IDataRead& s, TStream& d, const TProgressProc& p) {
       // Both text flavours go through the same writer and differ only in the encoder passed, here
       // with separator ',' and quote '"'.
       _SaveDataToTextStream(s, d, EncodeTextCSVStr, ',', '"', p);
     }},
    {"dfm",
     [](IDataRead& s, TStream& d, const TProgressProc& p) {
       _SaveDataToTextStream(s, d, EncodeTextDFMStr, ',', '"', p);
     }},
    {"binary",
     [](IDataRead& s, TStream& d, const TProgressProc& p) { _SaveDataToBinaryStream(s, d, p); }},
};

// The same writers to a file.
struct FileWriter {
  const char* name;
  void (*write)(IDataRead& source, const std::string& file_name, const TProgressProc& progress);
  // Each file writer's stream counterpart, so a file's contents can be checked against the stream
  // output for the same source.
  const StreamWriter& stream_writer;
};

// Each entry names the kStreamWriters element at the same position, so the two tables must stay in
// the same order.
const FileWriter kFileWriters[] = {
    {"csv",
     [](IDataRead& s, const std::string& f, const TProgressProc& p) {
       _SaveDataToTextFile(s, f, EncodeTextCSVStr, ',', '"', p);
     },
     kStreamWriters[0]},
    {"dfm",
     [](IDataRead& s, const std::string& f, const TProgressProc& p) {
       _SaveDataToTextFile(s, f, EncodeTextDFMStr, ',', '"', p);
     },
     kStreamWriters[1]},
    {"binary",
     [](IDataRead& s, const std::string& f, const TProgressProc& p) {
       _SaveDataToBinaryFile(s, f, p);
     },
     kStreamWriters[2]},
};

// Writes into a fresh memory stream and returns all of its bytes. A null progress means the writer
// runs without a callback.
std::string WriteToString(const StreamWriter& writer, IDataRead& source,
                          const TProgressProc& progress = nullptr) {
  TMemoryStream out;
  writer.write(source, out, progress);
  return std::string(out.Bytes());
}

// `value` as the binary format's 4-byte little-endian integer, spelt out byte by byte.
std::string Int32LE(uint32_t value) {
  // The least significant byte comes first. For example, 6000 (0x1770) becomes the bytes 0x70,
  // 0x17, 0x00, 0x00.
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
          static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

// Exactly one disable and one enable per write. Tests that reuse a source across several writes
// compare differences in the counters instead.
void ExpectControlsBalanced(const MemoryReader& source) {
  EXPECT_EQ(source.disable_calls, 1);
  EXPECT_EQ(source.enable_calls, 1);
}

// ----- Encoders -----

TEST(KivoMultiDDWriter, EncodersEscapeEveryKindOfByte) {
  // In the CSV rows the whole value is quoted, quotes are doubled, NUL, CR, LF and '%' become %0,
  // %c, %n and %%, and every other byte passes as it is. In the DFM rows, runs of bytes of 32 and
  // above are quoted, each byte below 32 becomes #n, empty runs are left out and '%' is plain. For
  // example, "50%\r\nmore" becomes "50%"#13#10"more".
  struct Row {
    const char* name;
    std::string value;
    std::string csv;
    std::string dfm;
  };
  const Row rows[] = {
      {"empty", "", R"("")", R"("")"},
      {"one quote", "\"", R"("""")", R"("""")"},
      {"quoted word", "Say \"hi\"", R"("Say ""hi""")", R"("Say ""hi""")"},
      {"separator", "a,b", R"("a,b")", R"("a,b")"},
      {"NUL", "\0"s, R"("%0")", "#0"},
      {"CR", "\r", R"("%c")", "#13"},
      {"LF", "\n", R"("%n")", "#10"},
      {"percent", "%", R"("%%")", R"("%")"},
      {"tab then X", "\tX", "\"\tX\"", R"(#9"X")"},
      {"X then CR", "X\r", R"("X%c")", R"("X"#13)"},
      {"CR LF alone", "\r\n", R"("%c%n")", "#13#10"},
      {"text around CR LF", "50%\r\nmore", R"("50%%%c%nmore")", R"("50%"#13#10"more")"},
      {"control bytes 1 and 31", "\x01\x1F", "\"\x01\x1F\"", "#1#31"},
      {"quotes around a CR", "\"\r\"", R"("""%c""")", R"(""""#13"""")"},
      {"bytes 127 and above", "\x7F\x80\xE4\xFF", "\"\x7F\x80\xE4\xFF\"", "\"\x7F\x80\xE4\xFF\""},
      {"space", " ", R"(" ")", R"(" ")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(EncodeTextCSVStr(row.value, '"'), row.csv);
    EXPECT_EQ(EncodeTextDFMStr(row.value, '"'), row.dfm);
    // Starting from "ab" shows that the Append forms add to the string's end and keep what was
    // already there.
    std::string out = "ab";
    AppendTextCSVStr(out, row.value, '"');
    EXPECT_EQ(out, "ab" + row.csv);
    out = "ab";
    AppendTextDFMStr(out, row.value, '"');
    EXPECT_EQ(out, "ab" + row.dfm);
  }
}

TEST(KivoMultiDDWriter, EncodersUseTheGivenQuote) {
  struct Row {
    const char* name;
    std::string value;
    char quote;
    std::string csv;
    std::string dfm;
  };
  // With '%' as the quote, "a%\r" encodes for CSV as: the opening %, then a, then the value's %
  // doubled as a quote (%%), then CR as %c, then the closing %. The DFM form is %a%%% followed by
  // #13.
  const Row rows[] = {
      {"apostrophe", "it's \"x\"", '\'', R"('it''s "x"')", R"('it''s "x"')"},
      {"apostrophe, empty", "", '\'', "''", "''"},
      // The quote test comes first, also for a quote byte that is otherwise escaped.
      {"percent as quote", "a%\r", '%', "%a%%%c%", "%a%%%#13"},
      {"tab as quote", "\t\r", '\t', "\t\t\t%c\t", "\t\t\t\t#13"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(EncodeTextCSVStr(row.value, row.quote), row.csv);
    EXPECT_EQ(EncodeTextDFMStr(row.value, row.quote), row.dfm);
  }
}

// ----- Output layout -----

std::string Bracket(const std::string& value, char quote) { return "<" + (quote + value) + ">"; }

TEST(KivoMultiDDWriter, WritesTheExampleSourceByteForByte) {
  struct Row {
    const char* name;
    std::function<void(IDataRead&, TStream&)> write;
    std::string expected;
  };
  // In every flavour each field is followed by the separator, including the last, and each line
  // ends with CR LF. A null value gives nothing between two separators, and an empty value gives
  // two quotes. Bracket does no escaping, so its rows show that the writer passes each value and
  // the quote to the encoder unchanged.
  const Row rows[] = {
      {"csv", [](IDataRead& s, TStream& d) { kStreamWriters[0].write(s, d, nullptr); },
       kExampleCSV},
      {"dfm", [](IDataRead& s, TStream& d) { kStreamWriters[1].write(s, d, nullptr); },
       kExampleDFM},
      {"binary", [](IDataRead& s, TStream& d) { kStreamWriters[2].write(s, d, nullptr); },
       kExampleBinary},
      {"csv with ; and '",
       [](IDataRead& s, TStream& d) {
         // The double quotes in "Say \"hi\"" stay as they are, because only the given quote byte,
         // here the apostrophe, is doubled.
         _SaveDataToTextStream(s, d, EncodeTextCSVStr, ';', '\'', nullptr);
       },
       "'DDKey';'CodePage';'SeqNo';'DisplayValue';\r\n"
       "'File';'936';;'Datei';\r\n"
       "'Say \"hi\"';'936';'';'50%%%c%nmore';\r\n"},
      {"own encoder",
       [](IDataRead& s, TStream& d) { _SaveDataToTextStream(s, d, Bracket, ';', '\'', nullptr); },
       "<'DDKey>;<'CodePage>;<'SeqNo>;<'DisplayValue>;\r\n"
       "<'File>;<'936>;;<'Datei>;\r\n"
       "<'Say \"hi\">;<'936>;<'>;<'50%\r\nmore>;\r\n"},
  };
  // Guards the length of the shared binary example, so a change to it shows up here as well as in
  // the byte comparison.
  ASSERT_EQ(kExampleBinary.size(), 118u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryReader source = ExampleSource();
    // Written from the destination's position, over what follows it.
    TMemoryStream out;
    out.WriteString("abc");
    // The writer starts at position 1 and overwrites "bc". Every output is longer than those two
    // bytes, so nothing of the old contents follows it.
    out.SetPosition(1);
    row.write(source, out);
    EXPECT_EQ(out.Bytes(), "a" + row.expected);
    ExpectControlsBalanced(source);
  }
}

TEST(KivoMultiDDWriter, SourceWithoutRecordsGivesTheHeaderOnly) {
  struct Row {
    const char* name;
    std::vector<std::string> fields;
    std::string csv;
    std::string binary;
  };
  // A binary header is the field count, then each name after its 4-byte length, then the record
  // count, which is zero here.
  const Row rows[] = {
      {"two fields",
       {"A", "B"},
       "\"A\",\"B\",\r\n",
       "\x02\x00\x00\x00"
       "\x01\x00\x00\x00"
       "A"
       "\x01\x00\x00\x00"
       "B"
       "\x00\x00\x00\x00"s},
      // A text header of no fields would be a bare CR LF, which reads back as one field: a
      // text dictionary without fields and records is an empty file, which reads back the same.
      {"no fields", {}, "", "\x00\x00\x00\x00\x00\x00\x00\x00"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each writer gets a fresh source so its control counters start at zero. The DFM header is
    // expected to equal the CSV one, because plain names encode the same way in both flavours.
    MemoryReader csv_source(row.fields, {});
    EXPECT_EQ(WriteToString(kStreamWriters[0], csv_source), row.csv);
    MemoryReader dfm_source(row.fields, {});
    EXPECT_EQ(WriteToString(kStreamWriters[1], dfm_source), row.csv);
    MemoryReader binary_source(row.fields, {});
    EXPECT_EQ(WriteToString(kStreamWriters[2], binary_source), row.binary);
    ExpectControlsBalanced(binary_source);
  }
}

// What a text flavour cannot carry is refused, naming the record and the field; everything else
// reads back with the same names, values and null flags.
TEST(KivoMultiDDWriter, TextWritersRefuseOnlyWhatReadsBackDifferently) {
  struct Row {
    const char* name;
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    std::string csv_error;  // empty: the CSV flavour carries it
  };
  const Row rows[] = {
      {"quotes among other bytes",
       {"K", "V"},
       {{"\"a", "a\""}, {"\"\"x\"\"", "x\"\"\"y"}, {"\"%", "%\""}, {"\"\r", "\0\""}},
       ""},
      {"empty and null values", {"K", "V"}, {{"", kNull}, {kNull, ""}}, ""},
      {"one quote",
       {"K", "V"},
       {{"a", "b"}, {"x", "\""}},
       "Value made only of quote characters cannot be written to a CSV text dictionary: "
       "field \"V\", record 2"},
      {"three quotes",
       {"K", "V"},
       {{"\"\"\"", "b"}},
       "Value made only of quote characters cannot be written to a CSV text dictionary: "
       "field \"K\", record 1"},
      {"a field name of quotes",
       {"K", "\"\""},
       {{"a", "b"}},
       "Field name made only of quote characters cannot be written to a CSV text dictionary: "
       "field 1"},
      {"records without fields",
       {},
       {{}, {}},
       "A dictionary file cannot hold records without fields: record 1"},
  };
  for (const Row& row : rows) {
    for (const bool csv : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (csv ? ", csv" : ", dfm"));
      MemoryReader source(row.fields, row.rows);
      TMemoryStream out;
      auto write = [&] {
        _SaveDataToTextStream(source, out, csv ? EncodeTextCSVStr : EncodeTextDFMStr, ',', '"',
                              nullptr);
      };
      // Records without fields are refused by both flavours, while csv_error applies only to the
      // CSV flavour, so these rows read back under DFM.
      const bool refused = row.fields.empty() || (csv && !row.csv_error.empty());
      if (refused) {
        EXPECT_TRUE(Raises<EWriteError>(write, row.csv_error));
        // These refusals come during the write, after the controls were disabled, so the enable
        // must still follow. Separator refusals differ: they come before the source is touched.
        ExpectControlsBalanced(source);
        continue;
      }
      write();
      // Rewound so the reader starts from the first byte the writer produced.
      out.SetPosition(0);
      std::unique_ptr<TCustomTextStreamDDReader> reader;
      if (csv) {
        reader = std::make_unique<TTextCSVStreamDDReader>(out);
      } else {
        reader = std::make_unique<TTextDFMStreamDDReader>(out);
      }
      ASSERT_EQ(reader->_GetFieldCount(), static_cast<int>(row.fields.size()));
      for (size_t i = 0; i < row.fields.size(); ++i) {
        EXPECT_EQ(reader->_GetFieldName(static_cast<int>(i)), row.fields[i]);
      }
      size_t n = 0;
      // n counts the records read back, and the ASSERT_LT stops the loop before indexing past
      // row.rows if the reader gives too many.
      for (reader->_First(); !reader->_Eof(); reader->_Next(), ++n) {
        ASSERT_LT(n, row.rows.size());
        for (size_t i = 0; i < row.fields.size(); ++i) {
          const std::string& value = row.rows[n][i];
          // A null reads back flagged as null with the value "", and an empty value reads back as
          // not null.
          EXPECT_EQ(reader->_FieldIsNull(static_cast<int>(i)), value == kNull);
          EXPECT_EQ(reader->_GetFieldValue(static_cast<int>(i)), value == kNull ? "" : value);
        }
      }
      EXPECT_EQ(n, row.rows.size());
    }
  }
  // Nor can a binary file: its records of no values take no bytes.
  MemoryReader no_fields({}, {{}, {}});
  TMemoryStream binary;
  EXPECT_TRUE(
      Raises<EWriteError>([&] { _SaveDataToBinaryStream(no_fields, binary, nullptr); },
                          "A dictionary file cannot hold records without fields: record 1"));
  ExpectControlsBalanced(no_fields);
  // The same source without fields and without records is an empty file, and an empty file
  // reads back as a dictionary without fields and records.
  MemoryReader none({}, {});
  TMemoryStream out;
  _SaveDataToTextStream(none, out, EncodeTextCSVStr, ',', '"', nullptr);
  // Writing a source with no fields and no records produces zero bytes.
  EXPECT_EQ(out.Size(), 0);
  TTextCSVStreamDDReader reader(out);
  EXPECT_EQ(reader._GetFieldCount(), 0);
  EXPECT_TRUE(reader._Eof());
}

// A separator or quote byte that the flavour's own escapes use, or a separator equal to the quote,
// makes a file the reader splits differently: refused before the source is touched or a file is
// created. Every other pair reads back (the fuzz target writer_roundtrip checks them all).
TEST(KivoMultiDDWriter, TextWritersRefuseSeparatorsAndQuotesTheirReaderConfuses) {
  struct Row {
    bool csv;
    char separator;
    char quote;
    std::string error;  // empty: accepted
  };
  const std::string csv = "A CSV text dictionary cannot be written with the separator ";
  const std::string dfm = "A DFM text dictionary cannot be written with the separator ";
  // CSV refuses a quote equal to the separator, or one of '%', '0', 'c', 'n' or CR. DFM refuses a
  // separator or quote of '#' or a digit, a quote of CR, or a separator equal to the quote. The
  // message shows a printable byte in apostrophes and a control byte as #n, for example #13 for
  // CR.
  const Row rows[] = {
      {true, ',', ',', csv + "',' and the quote ','"},
      {false, ';', ';', dfm + "';' and the quote ';'"},
      {true, ',', '%', csv + "',' and the quote '%'"},
      {true, ',', '0', csv + "',' and the quote '0'"},
      {true, ',', 'c', csv + "',' and the quote 'c'"},
      {true, ',', 'n', csv + "',' and the quote 'n'"},
      {true, ',', '\r', csv + "',' and the quote #13"},
      {false, '#', '"', dfm + "'#' and the quote '\"'"},
      {false, '7', '"', dfm + "'7' and the quote '\"'"},
      {false, ',', '#', dfm + "',' and the quote '#'"},
      {false, ',', '0', dfm + "',' and the quote '0'"},
      {false, '\t', '\r', dfm + "#9 and the quote #13"},
      {true, '#', '\'', ""},
      {true, '%', '"', ""},
      {true, '\r', '"', ""},
      {true, '\n', '\t', ""},
      {false, '%', 'c', ""},
      {false, '\n', '\'', ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.csv ? "csv" : "dfm") + " " + row.separator + " " + row.quote);
    const TEncodeStrFunc encode = row.csv ? EncodeTextCSVStr : EncodeTextDFMStr;
    MemoryReader source = ExampleSource();
    TMemoryStream out;
    auto write = [&] {
      _SaveDataToTextStream(source, out, encode, row.separator, row.quote, nullptr);
    };
    // An accepted pair must read back through a reader built with the same separator and quote.
    if (row.error.empty()) {
      write();
      out.SetPosition(0);
      std::unique_ptr<TCustomTextStreamDDReader> reader;
      if (row.csv) {
        reader = std::make_unique<TTextCSVStreamDDReader>(out, row.separator, row.quote);
      } else {
        reader = std::make_unique<TTextDFMStreamDDReader>(out, row.separator, row.quote);
      }
      ASSERT_EQ(reader->_GetFieldCount(), 4);
      // The reader starts on record 1, so one _Next reaches record 2, whose DisplayValue with
      // percent and CR LF is the hardest to split.
      reader->_Next();
      EXPECT_EQ(reader->_GetFieldValue(3), "50%\r\nmore");
      continue;
    }
    EXPECT_TRUE(Raises<EWriteError>(write, row.error));
    // Refused before anything happens: no bytes were written and the source's controls were never
    // disabled.
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(source.disable_calls, 0);
    // The file entry point must refuse the same pair before it creates the file.
    const fs::path file = fs::temp_directory_path() / "kivo-ddwriter-refused.ktc";
    EXPECT_TRUE(Raises<EWriteError>(
        [&] {
          _SaveDataToTextFile(source, file.string(), encode, row.separator, row.quote, nullptr);
        },
        row.error));
    EXPECT_FALSE(fs::exists(file));
  }
}

// Enough records to fill the write buffer several times, with one value larger than the buffer.
MemoryReader LargeSource() {
  // 6000 records of short letters, digits and spaces, none of which either text encoder escapes.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 6000; ++i) {
    rows.push_back({"key" + std::to_string(i), "value number " + std::to_string(i)});
  }
  // Record 2501 (index 2500) holds a value 4321 bytes longer than the write buffer.
  rows[2500][1] = std::string(kDDWriterBufferSize + 4321, 'v');
  return MemoryReader({"Key", "Value"}, std::move(rows));
}

TEST(KivoMultiDDWriter, LargeOutputArrivesWhole) {
  // The expected outputs are built by hand from the layout rules. This is valid only because no
  // value here needs escaping.
  std::string csv = R"("Key","Value",)"
                    "\r\n";
  // The binary header: 2 fields, the names "Key" and "Value" after their lengths 3 and 5, then
  // 6000 records.
  std::string binary = Int32LE(2) + Int32LE(3) + "Key" + Int32LE(5) + "Value" + Int32LE(6000);
  {
    MemoryReader source = LargeSource();
    for (source._First(); !source._Eof(); source._Next()) {
      const std::string& key = source._GetFieldValue(0);
      const std::string& value = source._GetFieldValue(1);
      csv += "\"" + key + "\",\"" + value + "\",\r\n";
      binary += Int32LE(static_cast<uint32_t>(key.size())) + key +
                Int32LE(static_cast<uint32_t>(value.size())) + value;
    }
  }
  // A callback that leaves Accept untouched, so its output must equal the output written without a
  // callback.
  const TProgressProc accept_all = [](double, const std::vector<std::string>&, bool&) {};
  for (const TProgressProc& progress : {TProgressProc(), accept_all}) {
    SCOPED_TRACE(progress ? "with callback" : "without callback");
    MemoryReader csv_source = LargeSource();
    // EXPECT_TRUE with == keeps a failure from printing both multi-megabyte strings.
    EXPECT_TRUE(WriteToString(kStreamWriters[0], csv_source, progress) == csv);
    MemoryReader binary_source = LargeSource();
    EXPECT_TRUE(WriteToString(kStreamWriters[2], binary_source, progress) == binary);
  }
}

// A destination that keeps what it is given and the largest block it was handed at once.
class BlockCountingStream : public TMemoryStream {
 public:
  // Remembers the largest count passed in a single call, then stores the bytes as a memory stream
  // does.
  int64_t Write(const void* buffer, int64_t count) override {
    largest = std::max(largest, count);
    return TMemoryStream::Write(buffer, count);
  }
  int64_t largest = 0;
};

// Everything a writer holds of its output is handed over in blocks, and a long value is neither
// encoded whole nor copied for the callback: the writers' memory does not grow with a value.
TEST(KivoMultiDDWriter, LongValuesPassInBoundedBlocks) {
  // Values of 1 MiB: plain text, the encodings' worst cases (every byte a control code or a
  // quote) and a mix whose quoted runs and codes cross every piece's edge.
  std::string mixed;
  // Appends a quote, CR, LF and '%' on every third turn and "ab" on the others, 8 bytes per cycle.
  // The size stops at exactly 2^20, since the sizes run 4, 6, 8, 12, 14, 16 and so on, and 2^20 is
  // a multiple of 8.
  for (int i = 0; mixed.size() < (size_t{1} << 20); ++i) mixed += i % 3 == 0 ? "\"\r\n%" : "ab";
  const std::vector<std::string> values = {std::string(size_t{1} << 20, 'x'),
                                           std::string(size_t{1} << 20, '\x01'),
                                           std::string(size_t{1} << 20, '"'), mixed};
  for (const StreamWriter& writer : kStreamWriters) {
    for (size_t v = 0; v < values.size(); ++v) {
      SCOPED_TRACE(std::string(writer.name) + ", value " + std::to_string(v));
      // Quotes alone cannot be written to a CSV file.
      if (writer.name == std::string("csv") && v == 2) continue;
      // The value is also used as the second field's name, so the long string passes through the
      // header as well. Record 1 pairs it with a null, and record 2 has the key "k".
      MemoryReader source({"Key", values[v]}, {{values[v], kNull}, {"k", values[v]}});
      BlockCountingStream out;
      writer.write(source, out, nullptr);
      if (writer.name == std::string("binary")) {
        // A binary value goes to the destination as it is, straight from the source: the
        // blocks are the buffer's and the values themselves.
        EXPECT_TRUE(out.largest < static_cast<int64_t>(2 * kDDWriterBufferSize) ||
                    out.largest == static_cast<int64_t>(values[v].size()));
        continue;
      }
      // The text writers never hand over a block of two buffers or more, whatever the value's
      // length or encoding.
      EXPECT_LT(out.largest, static_cast<int64_t>(2 * kDDWriterBufferSize));
      // Encoded in pieces, the output is the one the encoders give for the whole value.
      const TEncodeStrFunc encode =
          writer.name == std::string("csv") ? EncodeTextCSVStr : EncodeTextDFMStr;
      // Header, then record 1 with a null in the last field (hence ",,"), then record 2, all
      // encoded with the default quote.
      const std::string expected = encode("Key", '"') + "," + encode(values[v], '"') + ",\r\n" +
                                   encode(values[v], '"') + ",,\r\n\"k\"," +
                                   encode(values[v], '"') + ",\r\n";
      EXPECT_TRUE(out.Bytes() == expected);
    }
  }
}

// ----- Progress -----

// The callback sees a stream reader's own current values, not a copy of them.
TEST(KivoMultiDDWriter, ProgressOfAStreamReaderSeesTheReadersValues) {
  // A CSV reader over the example bytes serves as the source, so the test can compare the
  // callback's record with the reader's own values.
  for (const StreamWriter& writer : kStreamWriters) {
    SCOPED_TRACE(writer.name);
    TMemoryStream bytes;
    bytes.WriteString(kExampleCSV);
    TTextCSVStreamDDReader reader(bytes);
    int calls = 0;
    WriteToString(writer, reader, [&](double, const std::vector<std::string>& ARecord, bool&) {
      ++calls;
      // The very same vector object as the reader's current values, not merely an equal one.
      EXPECT_EQ(&ARecord, &reader.CurrentValues());
      EXPECT_EQ(ARecord[0], reader._GetFieldValue(0));
    });
    // The example holds two records, so the callback runs once for each.
    EXPECT_EQ(calls, 2);
  }
}

TEST(KivoMultiDDWriter, ProgressSeesEveryRecordBeforeItIsWritten) {
  for (const StreamWriter& writer : kStreamWriters) {
    SCOPED_TRACE(writer.name);
    MemoryReader source = ThreeRecords();
    std::vector<double> percents;
    std::vector<std::vector<std::string>> records;
    WriteToString(writer, source,
                  [&](double APercent, const std::vector<std::string>& ARecord, bool&) {
                    percents.push_back(APercent);
                    records.push_back(ARecord);
                  });
    ASSERT_EQ(percents.size(), 3u);
    // The percent is the record number over the record count: 1/3, 2/3, then 1.
    EXPECT_DOUBLE_EQ(percents[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(percents[1], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(percents[2], 1.0);
    // A null value reaches the callback as an empty string.
    const std::vector<std::vector<std::string>> expected = {{"a", "1"}, {"b", ""}, {"c", "3"}};
    EXPECT_EQ(records, expected);
  }
}

TEST(KivoMultiDDWriter, PercentIsTheRecordNumberOverTheAnnouncedCount) {
  struct Row {
    int announced;
    std::vector<double> percents;
  };
  // The percent is not clamped: with 2 announced, record 3 gives 1.5. With 0 announced, every
  // percent is 0.0.
  const Row rows[] = {
      {4, {0.25, 0.5, 0.75}},
      {2, {0.5, 1.0, 1.5}},
      {0, {0.0, 0.0, 0.0}},  // nothing announced: no division
  };
  for (const Row& row : rows) {
    for (const StreamWriter& writer : kStreamWriters) {
      SCOPED_TRACE(std::string(writer.name) + ", announced " + std::to_string(row.announced));
      MemoryReader source = ThreeRecords();
      source.Announce(row.announced);
      std::vector<double> percents;
      WriteToString(writer, source, [&](double APercent, const std::vector<std::string>&, bool&) {
        percents.push_back(APercent);
      });
      EXPECT_EQ(percents, row.percents);
    }
  }
}

TEST(KivoMultiDDWriter, RecordsLeftOutByTheCallbackAreNotWritten) {
  const std::string text = R"("Key","Value",)"
                           "\r\n"
                           R"("a","1",)"
                           "\r\n"
                           R"("c","3",)"
                           "\r\n";
  // The announced count stays 3.
  const std::string binary =
      "\x02\x00\x00\x00"
      "\x03\x00\x00\x00"
      "Key"
      "\x05\x00\x00\x00"
      "Value"
      "\x03\x00\x00\x00"
      "\x01\x00\x00\x00"
      "a"
      "\x01\x00\x00\x00"
      "1"
      "\x01\x00\x00\x00"
      "c"
      "\x01\x00\x00\x00"
      "3"s;
  // Paired with kStreamWriters by index. CSV and DFM share one expectation because these plain
  // values encode the same way in both.
  const std::string* expected[] = {&text, &text, &binary};
  for (size_t w = 0; w < std::size(kStreamWriters); ++w) {
    SCOPED_TRACE(kStreamWriters[w].name);
    MemoryReader source = ThreeRecords();
    const std::string out = WriteToString(kStreamWriters[w], source,
                                          [](double, const std::vector<std::string>& ARecord,
                                             bool& Accept) { Accept = ARecord[0] != "b"; });
    EXPECT_EQ(out, *expected[w]);
  }
}

TEST(KivoMultiDDWriter, AcceptIsTrueOnEntryForEveryRecord) {
  for (const StreamWriter& writer : kStreamWriters) {
    SCOPED_TRACE(writer.name);
    MemoryReader plain = ExampleSource();
    const std::string without_callback = WriteToString(writer, plain);

    MemoryReader source = ExampleSource();
    std::vector<bool> on_entry;
    const std::string with_callback = WriteToString(
        writer, source,
        [&](double, const std::vector<std::string>&, bool& Accept) { on_entry.push_back(Accept); });
    // A callback that only reads Accept must leave the output unchanged.
    EXPECT_EQ(with_callback, without_callback);
    EXPECT_EQ(on_entry, std::vector<bool>({true, true}));

    // A rejection does not carry over to the next record.
    MemoryReader rejecting = ThreeRecords();
    on_entry.clear();
    // Setting Accept to false for every record must not carry over, so each call still finds it
    // true on entry.
    WriteToString(writer, rejecting, [&](double, const std::vector<std::string>&, bool& Accept) {
      on_entry.push_back(Accept);
      Accept = false;
    });
    EXPECT_EQ(on_entry, std::vector<bool>({true, true, true}));
  }
}

// ----- Failures -----

TEST(KivoMultiDDWriter, SourceOrCallbackFailureReleasesTheControls) {
  struct Row {
    const char* name;
    int fail_after;  // 0: the source does not fail
    bool callback_fails;
    std::string message;
  };
  const Row rows[] = {
      {"source fails after record 1", 1, false, "source failed"},
      {"source fails after the last record", 3, false, "source failed"},
      {"callback fails on record 2", 0, true, "callback failed"},
  };
  for (const Row& row : rows) {
    for (const StreamWriter& writer : kStreamWriters) {
      SCOPED_TRACE(std::string(row.name) + ", " + writer.name);
      MemoryReader source = ThreeRecords();
      if (row.fail_after > 0) source.FailAfter(row.fail_after);
      TProgressProc progress;
      if (row.callback_fails) {
        progress = [](double, const std::vector<std::string>& ARecord, bool&) {
          // Thrown from inside the callback; the same message must come out of the writer.
          if (ARecord[0] == "b") throw Exception("callback failed");
        };
      }
      // The writer lets the source's or the callback's exception through with its message, after
      // re-enabling the controls.
      EXPECT_TRUE(Raises<Exception>([&] { WriteToString(writer, source, progress); }, row.message));
      ExpectControlsBalanced(source);
    }
  }
}

// A source whose _EnableControls fails, as a data set whose bound controls raise: the error is
// reported after a complete write, and dropped in favour of the error that ended a failed one.
TEST(KivoMultiDDWriter, AControlsErrorIsReportedOnlyWhenTheWriteSucceeded) {
  struct Row {
    const char* name;
    int fail_after;   // 0: the source does not fail
    int64_t fail_at;  // the destination fails at this byte; -1: never
    std::string message;
  };
  const Row rows[] = {
      {"complete write", 0, -1, "controls failed"},
      {"source fails", 1, -1, "source failed"},
      {"destination fails", 0, 5, "Stream write error"},
  };
  for (const Row& row : rows) {
    for (const StreamWriter& writer : kStreamWriters) {
      SCOPED_TRACE(std::string(row.name) + ", " + writer.name);
      MemoryReader plain = ThreeRecords();
      const std::string full = WriteToString(writer, plain);
      MemoryReader source = ThreeRecords();
      source.FailEnableControls();
      if (row.fail_after > 0) source.FailAfter(row.fail_after);
      // The third argument is the byte at which the destination fails, with kNever meaning it
      // never fails.
      FailingStream out("", FailingStream::kNever,
                        row.fail_at < 0 ? FailingStream::kNever : row.fail_at);
      EXPECT_TRUE(Raises<Exception>([&] { writer.write(source, out, nullptr); }, row.message));
      ExpectControlsBalanced(source);
      // Only when neither the source nor the destination fails is the whole output there before
      // the controls error.
      if (row.fail_after == 0 && row.fail_at < 0) {
        EXPECT_TRUE(out.Bytes() == full);  // the whole output, then the error
      }
    }
  }
}

TEST(KivoMultiDDWriter, DestinationFailureAtAnyByteIsReported) {
  struct Row {
    const char* name;
    std::function<MemoryReader()> make_source;
    int64_t step;  // failure points tried: every step-th byte, the ends and the buffer edges
  };
  const Row rows[] = {
      {"example", ExampleSource, 1},
      {"large", LargeSource, 4099},
  };
  for (const Row& row : rows) {
    for (const StreamWriter& writer : kStreamWriters) {
      SCOPED_TRACE(std::string(row.name) + ", " + writer.name);
      MemoryReader plain = row.make_source();
      const std::string full = WriteToString(writer, plain);
      const auto size = static_cast<int64_t>(full.size());
      std::vector<int64_t> limits;
      // Failure points are every step-th byte from 0, the bytes on both sides of each multiple of
      // the buffer size, and the last byte. With step 4099 the points start 0, 4099, 8198.
      for (int64_t n = 0; n < size; n += row.step) limits.push_back(n);
      for (int64_t edge = static_cast<int64_t>(kDDWriterBufferSize); edge < size;
           edge += static_cast<int64_t>(kDDWriterBufferSize)) {
        limits.insert(limits.end(), {edge - 1, edge, edge + 1});
      }
      limits.push_back(size - 1);
      MemoryReader source = row.make_source();  // rewound by every write
      for (int64_t n : limits) {
        SCOPED_TRACE(n);
        // The source is reused, so the counters are compared with their values before this write.
        const int disable_calls = source.disable_calls;
        const int enable_calls = source.enable_calls;
        FailingStream out("", FailingStream::kNever, n);
        EXPECT_TRUE(
            Raises<EWriteError>([&] { writer.write(source, out, nullptr); }, "Stream write error"));
        // The destination holds exactly the first n bytes of the full output, so every byte before
        // the failure point arrived in order.
        EXPECT_TRUE(out.Bytes() == std::string_view(full).substr(0, static_cast<size_t>(n)));
        EXPECT_EQ(source.disable_calls, disable_calls + 1);
        EXPECT_EQ(source.enable_calls, enable_calls + 1);
      }
      // A limit equal to the output size is never reached, so the same source then writes the
      // whole output.
      FailingStream out("", FailingStream::kNever, size);
      writer.write(source, out, nullptr);
      EXPECT_TRUE(out.Bytes() == full);
    }
  }
}

TEST(KivoMultiDDWriter, TextWriterWithoutEncoderIsRefused) {
  MemoryReader source = ExampleSource();
  TMemoryStream out;
  EXPECT_TRUE(
      Raises<Exception>([&] { _SaveDataToTextStream(source, out, nullptr, ',', '"', nullptr); },
                        "No encoder given for the text dictionary"));
  const fs::path file = fs::temp_directory_path() / "kivo-ddwriter-never-created.ktc";
  EXPECT_TRUE(Raises<Exception>(
      [&] { _SaveDataToTextFile(source, file.string(), nullptr, ',', '"', nullptr); },
      "No encoder given for the text dictionary"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(out.Size(), 0);
  // The missing encoder is refused before the source is touched and before a file is opened.
  EXPECT_EQ(source.disable_calls, 0);
  EXPECT_EQ(source.enable_calls, 0);
}

TEST(KivoMultiDDWriter, TooLongErrorsNameTheString) {
  // The message gives the field number and the byte count as passed.
  EXPECT_EQ(BinaryDDNameTooLong(2, 2147483648u).Message(),
            "Field name too long for a binary dictionary: field 2, 2147483648 bytes");
  EXPECT_EQ(BinaryDDValueTooLong("DisplayValue", 7, 4294967296u).Message(),
            "Value too long for a binary dictionary: field \"DisplayValue\", record 7, "
            "4294967296 bytes");
}

// Needs 2 GiB of memory and several seconds: runs only when KIVO_TEST_HUGE_VALUES is set.
TEST(KivoMultiDDWriter, BinaryWriterRefusesAValueItsLengthsCannotHold) {
  // Skipped unless the variable is set, because a single value of 2^31 bytes must be built in
  // memory.
  if (std::getenv("KIVO_TEST_HUGE_VALUES") == nullptr) {
    GTEST_SKIP() << "set KIVO_TEST_HUGE_VALUES to write a value of 2^31 bytes";
  }
  std::vector<std::vector<std::string>> rows(2);
  rows[0] = {"a", "b"};
  rows[1].push_back("k");
  // One byte past the limit. The expected message gives 2147483648 bytes for record 2, the second
  // element of rows.
  rows[1].push_back(std::string(kMaxBinaryDDLength + 1, 'x'));
  MemoryReader source({"Key", "Value"}, std::move(rows));
  TMemoryStream out;
  EXPECT_TRUE(Raises<EWriteError>(
      [&] { _SaveDataToBinaryStream(source, out, nullptr); },
      "Value too long for a binary dictionary: field \"Value\", record 2, 2147483648 bytes"));
  ExpectControlsBalanced(source);
}

// ----- Files -----

class KivoMultiDDWriterFile : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, hence the writable buffer. A null return means the
  // directory was not made, and the test stops.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-ddwriter-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the directory with everything the test left in it, including the files from failed
  // writes.
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

// The file is opened before the source is touched, so a create failure leaves both control
// counters at zero.
TEST_F(KivoMultiDDWriterFile, FileInAMissingDirectoryIsNotCreated) {
  for (const FileWriter& writer : kFileWriters) {
    SCOPED_TRACE(writer.name);
    MemoryReader source = ExampleSource();
    const std::string path = PathOf("missing/de.dict");
    EXPECT_TRUE(
        Raises<EFCreateError>([&] { writer.write(source, path, nullptr); },
                              "Cannot create file \"" + path + "\". No such file or directory"));
    EXPECT_EQ(source.disable_calls, 0);
    EXPECT_EQ(source.enable_calls, 0);
  }
}

TEST_F(KivoMultiDDWriterFile, FileHoldsWhatTheStreamWriterWrites) {
  for (const FileWriter& writer : kFileWriters) {
    SCOPED_TRACE(writer.name);
    const std::string path = PathOf(std::string("de.") + writer.name);
    // The old contents are longer than any output, so equality below shows that the file was
    // truncated when it was created.
    std::ofstream(path, std::ios::binary) << std::string(1000, 'x');  // longer than the output

    MemoryReader source = ExampleSource();
    writer.write(source, path, nullptr);
    ExpectControlsBalanced(source);
    MemoryReader stream_source = ExampleSource();
    EXPECT_EQ(ReadFile(path), WriteToString(writer.stream_writer, stream_source));
  }
}

TEST_F(KivoMultiDDWriterFile, FailedWriteClosesTheFileAndLeavesIt) {
  for (const FileWriter& writer : kFileWriters) {
    SCOPED_TRACE(writer.name);
    const std::string path = PathOf(std::string("de.") + writer.name);
    MemoryReader source = ThreeRecords();
    // The source throws after its second record, so part of the output has already reached the
    // file.
    source.FailAfter(2);
    EXPECT_TRUE(Raises<Exception>([&] { writer.write(source, path, nullptr); }, "source failed"));
    ExpectControlsBalanced(source);
    // A failed write leaves the partly written file in place rather than deleting it.
    EXPECT_TRUE(fs::exists(path));
    // A writer still holding the file would keep it locked.
    EXPECT_NO_THROW({ TFileStream again(path, fmCreate); });
  }
}

}  // namespace
}  // namespace kivo
