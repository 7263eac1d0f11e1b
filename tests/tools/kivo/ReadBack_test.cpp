// Writing a dictionary larger than what the read-back of the written file holds at once: the
// file is read back in pieces of whole records, which must read as the whole file does.
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Records.h"

namespace kivo::tool {
namespace {

using ReadBack = KivoTool;

// Every format in turn, from a CSV flavour file of many records of every kind of byte and one
// value longer than a piece, back to the CSV flavour: the result is the file it started from.
TEST_F(ReadBack, ManyPiecesAndARecordLongerThanAPieceReadBackWhole) {
  TRecordTable table({"DDKey", "CodePage", "SeqNo", "DisplayValue"});
  const std::string kinds[] = {
      "plain", "\"quoted\"", "50%\r\nmore", std::string("nul\0x", 5), "\x01\x1f#13", "a,b", ""};
  for (int i = 0; i < 120000; ++i) {
    const std::string& kind = kinds[static_cast<size_t>(i) % std::size(kinds)];
    table.Add({{"key " + std::to_string(i) + kind},
               {"1252"},
               i % 3 == 0 ? kNull : TFieldValue{kind},
               i % 5 == 0 ? kNull : TFieldValue{kind + std::to_string(i)}});
    if (i == 70000) {
      // Longer than a piece, with line ends and codes all along it.
      std::string long_value;
      while (long_value.size() < (size_t{5} << 20)) long_value += "line\r\n\x02\"";
      table.Add({{"long"}, {"1252"}, kNull, {long_value}});
    }
  }
  TMemoryStream bytes;
  _SaveDataToTextStream(table, bytes, EncodeTextCSVStr, ',', '"', nullptr);
  const std::string original(bytes.Bytes());
  WriteFile("0.ktc", original);
  const std::vector<std::string> chain = {"0.ktc", "1.kbf", "2.ktf", "3.ktc"};
  for (size_t i = 1; i < chain.size(); ++i) {
    SCOPED_TRACE(chain[i]);
    const RunResult result = Run({"convert", Path(chain[i - 1]), Path(chain[i])});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  EXPECT_TRUE(ReadFile("3.ktc") == original);
}

}  // namespace
}  // namespace kivo::tool
