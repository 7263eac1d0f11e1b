#include "tools/kivo/Csv.h"

#include <utility>
#include <vector>

#include "kivo/rtl/Exceptions.h"

namespace kivo::tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The bytes the writer collects before handing them to the destination.
constexpr size_t kCsvBufferSize = size_t{64} * 1024;

// A reading position in CSV text that counts lines.
class TCsvScanner {
 public:
  TCsvScanner(std::string_view text, const std::string& file_name)
      : text_(text), file_name_(file_name) {
    if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  int Line() const { return line_; }

  // Reads one record, from the start of a line to the end of its line end (or of the data).
  // Throws: EReadError for a malformed field.
  std::vector<TFieldValue> ReadRecord() {
    std::vector<TFieldValue> record;
    for (;;) {
      record.push_back(AtQuote() ? ReadQuoted() : ReadPlain());
      if (AtEnd()) return record;
      const char c = text_[pos_++];
      if (c == ',') continue;
      if (c == '\r') ++pos_;  // the LF that ReadQuoted or ReadPlain saw after it
      ++line_;
      return record;
    }
  }

  // The error `message` at `line` of the file.
  [[nodiscard]] EReadError Error(const std::string& message, int line) const {
    return EReadError(FormatMessage(SCsvAt, {message, file_name_, std::to_string(line)}));
  }

 private:
  bool AtQuote() const { return !AtEnd() && text_[pos_] == '"'; }

  // Reads a quoted field; the scan stops at the byte after its closing quote.
  TFieldValue ReadQuoted() {
    const int opened = line_;
    ++pos_;
    TFieldValue field;
    for (;;) {
      if (AtEnd()) throw Error(SCsvUnterminatedQuote, opened);
      const size_t quote = text_.find('"', pos_);
      const size_t end = quote == std::string_view::npos ? text_.size() : quote;
      const std::string_view run = text_.substr(pos_, end - pos_);
      for (const char c : run)
        if (c == '\n') ++line_;
      field.text += run;
      pos_ = end;
      if (AtEnd()) throw Error(SCsvUnterminatedQuote, opened);
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
        field.text += '"';
        pos_ += 2;
        continue;
      }
      ++pos_;
      break;
    }
    if (!AtEnd() && text_[pos_] != ',' && !AtLineEnd()) throw Error(SCsvTextAfterQuote, line_);
    return field;
  }

  // Reads a plain field; the scan stops at the comma, line end or end of data after it. An empty
  // plain field is null.
  TFieldValue ReadPlain() {
    const size_t start = pos_;
    while (!AtEnd() && text_[pos_] != ',' && text_[pos_] != '\n' && text_[pos_] != '\r' &&
           text_[pos_] != '"')
      ++pos_;
    if (AtQuote()) throw Error(SCsvQuoteInField, line_);
    if (!AtEnd() && text_[pos_] != ',' && !AtLineEnd()) throw Error(SCsvBareCR, line_);
    if (pos_ == start) return kNull;
    return {std::string(text_.substr(start, pos_ - start)), false};
  }

  // True at LF or at CR LF.
  bool AtLineEnd() const {
    if (text_[pos_] == '\n') return true;
    return text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
  }

  std::string_view text_;
  const std::string& file_name_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Collects output and hands it to a stream in blocks.
class TCsvOutput {
 public:
  explicit TCsvOutput(TStream& dest) : dest_(dest) { buffer_.reserve(kCsvBufferSize); }

  void Field(bool first, const std::string& text, bool is_null) {
    if (!first) buffer_ += ',';
    if (!is_null) {
      buffer_ += '"';
      for (const char c : text) {
        if (c == '"') buffer_ += '"';
        buffer_ += c;
      }
      buffer_ += '"';
    }
    if (buffer_.size() >= kCsvBufferSize) Flush();
  }
  void EndLine() { buffer_ += "\r\n"; }
  void Flush() {
    dest_.WriteString(buffer_);
    buffer_.clear();
  }

 private:
  TStream& dest_;
  std::string buffer_;
};

}  // namespace

TRecordTable ReadCsv(std::string_view text, const std::string& file_name) {
  TCsvScanner scanner(text, file_name);
  if (scanner.AtEnd()) return TRecordTable();
  std::vector<std::string> fields;
  for (TFieldValue& name : scanner.ReadRecord()) fields.push_back(std::move(name.text));
  TRecordTable table(std::move(fields));
  while (!scanner.AtEnd()) {
    const int line = scanner.Line();
    std::vector<TFieldValue> record = scanner.ReadRecord();
    if (record.size() != table.Fields().size()) {
      throw scanner.Error(FormatMessage(SCsvFieldCount, {std::to_string(record.size()),
                                                         std::to_string(table.Fields().size())}),
                          line);
    }
    table.Add(std::move(record));
  }
  return table;
}

void WriteCsv(IDataRead& source, TStream& dest) {
  TControlsScope controls(source);
  const int count = source._GetFieldCount();
  if (count <= 0) return;
  TCsvOutput out(dest);
  for (int i = 0; i < count; ++i) out.Field(i == 0, source._GetFieldName(i), false);
  out.EndLine();
  for (source._First(); !source._Eof(); source._Next()) {
    for (int i = 0; i < count; ++i)
      out.Field(i == 0, source._GetFieldValue(i), source._FieldIsNull(i));
    out.EndLine();
  }
  out.Flush();
  controls.Close();
}

}  // namespace kivo::tool
