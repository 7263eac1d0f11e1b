#include "kivo/core/KivoMultiDD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "kivo/core/HashIndex.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMsgBox.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiReplace.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/core/KivoMultiScreen.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

constexpr const char* SNoDDRegistry =
    "The dictionary registry does not exist; call kivo::InitializeCore() first";

KIVO_DESCRIBE_CLASS(TDDFieldsOption) {
  b.String("DDKeyField", &TDDFieldsOption::DDKeyField, &TDDFieldsOption::SetDDKeyField);
  b.String("CodePageField", &TDDFieldsOption::CodePageField, &TDDFieldsOption::SetCodePageField);
  b.String("SeqNoField", &TDDFieldsOption::SeqNoField, &TDDFieldsOption::SetSeqNoField);
  b.String("DisplayValueField", &TDDFieldsOption::DisplayValueField,
           &TDDFieldsOption::SetDisplayValueField);
}

KIVO_DESCRIBE_CLASS(TCustomMultiDD) {}
KIVO_DESCRIBE_CLASS(TKivoMultiDDStorage) {}
KIVO_DESCRIBE_CLASS(TMultiDictionary) {}
KIVO_DESCRIBE_CLASS(TCustomMultiReaderDD) {}

namespace {

// The published properties that both reader-fed dictionaries share, in their declared order.
// Both start non-empty, so neither takes "" as its default: both are always written, and a
// DDReaderID cleared in a form reads back empty rather than as the constructor's "KivoTextCSV".
template <class D>
void DescribeCommonHead(TClassBuilder<D>& b) {
  b.String("DDName", &D::DDName, &D::SetDDName).NoDefault();
  b.String("DDReaderID", &D::DDReaderID, &D::SetDDReaderID).NoDefault();
}

template <class D>
void DescribeFields(TClassBuilder<D>& b) {
  b.Boolean("UseDefaultFields", &D::UseDefaultFields, &D::SetUseDefaultFields).Default(true);
  b.Object("FieldsOption", &D::FieldsOption, &D::SetFieldsOption);
}

template <class D>
void DescribeEvents(TClassBuilder<D>& b) {
  b.Event("OnBeforeBuildDD", &D::OnBeforeBuildDD);
  b.Event("OnAfterBuildDD", &D::OnAfterBuildDD);
  b.Event("OnBuildingDD", &D::OnBuildingDD);
}

}  // namespace

KIVO_DESCRIBE_CLASS(TKivoMultiFileDD) {
  DescribeCommonHead(b);
  b.String("FileName", &TKivoMultiFileDD::FileName, &TKivoMultiFileDD::SetFileName);
  DescribeFields(b);
  DescribeEvents(b);
}

KIVO_DESCRIBE_CLASS(TKivoMultiStreamDD) {
  DescribeCommonHead(b);
  DescribeFields(b);
  b.Object("Dictionary", &TKivoMultiStreamDD::Dictionary, &TKivoMultiStreamDD::SetDictionary);
  DescribeEvents(b);
}

TKivoMultiDDStorage* KivoDDStorage = nullptr;

namespace {

// A dictionary's table: a hash list keyed by hash key whose trees stay deferred (the dictionary
// only adds and finds), with each display value kept as the payload of its key's entry, so that a
// lookup reaches key and value together. The entries' data pointers are null.
class TDDTable : public TKivoHashList {
 public:
  // `records` is the announced record count, which also sizes the index; `bytes` is about the
  // room the records take (0: unknown).
  TDDTable(int bucket_count, int records, size_t bytes)
      : TKivoHashList(bucket_count, StrCompare, KivoHash) {
    DeferTreesWithPayloads(records > 0 ? static_cast<size_t>(records) : 0, bytes);
  }

  using TKivoHashList::AddWithPayload;
  using TKivoHashList::AddWithPayloadPipelined;
  using TKivoHashList::FindPayload;
  using TKivoHashList::FlushPipeline;
  using TKivoHashList::ShrinkDeferred;

  // FindPayload of `head` + tail.Text() for a joinable tail, probing the index here rather than
  // through the list, so that a walk's many lookups run without a call. The table has at least
  // one bucket (its constructor's count), so the list's check of the bucket count holds.
  // REQUIRES: tail.Joinable().
  [[gnu::always_inline]] bool FindJoined(std::string_view head, const TKeyTail& tail,
                                         std::string_view& payload) const {
    const internal::THashIndex* index = DeferredIndex();
    if (index == nullptr || !index->HasPayloads()) return FindPayload(head, tail, payload);
    const char* entry = index->FindJoinedEntry(
        head, tail.Text(),
        internal::JoinHashes(internal::BytesHash(head.data(), head.size()), tail.Hash()));
    if (entry == nullptr) return false;
    payload = internal::THashIndex::PayloadOf(entry);
    return true;
  }
};

// True when `a` and `b` hold the same bytes; inline, for the short code pages and sequence
// numbers that every lookup compares with the last ones.
inline bool SameString(const std::string& a, const std::string& b) {
  return a.size() == b.size() && internal::SameBytes(a.data(), b.data(), a.size());
}

}  // namespace

// ---- TDDFieldsOption ----

void TDDFieldsOption::AssignTo(TPersistent* dest) const {
  if (auto* d = As<TDDFieldsOption>(dest)) {
    d->SetDDKeyField(dd_key_field_);
    d->SetCodePageField(code_page_field_);
    d->SetSeqNoField(seq_no_field_);
    d->SetDisplayValueField(display_value_field_);
    return;
  }
  Inherited::AssignTo(dest);
}

// ---- TCustomMultiDD ----

TCustomMultiDD::TCustomMultiDD(TComponent* owner)
    : TComponent(owner), fields_option_(std::make_unique<TDDFieldsOption>()) {
  if (KivoDDStorage == nullptr) {
    throw Exception(SNoDDRegistry);
  }
  TStringList& names = KivoDDStorage->names_;
  int index = 0;
  for (int n = 0;; ++n) {
    std::string candidate = "DD" + std::to_string(n);
    if (!names.Find(candidate, index)) {
      dd_name_ = std::move(candidate);
      break;
    }
  }
  names.InsertObject(index, dd_name_, this);
}

TCustomMultiDD::~TCustomMultiDD() {
  if (KivoDDStorage != nullptr) {
    TStringList& names = KivoDDStorage->names_;
    int index;
    if (names.Find(dd_name_, index) && names.Objects(index) == this) names.Delete(index);
  }
  TCustomMultiDD::ClearHashTable();  // a derived class's override is gone by now
}

void TCustomMultiDD::SetDDName(const std::string& value) {
  if (value.empty() || value == dd_name_) return;
  if (KivoDDStorage == nullptr) {  // after shut-down: there is no registry to keep current
    dd_name_ = value;
    return;
  }
  TStringList& names = KivoDDStorage->names_;
  int index;
  if (names.Find(value, index)) throw Exception(FormatMessage(SDDNameExists, {value}));
  for (int i = names.Count() - 1; i >= 0; --i) {
    if (names.Objects(i) == this) {
      names.Delete(i);
      break;
    }
  }
  dd_name_ = value;
  names.Find(value, index);
  names.InsertObject(index, value, this);
}

std::string TCustomMultiDD::GetHashKey(const std::string& dd_key, const std::string& code_page,
                                       const std::string& seq_no) const {
  std::string out;
  GetHashKey(dd_key, code_page, seq_no, out);
  return out;
}

void TCustomMultiDD::ClearHashTable() {
  tail_bound_ = false;
  table_.reset();  // the table holds the display values
  loaded_ = false;
}

void TCustomMultiDD::GetHashKey(const std::string& dd_key, const std::string& code_page,
                                const std::string& seq_no, std::string& out) const {
  // One resize and three copies: `out` keeps its room from call to call.
  out.resize(dd_key.size() + code_page.size() + seq_no.size() + 2);
  char* at = out.data();
  at = std::copy(dd_key.begin(), dd_key.end(), at);
  *at++ = '\t';
  at = std::copy(code_page.begin(), code_page.end(), at);
  *at++ = '\t';
  std::copy(seq_no.begin(), seq_no.end(), at);
}

void TCustomMultiDD::DoBeforeBuildDD() {
  if (OnBeforeBuildDD) OnBeforeBuildDD(this);
}

void TCustomMultiDD::DoAfterBuildDD() {
  if (OnAfterBuildDD) OnAfterBuildDD(this);
}

void TCustomMultiDD::BuildDictionary() { throw EAbstractError(); }

std::string TCustomMultiDD::GetDisplayValue(const std::string& dd_key, const std::string& code_page,
                                            const std::string& seq_no) {
  // A walk's lookups are given its bound strings, whose tail is made once; other lookups make
  // sure of the tail first, or take the path of the composed key.
  if (!(tail_bound_ && &code_page == bound_code_page_ && &seq_no == bound_seq_no_) &&
      !PrepareJoinedLookup(code_page, seq_no)) {
    return LookUpComposed(dd_key, code_page, seq_no);
  }
  std::string_view value;
  return static_cast<const TDDTable&>(*table_).FindJoined(dd_key, key_tail_, value)
             ? std::string(value)
             : dd_key;
}

bool TCustomMultiDD::PrepareJoinedLookup(const std::string& code_page, const std::string& seq_no) {
  if (!loaded_) LoadDictionaryData();
  if (table_ == nullptr || !standard_key_) return false;
  // The key's tail, "\t" code page "\t" sequence number, is kept from the last lookup with the
  // two parts it was made of (a tail once made is never empty).
  if (key_tail_.Text().empty() || !SameString(code_page, tail_code_page_) ||
      !SameString(seq_no, tail_seq_no_)) {
    SetKeyTail(code_page, seq_no);
  }
  if (!key_tail_.Joinable()) return false;
  tail_bound_ = loaded_ && &code_page == bound_code_page_ && &seq_no == bound_seq_no_;
  return true;
}

std::string TCustomMultiDD::LookUpComposed(const std::string& dd_key, const std::string& code_page,
                                           const std::string& seq_no) {
  if (table_ == nullptr) return dd_key;
  // Only BuildHashTable fills table_, always with a TDDTable.
  const auto& table = static_cast<const TDDTable&>(*table_);
  std::string_view value;
  GetHashKey(dd_key, code_page, seq_no, key_buffer_);
  return table.FindPayload(key_buffer_, value) ? std::string(value) : dd_key;
}

TCustomMultiDD::TLookupBinding::TLookupBinding(TCustomMultiDD& dd, const std::string& code_page,
                                               const std::string& seq_no)
    : dd_(dd), outer_code_page_(dd.bound_code_page_), outer_seq_no_(dd.bound_seq_no_) {
  dd.bound_code_page_ = &code_page;
  dd.bound_seq_no_ = &seq_no;
  dd.tail_bound_ = false;
}

TCustomMultiDD::TLookupBinding::~TLookupBinding() {
  dd_.bound_code_page_ = outer_code_page_;
  dd_.bound_seq_no_ = outer_seq_no_;
  dd_.tail_bound_ = false;  // the tail may be another walk's by now
}

bool TCustomMultiDD::HasStandardHashKey() const {
  const TClass standard = StandardKeyClass();
  return standard != nullptr && standard == ClassType();
}

void TCustomMultiDD::SetKeyTail(const std::string& code_page, const std::string& seq_no) {
  // Made apart and moved in, so that a failed allocation leaves the three as they were.
  tail_bound_ = false;
  TKeyTail tail("\t" + code_page + "\t" + seq_no);
  std::string tail_code_page = code_page;
  std::string tail_seq_no = seq_no;
  key_tail_ = std::move(tail);
  tail_code_page_ = std::move(tail_code_page);
  tail_seq_no_ = std::move(tail_seq_no);
}

void TCustomMultiDD::BuildHashTable(IDataRead& reader) {
  const bool defaults = use_default_fields_;
  const std::string names[4] = {
      defaults ? kDDKeyField : fields_option_->DDKeyField(),
      defaults ? kCodePageField : fields_option_->CodePageField(),
      defaults ? kSeqNoField : fields_option_->SeqNoField(),
      defaults ? kDisplayValueField : fields_option_->DisplayValueField(),
  };
  int column[4] = {-1, -1, -1, -1};
  const int field_count = reader._GetFieldCount();
  for (int i = 0; i < field_count; ++i) {
    const std::string& n = reader._GetFieldName(i);
    for (int role = 0; role < 4; ++role) {
      if (AnsiSameText(n, names[role])) {
        column[role] = i;
        break;
      }
    }
  }
  ClearHashTable();
  // A source without the key or display-value field cannot be read. A source without any field
  // (an empty file) has no records either and simply loads empty.
  const int missing = column[0] < 0 ? 0 : (column[3] < 0 ? 3 : -1);
  auto fail_missing = [&] {
    if (names[missing].empty()) {
      throw Exception(FormatMessage(SDDFieldNameEmpty, {missing == 0 ? "key" : "display value"}));
    }
    throw Exception(FormatMessage(SDDFieldMissing, {names[missing]}));
  };
  if (missing >= 0 && field_count > 0) fail_missing();

  // The announced count sizes the table; it comes from the source's header, so a damaged or
  // hostile file must not make it allocate without bound.
  int records = std::min(reader._GetRecordCount(), kMaxDDBuckets);
  // A reader that knows its source's size bounds the room of its records: each record's fields
  // are at least as long in the source, where their separators or lengths take more than the
  // table's 24 bytes a record (tabs, lengths, padding) less 8. The count is only a hint, so a
  // header announcing more records than the bytes could hold is held to one record a byte: the
  // table grows if the records really are more. A size of 0 is unknown.
  const auto* sized = dynamic_cast<const ISourceSize*>(&reader);
  const size_t source_size = sized != nullptr && records > 0 ? sized->SourceSize() : 0;
  if (source_size > 0 && static_cast<size_t>(records) > source_size)
    records = static_cast<int>(source_size);
  const size_t bytes = source_size > 0 ? source_size + 8 * static_cast<size_t>(records) : 0;
  auto table = std::make_unique<TDDTable>(records > 0 ? GetMinPrime(records) : 1, records, bytes);
  TDDTable& values = *table;
  tail_bound_ = false;
  table_ = std::move(table);
  standard_key_ = HasStandardHashKey();
  TControlsScope controls(reader);
  const std::string empty;
  std::string hash_key;
  // Without a filter no step of the loop looks at the records the table holds, so the table
  // checks each key a few records later, overlapping its index reads with the reading. An error
  // raised meanwhile goes out after the keys read before it are checked, so that a duplicate
  // among them is reported first, as when each key is checked at once.
  const bool pipelined = !OnBuildingDD;
  reader._First();
  try {
    while (!reader._Eof()) {
      if (missing >= 0) fail_missing();
      const std::string& key = reader._GetFieldValue(column[0]);
      const std::string& code_page = column[1] >= 0 ? reader._GetFieldValue(column[1]) : empty;
      const std::string& seq_no = column[2] >= 0 ? reader._GetFieldValue(column[2]) : empty;
      bool accept = true;
      if (OnBuildingDD) OnBuildingDD(this, key, code_page, seq_no, accept);
      if (accept) {
        GetHashKey(key, code_page, seq_no, hash_key);
        if (pipelined) {
          values.AddWithPayloadPipelined(hash_key, reader._GetFieldValue(column[3]));
        } else {
          values.AddWithPayload(hash_key, nullptr, reader._GetFieldValue(column[3]));
        }
      }
      reader._Next();
    }
  } catch (const std::exception&) {  // every error of the library and the reader's
    values.FlushPipeline();
    throw;
  }
  values.FlushPipeline();
  values.ShrinkDeferred();
  controls.Close();  // a build whose _EnableControls fails is a failed build
  loaded_ = true;
}

void TCustomMultiDD::LoadDictionaryData() {
  DoBeforeBuildDD();
  BuildDictionary();
  DoAfterBuildDD();
}

std::string TCustomMultiDD::GetDisplayValueWordByWord(const std::string& text,
                                                      const std::string& code_page,
                                                      const std::string& seq_no) {
  if (text.empty()) return std::string();
  const std::string work = text + ' ';
  const bool keep_spaces = code_page == "1252";
  std::string result;
  size_t word_start = std::string::npos;
  for (size_t i = 0; i < work.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(work[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter) {
      if (word_start == std::string::npos) word_start = i;
      continue;
    }
    if (word_start != std::string::npos) {
      result += GetDisplayValue(work.substr(word_start, i - word_start), code_page, seq_no);
      word_start = std::string::npos;
    }
    if (c != ' ' || (keep_spaces && i + 1 < work.size())) result.push_back(work[i]);
  }
  return result;
}

int GetMinPrime(int n) {
  if (n <= 1) return 1;
  for (;; ++n) {
    const int m = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    bool prime = true;
    for (int d = 2; d <= m; ++d) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return n;
  }
}

// ---- TKivoMultiDDStorage ----

TKivoMultiDDStorage::~TKivoMultiDDStorage() { ClearDD(); }

void TKivoMultiDDStorage::ClearDD() {
  // Each destructor removes its own entry, the last remaining one.
  for (int i = names_.Count() - 1; i >= 0; --i) {
    if (i >= names_.Count()) continue;
    delete static_cast<TCustomMultiDD*>(names_.Objects(i));
  }
  names_.Clear();
}

void TKivoMultiDDStorage::DeleteDD(const std::string& dd_name) {
  int index;
  if (names_.Find(dd_name, index)) delete static_cast<TCustomMultiDD*>(names_.Objects(index));
}

TCustomMultiDD* TKivoMultiDDStorage::FindDD(const std::string& dd_name) const {
  int index;
  return names_.Find(dd_name, index) ? static_cast<TCustomMultiDD*>(names_.Objects(index))
                                     : nullptr;
}

TCustomMultiDD* TKivoMultiDDStorage::GetDD(int index) const {
  return static_cast<TCustomMultiDD*>(names_.Objects(index));
}

std::string TKivoMultiDDStorage::GetDisplayValue(const std::string& dd_name,
                                                 const std::string& dd_key,
                                                 const std::string& code_page,
                                                 const std::string& seq_no) {
  TCustomMultiDD* dd = FindDD(dd_name);
  return dd != nullptr ? dd->GetDisplayValue(dd_key, code_page, seq_no) : dd_key;
}

std::string TKivoMultiDDStorage::GetDisplayValueWordByWord(const std::string& dd_name,
                                                           const std::string& text,
                                                           const std::string& code_page,
                                                           const std::string& seq_no) {
  TCustomMultiDD* dd = FindDD(dd_name);
  return dd != nullptr ? dd->GetDisplayValueWordByWord(text, code_page, seq_no) : text;
}

// ---- TMultiDictionary ----

void TMultiDictionary::DefineProperties(TFiler& filer) {
  Inherited::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadDictionary(s); }, [this](TStream& s) { WriteDictionary(s); },
      true);
}

void TMultiDictionary::ReadDictionary(TStream& s) {
  const int64_t count = s.Size() - s.Position();
  std::string bytes = count > 0 ? s.ReadString(count) : std::string();
  stream_.Clear();
  stream_.WriteString(bytes);
  stream_.SetPosition(0);
}

void TMultiDictionary::WriteDictionary(TStream& s) const { s.WriteString(stream_.Bytes()); }

void TMultiDictionary::AssignTo(TPersistent* dest) const {
  if (auto* d = As<TMultiDictionary>(dest)) {
    if (d == this) return;
    d->stream_.Clear();
    d->stream_.WriteString(stream_.Bytes());
    d->stream_.SetPosition(0);
    return;
  }
  Inherited::AssignTo(dest);
}

// ---- reader-fed dictionaries ----

TCustomMultiReaderDD::TCustomMultiReaderDD(TComponent* owner)
    : TCustomMultiDD(owner), dd_reader_id_("KivoTextCSV") {}

const TStreamDDReaderClass& TCustomMultiReaderDD::ReaderClass() const {
  return GetDDReaderClass(dd_reader_id_);
}

void TCustomMultiReaderDD::BuildFromStream(const TStreamDDReaderClass& kind, TStream& source) {
  source.SetPosition(0);
  std::unique_ptr<TCustomStreamDDReader> reader = kind.create(source);
  BuildHashTable(*reader);
}

TKivoMultiFileDD::TKivoMultiFileDD(TComponent* owner) : TCustomMultiReaderDD(owner) {}

void TKivoMultiFileDD::BuildDictionary() {
  const TStreamDDReaderClass& kind = ReaderClass();
  TFileStream file(file_name_, fmOpenRead | fmShareDenyWrite);
  BuildFromStream(kind, file);
}

TKivoMultiStreamDD::TKivoMultiStreamDD(TComponent* owner)
    : TCustomMultiReaderDD(owner), dictionary_(std::make_unique<TMultiDictionary>()) {}

TKivoMultiStreamDD::~TKivoMultiStreamDD() { dictionary_.reset(); }

void TKivoMultiStreamDD::SetDictionary(const TMultiDictionary* value) {
  dictionary_->Assign(value);
}

void TKivoMultiStreamDD::BuildDictionary() {
  BuildFromStream(ReaderClass(), dictionary_->Stream());
}

}  // namespace kivo
