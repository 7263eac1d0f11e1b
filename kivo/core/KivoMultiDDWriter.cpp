#include "kivo/core/KivoMultiDDWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kivo/rtl/Exceptions.h"

namespace kivo {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Collects output and hands it to the destination in blocks of about kDDWriterBufferSize bytes.
// The bytes still collected when the writer fails are dropped.
class OutputBuffer {
 public:
  explicit OutputBuffer(TStream& dest) : dest_(dest) { bytes_.reserve(kDDWriterBufferSize); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // The collected bytes, for appending.
  std::string& Bytes() { return bytes_; }
  // Appends `bytes`; a block at least as large as the buffer goes to the destination directly.
  void Write(std::string_view bytes) {
    if (bytes.size() < kDDWriterBufferSize) {
      bytes_.append(bytes);
      FlushIfFull();
      return;
    }
    Flush();
    dest_.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  // Hands the collected bytes to the destination once they fill the buffer.
  void FlushIfFull() {
    if (bytes_.size() >= kDDWriterBufferSize) Flush();
  }
  // Hands the collected bytes to the destination.
  void Flush() {
    dest_.WriteBuffer(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    bytes_.clear();
    if (bytes_.capacity() > 2 * kDDWriterBufferSize) {
      // A huge encoded value grew the buffer: give the memory back.
      std::string().swap(bytes_);
      bytes_.reserve(kDDWriterBufferSize);
    }
  }

 private:
  TStream& dest_;
  std::string bytes_;
};

// APercent for the current record: its number over the announced count, 0 when none is
// announced.
double Percent(IDataRead& source) {
  const int count = source._GetRecordCount();
  if (count == 0) return 0.0;
  return static_cast<double>(source._GetRecordNo()) / static_cast<double>(count);
}

// Runs the record loop shared by the writers: offers every record to `progress` (when set) and
// calls `write_record` for each accepted one. `write_record` receives the values the callback
// saw, or null when there is no callback (it then reads the values from the source). A stream
// reader's own array of current values is what the callback sees; the values of other sources
// are copied into an array for it.
template <class WriteRecord>
void ScanRecords(IDataRead& source, int field_count, const TProgressProc& progress,
                 WriteRecord write_record) {
  const auto* stream_reader = dynamic_cast<const TCustomStreamDDReader*>(&source);
  const size_t fields = static_cast<size_t>(std::max(field_count, 0));
  std::vector<std::string> record;
  source._First();
  while (!source._Eof()) {
    bool accept = true;
    const std::vector<std::string>* shown = nullptr;
    if (progress) {
      if (stream_reader != nullptr && stream_reader->CurrentValues().size() == fields) {
        shown = &stream_reader->CurrentValues();
      } else {
        record.resize(fields);
        for (int i = 0; i < field_count; ++i) {
          record[static_cast<size_t>(i)].assign(source._GetFieldValue(i));
        }
        shown = &record;
      }
      progress(Percent(source), *shown, accept);
    }
    if (accept) write_record(shown);
    source._Next();
  }
}

// Value `index` of the record being written: from the callback's copy when there is one.
const std::string& RecordValue(IDataRead& source, const std::vector<std::string>* record,
                               int index) {
  return record != nullptr ? (*record)[static_cast<size_t>(index)] : source._GetFieldValue(index);
}

// Appends the encoded `value`; the two encoders of this unit append in place.
void AppendEncoded(std::string& out, TEncodeStrFunc encode, const std::string& value, char quote) {
  if (encode == &EncodeTextCSVStr) {
    AppendTextCSVStr(out, value, quote);
  } else if (encode == &EncodeTextDFMStr) {
    AppendTextDFMStr(out, value, quote);
  } else {
    out += encode(value, quote);
  }
}

// Appends `value` as 4 bytes, least significant first.
void AppendInt32(std::string& out, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  out.push_back(static_cast<char>(bits & 0xFF));
  out.push_back(static_cast<char>((bits >> 8) & 0xFF));
  out.push_back(static_cast<char>((bits >> 16) & 0xFF));
  out.push_back(static_cast<char>((bits >> 24) & 0xFF));
}

// True for a value the CSV flavour reads back differently: one or more bytes, all `quote`.
bool OnlyQuotes(std::string_view value, char quote) {
  return !value.empty() && value.front() == quote &&
         value.find_first_not_of(quote) == std::string_view::npos;
}

// A separator or quote byte in a message: itself in quotes when printable, else its #nn code.
std::string ShownByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 32 && b < 127) return std::string("'") + c + "'";
  return "#" + std::to_string(b);
}

// Refuses a separator and quote pair that the reader of the writer's flavour splits otherwise
// than the writer joined it: a separator equal to the quote (every quote toggles, so no
// separator is ever found); in the CSV flavour a quote that starts or ends an escape ("%", "0",
// "c", "n") or is CR (which ends the header); in the DFM flavour a separator or quote that is
// "#" or a digit (which the "#nn" codes use), or a quote that is CR. An encoder of the caller's
// own is not checked.
void CheckTextCharacters(TEncodeStrFunc encode, char separator, char quote) {
  const bool csv = encode == &EncodeTextCSVStr;
  if (!csv && encode != &EncodeTextDFMStr) return;
  auto code_byte = [](char c) { return c == '#' || (c >= '0' && c <= '9'); };
  const bool refused = separator == quote || quote == kCR ||
                       (csv ? (quote == '%' || quote == '0' || quote == 'c' || quote == 'n')
                            : (code_byte(separator) || code_byte(quote)));
  if (refused) {
    throw EWriteError(FormatMessage(STextSeparatorQuote,
                                    {csv ? "CSV" : "DFM", ShownByte(separator), ShownByte(quote)}));
  }
}

// Appends the decimal code of a control byte (0 … 31).
void AppendControlCode(std::string& out, unsigned char byte) {
  out.push_back('#');
  if (byte >= 10) out.push_back(static_cast<char>('0' + byte / 10));
  out.push_back(static_cast<char>('0' + byte % 10));
}

}  // namespace

// ----- Errors -----

EWriteError BinaryDDNameTooLong(int field, size_t size) {
  return EWriteError(
      FormatMessage(SBinaryNameTooLong, {std::to_string(field), std::to_string(size)}));
}

EWriteError BinaryDDValueTooLong(const std::string& field_name, int record_no, size_t size) {
  return EWriteError(FormatMessage(SBinaryValueTooLong,
                                   {field_name, std::to_string(record_no), std::to_string(size)}));
}

EWriteError CSVQuotesOnlyName(int field) {
  return EWriteError(FormatMessage(SCSVQuotesOnlyName, {std::to_string(field)}));
}

EWriteError CSVQuotesOnlyValue(const std::string& field_name, int record_no) {
  return EWriteError(FormatMessage(SCSVQuotesOnlyValue, {field_name, std::to_string(record_no)}));
}

EWriteError DDRecordWithoutFields(int record_no) {
  return EWriteError(FormatMessage(SRecordWithoutFields, {std::to_string(record_no)}));
}

// ----- Encoders -----

namespace {

// Appends the CSV flavour's escapes of the bytes of `value`, without the enclosing quotes. The
// bytes are escaped one by one, so a value may be appended in pieces.
void AppendTextCSVBody(std::string& out, std::string_view value, char quote) {
  out.reserve(out.size() + value.size());
  size_t run_start = 0;  // the first byte not yet appended
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    char escape = 0;  // the byte after "%", or 0 for a byte copied as it is
    if (c == quote) {
      escape = quote;
    } else if (c == '\0') {
      escape = '0';
    } else if (c == kLF) {
      escape = 'n';
    } else if (c == kCR) {
      escape = 'c';
    } else if (c == '%') {
      escape = '%';
    } else {
      continue;
    }
    out.append(value.data() + run_start, i - run_start);
    run_start = i + 1;
    if (c == quote) {
      out.push_back(quote);
      out.push_back(quote);
    } else {
      out.push_back('%');
      out.push_back(escape);
    }
  }
  out.append(value.data() + run_start, value.size() - run_start);
}

}  // namespace

void AppendTextCSVStr(std::string& out, std::string_view value, char quote) {
  out.reserve(out.size() + value.size() + 2);
  out.push_back(quote);
  AppendTextCSVBody(out, value, quote);
  out.push_back(quote);
}

std::string EncodeTextCSVStr(const std::string& value, char quote) {
  std::string out;
  AppendTextCSVStr(out, value, quote);
  return out;
}

namespace {

// The DFM flavour's encoding of one value, fed in pieces: whether the output is inside a quoted
// run is all that carries from one piece to the next.
class TDFMEncoding {
 public:
  explicit TDFMEncoding(char quote) : quote_(quote) {}

  // Appends the encoding of the next bytes of the value.
  void Append(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() + 2);
    size_t i = 0;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c == quote_) {
        Open(out);
        out.push_back(quote_);
        out.push_back(quote_);
        ++i;
      } else if (static_cast<unsigned char>(c) < 32) {
        Close(out);
        // This byte and every control byte right after it, the quote byte included.
        for (; i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 32; ++i) {
          AppendControlCode(out, static_cast<unsigned char>(bytes[i]));
        }
      } else {
        Open(out);
        out.push_back(c);
        ++i;
      }
    }
  }
  // Closes the quoted run the value ends in, if any.
  void Finish(std::string& out) { Close(out); }

 private:
  void Open(std::string& out) {
    if (!inside_) out.push_back(quote_);
    inside_ = true;
  }
  void Close(std::string& out) {
    if (inside_) out.push_back(quote_);
    inside_ = false;
  }

  char quote_;
  bool inside_ = false;  // within a quoted run
};

}  // namespace

void AppendTextDFMStr(std::string& out, std::string_view value, char quote) {
  if (value.empty()) {
    out.push_back(quote);
    out.push_back(quote);
    return;
  }
  TDFMEncoding encoding(quote);
  encoding.Append(out, value);
  encoding.Finish(out);
}

std::string EncodeTextDFMStr(const std::string& value, char quote) {
  std::string out;
  AppendTextDFMStr(out, value, quote);
  return out;
}

// ----- Text writer -----

namespace {

// The bytes of a value that are encoded at once. Their encoding is at most three times as long
// plus two quotes, so the buffer, flushed once it holds kDDWriterBufferSize bytes, never holds
// twice that much.
constexpr size_t kEncodePiece = kDDWriterBufferSize / 4;

// Appends the encoded `value` to `out`, handing the buffer to the destination whenever it fills:
// a long value is encoded piece by piece by the two encoders of this unit, so that neither its
// encoding nor a copy of it is ever held whole. An encoder of the caller's own gets the value
// whole.
void WriteEncoded(OutputBuffer& out, TEncodeStrFunc encode, const std::string& value, char quote) {
  std::string& bytes = out.Bytes();
  const bool csv = encode == &EncodeTextCSVStr;
  if (value.size() <= kEncodePiece || (!csv && encode != &EncodeTextDFMStr)) {
    AppendEncoded(bytes, encode, value, quote);
    out.FlushIfFull();
    return;
  }
  const std::string_view whole(value);
  if (csv) {
    bytes.push_back(quote);
    for (size_t at = 0; at < whole.size(); at += kEncodePiece) {
      AppendTextCSVBody(bytes, whole.substr(at, kEncodePiece), quote);
      out.FlushIfFull();
    }
    bytes.push_back(quote);
  } else {
    TDFMEncoding encoding(quote);
    for (size_t at = 0; at < whole.size(); at += kEncodePiece) {
      encoding.Append(bytes, whole.substr(at, kEncodePiece));
      out.FlushIfFull();
    }
    encoding.Finish(bytes);
  }
  out.FlushIfFull();
}

}  // namespace

void _SaveDataToTextStream(IDataRead& source, TStream& dest, TEncodeStrFunc encode, char separator,
                           char quote, const TProgressProc& progress) {
  if (encode == nullptr) throw Exception(SNoTextEncoder);
  CheckTextCharacters(encode, separator, quote);
  TControlsScope controls(source);
  OutputBuffer out(dest);
  std::string& bytes = out.Bytes();

  const bool csv = encode == &EncodeTextCSVStr;
  const int field_count = source._GetFieldCount();
  for (int i = 0; i < field_count; ++i) {
    const std::string& name = source._GetFieldName(i);
    if (csv && OnlyQuotes(name, quote)) throw CSVQuotesOnlyName(i);
    WriteEncoded(out, encode, name, quote);
    bytes.push_back(separator);
    out.FlushIfFull();
  }
  // A header of no fields would be a bare CR LF, which reads back as one field named CR LF; the
  // empty file reads back as no fields and no records.
  if (field_count > 0) {
    bytes.push_back(kCR);
    bytes.push_back(kLF);
  }

  ScanRecords(source, field_count, progress, [&](const std::vector<std::string>* record) {
    if (field_count <= 0) throw DDRecordWithoutFields(source._GetRecordNo());
    for (int j = 0; j < field_count; ++j) {
      if (!source._FieldIsNull(j)) {
        const std::string& value = RecordValue(source, record, j);
        if (csv && OnlyQuotes(value, quote)) {
          throw CSVQuotesOnlyValue(source._GetFieldName(j), source._GetRecordNo());
        }
        WriteEncoded(out, encode, value, quote);
      }
      bytes.push_back(separator);
      out.FlushIfFull();
    }
    bytes.push_back(kCR);
    bytes.push_back(kLF);
  });

  out.Flush();
}

void _SaveDataToTextFile(IDataRead& source, const std::string& file_name, TEncodeStrFunc encode,
                         char separator, char quote, const TProgressProc& progress) {
  if (encode == nullptr) throw Exception(SNoTextEncoder);
  CheckTextCharacters(encode, separator, quote);
  TFileStream file(file_name, fmCreate);
  _SaveDataToTextStream(source, file, encode, separator, quote, progress);
}

// ----- Binary writer -----

void _SaveDataToBinaryStream(IDataRead& source, TStream& dest, const TProgressProc& progress) {
  TControlsScope controls(source);
  OutputBuffer out(dest);
  std::string& bytes = out.Bytes();

  const int field_count = source._GetFieldCount();
  AppendInt32(bytes, field_count);
  for (int i = 0; i < field_count; ++i) {
    const std::string& name = source._GetFieldName(i);
    if (name.size() > kMaxBinaryDDLength) {
      throw BinaryDDNameTooLong(i, name.size());
    }
    AppendInt32(bytes, static_cast<int32_t>(name.size()));
    out.Write(name);
  }
  AppendInt32(bytes, source._GetRecordCount());

  ScanRecords(source, field_count, progress, [&](const std::vector<std::string>* record) {
    // Records of no values take no bytes: they would read back as none.
    if (field_count <= 0) throw DDRecordWithoutFields(source._GetRecordNo());
    for (int j = 0; j < field_count; ++j) {
      if (source._FieldIsNull(j)) {
        AppendInt32(bytes, -1);
        continue;
      }
      const std::string& value = RecordValue(source, record, j);
      if (value.size() > kMaxBinaryDDLength) {
        throw BinaryDDValueTooLong(source._GetFieldName(j), source._GetRecordNo(), value.size());
      }
      AppendInt32(bytes, static_cast<int32_t>(value.size()));
      out.Write(value);
    }
  });

  out.Flush();
}

void _SaveDataToBinaryFile(IDataRead& source, const std::string& file_name,
                           const TProgressProc& progress) {
  TFileStream file(file_name, fmCreate);
  _SaveDataToBinaryStream(source, file, progress);
}

}  // namespace kivo
