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
    TFileStream source(file_name, fmOpenRead | fmShareDenyWrite);
    reader = reader_class.create(source);
  });
  return reader;
}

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
std::string TextLinesProblem(const std::string& file_name, const TFormat& format) {
  std::string text = ReadText(file_name);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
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

}  // namespace

std::string TFormat::Name() const {
  switch (kind) {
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

TSource ReadSource(const std::string& file_name, const TFormat& format, const TPoReadOptions& po) {
  TSource source;
  source.file_name_ = file_name;
  source.format_ = format;
  switch (format.kind) {
    case TFormat::kDictionary:
      source.reader_ = OpenReader(file_name, format);
      break;
    case TFormat::kCsv:
      source.table_ = ReadCsv(ReadText(file_name), file_name);
      break;
    case TFormat::kPo: {
      const std::vector<TPoEntry> entries = ReadPoFile(file_name);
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
        if (reader._Eof()) refusal = TextLinesProblem(source.file_name_, source.format_);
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
                 const TFormat& format, const TWriteOptions& options) {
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

  TTempFile temp(file_name);
  if (format.kind == TFormat::kPo) {
    WritePo(entries, charset, format.po_template, source_name, file_name, temp.Name());
    temp.Commit();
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
    const std::unique_ptr<TCustomStreamDDReader> back = OpenReader(temp.Name(), format);
    CompareReadBack(source, *back, source_name, format.Name());
  } else {
    TRecordTable back = ReadCsv(ReadText(temp.Name()), file_name);
    CompareReadBack(source, back, source_name, format.Name());
  }
  temp.Commit();
}

}  // namespace kivo::tool
