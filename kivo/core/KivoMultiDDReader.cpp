/*
 * Implements the stream record readers. The base copies the whole stream into memory and keeps the
 * current record as three parallel arrays: names, values and null flags. The text readers scan
 * that copy with an offset cursor and split fields on the separator outside quoted text. They hand
 * each field's bytes to the flavour's DecodeStrInto. The binary reader walks 32-bit little-endian
 * lengths, checks a whole record before committing it, and raises through ThrowMalformed on
 * impossible lengths; each concrete constructor parses the header and ends on the first record.
 */
#include "kivo/core/KivoMultiDDReader.h"

#include <cstring>
#include <limits>
#include <utility>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TCustomDDReader) {}
KIVO_DESCRIBE_CLASS(TCustomStreamDDReader) {}
KIVO_DESCRIBE_CLASS(TCustomTextStreamDDReader) {}
KIVO_DESCRIBE_CLASS(TTextCSVStreamDDReader) {}
KIVO_DESCRIBE_CLASS(TTextDFMStreamDDReader) {}
KIVO_DESCRIBE_CLASS(TBinaryStreamDDReader) {}

namespace {

// Reasons of SMalformedBinaryDictionary; %d is the offending integer.
constexpr const char* SNegativeFieldCount = "negative field count (%d)";
constexpr const char* SFieldCountTooLarge = "field count (%d) larger than the data";
constexpr const char* SNegativeNameLength = "negative name length (%d)";
constexpr const char* SInvalidValueLength = "invalid value length (%d)";

// Only CR marks a line end to the text parser; the LF after it is skipped by position and never
// checked.
constexpr char kCR = '\r';

// The answer for a name or value that a reader does not have.
const std::string& EmptyString() {
  // A function-local static, so every out-of-range index shares one object whose reference stays
  // valid for the program's life.
  static const std::string empty;
  return empty;
}

// The first occurrence of `c` in [p, end), or `end`.
const char* Find(const char* p, const char* end, char c) {
  // memchr compares the byte as unsigned char, so a separator or quote above 0x7F still matches; p
  // must not be past end.
  const void* hit = std::memchr(p, static_cast<unsigned char>(c), static_cast<size_t>(end - p));
  return hit == nullptr ? end : static_cast<const char*>(hit);
}

bool Contains(std::string_view s, char c) {
  return !s.empty() && std::memchr(s.data(), static_cast<unsigned char>(c), s.size()) != nullptr;
}

// The little-endian 32-bit integer at `p`.
int32_t Int32At(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // Assembled byte by byte, so the result is little-endian whatever the host order and needs no
  // alignment; the final cast turns 0xFFFFFFFF into −1.
  const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

// Raises the error of a malformed binary dictionary: `reason` (with `value` in it) found at byte
// `offset` of the data.
[[noreturn]] void ThrowMalformed(const char* reason, int32_t value, int64_t offset) {
  // The reason is formatted first and becomes the %s of the outer message, with the offset as its
  // %d; e.g. SNegativeNameLength, −1 and offset 8 give "...negative name length (-1) at byte 8".
  throw Exception(
      FormatMessage(SMalformedBinaryDictionary,
                    {FormatMessage(reason, {std::to_string(value)}), std::to_string(offset)}));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomStreamDDReader

TCustomStreamDDReader::TCustomStreamDDReader(TStream& source) {
  // The parsers index Data() directly and never read memory_ as a stream, so its position matters
  // only to users of MemoryCopy().
  memory_.LoadFromStream(source);
  memory_.SetPosition(0);
}

TCustomStreamDDReader::~TCustomStreamDDReader() = default;

void TCustomStreamDDReader::SetFieldCount(int count) {
  // The three arrays are resized together so they always have the same length; e.g. count −3 gives
  // n 0 and empties all three.
  const size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  names_.resize(n);
  nulls_.resize(n, false);
  values_.resize(n);
}

const std::string& TCustomStreamDDReader::GetField(int index) const {
  // The sign is checked before the size_t comparison, so a negative index never wraps to a huge
  // one; −1 from FindField returns the shared empty string.
  if (index < 0 || static_cast<size_t>(index) >= names_.size()) return EmptyString();
  return names_[static_cast<size_t>(index)];
}

void TCustomStreamDDReader::SetField(int index, const std::string& name) {
  if (index < 0 || static_cast<size_t>(index) >= names_.size()) return;
  names_[static_cast<size_t>(index)] = name;
}

const std::string& TCustomStreamDDReader::GetValue(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return EmptyString();
  return values_[static_cast<size_t>(index)];
}

void TCustomStreamDDReader::SetValue(int index, const std::string& value) {
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return;
  values_[static_cast<size_t>(index)] = value;
}

bool TCustomStreamDDReader::GetNull(int index) const {
  // An out-of-range index reports null, while the value getters give the empty string, which alone
  // cannot tell null from empty.
  if (index < 0 || static_cast<size_t>(index) >= nulls_.size()) return true;
  return nulls_[static_cast<size_t>(index)];
}

void TCustomStreamDDReader::SetNull(int index, bool is_null) {
  if (index < 0 || static_cast<size_t>(index) >= nulls_.size()) return;
  nulls_[static_cast<size_t>(index)] = is_null;
}

// Only the counter is reset; each derived _First calls this first, then restores its own read
// position and reads record 1.
void TCustomStreamDDReader::_First() { record_no_ = 0; }
bool TCustomStreamDDReader::_Eof() { return eof_; }
int TCustomStreamDDReader::_GetFieldCount() { return static_cast<int>(names_.size()); }
int TCustomStreamDDReader::_GetRecordCount() { return record_count_; }
int TCustomStreamDDReader::_GetRecordNo() { return record_no_; }
bool TCustomStreamDDReader::_FieldIsBlob(int) { return false; }
bool TCustomStreamDDReader::_FieldIsBlob(const std::string&) { return false; }
void TCustomStreamDDReader::_DisableControls() {}
void TCustomStreamDDReader::_EnableControls() {}

// −1 when nothing matches, which every getter above treats as out of range; the first equal name
// in source order wins.
int TCustomStreamDDReader::FindField(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (AnsiCompareText(names_[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TCustomStreamDDReader::AddField(std::string name) {
  names_.push_back(std::move(name));
  nulls_.push_back(false);
  values_.emplace_back();
}

void TCustomStreamDDReader::CountRecord() {
  // Saturating instead of wrapping keeps _GetRecordNo non-negative on a source of more than 2^31−1
  // records.
  if (record_no_ < std::numeric_limits<int>::max()) ++record_no_;
}

// ---------------------------------------------------------------------------------------------
// TCustomTextStreamDDReader

TCustomTextStreamDDReader::TCustomTextStreamDDReader(TStream& source)
    : TCustomTextStreamDDReader(source, ',', '"') {}

TCustomTextStreamDDReader::TCustomTextStreamDDReader(TStream& source, char separator, char quote)
    : TCustomStreamDDReader(source), separator_(separator), quote_(quote) {
  // Only emptiness is known before parsing; the concrete constructor's Open sets the real end
  // state.
  SetEof(Data().empty());
}

void TCustomTextStreamDDReader::Open() {
  // Everything is reset first, so a second Open from a derived constructor parses afresh instead
  // of appending fields.
  SetFieldCount(0);
  SetRecordCount(0);
  SetRecordNo(0);
  cur_ = start_;
  data_start_ = start_;
  SetEof(Data().empty());
  if (Data().empty()) return;
  // ReadFields sets DataStart; ReadRecordCount scans the whole data independently of the cursor;
  // _First then rewinds to DataStart and reads record 1.
  ReadFields();
  SetRecordCount(ReadRecordCount());
  _First();
}

void TCustomTextStreamDDReader::_First() {
  TCustomStreamDDReader::_First();
  cur_ = data_start_;
  // DataStart is on the header's LF, so a record exists only if a byte follows it; e.g. size 30
  // with DataStart 29 means the data ends with the header.
  SetEof(cur_ + 1 >= static_cast<int64_t>(Data().size()));
  if (!Eof()) ReadARecord();
}

void TCustomTextStreamDDReader::_Next() { ReadARecord(); }

const std::string& TCustomTextStreamDDReader::_GetFieldName(int index) { return GetField(index); }

const std::string& TCustomTextStreamDDReader::_GetFieldValue(int index) { return GetValue(index); }

const std::string& TCustomTextStreamDDReader::_GetFieldValue(const std::string& name) {
  return GetValue(FindField(name));
}

bool TCustomTextStreamDDReader::_FieldIsNull(int index) { return GetNull(index); }

bool TCustomTextStreamDDReader::_FieldIsNull(const std::string& name) {
  const int index = FindField(name);
  return index >= 0 && GetNull(index);
}

void TCustomTextStreamDDReader::ReadFields() {
  const std::string_view data = Data();
  const auto size = static_cast<int64_t>(data.size());
  SetFieldCount(0);
  cur_ = start_;
  std::string name;
  bool is_null = false;
  while (cur_ < size) {
    ReadAFieldValue(name, is_null);
    AddField(std::move(name));
    name.clear();
    // After a field, cur_ is the byte past its separator. For a header "a","b", CR LF, the second
    // field leaves cur_ on CR and the loop stops; the step below puts cur_ and DataStart on the
    // LF.
    if (cur_ < size && data[static_cast<size_t>(cur_)] == kCR) break;
  }
  cur_ += 1;
  data_start_ = cur_;
  SetEof(cur_ + 1 >= size);
}

void TCustomTextStreamDDReader::ReadAFieldValue(std::string& value, bool& is_null) {
  const std::string_view data = Data();
  const auto size = static_cast<int64_t>(data.size());
  const int64_t first = cur_;
  int64_t last = first;
  if (first < size) {
    // Every quote byte toggles; a separator ends the field only outside quoted text. Inside,
    // only the next quote matters.
    const char* p = data.data() + first;
    const char* const end = data.data() + size;
    bool inside = false;
    while (p < end) {
      if (inside) {
        p = Find(p, end, quote_);
        // An unclosed quote runs the field to the end of the data.
        if (p == end) break;
        inside = false;
        ++p;
      } else if (*p == quote_) {
        inside = true;
        ++p;
      } else if (*p == separator_) {
        break;
      } else {
        ++p;
      }
    }
    // last is the separator's offset, or size when none was found; either way the field is [first,
    // last).
    last = p - data.data();
  }
  // Only a field of no bytes is null; a field of two quotes is not null here and decodes to the
  // empty value.
  if (last == first) {
    value.clear();
    is_null = true;
  } else {
    DecodeStrInto(data.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)),
                  value);
    is_null = false;
  }
  // Stepping past the separator can leave cur_ at size + 1 when the data ends without one; every
  // reader compares with size before indexing.
  cur_ = last + 1;
}

void TCustomTextStreamDDReader::ReadARecord() {
  // cur_ is on the previous LF; requiring a byte beyond it keeps a final CR LF from becoming an
  // empty record.
  if (cur_ + 1 >= static_cast<int64_t>(Data().size())) {
    SetEof(true);
    return;
  }
  SetEof(false);
  cur_ += 1;  // past the LF
  bool is_null = false;
  // The header's field count drives the loop, not the line ends.
  for (size_t i = 0; i < Values().size(); ++i) {
    ReadAFieldValue(Values()[i], is_null);
    Nulls()[i] = is_null;
  }
  // After the last field's separator cur_ is on the CR; one more step leaves it on the LF, where
  // the next call expects it.
  cur_ += 1;  // past the CR
  CountRecord();
}

int TCustomTextStreamDDReader::ReadRecordCount() {
  const std::string_view data = Data();
  const char* p = data.data();
  const char* const end = p + data.size();
  // Starting at −1 discounts the header's CR; a header and two records, each ending in CR LF, hold
  // 3 CRs and give 2.
  int64_t count = -1;
  bool inside = false;
  while (p < end) {
    if (inside) {
      p = Find(p, end, quote_);
      if (p == end) break;
      inside = false;
    } else if (*p == quote_) {
      inside = true;
    } else if (*p == kCR) {
      ++count;
    }
    ++p;
  }
  // count is 64-bit so counting cannot overflow; it is clamped to the largest int rather than
  // truncated.
  return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(count);
}

void TCustomTextStreamDDReader::DecodeStrInto(std::string_view field, std::string& out) {
  // The default goes through the virtual DecodeStr, so a reader that overrides only DecodeStr
  // still decodes on this path.
  out = DecodeStr(field);
}

// ---------------------------------------------------------------------------------------------
// TTextCSVStreamDDReader

TTextCSVStreamDDReader::TTextCSVStreamDDReader(TStream& source)
    : TCustomTextStreamDDReader(source) {
  Open();
}

TTextCSVStreamDDReader::TTextCSVStreamDDReader(TStream& source, char separator, char quote)
    : TCustomTextStreamDDReader(source, separator, quote) {
  Open();
}

// Wraps the in-place decoder; the parser calls DecodeStrInto directly, so values reuse their
// storage.
std::string TTextCSVStreamDDReader::DecodeStr(std::string_view field) {
  std::string out;
  DecodeStrInto(field, out);
  return out;
}

void TTextCSVStreamDDReader::DecodeStrInto(std::string_view field, std::string& out) {
  const char q = Quote();
  const size_t n = field.size();
  // Fast path: "File" in quotes has n 6 and inner File without quote or %, so it is copied in one
  // assign; two quotes alone give an inner of length 0.
  if (n >= 2 && field[0] == q && field[n - 1] == q) {
    // The common field: quote, text without quotes or escapes, quote ("" included).
    const std::string_view inner = field.substr(1, n - 2);
    if (!Contains(inner, q) && !Contains(inner, '%')) {
      out.assign(inner.data(), inner.size());
      return;
    }
  }
  out.clear();
  const char* p = field.data();
  const char* const end = p + n;
  while (p < end) {
    const char b = *p;
    // E.g. "a""b": the first quote precedes a and is dropped, the middle pair gives one quote, the
    // last quote stands alone at the end and is dropped, leaving a"b.
    if (b == q) {
      // A pair is one quote; a single quote is dropped.
      if (end - p >= 2 && p[1] == q) {
        out.push_back(q);
        p += 2;
      } else {
        ++p;
      }
    } else if (b == '%') {
      if (end - p < 2) break;  // a lone '%' at the end is dropped
      switch (p[1]) {
        case '0':
          out.push_back('\0');
          break;
        case 'c':
          out.push_back('\r');
          break;
        case 'n':
          out.push_back('\n');
          break;
        default:  // '%' itself, and any other byte, stands for itself
          out.push_back(p[1]);
          break;
      }
      p += 2;
    } else {
      // Plain bytes are copied as one run up to the next quote or %.
      const char* run = p;
      while (p < end && *p != q && *p != '%') ++p;
      out.append(run, static_cast<size_t>(p - run));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TTextDFMStreamDDReader

TTextDFMStreamDDReader::TTextDFMStreamDDReader(TStream& source)
    : TCustomTextStreamDDReader(source) {
  Open();
}

TTextDFMStreamDDReader::TTextDFMStreamDDReader(TStream& source, char separator, char quote)
    : TCustomTextStreamDDReader(source, separator, quote) {
  Open();
}

std::string TTextDFMStreamDDReader::DecodeStr(std::string_view field) {
  std::string out;
  DecodeStrInto(field, out);
  return out;
}

void TTextDFMStreamDDReader::DecodeStrInto(std::string_view field, std::string& out) {
  const char q = Quote();
  out.clear();
  const char* p = field.data();
  const char* const end = p + field.size();
  bool inside = false;
  while (p < end) {
    if (*p == q) {
      // A run of k quotes: pairs stand for quotes (outside, the first quote opens the run and
      // is not one of them); an odd run opens or closes the quoted run.
      const char* run = p;
      while (p < end && *p == q) ++p;
      // E.g. "a""b": the opening run k 1 outside adds (1−1)/2 = 0 quotes and opens; k 2 inside
      // adds one and stays inside; the closing k 1 adds none and closes, giving a"b.
      const auto k = static_cast<size_t>(p - run);
      out.append(inside ? k / 2 : (k - 1) / 2, q);
      if (k % 2 == 1) inside = !inside;
    } else if (inside) {
      const char* run = p;
      // Inside a run every byte up to the next quote is literal, the separator and # included.
      p = Find(p, end, q);
      out.append(run, static_cast<size_t>(p - run));
    } else if (*p == '#') {
      const char* digits = ++p;
      while (p < end && *p >= '0' && *p <= '9') ++p;
      const int32_t code = StrToInt(std::string_view(digits, static_cast<size_t>(p - digits)));
      // Digits are taken greedily; e.g. #266 parses 266 and keeps 266 & 0xFF = 10, an LF.
      out.push_back(static_cast<char>(static_cast<uint32_t>(code) & 0xFF));
    } else {
      out.push_back(*p);
      ++p;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TBinaryStreamDDReader

TBinaryStreamDDReader::TBinaryStreamDDReader(TStream& source) : TCustomStreamDDReader(source) {
  // ReadHeader leaves pos_ and Eof consistent even when it returns early, so the rewind below also
  // works on a truncated header.
  ReadHeader();
  // This class's own first record: a derived class is not constructed yet.
  Rewind();
  if (!Eof()) TBinaryStreamDDReader::ReadARecord();
}

void TBinaryStreamDDReader::ReadHeader() {
  const std::string_view data = Data();
  const auto size = static_cast<int64_t>(data.size());
  SetFieldCount(0);
  SetRecordCount(0);
  SetRecordNo(0);
  // A header that ends early keeps the names read so far and has no records.
  data_start_ = size;
  pos_ = size;
  SetEof(true);
  int64_t pos = 0;
  // Every bound subtracts from size in 64-bit arithmetic, so a huge stored length cannot overflow
  // the comparison.
  if (size - pos < 4) return;
  const int32_t count = Int32At(data.data() + pos);
  if (count < 0) ThrowMalformed(SNegativeFieldCount, count, pos);
  // Each field needs at least a 4-byte length after the count; 20 bytes of data allow at most (20
  // − 4) / 4 = 4 fields, refused before any name is read.
  if (count > (size - 4) / 4) ThrowMalformed(SFieldCountTooLarge, count, pos);
  pos += 4;
  for (int32_t i = 0; i < count; ++i) {
    if (size - pos < 4) return;
    const int32_t length = Int32At(data.data() + pos);
    if (length < 0) ThrowMalformed(SNegativeNameLength, length, pos);
    // A name that would run past the data ends the header quietly; size 20, pos 4 and length 13
    // leave only 12 bytes after the length, so no records follow.
    if (length > size - pos - 4) return;
    pos += 4;
    AddField(std::string(data.substr(static_cast<size_t>(pos), static_cast<size_t>(length))));
    pos += length;
  }
  if (size - pos < 4) return;
  // Kept as read; nothing checks it against the records that follow.
  SetRecordCount(Int32At(data.data() + pos));
  pos += 4;
  data_start_ = pos;
  pos_ = pos;
  SetEof(pos >= size);
}

void TBinaryStreamDDReader::Rewind() {
  TCustomStreamDDReader::_First();
  pos_ = data_start_;
  // Eof when no byte follows DataStart, so a header that ends exactly at the data's end gives no
  // records.
  SetEof(pos_ >= static_cast<int64_t>(Data().size()));
}

void TBinaryStreamDDReader::_First() {
  Rewind();
  if (!Eof()) ReadARecord();
}

void TBinaryStreamDDReader::_Next() { ReadARecord(); }

void TBinaryStreamDDReader::ReadARecord() {
  const std::string_view data = Data();
  const auto size = static_cast<int64_t>(data.size());
  std::vector<std::string>& values = Values();
  const size_t count = values.size();
  // A record of no fields takes no bytes and would never advance, so no fields means no records.
  if (pos_ >= size || count == 0) {
    SetEof(true);
    return;
  }
  // Check the whole record before changing anything, so that an incomplete last record leaves
  // the previous one current and a malformed one leaves the reader as it was.
  int64_t pos = pos_;
  // The first pass only validates and measures; nothing is assigned until the whole record fits.
  for (size_t i = 0; i < count; ++i) {
    if (size - pos < 4) {
      pos_ = size;
      SetEof(true);
      return;
    }
    const int32_t length = Int32At(data.data() + pos);
    // Lengths below −1 are malformed; −1 is null and takes no value bytes, 0 is an empty non-null
    // value.
    if (length < -1) ThrowMalformed(SInvalidValueLength, length, pos);
    pos += 4;
    // A truncated record moves pos_ to the end so later calls stop at once; the previous record's
    // values stay untouched.
    if (length > size - pos) {
      pos_ = size;
      SetEof(true);
      return;
    }
    if (length > 0) pos += length;
  }
  SetEof(false);
  std::vector<bool>& nulls = Nulls();
  // The second pass rereads from pos_ now that every length fits; lengths 3 with "abc" then −1
  // consume 4 + 3 + 4 = 11 bytes.
  pos = pos_;
  for (size_t i = 0; i < count; ++i) {
    const int32_t length = Int32At(data.data() + pos);
    pos += 4;
    if (length < 0) {
      values[i].clear();
      nulls[i] = true;
    } else {
      values[i].assign(data.data() + pos, static_cast<size_t>(length));
      nulls[i] = false;
      pos += length;
    }
  }
  // pos_ moves only after a complete record, so a throw in the first pass leaves it where it was.
  pos_ = pos;
  CountRecord();
}

const std::string& TBinaryStreamDDReader::_GetFieldName(int index) { return GetField(index); }

const std::string& TBinaryStreamDDReader::_GetFieldValue(int index) { return GetValue(index); }

const std::string& TBinaryStreamDDReader::_GetFieldValue(const std::string& name) {
  return GetValue(FindField(name));
}

bool TBinaryStreamDDReader::_FieldIsNull(int index) { return GetNull(index); }

bool TBinaryStreamDDReader::_FieldIsNull(const std::string& name) {
  // FindField's −1 reaches GetNull, which reports true for a missing name; the text readers check
  // the index and report false instead.
  return GetNull(FindField(name));
}

}  // namespace kivo
