#include "tools/kivo/DictionaryCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kCR = '\r';
constexpr char kLF = '\n';

// The names of the four fields in use, in the order of the build's roles.
constexpr const char* kRoleNames[4] = {kDDKeyField, kCodePageField, kSeqNoField,
                                       kDisplayValueField};
constexpr int kKeyRole = 0, kCodePageRole = 1, kSeqNoRole = 2, kDisplayValueRole = 3;

// ---- Messages. %s are quoted texts, numbers or places ("line 3", "byte 40").

// The whole file.
constexpr const char* SEmpty = "the file is empty: no fields and no records";
constexpr const char* SNoCodePage = "no record has code page %s";
// Fields.
constexpr const char* SMissingKeyField = "no field %s: the dictionary cannot load (fields: %s)";
constexpr const char* SMissingOptionalField =
    "no field %s: every record has the empty %s (fields: %s)";
constexpr const char* SFieldNamedTwice =
    "%s fields are named %s: the dictionary reads the last of them";
// Records.
constexpr const char* SDuplicate =
    "duplicate hash key: key %s, code page %s, sequence number %s, first at %s; the dictionary "
    "does not load";
// Encodings and flavours.
constexpr const char* SUtf16 =
    "this is UTF-16 text: a dictionary holds the bytes of its texts in the application's code "
    "page; save it in that code page (such as UTF-8), without a byte-order mark";
constexpr const char* SBomHidesField =
    "a UTF-8 byte-order mark (EF BB BF) before the header becomes part of the first field's "
    "name, so the dictionary has no field %s; save the file without it";
constexpr const char* SBom =
    "a UTF-8 byte-order mark (EF BB BF) before the header becomes part of the first field's "
    "name; save the file without it";
constexpr const char* SBinaryAsText =
    "this looks like a binary dictionary (it begins with a field count and a name length): read "
    "it with --reader KivoBinary, or name it .kbf";
constexpr const char* STextAsBinary =
    "this looks like a text dictionary (it begins with %s): read it with --reader KivoTextCSV "
    "or KivoTextDFM, or name it .ktc or .ktf";
constexpr const char* SDfmAsCsv =
    "this looks like the DFM flavour (%s with \"#\" codes outside quotes, the first here): read "
    "it with --reader KivoTextDFM, or name it .ktf";
constexpr const char* SCsvAsDfm =
    "this looks like the CSV flavour (%s with the escapes %s, the first here): read it with "
    "--reader KivoTextCSV, or name it .ktc";
// Line ends and separators.
constexpr const char* SAllLF =
    "lines end in LF alone, not CR LF: the reader finds no end of the header, takes every field "
    "of the file for a field name and reads no records";
constexpr const char* SAllCR =
    "lines end in CR alone, not CR LF: the reader drops the first byte of every record line";
constexpr const char* SHeaderWithoutLineEnd =
    "the header has no line end (separator, CR LF); the file holds no records";
constexpr const char* SHeaderNoSeparator = "no separator after the last field of the header";
constexpr const char* SHeaderLF = "the header ends in LF alone, not CR LF";
constexpr const char* SHeaderOther = "the header does not end in separator, CR LF";
constexpr const char* SHeaderEndsAt = ": the reader takes lines 1 to %s for the header";
constexpr const char* SHeaderNoEnd = ": the reader finds no end of the header and no records";
constexpr const char* SHeaderCR =
    "the header ends in CR alone, not CR LF: the reader drops the first byte of line 2";
constexpr const char* SLineCR =
    "the line ends in CR alone, not CR LF: the reader drops the first byte of line %s";
constexpr const char* SLineLF =
    "the line ends in LF alone, not CR LF: the reader drops the first byte of line %s";
constexpr const char* SLastLineNoLineEnd =
    "the last line has no line end (CR LF); the reader still reads it";
constexpr const char* SLastLineCR =
    "the last line ends in CR without LF; the reader still reads it";
constexpr const char* SLastLineNoSeparator =
    "the last line has no separator after its last field and no line end; the reader still "
    "reads it";
constexpr const char* SNoSeparator =
    "no separator after the last field: the reader reads the line end and what follows as part "
    "of it";
constexpr const char* SFewerFields =
    "%s, the header has %s: the reader takes the missing fields from what follows the line end";
constexpr const char* SMoreFields =
    "%s, the header has %s: the reader reads the rest of the line as the next record";
constexpr const char* SBlankLastLine =
    "blank line at the end: the reader reads it as one more record, whose first field is the "
    "line end";
constexpr const char* SBlankLine =
    "blank line: the reader reads it as the start of the record on line %s, whose first field "
    "then begins with the line end";
constexpr const char* SHeaderBlank = "the first line is blank";
// Quotes and escapes.
constexpr const char* SQuoteOpenToEnd =
    "a quote left open on this line runs the field on to the end of the file";
constexpr const char* SQuoteOpenToLine =
    "a quote left open on this line runs the field on to line %s";
constexpr const char* SLineBreakInValue =
    "a line break inside a quoted value: the reader keeps it, but line ends in a dictionary are "
    "easily changed by editors and version control; the %s flavour writes it as %s";
constexpr const char* SPercentAtEnd =
    "a \"%\" at the end of a field is dropped: write \"%%\" for a percent sign";
constexpr const char* SStrayPercent =
    "%s is no escape: the reader reads it as %s; write \"%%\" for a percent sign (escapes: "
    "\"%%\", \"%0\", \"%c\", \"%n\")";
constexpr const char* SLoneCsvQuote =
    "a single quote inside the value is dropped: it reads as %s; write two quotes for one";
constexpr const char* SDfmTextOutsideQuotes =
    "a single quote inside the value ends the quoted text: it reads as %s; write two quotes "
    "for one";
constexpr const char* SDecodeFails = "the reader fails on this field: %s";
// Binary dictionaries.
constexpr const char* SHeaderTruncated =
    "the data ends inside the header: the reader takes it for a dictionary without records";
constexpr const char* SNegativeFieldCount = "negative field count (%s): the reader fails";
constexpr const char* SFieldCountTooLarge =
    "field count (%s) larger than the data: the reader fails";
constexpr const char* SNegativeNameLength =
    "negative length (%s) of the name of field %s: the reader fails";
constexpr const char* SReaderFails = "the reader fails here: %s";
constexpr const char* SRecordTruncated =
    "the data ends inside record %s (%s left): the reader drops it";
constexpr const char* SBytesWithoutFields =
    "a dictionary without fields has no records: the reader ignores the %s after the header";
constexpr const char* SRecordCount = "the header announces %s, the data holds %s";

// Summary.
constexpr const char* SNotShown = "%s more [%s] not shown";

std::string Number(int64_t n) { return std::to_string(n); }

// "1 record", "2 records".
std::string Counted(int64_t n, const char* singular) {
  return Number(n) + ' ' + singular + (n == 1 ? "" : "s");
}

const char* SeverityName(TSeverity severity) {
  return severity == TSeverity::kError ? "error" : "warning";
}

// "line 3", "byte 40", "record 2".
std::string PlaceName(TPlace place, int64_t where) {
  switch (place) {
    case TPlace::kLine:
      return "line " + Number(where);
    case TPlace::kOffset:
      return "byte " + Number(where);
    case TPlace::kRecord:
      break;
  }
  return "record " + Number(where);
}

// The field names shown in a message.
constexpr int kNamesShown = 8;

// The first kNamesShown of `count` field names `names`, quoted, and how many there are.
std::string QuotedNames(const std::vector<std::string>& names, int count) {
  if (count == 0) return "none";
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + Quoted(name);
  if (count > static_cast<int>(names.size())) out += ", … (" + Number(count) + " in all)";
  return out;
}

// The little-endian 32-bit integer at `offset` of `data`. REQUIRES: 4 bytes there.
int32_t Int32At(std::string_view data, size_t offset) {
  const auto* b = reinterpret_cast<const unsigned char*>(data.data() + offset);
  const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

bool IsLineEnd(char c) { return c == kCR || c == kLF; }

// ---------------------------------------------------------------------------------------------
// The findings of one file: at most kShownPerRule kept per rule and severity, all counted.
class TFindings {
 public:
  // Adds a finding; `message` is called for its text only when it is shown.
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<std::string, F>>>
  void Add(int64_t where, TSeverity severity, const char* rule, F&& message) {
    TTally& tally = Tally(rule, severity);
    ++tally.count;
    if (tally.count <= kShownPerRule) shown_.push_back({where, severity, rule, message()});
  }
  void Add(int64_t where, TSeverity severity, const char* rule, std::string message) {
    Add(where, severity, rule, [&message] { return std::move(message); });
  }

  // Forgets every finding of `rule`.
  void Drop(const char* rule) {
    const auto is_rule = [rule](const auto& x) { return std::strcmp(x.rule, rule) == 0; };
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), is_rule), shown_.end());
    tallies_.erase(std::remove_if(tallies_.begin(), tallies_.end(), is_rule), tallies_.end());
  }

  // Moves the findings into `report`, in order of place, and counts them.
  void MoveInto(TCheckReport& report) {
    std::stable_sort(shown_.begin(), shown_.end(),
                     [](const TFinding& a, const TFinding& b) { return a.where < b.where; });
    report.findings = std::move(shown_);
    for (const TTally& tally : tallies_) {
      (tally.severity == TSeverity::kError ? report.errors : report.warnings) += tally.count;
      if (tally.count > kShownPerRule)
        report.not_shown.push_back({tally.rule, tally.severity, tally.count - kShownPerRule});
    }
  }

 private:
  struct TTally {
    const char* rule;
    TSeverity severity;
    int64_t count;
  };

  TTally& Tally(const char* rule, TSeverity severity) {
    for (TTally& tally : tallies_)
      if (tally.severity == severity && std::strcmp(tally.rule, rule) == 0) return tally;
    tallies_.push_back({rule, severity, 0});
    return tallies_.back();
  }

  std::vector<TFinding> shown_;
  std::vector<TTally> tallies_;  // in the order of their first finding
};

// ---------------------------------------------------------------------------------------------
// Lines of a text: a line ends in CR LF, LF or CR.
class TLineCounter {
 public:
  explicit TLineCounter(std::string_view data) : data_(data) {}

  // The line, from 1, of the byte at `position` (clamped to 0 … size). Cheapest when positions
  // rise from call to call.
  int64_t LineOf(int64_t position) {
    const size_t target =
        static_cast<size_t>(std::clamp<int64_t>(position, 0, static_cast<int64_t>(data_.size())));
    while (pos_ < target) {
      const char* p = data_.data() + pos_;
      const char* const end = data_.data() + target;
      while (p < end && *p != kLF && *p != kCR) ++p;
      pos_ = static_cast<size_t>(p - data_.data());
      if (pos_ < target) {
        if (EndsLine(pos_)) ++line_;
        ++pos_;
      }
    }
    while (pos_ > target) {
      --pos_;
      if (EndsLine(pos_)) --line_;
    }
    return line_;
  }

 private:
  // True when the byte at `i` ends a line: an LF, or a CR without an LF after it.
  bool EndsLine(size_t i) const {
    return data_[i] == kLF || (data_[i] == kCR && (i + 1 >= data_.size() || data_[i + 1] != kLF));
  }

  std::string_view data_;
  size_t pos_ = 0;    // counted up to here
  int64_t line_ = 1;  // the line of pos_
};

// ---------------------------------------------------------------------------------------------
// The text readers, with their decoding made callable. Created over no bytes, they only decode.
class TCsvDecoder final : public TTextCSVStreamDDReader {
 public:
  explicit TCsvDecoder(TMemoryStream&& no_bytes = TMemoryStream())
      : TTextCSVStreamDDReader(no_bytes) {}
  using TTextCSVStreamDDReader::DecodeStrInto;
};

class TDfmDecoder final : public TTextDFMStreamDDReader {
 public:
  explicit TDfmDecoder(TMemoryStream&& no_bytes = TMemoryStream())
      : TTextDFMStreamDDReader(no_bytes) {}
  using TTextDFMStreamDDReader::DecodeStrInto;
};

// A failure of the DFM flavour's decoding: the field's offset and the reader's message.
struct TDecodeError {
  int64_t offset;
  std::string message;
};

// The text reader of one flavour, parsing with the base's own line layout and the flavour's own
// decoding, which tells where each record starts and ends, and which goes on after a field that
// its flavour cannot decode (the flavour's reader would fail there; the field reads as empty).
class TCheckingTextReader final : public TCustomTextStreamDDReader {
 public:
  // Copies and parses `source`.
  TCheckingTextReader(TStream& source, bool dfm) : TCustomTextStreamDDReader(source), dfm_(dfm) {
    Open();
  }

  std::string DecodeStr(std::string_view field) override {
    std::string out;
    DecodeStrInto(field, out);
    return out;
  }

  // The bytes of the source.
  std::string_view Bytes() const { return Data(); }
  // The header's CR, or a position at or past the end when the header has none.
  int64_t HeaderEnd() const { return DataStart() - 1; }
  // The first byte of the current record (the byte after the previous line's LF).
  int64_t RecordStart() const { return record_start_; }
  // The byte after the current record's last field and its separator: its line's CR when the
  // record is one well-formed line. May lie past the end of the data.
  int64_t RecordEnd() const { return Cur() - 1; }
  // The value that the raw bytes `field` of a field decode to (for a message; a field that does
  // not decode gives its raw bytes).
  std::string Decode(std::string_view field) {
    std::string out;
    try {
      if (dfm_) {
        dfm_decoder_.DecodeStrInto(field, out);
      } else {
        csv_decoder_.DecodeStrInto(field, out);
      }
    } catch (const EConvertError&) {
      out.assign(field);
    }
    return out;
  }
  // The decoding failures since the last call of TakeDecodeErrors.
  std::vector<TDecodeError> TakeDecodeErrors() { return std::exchange(decode_errors_, {}); }

 protected:
  void ReadARecord() override {
    record_start_ = Cur() + 1;
    TCustomTextStreamDDReader::ReadARecord();
  }

  void DecodeStrInto(std::string_view field, std::string& out) override {
    try {
      if (dfm_) {
        dfm_decoder_.DecodeStrInto(field, out);
      } else {
        csv_decoder_.DecodeStrInto(field, out);
      }
    } catch (const EConvertError& e) {
      decode_errors_.push_back({field.data() - Data().data(), e.Message()});
      out.clear();
    }
  }

 private:
  bool dfm_;
  TCsvDecoder csv_decoder_;
  TDfmDecoder dfm_decoder_;
  int64_t record_start_ = 0;
  std::vector<TDecodeError> decode_errors_;
};

// ---------------------------------------------------------------------------------------------
// What every format shares: the fields in use, and each record's hash key, code page and
// translation.
class TRecordCheck {
 public:
  TRecordCheck(TCheckReport& report, TFindings& findings) : report_(report), findings_(findings) {}

  // Finds the four fields as the dictionary's build does (letter case ignored, the last of a
  // name wins) and, when `report`, reports those missing or named twice, at `where`.
  void FindFields(IDataRead& reader, int64_t where, bool report = true) {
    std::vector<std::string> names;  // the first kNamesShown
    int named[4] = {0, 0, 0, 0};
    const int count = reader._GetFieldCount();
    for (int i = 0; i < count; ++i) {
      const std::string& name = reader._GetFieldName(i);
      if (i < kNamesShown) names.push_back(name);
      for (int role = 0; role < 4; ++role) {
        if (AnsiSameText(name, kRoleNames[role])) {
          column_[role] = i;
          ++named[role];
          break;
        }
      }
    }
    if (count == 0 || !report) return;  // (an empty file is reported as such)
    for (int role = 0; role < 4; ++role) {
      if (named[role] > 1) {
        findings_.Add(where, TSeverity::kWarning, "field-name", [&] {
          return FormatMessage(SFieldNamedTwice, {Number(named[role]), Quoted(kRoleNames[role])});
        });
      }
    }
    for (const int role : {kKeyRole, kDisplayValueRole}) {
      if (column_[role] < 0) {
        findings_.Add(where, TSeverity::kError, "missing-field", [&] {
          return FormatMessage(SMissingKeyField,
                               {Quoted(kRoleNames[role]), QuotedNames(names, count)});
        });
      }
    }
    for (const int role : {kCodePageRole, kSeqNoRole}) {
      if (column_[role] < 0) {
        findings_.Add(where, TSeverity::kWarning, "missing-field", [&] {
          return FormatMessage(
              SMissingOptionalField,
              {Quoted(kRoleNames[role]), role == kCodePageRole ? "code page" : "sequence number",
               QuotedNames(names, count)});
        });
      }
    }
  }

  // Takes the reader's current record, found at `where`: counts it, enters it in the index
  // (reporting a duplicate when `duplicates`) and, when `translation` and it is translated,
  // checks its translation against its key.
  void Add(IDataRead& reader, int64_t where, bool duplicates, bool translation) {
    static const std::string empty;
    const std::string& key =
        column_[kKeyRole] >= 0 ? reader._GetFieldValue(column_[kKeyRole]) : empty;
    const std::string& code_page =
        column_[kCodePageRole] >= 0 ? reader._GetFieldValue(column_[kCodePageRole]) : empty;
    const std::string& seq_no =
        column_[kSeqNoRole] >= 0 ? reader._GetFieldValue(column_[kSeqNoRole]) : empty;
    const std::string& display_value =
        column_[kDisplayValueRole] >= 0 ? reader._GetFieldValue(column_[kDisplayValueRole]) : empty;
    const bool untranslated = display_value.empty();
    ++report_.records;
    if (count_ == nullptr || code_page != last_code_page_) {
      count_ = &report_.code_pages[code_page];
      last_code_page_ = code_page;
    }
    ++count_->records;
    ++(untranslated ? count_->untranslated : count_->translated);

    hash_key_.assign(key).append(1, '\t').append(code_page).append(1, '\t').append(seq_no);
    const TDictionaryIndex::TRecord* first = report_.index.Add(hash_key_, {where, untranslated});
    // Without a key field every record has the empty key: the missing field is the finding.
    if (first != nullptr && duplicates && column_[kKeyRole] >= 0) {
      findings_.Add(where, TSeverity::kError, "duplicate", [&] {
        return FormatMessage(SDuplicate, {Quoted(key), Quoted(code_page), Quoted(seq_no),
                                          PlaceName(report_.place, first->where)});
      });
    }
    if (translation) CompareTranslation(key, display_value, where);
  }

  // The field index of the key and of the display value, or -1.
  int KeyColumn() const { return column_[kKeyRole]; }
  int DisplayValueColumn() const { return column_[kDisplayValueRole]; }

  // Compares a record's `translation` with its `key`, found at `where`, when both fields exist
  // and it is translated.
  void CompareTranslation(std::string_view key, std::string_view translation, int64_t where) {
    if (translation.empty() || column_[kKeyRole] < 0 || column_[kDisplayValueRole] < 0) return;
    rule_findings_.clear();
    CheckTranslation(key, translation, scratch_, rule_findings_);
    for (TRuleFinding& finding : rule_findings_)
      findings_.Add(where, finding.severity, finding.rule, std::move(finding.message));
  }

 private:
  TCheckReport& report_;
  TFindings& findings_;
  int column_[4] = {-1, -1, -1, -1};  // field index of each role, or -1
  std::string hash_key_;              // reused from record to record
  std::string last_code_page_;        // the code page of count_
  TCodePageCount* count_ = nullptr;   // the count of the previous record's code page
  TRuleScratch scratch_;
  std::vector<TRuleFinding> rule_findings_;
};

// The index's room for the records of a source of `size` bytes that announces `announced`
// records, each taking at least `min_bytes`: never more than the data can hold.
size_t IndexRoom(int64_t announced, size_t size, size_t min_bytes) {
  if (announced <= 0) return 0;
  return std::min(static_cast<size_t>(announced), size / std::max<size_t>(min_bytes, 1));
}

// ---------------------------------------------------------------------------------------------
// Text dictionaries.

// How a line of a text dictionary ends.
enum class TLineEnd { kCRLF, kLF, kCR, kNone };

// One line of a text dictionary as written: its bytes up to a line end outside quotes (a line
// end inside quotes belongs to a value).
struct TTextLine {
  int64_t start = 0;      // its first byte
  int64_t end = 0;        // its line end, or the end of the data
  int64_t next = 0;       // the first byte of the following line
  int64_t line = 0;       // the line number of start
  int64_t next_line = 0;  // the line number of next
  int fields = 0;         // separators outside quotes, and one more when `partial`
  bool partial = false;   // bytes follow the last separator
  TLineEnd ending = TLineEnd::kNone;
  bool clean = true;        // no trap in its fields: its values read as written
  bool quote_open = false;  // a quote is left open: the line runs to the end of the data
};

// Checks a text dictionary in two passes that go along together: the lines as written, each
// checked for its fields, separators, line end, escapes and quotes; and the records as the
// reader reads them, each placed on its line and, when it is exactly a line that is as it should
// be, checked for its translation.
class TTextCheck {
 public:
  TTextCheck(TStream& source, bool dfm, TCheckReport& report, TFindings& findings)
      : reader_(source, dfm),
        data_(reader_.Bytes()),
        size_(static_cast<int64_t>(data_.size())),
        dfm_(dfm),
        lines_(data_),
        findings_(findings),
        records_(report, findings) {
    report.index.Reserve(IndexRoom(reader_.RecordCount(), data_.size(),
                                   static_cast<size_t>(reader_.FieldCount()) + 2));
  }

  void Run() {
    if (size_ == 0) {
      findings_.Add(kWholeFile, TSeverity::kWarning, "empty", SEmpty);
      return;
    }
    const bool garbled = CheckEncoding();
    const std::vector<TDecodeError> header_errors = reader_.TakeDecodeErrors();
    if (!garbled) {
      CheckLineEnds();
      bom_ = data_.substr(0, 3) == "\xEF\xBB\xBF";
      const TTextLine header = ScanLine(0, 1, true);
      fields_ = header.fields;
      CheckHeaderLine(header);
      for (const TDecodeError& error : header_errors)
        if (error.offset <= reader_.HeaderEnd()) ReportDecodeError(error);
      CheckBom();
      records_.FindFields(reader_, 1);
      scan_next_ = header.next;
      scan_line_ = header.next_line;
      scan_done_ = scan_next_ >= size_;
    }
    TControlsScope controls(reader_);
    for (reader_._First(); !reader_._Eof(); reader_._Next()) {
      const int64_t start = reader_.RecordStart();
      const std::vector<TDecodeError> errors = reader_.TakeDecodeErrors();
      bool as_written = false;
      if (!garbled) {
        for (const TDecodeError& error : errors) ReportDecodeError(error);
        as_written = ScanTo(start);
      }
      const int64_t line = as_written ? last_.line : lines_.LineOf(start);
      records_.Add(reader_, line, !garbled, as_written);
    }
    controls.Close();
    if (garbled) return;
    ScanTo(size_);
    ReportFlavour();
  }

 private:
  // UTF-16 text or a binary dictionary, which the text reader reads as garbage: reports it and
  // returns true.
  bool CheckEncoding() {
    const auto byte = [this](int64_t i) {
      return i < size_ ? static_cast<unsigned char>(data_[static_cast<size_t>(i)]) : 0x100;
    };
    if (size_ >= 8) {
      const int32_t fields = Int32At(data_, 0);
      const int32_t name_length = Int32At(data_, 4);
      if (fields >= 1 && fields <= 4096 && name_length >= 0 && name_length <= size_ - 8) {
        findings_.Add(1, TSeverity::kError, "flavour", SBinaryAsText);
        return true;
      }
    }
    const bool bom16 = (byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF);
    const bool le16 = byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0;
    const bool be16 = byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0;
    if (bom16 || le16 || be16) {
      findings_.Add(1, TSeverity::kError, "encoding", SUtf16);
      return true;
    }
    return false;
  }

  // A UTF-8 byte-order mark, which becomes part of the first field's name.
  void CheckBom() {
    if (!bom_ || reader_.FieldCount() == 0) return;
    const std::string& name = reader_._GetFieldName(0);
    const std::string_view rest = std::string_view(name).substr(std::min<size_t>(3, name.size()));
    for (const char* role : kRoleNames) {
      if (AnsiSameText(rest, role)) {
        findings_.Add(1, TSeverity::kError, "encoding",
                      FormatMessage(SBomHidesField, {Quoted(role)}));
        return;
      }
    }
    findings_.Add(1, TSeverity::kWarning, "encoding", SBom);
  }

  // A file whose lines all end in LF alone or all in CR alone: reported once, for the file.
  void CheckLineEnds() {
    int64_t crlf = 0, lf = 0, cr = 0;
    for (int64_t p = NextLineEnd(0); p < size_; p = NextLineEnd(p + 1)) {
      if (data_[static_cast<size_t>(p)] == kLF) {
        ++lf;
      } else if (p + 1 < size_ && data_[static_cast<size_t>(p + 1)] == kLF) {
        ++crlf;
        ++p;
      } else {
        ++cr;
      }
    }
    if (crlf > 0) return;
    if (lf > 0 && cr == 0) {
      findings_.Add(1, TSeverity::kError, "line-end", SAllLF);
      line_ends_reported_ = true;
    } else if (lf == 0 && (cr > 1 || (cr == 1 && data_.back() != kCR))) {
      // (A single CR at the very end only ends a header without records.)
      findings_.Add(1, TSeverity::kError, "line-end", SAllCR);
      line_ends_reported_ = true;
    }
  }

  // The first CR or LF at or after `p`, or the size.
  int64_t NextLineEnd(int64_t p) const {
    while (p < size_ && !IsLineEnd(data_[static_cast<size_t>(p)])) ++p;
    return p;
  }

  // True when the byte at `p` ends a line: an LF, or a CR without an LF after it.
  bool EndsLine(int64_t p) const {
    const char b = data_[static_cast<size_t>(p)];
    return b == kLF || (b == kCR && (p + 1 >= size_ || data_[static_cast<size_t>(p + 1)] != kLF));
  }

  // Reads the line that starts at `start` on line `line`, checking the traps in its fields.
  TTextLine ScanLine(int64_t start, int64_t line, bool header) {
    TTextLine l;
    l.start = start;
    l.line = line;
    field_ranges_.clear();
    int64_t field_start = start;
    int64_t field_line = line;    // the line of field_start
    int64_t current_line = line;  // the line of p
    int64_t quoted_break = -1;    // the first line end inside quotes of the current field
    int separators = 0;
    bool inside = false;
    int64_t p = start;
    for (; p < size_; ++p) {
      const char b = data_[static_cast<size_t>(p)];
      if (b == kQuote) {
        inside = !inside;
      } else if (b == kSeparator && !inside) {
        if (!CheckField(field_start, p, field_line, current_line, quoted_break, separators, header))
          l.clean = false;
        field_ranges_.emplace_back(field_start, p);
        ++separators;
        field_start = p + 1;
        field_line = current_line;
        quoted_break = -1;
      } else if (IsLineEnd(b)) {
        if (!inside) break;
        if (quoted_break < 0) quoted_break = p;
        if (EndsLine(p)) ++current_line;
      }
    }
    l.end = p;
    l.partial = p > field_start;
    if (inside) {
      findings_.Add(field_line, TSeverity::kError, "quote", SQuoteOpenToEnd);
      l.clean = false;
      l.quote_open = true;
    } else if (l.partial && !CheckField(field_start, p, field_line, current_line, quoted_break,
                                        separators, header)) {
      l.clean = false;
    }
    if (l.partial) field_ranges_.emplace_back(field_start, p);
    l.fields = separators + (l.partial ? 1 : 0);
    l.next_line = current_line + 1;
    if (p >= size_) {
      l.ending = TLineEnd::kNone;
      l.next = size_;
      l.next_line = current_line;
    } else if (data_[static_cast<size_t>(p)] == kLF) {
      l.ending = TLineEnd::kLF;
      l.next = p + 1;
    } else if (p + 1 < size_ && data_[static_cast<size_t>(p + 1)] == kLF) {
      l.ending = TLineEnd::kCRLF;
      l.next = p + 2;
    } else {
      l.ending = TLineEnd::kCR;
      l.next = p + 1;
    }
    return l;
  }

  // The header must be one line of fields, each followed by a separator, ending in CR LF.
  void CheckHeaderLine(const TTextLine& header) {
    // What the reader makes of a header that does not end so, said after the first problem.
    const int64_t header_cr = reader_.HeaderEnd();
    std::string consequence;
    if (header_cr >= size_) {
      consequence = SHeaderNoEnd;
    } else if (header_cr != header.end) {
      consequence = FormatMessage(SHeaderEndsAt, {Number(lines_.LineOf(header_cr))});
    }
    const auto report = [&](const char* rule, const char* what) {
      findings_.Add(1, TSeverity::kError, rule, what + std::exchange(consequence, ""));
    };
    if (header.quote_open) return;  // reported as such
    if (header.ending == TLineEnd::kNone) {
      findings_.Add(1, TSeverity::kWarning, "line-end", SHeaderWithoutLineEnd);
      return;
    }
    if (header.start == header.end) {
      report("blank-line", SHeaderBlank);
    } else if (header.partial) {
      report("separator", SHeaderNoSeparator);
    }
    if (line_ends_reported_) return;
    if (header.ending == TLineEnd::kLF) {
      report("line-end", SHeaderLF);
    } else if (header.ending == TLineEnd::kCR) {
      report("line-end", SHeaderCR);
    } else if (!consequence.empty()) {
      report("fields", SHeaderOther);
    }
  }

  // Reads the lines up to and including the one that starts at `position` (the reader's
  // current record; the size for the lines after the last record), checking each. Returns true
  // when a line starts there that is as it should be and the reader's record is exactly that
  // line, whose translation the caller compares with the reader's values. Another line as it
  // should be has its translation compared here, with its own values as written.
  bool ScanTo(int64_t position) {
    bool as_written = false;
    while (!scan_done_ && scan_next_ <= position) {
      last_ = ScanLine(scan_next_, scan_line_, false);
      CheckRecordLine(last_);
      scan_next_ = last_.next;
      scan_line_ = last_.next_line;
      scan_done_ = scan_done_ || scan_next_ >= size_;
      if (!last_well_formed_ || !last_.clean) continue;
      as_written =
          last_.start == position && (reader_.RecordEnd() == last_.end || last_.end == size_);
      if (!as_written) CompareLineTranslation();
    }
    return as_written;
  }

  // Compares the translation of the line scanned last, a line as it should be that the reader
  // does not read as one record, with its key, both decoded from the line.
  void CompareLineTranslation() {
    const int key = records_.KeyColumn();
    const int translation = records_.DisplayValueColumn();
    if (fields_ != reader_.FieldCount() || key < 0 || translation < 0) return;
    const auto field = [this](int i) {
      const auto [from, to] = field_ranges_[static_cast<size_t>(i)];
      return to > from ? reader_.Decode(data_.substr(static_cast<size_t>(from),
                                                     static_cast<size_t>(to - from)))
                       : std::string();
    };
    records_.CompareTranslation(field(key), field(translation), last_.line);
  }

  // A record line: a blank line, the number of fields, the separator after the last one, the
  // line end.
  void CheckRecordLine(const TTextLine& l) {
    last_well_formed_ = false;
    if (l.start == l.end) {
      if (NextNotLineEnd(l.start) >= size_) {
        findings_.Add(l.line, TSeverity::kWarning, "blank-line", SBlankLastLine);
        scan_done_ = true;
      } else {
        findings_.Add(l.line, TSeverity::kError, "blank-line",
                      [&] { return FormatMessage(SBlankLine, {Number(l.next_line)}); });
      }
      return;
    }
    if (fields_ == 0 || l.quote_open) return;
    if (l.partial && l.fields == fields_) {
      if (l.ending == TLineEnd::kNone) {
        findings_.Add(l.line, TSeverity::kWarning, "separator", SLastLineNoSeparator);
      } else {
        findings_.Add(l.line, TSeverity::kError, "separator", SNoSeparator);
      }
    } else if (l.fields != fields_) {
      findings_.Add(l.line, TSeverity::kError, "fields", [&] {
        return FormatMessage(l.fields < fields_ ? SFewerFields : SMoreFields,
                             {Counted(l.fields, "field"), Number(fields_)});
      });
    }
    last_well_formed_ = l.fields == fields_ && (!l.partial || l.ending == TLineEnd::kNone);
    if (l.ending == TLineEnd::kNone && !l.partial) {
      findings_.Add(l.line, TSeverity::kWarning, "line-end", SLastLineNoLineEnd);
    } else if (l.ending == TLineEnd::kCR && l.next >= size_ && !line_ends_reported_) {
      findings_.Add(l.line, TSeverity::kWarning, "line-end", SLastLineCR);
    } else if ((l.ending == TLineEnd::kCR || l.ending == TLineEnd::kLF) && !line_ends_reported_) {
      findings_.Add(l.line, TSeverity::kError, "line-end", [&] {
        return FormatMessage(l.ending == TLineEnd::kCR ? SLineCR : SLineLF, {Number(l.next_line)});
      });
    }
  }

  // The first byte at or after `p` that is neither CR nor LF, or the size.
  int64_t NextNotLineEnd(int64_t p) const {
    while (p < size_ && IsLineEnd(data_[static_cast<size_t>(p)])) ++p;
    return p;
  }

  // The traps in the raw bytes [from, to) of field `index` of a line (of the header when
  // `header`), which starts on `line` and ends on `last_line`; `quoted_break` is its first line
  // end inside quotes (or -1). Returns false when the field does not read as written.
  bool CheckField(int64_t from, int64_t to, int64_t line, int64_t last_line, int64_t quoted_break,
                  int index, bool header) {
    // Null, or the name behind a byte-order mark, which is reported apart.
    if (to <= from || (header && index == 0 && bom_)) return true;
    const std::string_view field =
        data_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    // The common field, in both flavours: quote, text without quotes or "%", quote.
    if (quoted_break < 0 && field.size() >= 2 && field.front() == kQuote &&
        field.back() == kQuote) {
      const std::string_view inner = field.substr(1, field.size() - 2);
      if (inner.find(kQuote) == std::string_view::npos && inner.find('%') == std::string_view::npos)
        return true;
    }
    const auto add = [&](TSeverity severity, const char* rule, auto&& message) {
      findings_.Add(line, severity, rule,
                    [&] { return FieldLabel(index, header) + ": " + std::string(message()); });
    };
    if (quoted_break >= 0) {
      const bool open = dfm_ ? FindTextOutsideDfmQuotes(field, kQuote) != std::string_view::npos
                             : FindLoneCsvQuote(field, kQuote) != std::string_view::npos;
      if (open) {
        add(TSeverity::kError, "quote",
            [&] { return FormatMessage(SQuoteOpenToLine, {Number(last_line)}); });
        return false;
      }
      add(TSeverity::kWarning, "line-break", [&] {
        return dfm_ ? FormatMessage(SLineBreakInValue, {"DFM", "#13#10"})
                    : FormatMessage(SLineBreakInValue, {"CSV", "%c%n"});
      });
      return true;
    }
    if (dfm_) {
      if (LooksLikeCsvField(field)) NoteFlavour(line, field);
      if (FindTextOutsideDfmQuotes(field, kQuote) == std::string_view::npos) return true;
      add(TSeverity::kError, "quote",
          [&] { return FormatMessage(SDfmTextOutsideQuotes, {Quoted(reader_.Decode(field))}); });
      return false;
    }
    if (LooksLikeDfmField(field, kQuote)) {
      NoteFlavour(line, field);
      return false;
    }
    bool clean = true;
    const size_t percent = FindStrayPercent(field, kQuote);
    if (percent != std::string_view::npos) {
      clean = false;
      if (percent + 1 == field.size()) {
        add(TSeverity::kError, "escape", [] { return SPercentAtEnd; });
      } else {
        add(TSeverity::kError, "escape", [&] {
          return FormatMessage(SStrayPercent, {Quoted(field.substr(percent, 2)),
                                               Quoted(field.substr(percent + 1, 1))});
        });
      }
    }
    if (FindLoneCsvQuote(field, kQuote) != std::string_view::npos) {
      clean = false;
      add(TSeverity::kError, "quote",
          [&] { return FormatMessage(SLoneCsvQuote, {Quoted(reader_.Decode(field))}); });
    }
    return clean;
  }

  // "field "DDKey"" for field `index` of a record line; "header field 1" for one of the header.
  std::string FieldLabel(int index, bool header) {
    if (header || index >= reader_.FieldCount() || fields_ != reader_.FieldCount())
      return (header ? "header field " : "field ") + Number(index + 1);
    return "field " + Quoted(reader_._GetFieldName(index));
  }

  void ReportDecodeError(const TDecodeError& error) {
    findings_.Add(lines_.LineOf(error.offset), TSeverity::kError, "escape",
                  [&] { return FormatMessage(SDecodeFails, {error.message}); });
  }

  // A field of the other flavour.
  void NoteFlavour(int64_t line, std::string_view field) {
    if (flavour_fields_++ > 0) return;
    flavour_line_ = line;
    flavour_sample_ = field.find("%c%n") != std::string_view::npos ? "\"%c%n\"" : "\"%%s\"";
  }

  // Reports a file of the other flavour. Its values are misread, so what was found in them
  // goes: the quotes and, in a DFM-flavour file read as CSV, the escapes, and the findings about
  // translations.
  void ReportFlavour() {
    if (flavour_fields_ == 0) return;
    for (const char* rule : {"quote", "placeholders", "accelerator", "spaces", "punctuation"})
      findings_.Drop(rule);
    if (dfm_) {
      findings_.Add(flavour_line_, TSeverity::kError, "flavour",
                    FormatMessage(SCsvAsDfm, {Counted(flavour_fields_, "field"), flavour_sample_}));
      return;
    }
    findings_.Drop("escape");
    findings_.Add(flavour_line_, TSeverity::kError, "flavour",
                  FormatMessage(SDfmAsCsv, {Counted(flavour_fields_, "field")}));
  }

  TCheckingTextReader reader_;
  std::string_view data_;
  int64_t size_;
  bool dfm_;
  TLineCounter lines_;  // the lines of the reader's records
  TFindings& findings_;
  TRecordCheck records_;
  bool bom_ = false;                 // a UTF-8 byte-order mark comes first
  bool line_ends_reported_ = false;  // every line ends wrong, said once for the file
  int fields_ = 0;                   // the fields of the header as written
  int64_t scan_next_ = 0;            // the next line to scan
  int64_t scan_line_ = 0;            // its line number
  bool scan_done_ = true;            // no line is left to scan
  TTextLine last_;                   // the line scanned last
  std::vector<std::pair<int64_t, int64_t>> field_ranges_;  // its fields' bytes [from, to)
  bool last_well_formed_ = false;  // it has the header's fields, each with its separator
  int64_t flavour_fields_ = 0;     // fields written in the other flavour
  int64_t flavour_line_ = 0;       // the first of them
  std::string flavour_sample_;     // an escape of the CSV flavour seen in a DFM-flavour file
};

// ---------------------------------------------------------------------------------------------
// Binary dictionaries.
class TBinaryCheck {
 public:
  TBinaryCheck(TMemoryStream& source, const TStreamDDReaderClass& reader_class,
               TCheckReport& report, TFindings& findings)
      : source_(source),
        reader_class_(reader_class),
        data_(source.Bytes()),
        size_(static_cast<int64_t>(data_.size())),
        report_(report),
        findings_(findings),
        records_(report, findings) {}

  void Run() {
    if (size_ == 0) {
      findings_.Add(kWholeFile, TSeverity::kWarning, "empty", SEmpty);
      return;
    }
    const bool header_read = CheckHeader();
    if (!header_read && LooksLikeText()) {
      findings_.Drop("malformed");
      findings_.Drop("truncated");
      findings_.Add(0, TSeverity::kError, "flavour",
                    [&] { return FormatMessage(STextAsBinary, {Quoted(data_.substr(0, 8))}); });
      return;
    }
    std::unique_ptr<TCustomStreamDDReader> reader;
    try {
      reader = reader_class_.create(source_);
    } catch (const Exception& e) {
      // When the header was walked whole, the reader fails on the first record; else on what
      // the walk has reported.
      if (header_read) {
        findings_.Add(data_start_, TSeverity::kError, "malformed",
                      FormatMessage(SReaderFails, {e.Message()}));
      }
      return;
    }
    records_.FindFields(*reader, 0, header_read);
    report_.index.Reserve(IndexRoom(reader->RecordCount(), data_.size(),
                                    4 * static_cast<size_t>(reader->FieldCount())));
    TControlsScope controls(*reader);
    int64_t offset = data_start_;
    int64_t records = 0;
    try {
      for (reader->_First(); !reader->_Eof(); reader->_Next()) {
        records_.Add(*reader, offset, true, true);
        ++records;
        offset += RecordBytes(*reader);
      }
    } catch (const Exception& e) {
      findings_.Add(offset, TSeverity::kError, "malformed",
                    FormatMessage(SReaderFails, {e.Message()}));
      return;
    }
    controls.Close();
    if (!header_read) return;
    if (reader->FieldCount() == 0 && offset < size_) {
      findings_.Add(offset, TSeverity::kError, "malformed", [&] {
        return FormatMessage(SBytesWithoutFields, {Counted(size_ - offset, "byte")});
      });
    } else if (offset < size_) {
      findings_.Add(offset, TSeverity::kError, "truncated", [&] {
        return FormatMessage(SRecordTruncated,
                             {Number(records + 1), Counted(size_ - offset, "byte")});
      });
    }
    if (records != announced_) {
      findings_.Add(count_offset_, TSeverity::kWarning, "record-count", [&] {
        return FormatMessage(SRecordCount,
                             {Counted(announced_, "record"), Counted(records, "record")});
      });
    }
  }

 private:
  // Walks the header as the reader does; reports what keeps it from being read whole. Returns
  // true when it is read whole.
  bool CheckHeader() {
    int64_t pos = 0;
    const auto truncated = [&] {
      findings_.Add(pos, TSeverity::kError, "truncated", SHeaderTruncated);
      return false;
    };
    if (size_ < 4) return truncated();
    const int32_t fields = Int32At(data_, 0);
    if (fields < 0) {
      findings_.Add(0, TSeverity::kError, "malformed",
                    FormatMessage(SNegativeFieldCount, {Number(fields)}));
      return false;
    }
    if (fields > (size_ - 4) / 4) {
      findings_.Add(0, TSeverity::kError, "malformed",
                    FormatMessage(SFieldCountTooLarge, {Number(fields)}));
      return false;
    }
    pos = 4;
    for (int32_t i = 0; i < fields; ++i) {
      if (size_ - pos < 4) return truncated();
      const int32_t length = Int32At(data_, static_cast<size_t>(pos));
      if (length < 0) {
        findings_.Add(pos, TSeverity::kError, "malformed",
                      FormatMessage(SNegativeNameLength, {Number(length), Number(i + 1)}));
        return false;
      }
      if (length > size_ - pos - 4) return truncated();
      pos += 4 + length;
    }
    if (size_ - pos < 4) return truncated();
    announced_ = Int32At(data_, static_cast<size_t>(pos));
    count_offset_ = pos;
    data_start_ = pos + 4;
    return true;
  }

  // True when the data begins like a text dictionary: a quote, or four printable ASCII bytes.
  bool LooksLikeText() const {
    if (data_[0] == kQuote) return true;
    if (size_ < 4) return false;
    return std::all_of(data_.begin(), data_.begin() + 4, [](char c) { return c >= 32 && c < 127; });
  }

  // The bytes of the reader's current record: a length per value and the bytes of the others.
  static int64_t RecordBytes(TCustomStreamDDReader& reader) {
    int64_t bytes = 0;
    for (int i = 0; i < reader.FieldCount(); ++i)
      bytes +=
          4 + (reader._FieldIsNull(i) ? 0 : static_cast<int64_t>(reader._GetFieldValue(i).size()));
    return bytes;
  }

  TMemoryStream& source_;
  const TStreamDDReaderClass& reader_class_;
  std::string_view data_;
  int64_t size_;
  TCheckReport& report_;
  TFindings& findings_;
  TRecordCheck records_;
  int64_t announced_ = 0;     // the record count of the header
  int64_t count_offset_ = 0;  // where the header holds it
  int64_t data_start_ = 0;    // the first record
};

// Any other reader: the fields and the records, by record number.
void CheckOther(TStream& source, const TStreamDDReaderClass& reader_class, TCheckReport& report,
                TFindings& findings) {
  try {
    std::unique_ptr<TCustomStreamDDReader> reader = reader_class.create(source);
    TRecordCheck records(report, findings);
    records.FindFields(*reader, kWholeFile);
    TControlsScope controls(*reader);
    for (reader->_First(); !reader->_Eof(); reader->_Next())
      records.Add(*reader, reader->_GetRecordNo(), true, true);
    controls.Close();
  } catch (const Exception& e) {
    findings.Add(kWholeFile, TSeverity::kError, "malformed",
                 FormatMessage(SReaderFails, {e.Message()}));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const TDictionaryIndex::TRecord* TDictionaryIndex::Add(const std::string& hash_key,
                                                       TRecord record) {
  const auto [it, added] = records_.try_emplace(hash_key, record);
  return added ? nullptr : &it->second;
}

const TDictionaryIndex::TRecord* TDictionaryIndex::Find(std::string_view key,
                                                        std::string_view code_page,
                                                        std::string_view seq_no) const {
  std::string hash_key;
  hash_key.reserve(key.size() + code_page.size() + seq_no.size() + 2);
  hash_key.append(key).append(1, '\t').append(code_page).append(1, '\t').append(seq_no);
  const auto it = records_.find(hash_key);
  return it == records_.end() ? nullptr : &it->second;
}

namespace {

// The finding "code-page" when no record of `report` has the code page that `options` asks for.
void CheckCodePage(const TCheckReport& report, const TCheckOptions& options, TFindings& findings) {
  if (options.code_page && report.code_pages.count(*options.code_page) == 0) {
    findings.Add(kWholeFile, TSeverity::kError, "code-page",
                 FormatMessage(SNoCodePage, {Quoted(*options.code_page)}));
  }
}

}  // namespace

TCheckReport CheckDictionary(TStream& source, const TStreamDDReaderClass& reader_class,
                             const TCheckOptions& options) {
  TCheckReport report;
  TFindings findings;
  if (reader_class.cls == TTextCSVStreamDDReader::StaticClass() ||
      reader_class.cls == TTextDFMStreamDDReader::StaticClass()) {
    report.place = TPlace::kLine;
    TTextCheck(source, reader_class.cls == TTextDFMStreamDDReader::StaticClass(), report, findings)
        .Run();
  } else if (reader_class.cls == TBinaryStreamDDReader::StaticClass()) {
    // The header is walked before the reader is made, which may fail on it.
    TMemoryStream bytes;
    bytes.LoadFromStream(source);
    bytes.SetPosition(0);
    report.place = TPlace::kOffset;
    TBinaryCheck(bytes, reader_class, report, findings).Run();
  } else {
    report.place = TPlace::kRecord;
    CheckOther(source, reader_class, report, findings);
  }
  CheckCodePage(report, options, findings);
  findings.MoveInto(report);
  return report;
}

TCheckReport CheckRecords(IDataRead& records, const TCheckOptions& options) {
  TCheckReport report;
  report.place = TPlace::kRecord;
  TFindings findings;
  TRecordCheck check(report, findings);
  check.FindFields(records, kWholeFile);
  TControlsScope controls(records);
  int64_t number = 0;
  for (records._First(); !records._Eof(); records._Next()) check.Add(records, ++number, true, true);
  controls.Close();
  CheckCodePage(report, options, findings);
  findings.MoveInto(report);
  return report;
}

void WriteReport(std::ostream& out, const std::string& file_name, const TCheckReport& report) {
  for (const TFinding& finding : report.findings) {
    out << file_name;
    if (finding.where != kWholeFile) out << ':' << finding.where;
    out << ": " << SeverityName(finding.severity) << ": " << finding.message << " [" << finding.rule
        << "]\n";
  }
  for (const TNotShown& rest : report.not_shown) {
    out << file_name << ": " << SeverityName(rest.severity) << ": "
        << FormatMessage(SNotShown, {Number(rest.count), rest.rule}) << '\n';
  }
  out << file_name << ": " << Counted(report.errors, "error") << ", "
      << Counted(report.warnings, "warning") << "; " << Counted(report.records, "record") << '\n';
  for (const auto& [code_page, count] : report.code_pages) {
    out << "  code page " << Quoted(code_page) << ": " << Counted(count.records, "record") << ", "
        << count.translated << " translated, " << count.untranslated << " untranslated\n";
  }
}

TFormCoverage CoverTexts(const std::vector<std::string>& texts, const TDictionaryIndex& index,
                         const std::string& code_page, const std::string& seq_no) {
  TFormCoverage coverage;
  std::unordered_set<std::string_view> seen;
  for (const std::string& text : texts) {
    if (text.empty() || !seen.insert(text).second) continue;
    ++coverage.texts;
    const TDictionaryIndex::TRecord* record = index.Find(text, code_page, seq_no);
    if (record == nullptr) {
      coverage.missing.push_back(text);
    } else {
      ++coverage.answered;
      if (record->untranslated) ++coverage.empty;
    }
  }
  return coverage;
}

void WriteCoverage(std::ostream& out, const std::string& form, const TFormCoverage& coverage,
                   const std::string& code_page, const std::string& seq_no) {
  out << "  form " << Quoted(form) << ": " << Counted(coverage.texts, "text") << ", "
      << coverage.answered << " answered";
  if (coverage.empty > 0) out << " (" << coverage.empty << " of them empty)";
  out << ", " << coverage.missing.size() << " missing (code page " << Quoted(code_page)
      << ", sequence number " << Quoted(seq_no) << ")\n";
  for (const std::string& text : coverage.missing) out << "    missing " << Quoted(text) << '\n';
}

}  // namespace kivo::tool
