/*
 * Checks ReadCsv and WriteCsv, the ordinary CSV reader and writer of the tool, on TRecordTable
 * values. The reader accepts what spreadsheets write: a byte-order mark, LF or CR LF line ends,
 * and quotes only where needed. An unquoted empty field reads as null. Malformed text raises
 * EReadError naming the file and line. The writer quotes every value and the header, and writes a
 * null as nothing, so what it writes reads back with the same null flags. V, N, Records and
 * Written keep the cases short.
 */
#include "tools/kivo/Csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/Stream.h"
#include "support/Errors.h"

namespace kivo::tool {
namespace {

using namespace std::string_literals;
using testing::Raises;

// A value written briefly: V("x") is "x", N is null.
TFieldValue V(const std::string& text) { return {text, false}; }
// The shared null value, so rows can spell null as N.
const TFieldValue N = kNull;

// Copies every record out so whole tables compare with one EXPECT_EQ.
std::vector<std::vector<TFieldValue>> Records(const TRecordTable& table) {
  std::vector<std::vector<TFieldValue>> records;
  for (size_t i = 0; i < table.Size(); ++i) records.push_back(table.Record(i));
  return records;
}

// Writes to a memory stream and returns the bytes, ready to compare or to read again.
std::string Written(TRecordTable& table) {
  TMemoryStream stream;
  WriteCsv(table, stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> fields;
    std::vector<std::vector<TFieldValue>> records;
  };
  // The blank line in "A\n\nx\n" reads as one record holding a single null field. Empty text, and
  // a lone byte-order mark, give no fields and no records.
  const std::vector<Case> cases = {
      {"LF line ends", "A,B\nx,y\n", {"A", "B"}, {{V("x"), V("y")}}},
      {"CR LF line ends, no line end at the end",
       "A,B\r\nx,y\r\nz,w",
       {"A", "B"},
       {{V("x"), V("y")}, {V("z"), V("w")}}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "A\nx\n",
       {"A"},
       {{V("x")}}},
      {"quoted: comma, doubled quote, line breaks, leading space, percent",
       "A,B\n\"a, b\",\"say \"\"hi\"\"\"\n\" lead\",\"50%\r\nmore\nend\"\n",
       {"A", "B"},
       {{V("a, b"), V("say \"hi\"")}, {V(" lead"), V("50%\r\nmore\nend")}}},
      {"plain fields keep spaces and other bytes",
       "A,B\n a b ,\t%n\n",
       {"A", "B"},
       {{V(" a b "), V("\t%n")}}},
      {"empty plain is null, quoted empty is empty",
       "A,B,C\n,\"\",\n",
       {"A", "B", "C"},
       {{N, V(""), N}}},
      {"a NUL byte inside quotes", "A\n\"a\0b\"\n"s, {"A"}, {{V("a\0b"s)}}},
      {"an empty line is a record of one null field", "A\n\nx\n", {"A"}, {{N}, {V("x")}}},
      {"header only", "A,B\r\n", {"A", "B"}, {}},
      {"empty text", "", {}, {}},
      {"a lone byte-order mark", "\xEF\xBB\xBF", {}, {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const TRecordTable table = ReadCsv(row.text, "t.csv");
    EXPECT_EQ(table.Fields(), row.fields);
    EXPECT_EQ(Records(table), row.records);
  }
}

TEST(Csv, MalformedTextIsAnErrorNamingFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A,B\nx,\"never closed\n\n", "Unterminated quoted field at de.csv:2"},
      {"A,B\n\"a\nb\",\"c\"d\n", "Text after the closing quote of a field at de.csv:3"},
      {"A,B\nx,ab\"c\n", "Quote inside an unquoted field at de.csv:2"},
      {"A,B\rx,y\n", "Carriage return without line feed at de.csv:1"},
      {"A,B\nx,y\n\"line\nbreak\",y,z\n",
       "Wrong number of fields: 3 where the first record has 2 at de.csv:3"},
      {"A,B\nx\n", "Wrong number of fields: 1 where the first record has 2 at de.csv:2"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Raises<EReadError>([&] { ReadCsv(text, "de.csv"); }, message));
  }
}

TEST(Csv, WritesEveryValueQuotedAndNullAsNothing) {
  TRecordTable table({"DDKey", "Say \"x\""});
  table.Add({V("a, b"), N});
  table.Add({V(""), V("\"")});
  // Field names are quoted, with inner quotes doubled, just as values are. A table without fields
  // writes no bytes at all.
  EXPECT_EQ(Written(table),
            "\"DDKey\",\"Say \"\"x\"\"\"\r\n"
            "\"a, b\",\r\n"
            "\"\",\"\"\"\"\r\n");
  TRecordTable no_fields;
  EXPECT_EQ(Written(no_fields), "");
}

TEST(Csv, WhatItWritesReadsBackWithItsNullFlags) {
  std::string every_byte;
  // All 256 byte values, including NUL, CR and quotes, in one value.
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  TRecordTable table({"A", "", "C"});
  // Includes values the DFM-flavour writer rejects, such as lone and paired quotes, plus an empty
  // field name; this writer must round-trip all of them.
  for (const std::string& text : {"\""s, "\"\""s, "x\r\ny"s, "\r"s, " "s, ","s, every_byte})
    table.Add({V(text), N, V("")});
  const TRecordTable back = ReadCsv(Written(table), "t.csv");
  EXPECT_EQ(back.Fields(), table.Fields());
  EXPECT_EQ(Records(back), Records(table));
}

}  // namespace
}  // namespace kivo::tool
