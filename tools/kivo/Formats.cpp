#include "tools/kivo/Formats.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Csv.h"
#include "tools/kivo/FormRun.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {
namespace {

// A registered reader whose format has no writer.
constexpr const char* SNoWriter = "no writer for dictionary reader ID \"%s\"";
// A binary dictionary cut inside its header.
constexpr const char* SBinaryHeaderCut = "\"%s\" ends inside its header";
// An error of msgfmt's checks that concerns the header of a PO file.
constexpr const char* SPoHeaderProblem = "cannot write \"%s\" as a PO file: %s";

// The four fields a dictionary needs.
constexpr const char* kDictionaryFields[] = {kDDKeyField, kCodePageField, kSeqNoField,
                                             kDisplayValueField};

// The writers, one per dictionary format.
enum class TWriterKind { kTextCSV, kTextDFM, kBinary };

// The writer of the format that the reader registered as `id` reads.
// Throws: Exception "dictionary reader ID "Foo" ,not registered!"; Exception "no writer for
// dictionary reader ID "X"" for a reader of another format.
TWriterKind WriterFor(const std::string& id) {
  const TStreamDDReaderClass* kind = &GetDDReaderClass(id);
  if (kind == StreamDDReaderClass<TTextCSVStreamDDReader>()) return TWriterKind::kTextCSV;
  if (kind == StreamDDReaderClass<TTextDFMStreamDDReader>()) return TWriterKind::kTextDFM;
  if (kind == StreamDDReaderClass<TBinaryStreamDDReader>()) return TWriterKind::kBinary;
  throw Exception(FormatMessage(SNoWriter, {id}));
}

void Save(IDataRead& source, TStream& dest, TWriterKind writer, const TProgressProc& progress) {
  switch (writer) {
    case TWriterKind::kTextCSV:
      _SaveDataToTextStream(source, dest, EncodeTextCSVStr, ',', '"', progress);
      break;
    case TWriterKind::kTextDFM:
      _SaveDataToTextStream(source, dest, EncodeTextDFMStr, ',', '"', progress);
      break;
    case TWriterKind::kBinary:
      _SaveDataToBinaryStream(source, dest, progress);
      break;
  }
}

// A reader of `format` over the file `file_name`.
std::unique_ptr<TCustomStreamDDReader> OpenReader(const std::string& file_name,
                                                  const TFormat& format) {
  const TStreamDDReaderClass& reader_class = GetDDReaderClass(format.reader_id);
  std::unique_ptr<TCustomStreamDDReader> reader;
  AboutFile(file_name, [&] {
    TFileStream source(InputFileName(file_name), fmOpenRead | fmShareDenyWrite);
    reader = reader_class.create(source);
  });
  return reader;
}

// The bytes of a written dictionary that the read-back holds at once, about: it reads the file in
// pieces of whole records, so that checking a file costs a fixed amount of memory, not a second
// copy of the output beside the source's.
constexpr size_t kReadBackPiece = size_t{4} << 20;

// The records of a dictionary file that the tool has just written, read by the reader of its
// format piece by piece: each piece is the file's header followed by a run of complete records,
// read by a reader of its own. The file is cut only where the writer ended a record — after a
// CR LF in a text file, whose encoders never write a CR inside a value, and after the last
// value of a record in a binary one — so the pieces read as the whole file would.
//
// As a cursor it is what the readers are, but for the controls bracket, which does nothing.
class TReadBack final : public IDataRead {
 public:
  // Opens `file_name`, a file in `format` that the tool wrote, and reads its first piece.
  // Throws: EFOpenError; EReadError; what the format's reader raises.
  TReadBack(const std::string& file_name, const TFormat& format)
      : kind_(GetDDReaderClass(format.reader_id)),
        binary_(WriterFor(format.reader_id) == TWriterKind::kBinary),
        file_(file_name, fmOpenRead | fmShareDenyWrite) {
    _First();
  }

  void _First() override {
    file_.SetPosition(0);
    pending_.clear();
    at_end_ = false;
    header_ = binary_ ? BinaryHeader() : TextHeader();
    records_before_ = 0;
    reader_.reset();
    Load(NextPiece());
    while (reader_->_Eof() && More()) Load(NextPiece());
  }
  void _Next() override {
    if (reader_->_Eof()) return;
    reader_->_Next();
    while (reader_->_Eof() && More()) {
      // The last record of a piece stays current until a further one is read.
      const int before = records_before_ + reader_->_GetRecordNo();
      std::unique_ptr<TCustomStreamDDReader> last = std::move(reader_);
      Load(NextPiece());
      if (reader_->_Eof() && !More())
        reader_ = std::move(last);
      else
        records_before_ = before;
    }
  }
  bool _Eof() override { return reader_->_Eof(); }
  int _GetFieldCount() override { return reader_->_GetFieldCount(); }
  int _GetRecordCount() override { return reader_->_GetRecordCount(); }
  int _GetRecordNo() override { return records_before_ + reader_->_GetRecordNo(); }
  const std::string& _GetFieldName(int index) override { return reader_->_GetFieldName(index); }
  const std::string& _GetFieldValue(int index) override { return reader_->_GetFieldValue(index); }
  const std::string& _GetFieldValue(const std::string& name) override {
    return reader_->_GetFieldValue(name);
  }
  bool _FieldIsNull(int index) override { return reader_->_FieldIsNull(index); }
  bool _FieldIsNull(const std::string& name) override { return reader_->_FieldIsNull(name); }
  bool _FieldIsBlob(int index) override { return reader_->_FieldIsBlob(index); }
  bool _FieldIsBlob(const std::string& name) override { return reader_->_FieldIsBlob(name); }
  void _DisableControls() override {}
  void _EnableControls() override {}

 private:
  // True while bytes of the file are left to read.
  bool More() const { return !pending_.empty() || !at_end_; }

  // Reads from the file until `pending_` holds `count` bytes or the file ends.
  void Fill(size_t count) {
    char buffer[TStream::kCopyChunkSize];
    while (pending_.size() < count && !at_end_) {
      const int64_t n = file_.Read(buffer, sizeof buffer);
      if (n <= 0)
        at_end_ = true;
      else
        pending_.append(buffer, static_cast<size_t>(n));
    }
  }
  // Takes the first `count` bytes of `pending_`.
  std::string Take(size_t count) {
    std::string bytes = pending_.substr(0, count);
    pending_.erase(0, count);
    return bytes;
  }

  // The header line of a text file, its CR LF included (the whole file when it has none).
  std::string TextHeader() {
    size_t end = std::string::npos;
    for (size_t wanted = kReadBackPiece; end == std::string::npos; wanted *= 2) {
      Fill(wanted);
      end = pending_.find("\r\n");
      if (at_end_) break;
    }
    return Take(end == std::string::npos ? pending_.size() : end + 2);
  }

  // The little-endian 32-bit integer at `at` of `pending_`, which holds it.
  int32_t Int32At(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(pending_[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
  }

  // The header of a binary file: the field count, the names and the record count (what there is
  // of it when the file ends first).
  std::string BinaryHeader() {
    Fill(4);
    if (pending_.size() < 4) return Take(pending_.size());
    fields_ = std::max(Int32At(0), 0);
    size_t at = 4;
    for (int32_t i = 0; i < fields_; ++i) {
      Fill(at + 4);
      if (pending_.size() < at + 4) return Take(pending_.size());
      at += 4 + static_cast<size_t>(std::max(Int32At(at), 0));
    }
    Fill(at + 4);
    return Take(std::min(at + 4, pending_.size()));
  }

  // The bytes of the complete records at the start of `pending_` that make a piece of about
  // kReadBackPiece bytes (more when one record is longer), or everything that is left when the
  // file ends without a complete record.
  std::string NextPiece() {
    for (size_t wanted = kReadBackPiece;; wanted *= 2) {
      Fill(wanted);
      const size_t end = binary_ ? BinaryRecordsEnd() : TextRecordsEnd();
      if (end > 0) return Take(end);
      if (at_end_) return Take(pending_.size());
    }
  }
  // The end of the last line of `pending_`, or 0.
  size_t TextRecordsEnd() const {
    const size_t cr = pending_.rfind("\r\n");
    return cr == std::string::npos ? 0 : cr + 2;
  }
  // The end of the complete records at the start of `pending_`, or 0.
  size_t BinaryRecordsEnd() const {
    if (fields_ <= 0) return 0;
    size_t end = 0;
    for (size_t at = 0; at < kReadBackPiece;) {
      for (int32_t i = 0; i < fields_; ++i) {
        if (pending_.size() - at < 4) return end;
        const int32_t length = Int32At(at);
        at += 4;
        if (length < -1) return end;  // malformed: the reader says so
        if (length > 0) {
          if (pending_.size() - at < static_cast<size_t>(length)) return end;
          at += static_cast<size_t>(length);
        }
      }
      end = at;
    }
    return end;
  }

  // Makes a reader of the header and `records` the current one.
  void Load(const std::string& records) {
    TMemoryStream piece;
    piece.WriteString(header_);
    piece.WriteString(records);
    reader_ = kind_.create(piece);
  }

  const TStreamDDReaderClass& kind_;
  bool binary_;
  TFileStream file_;
  std::string pending_;  // read from the file, not yet in a piece
  bool at_end_ = false;  // the file has no more bytes
  std::string header_;
  int32_t fields_ = 0;                             // binary: the field count of the header
  std::unique_ptr<TCustomStreamDDReader> reader_;  // of the current piece
  int records_before_ = 0;                         // records of the pieces before it
};

// `value` for a message: quoted, or "null".
std::string Shown(const std::string& value, bool is_null) {
  return is_null ? std::string("null") : Quoted(value);
}

// "A", "B" for the fields of `source`.
std::string FieldList(IDataRead& source) {
  std::string list;
  for (int i = 0; i < source._GetFieldCount(); ++i)
    list += (i == 0 ? "" : ", ") + Quoted(source._GetFieldName(i));
  return list.empty() ? std::string("none") : list;
}

// SNoRecordLines for a text dictionary without records whose bytes hold more than one line,
// or "".
std::string TextLinesProblem(const TCustomStreamDDReader& reader, const std::string& file_name,
                             const TFormat& format) {
  std::string_view text = reader.SourceBytes();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.find_first_of("\r\n") == std::string::npos) return "";
  return FormatMessage(SNoRecordLines, {file_name, format.reader_id});
}

// SBinaryTail (or SBinaryHeaderCut) for a binary dictionary whose bytes are not its header and
// complete records, or "".
std::string BinaryTailProblem(TCustomStreamDDReader& reader, const std::string& file_name) {
  size_t used = 4;
  for (int i = 0; i < reader._GetFieldCount(); ++i) used += 4 + reader._GetFieldName(i).size();
  used += 4;
  int records = 0;
  TControlsScope controls(reader);
  for (reader._First(); !reader._Eof(); reader._Next()) {
    ++records;
    for (int i = 0; i < reader._GetFieldCount(); ++i)
      used += 4 + (reader._FieldIsNull(i) ? 0 : reader._GetFieldValue(i).size());
  }
  controls.Close();
  const size_t size = reader.SourceSize();
  if (size == 0 || used == size) return "";
  if (used > size) return FormatMessage(SBinaryHeaderCut, {file_name});
  return FormatMessage(SBinaryTail,
                       {file_name, std::to_string(size - used), std::to_string(records)});
}

// Compares what `back` read from the written file with `source`.
// Throws: Exception SFieldReadsBack, SReadsBackDifferent or SReadsBackCount.
void CompareReadBack(IDataRead& source, IDataRead& back, const std::string& source_name,
                     const std::string& format_name) {
  const int fields = source._GetFieldCount();
  if (back._GetFieldCount() != fields) {
    throw Exception(FormatMessage(
        SFieldCountReadsBack,
        {source_name, format_name, std::to_string(fields), std::to_string(back._GetFieldCount())}));
  }
  for (int i = 0; i < fields; ++i) {
    if (source._GetFieldName(i) == back._GetFieldName(i)) continue;
    throw Exception(
        FormatMessage(SFieldReadsBack, {source_name, format_name, Quoted(source._GetFieldName(i)),
                                        Quoted(back._GetFieldName(i))}));
  }
  TControlsScope source_controls(source);
  TControlsScope back_controls(back);
  int records = 0, read = 0;
  source._First();
  back._First();
  for (; !source._Eof(); source._Next()) {
    ++records;
    if (back._Eof()) continue;
    ++read;
    for (int i = 0; i < fields; ++i) {
      const std::string& value = source._GetFieldValue(i);
      const bool is_null = source._FieldIsNull(i);
      if (value == back._GetFieldValue(i) && is_null == back._FieldIsNull(i)) continue;
      throw Exception(FormatMessage(
          SReadsBackDifferent,
          {std::to_string(records), source_name, format_name, source._GetFieldName(i),
           Shown(value, is_null), Shown(back._GetFieldValue(i), back._FieldIsNull(i))}));
    }
    back._Next();
  }
  for (; !back._Eof(); back._Next()) ++read;
  back_controls.Close();
  source_controls.Close();
  if (read != records) {
    throw Exception(
        FormatMessage(SReadsBackCount,
                      {source_name, format_name, std::to_string(records), std::to_string(read)}));
  }
}

// Writes `entries` as a PO file to `temp`, the temporary file of `file_name`, after msgfmt's
// checks, and reads it back.
void WritePo(const std::vector<TPoEntry>& entries, const std::string& charset, bool po_template,
             const std::string& source_name, const std::string& file_name,
             const std::string& temp) {
  const TPoCatalogue catalogue(PoHeader(charset), po_template, entries);
  if (const std::optional<TPoProblem> problem = catalogue.Check()) {
    const std::string reason = "msgfmt --check: " + problem->message;
    if (!problem->entry) throw Exception(FormatMessage(SPoHeaderProblem, {source_name, reason}));
    const TPoEntry& entry = entries[*problem->entry];
    throw Exception(
        FormatMessage(SPoCannotCarry, {std::to_string(entry.record), source_name, reason}));
  }
  try {
    catalogue.Write(temp);
  } catch (EWriteError& e) {
    e.SetMessage(WithFileName(e.Message(), file_name));
    throw;
  }
  std::vector<TPoEntry> back = ReadPoFile(temp);
  std::erase_if(back, [](const TPoEntry& entry) { return entry.IsHeader(); });
  for (size_t i = 0; i < entries.size(); ++i) {
    const TPoEntry& entry = entries[i];
    if (i < back.size() && back[i].context == entry.context && back[i].id == entry.id &&
        back[i].translation == entry.translation)
      continue;
    const std::string reason =
        i < back.size() ? "it would read back as msgid " + Quoted(back[i].id) + ", msgctxt " +
                              (back[i].context ? Quoted(*back[i].context) : "none") + ", msgstr " +
                              Quoted(back[i].translation)
                        : "it would not read back";
    throw Exception(
        FormatMessage(SPoCannotCarry, {std::to_string(entry.record), source_name, reason}));
  }
  if (back.size() != entries.size()) {
    throw Exception(FormatMessage(
        SReadsBackCount,
        {source_name, "po", std::to_string(entries.size()), std::to_string(back.size())}));
  }
}

// Hands the complete, checked `temp` to its target: renames it over the file, or copies it to
// `standard_output` when that is given.
// Throws: EFCreateError (TTempFile::Commit); EReadError; EWriteError "write error on standard
// output".
void Deliver(TTempFile& temp, std::ostream* standard_output) {
  if (standard_output == nullptr) {
    temp.Commit();
    return;
  }
  TFileStream file(temp.Name(), fmOpenRead);
  char buffer[TStream::kCopyChunkSize];
  for (int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
    standard_output->write(buffer, static_cast<std::streamsize>(n));
  standard_output->flush();
  if (!*standard_output) throw EWriteError(SStandardOutputError);
}

}  // namespace

std::string TFormat::Name() const {
  switch (kind) {
    case kDatabase:
      return database ? database->scheme : std::string("database");
    case kPo:
      return "po";
    case kCsv:
      return "csv";
    case kDictionary:
      break;
  }
  return reader_id;
}

bool ChooseFormat(const CommandLine& line, const std::string& option, const std::string& file_name,
                  TFormat& format) {
  const std::string extension = std::filesystem::path(file_name).extension().string();
  format = TFormat();
  const auto given = line.options.find(option);
  std::string id;
  if (given != line.options.end()) {
    id = given->second;
  } else if (SameText(extension, ".po") || SameText(extension, ".pot")) {
    id = "po";
  } else if (SameText(extension, ".csv")) {
    id = "csv";
  } else {
    id = ReaderIDForFile(file_name);
    if (id.empty()) return false;
  }
  if (SameText(id, "po")) {
    format.kind = TFormat::kPo;
    format.po_template = SameText(extension, ".pot");
  } else if (SameText(id, "csv")) {
    format.kind = TFormat::kCsv;
  } else {
    format.reader_id = id;
  }
  return true;
}

IDataRead& TSource::Records() {
  if (database_) return database_->Records();
  return reader_ ? static_cast<IDataRead&>(*reader_) : table_;
}

TSource ReadSource(const std::string& file_name, const TFormat& format, const TPoReadOptions& po) {
  TSource source;
  source.file_name_ = file_name;
  source.format_ = format;
  switch (format.kind) {
    case TFormat::kDatabase:
      source.database_ = std::make_unique<TDatabaseSource>(*format.database, format.selection);
      break;
    case TFormat::kDictionary:
      source.reader_ = OpenReader(file_name, format);
      break;
    case TFormat::kCsv:
      source.table_ = ReadCsv(ReadText(InputFileName(file_name)), file_name);
      break;
    case TFormat::kPo: {
      const std::vector<TPoEntry> entries = ReadPoFile(InputFileName(file_name));
      source.po_had_entries_ = std::any_of(entries.begin(), entries.end(),
                                           [](const TPoEntry& entry) { return !entry.IsHeader(); });
      TPoSummary summary;
      source.table_ = PoToRecords(entries, po, file_name, summary);
      source.notice_ = summary.Describe(file_name);
      break;
    }
  }
  return source;
}

void CheckSource(TSource& source) {
  IDataRead& records = source.Records();
  std::string refusal;
  if (source.reader_ != nullptr) {
    TCustomStreamDDReader& reader = *source.reader_;
    AboutFile(source.file_name_, [&] {
      reader._First();
      if (dynamic_cast<TCustomTextStreamDDReader*>(&reader) != nullptr) {
        if (reader._Eof()) refusal = TextLinesProblem(reader, source.file_name_, source.format_);
      } else if (dynamic_cast<TBinaryStreamDDReader*>(&reader) != nullptr) {
        refusal = BinaryTailProblem(reader, source.file_name_);
      }
    });
  }
  if (refusal.empty() && source.po_had_entries_ && source.table_.Size() == 0)
    refusal = FormatMessage(SNoEntryConverted, {source.notice_});
  for (const char* field : kDictionaryFields) {
    bool found = false;
    for (int i = 0; i < records._GetFieldCount() && !found; ++i)
      found = AnsiSameText(records._GetFieldName(i), field);
    if (!found && refusal.empty())
      refusal = FormatMessage(SMissingField, {source.file_name_, field, FieldList(records)});
  }
  if (!refusal.empty()) throw Exception(refusal + SForceHint);
}

std::vector<std::string> CodePagesOf(IDataRead& source) {
  int field = -1;
  for (int i = 0; i < source._GetFieldCount() && field < 0; ++i)
    if (AnsiSameText(source._GetFieldName(i), kCodePageField)) field = i;
  std::vector<std::string> code_pages;
  TControlsScope controls(source);
  for (source._First(); !source._Eof(); source._Next()) {
    const std::string& code_page = source._GetFieldValue(field);
    if (std::find(code_pages.begin(), code_pages.end(), code_page) == code_pages.end())
      code_pages.push_back(code_page);
  }
  controls.Close();
  return code_pages;
}

void WriteTarget(IDataRead& source, const std::string& source_name, const std::string& file_name,
                 const TFormat& format, const TWriteOptions& options,
                 std::ostream* standard_output) {
  if (format.kind == TFormat::kDatabase) {
    WriteDatabase(source, source_name, *format.database, format.selection.table,
                  options.existing_rows, options.progress, options.reading);
    return;
  }
  if (!IsStandardStream(file_name)) standard_output = nullptr;
  std::optional<TWriterKind> writer;
  if (format.kind == TFormat::kDictionary) writer = WriterFor(format.reader_id);
  std::vector<TPoEntry> entries;
  std::string charset;
  if (format.kind == TFormat::kPo) {
    AboutFile(source_name, [&] {
      entries = RecordsToPo(source, options.code_page, options.references, source_name);
    });
    charset = ChoosePoCharset(entries, options.code_page, options.charset);
    CheckPoCharset(entries, charset, source_name);
  }

  // Standard output gets the file once it is complete and checked, as a file would.
  TTempFile temp(standard_output == nullptr
                     ? file_name
                     : (std::filesystem::temp_directory_path() / "kivo-output").string());
  if (format.kind == TFormat::kPo) {
    WritePo(entries, charset, format.po_template, source_name, file_name, temp.Name());
    Deliver(temp, standard_output);
    return;
  }
  {
    std::unique_ptr<TFileStream> dest;
    AboutFile(file_name, [&] { dest = std::make_unique<TFileStream>(temp.Name(), fmCreate); });
    try {
      if (writer)
        Save(source, *dest, *writer, options.progress);
      else
        WriteCsv(source, *dest);
      dest->Close();
    } catch (EWriteError& e) {
      e.SetMessage(WithFileName(e.Message(), file_name));
      throw;
    } catch (Exception& e) {
      e.SetMessage(WithFileName(e.Message(), source_name));
      throw;
    }
  }
  if (writer) {
    std::unique_ptr<TReadBack> back;
    AboutFile(file_name, [&] { back = std::make_unique<TReadBack>(temp.Name(), format); });
    CompareReadBack(source, *back, source_name, format.Name());
  } else {
    TRecordTable back = ReadCsv(ReadText(temp.Name()), file_name);
    CompareReadBack(source, back, source_name, format.Name());
  }
  Deliver(temp, standard_output);
}

}  // namespace kivo::tool
