// Fuzz target: the dictionary writers' round trip.
//
// The input describes a source — field names, records of values and null flags — and a writer:
// CSV text, DFM text or binary, with any separator and quote byte, and possibly a progress
// callback that leaves records out. What the writer writes must read back, through the reader of
// its format with the same separator and quote, with the same names, values and null flags of
// the records it kept; or the writer refuses the source with one of its documented errors.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "kivo/rtl/Stream.h"
#include "support/MemoryReader.h"

using namespace kivo;
using kivo::testing::kNull;
using kivo::testing::MemoryReader;

namespace {

// The documented refusals: the text writer's, for what its flavour cannot carry.
bool DocumentedRefusal(const std::string& message) {
  for (const char* format :
       {SCSVQuotesOnlyName, SCSVQuotesOnlyValue, SRecordWithoutFields, STextSeparatorQuote}) {
    const std::string f(format);
    const std::string prefix = f.substr(0, f.find('%'));
    if (message.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

char PickByte(FuzzedDataProvider& in, const char* usual) {
  if (in.ConsumeBool()) return static_cast<char>(in.ConsumeIntegral<uint8_t>());
  const std::string choices(usual);
  return choices[in.ConsumeIntegralInRange<size_t>(0, choices.size() - 1)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flavour = in.ConsumeIntegralInRange(0, 2);  // CSV, DFM, binary
  const char separator = PickByte(in, ",;\t|");
  const char quote = PickByte(in, "\"'");
  const bool leave_out = in.ConsumeBool();
  const size_t field_count = in.ConsumeIntegralInRange<size_t>(0, 5);
  std::vector<std::string> names;
  for (size_t i = 0; i < field_count; ++i) names.push_back(in.ConsumeRandomLengthString(16));
  std::vector<std::vector<std::string>> rows;
  while (in.remaining_bytes() > 0 && rows.size() < 64) {
    std::vector<std::string> row;
    for (size_t i = 0; i < field_count; ++i) {
      row.push_back(in.ConsumeBool() ? kNull : in.ConsumeRandomLengthString(32));
    }
    rows.push_back(std::move(row));
    if (field_count == 0 && in.ConsumeBool()) break;
  }

  // Every third record is left out when asked.
  TProgressProc progress;
  std::vector<bool> kept;
  if (leave_out) {
    progress = [&kept](double, const std::vector<std::string>&, bool& accept) {
      accept = kept.size() % 3 != 2;
      kept.push_back(accept);
    };
  }

  MemoryReader source(names, rows);
  TMemoryStream out;
  try {
    if (flavour == 2) {
      _SaveDataToBinaryStream(source, out, progress);
    } else {
      _SaveDataToTextStream(source, out, flavour == 0 ? EncodeTextCSVStr : EncodeTextDFMStr,
                            separator, quote, progress);
    }
  } catch (const EWriteError& e) {
    fuzz::Require(DocumentedRefusal(e.Message()),
                  "the writer fails with \"" + fuzz::Shown(e.Message()) + "\"");
    return 0;
  }
  fuzz::Require(source.enable_calls == 1 && source.disable_calls == 1,
                "the writer leaves the source's controls unbalanced");

  out.SetPosition(0);
  std::unique_ptr<IDataRead> reader;
  try {
    if (flavour == 0) {
      reader = std::make_unique<TTextCSVStreamDDReader>(out, separator, quote);
    } else if (flavour == 1) {
      reader = std::make_unique<TTextDFMStreamDDReader>(out, separator, quote);
    } else {
      reader = std::make_unique<TBinaryStreamDDReader>(out);
    }
  } catch (const Exception& e) {
    fuzz::Broken("what the writer wrote cannot be read: " + fuzz::Shown(e.Message()));
  }
  const std::string written(out.Bytes());
  const std::string where = " (flavour " + std::to_string(flavour) + ", separator " +
                            fuzz::Shown(std::string(1, separator)) + ", quote " +
                            fuzz::Shown(std::string(1, quote)) + "): " + fuzz::Shown(written);
  fuzz::Require(
      reader->_GetFieldCount() == static_cast<int>(field_count),
      "the field count reads back as " + std::to_string(reader->_GetFieldCount()) + where);
  for (size_t i = 0; i < field_count; ++i) {
    fuzz::Require(reader->_GetFieldName(static_cast<int>(i)) == names[i],
                  "field name " + std::to_string(i) + " reads back differently" + where);
  }
  size_t row = 0;
  size_t read = 0;
  try {
    for (reader->_First(); !reader->_Eof(); reader->_Next(), ++row, ++read) {
      while (row < rows.size() && leave_out && !kept[row]) ++row;
      fuzz::Require(row < rows.size(), "more records read back than written" + where);
      for (size_t i = 0; i < field_count; ++i) {
        const std::string& value = rows[row][i];
        const bool is_null = value == kNull;
        fuzz::Require(
            reader->_FieldIsNull(static_cast<int>(i)) == is_null,
            "a null flag reads back differently, record " + std::to_string(read + 1) + where);
        fuzz::Require(reader->_GetFieldValue(static_cast<int>(i)) == (is_null ? "" : value),
                      "a value reads back differently, record " + std::to_string(read + 1) +
                          ", field " + std::to_string(i) + where);
      }
      fuzz::Require(read < rows.size() + 1, "more records read back than written" + where);
    }
  } catch (const Exception& e) {
    fuzz::Broken("what the writer wrote fails to read: " + fuzz::Shown(e.Message()) + where);
  }
  while (row < rows.size() && leave_out && !kept[row]) ++row;
  fuzz::Require(row == rows.size(), "records are lost" + where);
  return 0;
}
