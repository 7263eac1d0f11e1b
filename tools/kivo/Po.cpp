/*
 * Moves dictionary records to and from PO files through libgettextpo, and picks and checks the
 * character set that a written PO file uses. ReadPoFile turns a catalogue into TPoEntry values,
 * and PoToRecords turns those into a record table. RecordsToPo goes the other way, from a data
 * source to entries, and TPoCatalogue builds the libgettextpo catalogue, checks it and writes it.
 * Every libgettextpo call is made with kHandler, whose callbacks reach the running call's
 * TPoReport through the global current_report; TReportScope sets that pointer and clears it around
 * each call. ChoosePoCharset, CheckPoCharset and PoHeader prepare the charset and the header entry
 * that go with the written entries.
 */
#include "tools/kivo/Po.h"

#include <gettext-po.h>
#include <iconv.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/Version.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/TempFile.h"

namespace kivo::tool {
namespace {

// Message formats of this unit.
constexpr const char* SPoErrorAt = "%s at %s:%d";
// E.g. "bad string (1 of 3 errors)" when three errors were reported.
constexpr const char* SPoErrorCount = "%s (1 of %d errors)";
constexpr const char* SPoSameRecord =
    "two entries of \"%s\" would be one record of a dictionary: msgid %s, msgctxt %s";

// --- The report of the running libgettextpo call

// The first error of a call, kept without allocating (the handler runs inside libgettextpo's C
// code, which an exception must not cross), and the number of errors.
struct TPoReport {
  // Counts every error and fatal error the handler saw; warnings are not counted.
  int errors = 0;
  po_message_t message = nullptr;  // the message the first error concerns, or null
  char text[1024] = "";            // its text, cut to the buffer
  char file[1024] = "";            // its file, or ""
  size_t line = 0;                 // its line, or 0
  bool jump_on_fatal = false;      // a fatal error jumps back to `jump`
  std::jmp_buf jump;
};

// The handler callbacks take no context argument, so they find the report only through this
// pointer; it is null outside a TReportScope.
TPoReport* current_report = nullptr;  // the report of the running call, or null

// Only the first error is stored; later ones are only counted. The text is cut to the buffer with
// its trailing newline dropped, and a line of (size_t)-1 or a null file leaves the line at 0.
void KeepError(po_message_t message, const char* file, size_t line, const char* text) {
  TPoReport& report = *current_report;
  if (report.errors++ > 0) return;
  report.message = message;
  std::snprintf(report.text, sizeof report.text, "%s", text != nullptr ? text : "");
  const size_t length = std::strlen(report.text);
  if (length > 0 && report.text[length - 1] == '\n') report.text[length - 1] = '\0';
  std::snprintf(report.file, sizeof report.file, "%s", file != nullptr ? file : "");
  report.line = file != nullptr && line != static_cast<size_t>(-1) ? line : 0;
}

void XError(int severity, po_message_t message, const char* file, size_t line, size_t /*column*/,
            int /*multiline*/, const char* text) {
  // Errors outside a report scope and all warnings are ignored.
  if (current_report == nullptr || severity == PO_SEVERITY_WARNING) return;
  KeepError(message, file, line, text);
  // A fatal error jumps only when WriteGuarded armed the jump; in every other call the handler
  // returns normally.
  if (severity == PO_SEVERITY_FATAL_ERROR && current_report->jump_on_fatal)
    std::longjmp(current_report->jump, 1);
}

void XError2(int severity, po_message_t message, const char* file, size_t line, size_t column,
             int multiline, const char* text, po_message_t /*message2*/, const char* /*file2*/,
             size_t /*line2*/, size_t /*column2*/, int /*multiline2*/, const char* /*text2*/) {
  XError(severity, message, file, line, column, multiline, text);
}

// Both callbacks lead to XError, so an error with a second location is kept by its first location
// only.
const po_xerror_handler kHandler = {XError, XError2};

// Makes `report` the running call's report for a scope.
class TReportScope {
 public:
  // The destructor resets the pointer to null rather than restoring an earlier one, so report
  // scopes must not nest.
  explicit TReportScope(TPoReport& report) { current_report = &report; }
  ~TReportScope() { current_report = nullptr; }
  TReportScope(const TReportScope&) = delete;
  TReportScope& operator=(const TReportScope&) = delete;
};

// The first error of `report` as a message: its text, its place (`file_name` standing for the
// file libgettextpo named) and the number of errors.
std::string ReportMessage(const TPoReport& report, const std::string& file_name) {
  std::string message = report.text;
  if (report.line > 0)
    message = FormatMessage(SPoErrorAt, {message, file_name, std::to_string(report.line)});
  else
    message = WithFileName(message, file_name);
  if (report.errors > 1)
    message = FormatMessage(SPoErrorCount, {message, std::to_string(report.errors)});
  return message;
}

// Writes `file` to `name`; false when a fatal error jumped back. Nothing in this frame needs
// destroying, so the jump leaves only libgettextpo's C frames.
bool WriteGuarded(po_file_t file, const char* name, TPoReport& report) {
  report.jump_on_fatal = true;
  // setjmp returns 0 when first called and non-zero after XError's longjmp, which then makes the
  // call return false.
  if (setjmp(report.jump) != 0) return false;
  po_file_write(file, name, &kHandler);
  return true;
}

std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Frees a catalogue and an iterator when their scope ends.
struct TPoFileFree {
  void operator()(po_file_t file) const { po_file_free(file); }
};
struct TPoIteratorFree {
  void operator()(po_message_iterator_t iterator) const { po_message_iterator_free(iterator); }
};
using TPoFilePtr = std::unique_ptr<po_file, TPoFileFree>;
using TPoIteratorPtr = std::unique_ptr<struct po_message_iterator, TPoIteratorFree>;

// --- Character sets

// Tells whether texts are valid in a character set, through iconv.
class TCharsetCheck {
 public:
  // An invalid handle when iconv does not know `charset`.
  explicit TCharsetCheck(const std::string& charset) : cd_(iconv_open("UTF-8", charset.c_str())) {}
  ~TCharsetCheck() {
    if (Known()) iconv_close(cd_);
  }
  TCharsetCheck(const TCharsetCheck&) = delete;
  TCharsetCheck& operator=(const TCharsetCheck&) = delete;

  // iconv_open reports an unknown charset as (iconv_t)-1.
  bool Known() const {
    // The reinterpret_cast compares against iconv's error value without any conversion.
    return cd_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  // True when every byte sequence of `text` is a character of the set.
  bool Valid(const std::string& text) {
    if (!Known()) return false;
    // The all-null iconv call resets the conversion state left by the previous text.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());  // iconv's interface; it does not write there
    size_t in_left = text.size();
    char scratch[4096];
    // The text is converted into a scratch buffer that is refilled as often as needed; E2BIG only
    // means the buffer is full, while any other failure, such as an invalid sequence or one cut
    // off at the end, makes the text invalid.
    while (in_left > 0) {
      char* out = scratch;
      size_t out_left = sizeof scratch;
      if (iconv(cd_, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) && errno != E2BIG)
        return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// The charset of the Windows code page `code_page`, by the names gettext knows, or "".
std::string WindowsCharset(const std::string& code_page) {
  // Maps Windows code page numbers to the charset names gettext uses; a code page not listed gives
  // "", which ChoosePoCharset reports as an error.
  static const std::map<std::string, std::string> charsets = {
      {"65001", "UTF-8"},       {"20127", "ASCII"},       {"1250", "CP1250"},
      {"1251", "CP1251"},       {"1252", "CP1252"},       {"1253", "CP1253"},
      {"1254", "CP1254"},       {"1255", "CP1255"},       {"1256", "CP1256"},
      {"1257", "CP1257"},       {"1258", "CP1258"},       {"850", "CP850"},
      {"866", "CP866"},         {"874", "CP874"},         {"932", "CP932"},
      {"936", "GBK"},           {"949", "CP949"},         {"950", "CP950"},
      {"1361", "JOHAB"},        {"20866", "KOI8-R"},      {"21866", "KOI8-U"},
      {"28591", "ISO-8859-1"},  {"28592", "ISO-8859-2"},  {"28593", "ISO-8859-3"},
      {"28594", "ISO-8859-4"},  {"28595", "ISO-8859-5"},  {"28596", "ISO-8859-6"},
      {"28597", "ISO-8859-7"},  {"28598", "ISO-8859-8"},  {"28599", "ISO-8859-9"},
      {"28603", "ISO-8859-13"}, {"28605", "ISO-8859-15"}, {"51932", "EUC-JP"},
      {"51949", "EUC-KR"},      {"54936", "GB18030"},
  };
  const auto it = charsets.find(code_page);
  return it == charsets.end() ? std::string() : it->second;
}

// True when every text of `entries` is valid in `charset`.
bool AllValidIn(const std::vector<TPoEntry>& entries, const std::string& charset) {
  // With an unknown charset every Valid call fails, so the result is false unless `entries` is
  // empty, in which case it is true.
  TCharsetCheck check(charset);
  for (const TPoEntry& entry : entries) {
    if (!check.Valid(entry.id) || !check.Valid(entry.translation)) return false;
    if (entry.context && !check.Valid(*entry.context)) return false;
  }
  return true;
}

// --- Records and entries

// The index of the first field of `source` named `name` (letter case ignored), or −1.
int FieldIndex(IDataRead& source, const char* name) {
  for (int i = 0; i < source._GetFieldCount(); ++i)
    if (AnsiSameText(source._GetFieldName(i), name)) return i;
  return -1;
}

// Why `text`, the value of the field `field`, cannot be a string of a PO file, or "".
std::string StringProblem(const std::string& text, const std::string& field) {
  // PO strings are C strings, so a NUL would cut them, and EOT would be read as the boundary
  // between context and msgid.
  if (text.find('\0') != std::string::npos) return "its " + field + " holds a NUL byte";
  if (text.find('\x04') != std::string::npos)
    return "its " + field + " holds the byte 4 (EOT), the context separator of gettext";
  return "";
}

}  // namespace

// --- Reading

std::vector<TPoEntry> ReadPoFile(const std::string& file_name) {
  // Opened first for the usual error of a file that cannot be read (libgettextpo would read a
  // folder as an empty catalogue), and kept open with writers denied while it is read.
  TFileStream guard(file_name, fmOpenRead | fmShareDenyWrite);
  TPoReport report;
  TPoFilePtr file;
  {
    // The report covers only the read; the loops below call libgettextpo without a scope.
    TReportScope scope(report);
    file.reset(po_file_read(file_name.c_str(), &kHandler));
  }
  // A null catalogue becomes an open error built from errno.
  if (file == nullptr) throw EFOpenError(file_name, SystemMessage(errno));
  std::vector<TPoEntry> entries;
  const char* const* domains = po_file_domains(file.get());
  // Reading stops at the first domain after an error has been counted, and the error is thrown
  // once the loop ends.
  for (; domains != nullptr && *domains != nullptr && report.errors == 0; ++domains) {
    const TPoIteratorPtr iterator(po_message_iterator(file.get(), *domains));
    for (po_message_t message = po_next_message(iterator.get()); message != nullptr;
         message = po_next_message(iterator.get())) {
      TPoEntry entry;
      // A null msgctxt leaves no context, while an empty one is kept as "", so the two stay
      // distinct.
      if (po_message_msgctxt(message) != nullptr) entry.context = po_message_msgctxt(message);
      entry.id = Text(po_message_msgid(message));
      // For a plural entry only the first translated form is kept as the translation.
      if (po_message_msgid_plural(message) != nullptr) {
        entry.plural_id = po_message_msgid_plural(message);
        entry.translation = Text(po_message_msgstr_plural(message, 0));
      } else {
        entry.translation = Text(po_message_msgstr(message));
      }
      // Only the file of each reference is kept; line numbers are dropped.
      for (int i = 0;; ++i) {
        po_filepos_t position = po_message_filepos(message, i);
        if (position == nullptr) break;
        entry.references.push_back(Text(po_filepos_file(position)));
      }
      entry.fuzzy = po_message_is_fuzzy(message) != 0;
      entry.obsolete = po_message_is_obsolete(message) != 0;
      entries.push_back(std::move(entry));
    }
  }
  if (report.errors > 0) throw EReadError(ReportMessage(report, file_name));
  return entries;
}

// --- Writing

TPoCatalogue::TPoCatalogue(const std::string& header, bool fuzzy_header,
                           const std::vector<TPoEntry>& entries)
    : file_(po_file_create()) {
  // If building the catalogue throws before release below, the guard frees it; after release the
  // destructor owns it.
  TPoFilePtr guard(file_);  // frees the catalogue when building it fails
  const TPoIteratorPtr iterator(po_message_iterator(file_, nullptr));
  // The header is the entry with msgid "", whose msgstr is the header text.
  po_message_t head = po_message_create();
  po_message_set_msgid(head, "");
  po_message_set_msgstr(head, header.c_str());
  po_message_set_fuzzy(head, fuzzy_header ? 1 : 0);
  po_message_insert(iterator.get(), head);
  // The message pointers are kept in entry order, so Check can map an error back to an entry
  // index.
  messages_.reserve(entries.size());
  for (const TPoEntry& entry : entries) {
    po_message_t message = po_message_create();
    if (entry.context) po_message_set_msgctxt(message, entry.context->c_str());
    po_message_set_msgid(message, entry.id.c_str());
    po_message_set_msgstr(message, entry.translation.c_str());
    for (const std::string& reference : entry.references)
      po_message_add_filepos(message, reference.c_str(), static_cast<size_t>(-1));
    po_message_insert(iterator.get(), message);
    messages_.push_back(message);
  }
  static_cast<void>(guard.release());
}

TPoCatalogue::~TPoCatalogue() { po_file_free(file_); }

std::optional<TPoProblem> TPoCatalogue::Check() const {
  // No jump is armed here, so a fatal error is only recorded. When the first error concerns the
  // header or no message, no index matches and `entry` keeps its default.
  TPoReport report;
  {
    TReportScope scope(report);
    po_file_check_all(file_, &kHandler);
  }
  if (report.errors == 0) return std::nullopt;
  TPoProblem problem;
  problem.message = report.text;
  for (size_t i = 0; i < messages_.size(); ++i)
    if (messages_[i] == report.message) problem.entry = i;
  return problem;
}

void TPoCatalogue::Write(const std::string& file_name) const {
  TPoReport report;
  bool written;
  {
    TReportScope scope(report);
    written = WriteGuarded(file_, file_name.c_str(), report);
  }
  // The first recorded error's text is thrown, whether the write jumped out or only reported
  // errors.
  if (!written || report.errors > 0) throw EWriteError(report.text);
}

// --- Records

std::string TPoSummary::Describe(const std::string& file_name) const {
  // E.g. 2 untranslated and 1 fuzzy give: left out 2 untranslated, 1 fuzzy entries of "x.po"
  // (--untranslated, --fuzzy to keep them); 1 plural adds "; kept only the first form of 1 plural
  // entry of "x.po"". All counts zero give "".
  std::string counts, options;
  const auto add = [&](size_t count, const char* what, const char* option) {
    if (count == 0) return;
    counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    options += (options.empty() ? "" : ", ") + std::string(option);
  };
  add(untranslated, "untranslated", "--untranslated");
  add(fuzzy, "fuzzy", "--fuzzy");
  add(obsolete, "obsolete", "--obsolete");
  std::string line;
  if (!counts.empty()) {
    const size_t left = untranslated + fuzzy + obsolete;
    line = "left out " + counts + (left == 1 ? " entry" : " entries") + " of \"" + file_name +
           "\" (" + options + " to keep them)";
  }
  if (plural > 0) {
    line += (line.empty() ? "" : "; ") + std::string("kept only the first form of ") +
            std::to_string(plural) + (plural == 1 ? " plural entry" : " plural entries") +
            " of \"" + file_name + "\"";
  }
  return line;
}

TRecordTable PoToRecords(const std::vector<TPoEntry>& entries, const TPoReadOptions& options,
                         const std::string& file_name, TPoSummary& summary) {
  summary = TPoSummary();
  TRecordTable table({kDDKeyField, kCodePageField, kSeqNoField, kDisplayValueField});
  std::map<std::pair<std::string, std::string>, const TPoEntry*> seen;  // key, seq no → entry
  for (const TPoEntry& entry : entries) {
    // The tests run in this order, so an entry that is both obsolete and fuzzy is counted only as
    // obsolete.
    if (entry.IsHeader()) continue;
    if (entry.obsolete && !options.obsolete) {
      ++summary.obsolete;
      continue;
    }
    if (entry.fuzzy && !options.fuzzy) {
      ++summary.fuzzy;
      continue;
    }
    const bool untranslated = entry.translation.empty();
    if (untranslated && !options.untranslated) {
      ++summary.untranslated;
      continue;
    }
    // Entries are keyed by msgid and context, with no context taken as "", so an entry without
    // msgctxt and one with an empty msgctxt collide and throw SPoSameRecord.
    const auto [it, added] = seen.try_emplace({entry.id, entry.context.value_or("")}, &entry);
    if (!added) {
      const TPoEntry& other = entry.context ? *it->second : entry;
      throw Exception(FormatMessage(
          SPoSameRecord,
          {file_name, Quoted(entry.id), other.context ? Quoted(*other.context) : "none"}));
    }
    if (entry.plural_id) ++summary.plural;
    ++summary.records;
    // The SeqNo field holds the context (null when there is none), and DisplayValue is null for a
    // kept untranslated entry.
    table.Add({{entry.id, false},
               {options.code_page, false},
               entry.context ? TFieldValue{*entry.context, false} : kNull,
               untranslated ? kNull : TFieldValue{entry.translation, false}});
  }
  return table;
}

std::vector<TPoEntry> RecordsToPo(IDataRead& source, const std::string& code_page,
                                  const std::vector<std::vector<std::string>>* references,
                                  const std::string& file_name) {
  const int key_field = FieldIndex(source, kDDKeyField);
  const int code_page_field = FieldIndex(source, kCodePageField);
  const int seq_no_field = FieldIndex(source, kSeqNoField);
  const int value_field = FieldIndex(source, kDisplayValueField);
  std::vector<TPoEntry> entries;
  std::map<std::pair<std::optional<std::string>, std::string>, int> seen;  // → record
  TControlsScope controls(source);
  // Every row is counted, those of other code pages too, so record numbers in messages and the
  // index into `references` are positions in the source.
  int record = 0;
  for (source._First(); !source._Eof(); source._Next()) {
    ++record;
    const auto refuse = [&](const std::string& reason) {
      return Exception(FormatMessage(SPoCannotCarry, {std::to_string(record), file_name, reason}));
    };
    // Rows of other code pages are skipped before any check, so their contents never cause a
    // refusal.
    if (source._GetFieldValue(code_page_field) != code_page) continue;
    // Any field beyond the four dictionary fields must be null, since a PO entry cannot carry it.
    for (int i = 0; i < source._GetFieldCount(); ++i) {
      if (i == key_field || i == code_page_field || i == seq_no_field || i == value_field) continue;
      if (!source._FieldIsNull(i)) {
        throw refuse("its field " + Quoted(source._GetFieldName(i)) +
                     " has a value, and a PO file has no place for it");
      }
    }
    TPoEntry entry;
    entry.record = static_cast<size_t>(record);
    entry.id = source._GetFieldValue(key_field);
    // An empty msgid would be read back as the PO header.
    if (entry.id.empty()) throw refuse("its DDKey is empty, which is the msgid of the PO header");
    // A null SeqNo gives no context; a non-null one, even empty, becomes msgctxt.
    if (!source._FieldIsNull(seq_no_field)) entry.context = source._GetFieldValue(seq_no_field);
    entry.translation = source._GetFieldValue(value_field);
    // A null DisplayValue becomes an untranslated entry, so an empty non-null one would not
    // survive a round trip and is refused.
    if (entry.translation.empty() && !source._FieldIsNull(value_field)) {
      throw refuse(
          "its DisplayValue is empty, which a PO file cannot tell from an untranslated entry");
    }
    for (const auto& [text, field] :
         {std::pair{&entry.id, kDDKeyField}, std::pair{&entry.translation, kDisplayValueField}}) {
      if (const std::string problem = StringProblem(*text, field); !problem.empty())
        throw refuse(problem);
    }
    if (entry.context) {
      if (const std::string problem = StringProblem(*entry.context, kSeqNoField); !problem.empty())
        throw refuse(problem);
    }
    // Here the key keeps the optional context, so no context and an empty context are different
    // entries.
    const auto [it, added] = seen.try_emplace({entry.context, entry.id}, record);
    if (!added) {
      throw refuse("its DDKey and SeqNo are those of record " + std::to_string(it->second) +
                   ", and a PO file holds one entry for them");
    }
    // `references` is indexed by record position from 1; records past its end get no references.
    if (references != nullptr && static_cast<size_t>(record) <= references->size())
      entry.references = (*references)[static_cast<size_t>(record) - 1];
    entries.push_back(std::move(entry));
  }
  controls.Close();
  return entries;
}

std::string ChoosePoCharset(const std::vector<TPoEntry>& entries, const std::string& code_page,
                            const std::string& charset) {
  // An explicit charset is returned as given. Otherwise UTF-8 is chosen for code page 65001 or
  // when every text is valid UTF-8. Else the code page's Windows charset is used, e.g. "1252" with
  // a lone byte 0xE9 leads to CP1252.
  if (!charset.empty()) return charset;
  if (code_page == "65001" || AllValidIn(entries, "UTF-8")) return "UTF-8";
  std::string windows = WindowsCharset(code_page);
  if (windows.empty())
    throw Exception(FormatMessage(SPoNoCharset, {code_page, "they are not UTF-8"}));
  if (!AllValidIn(entries, windows)) {
    throw Exception(
        FormatMessage(SPoNoCharset, {code_page, "they are neither UTF-8 nor " + windows}));
  }
  return windows;
}

void CheckPoCharset(const std::vector<TPoEntry>& entries, const std::string& charset,
                    const std::string& file_name) {
  // Errors name the entry's source record number kept by RecordsToPo.
  TCharsetCheck check(charset);
  if (!check.Known()) throw Exception(FormatMessage(SUnknownCharset, {charset}));
  for (const TPoEntry& entry : entries) {
    for (const auto& [text, field] :
         {std::pair{&entry.id, kDDKeyField}, std::pair{&entry.translation, kDisplayValueField}}) {
      if (!check.Valid(*text)) {
        throw Exception(FormatMessage(SPoCannotCarry,
                                      {std::to_string(entry.record), file_name,
                                       "its " + std::string(field) + " is not valid " + charset}));
      }
    }
    if (entry.context && !check.Valid(*entry.context)) {
      throw Exception(FormatMessage(SPoCannotCarry, {std::to_string(entry.record), file_name,
                                                     "its SeqNo is not valid " + charset}));
    }
  }
}

std::string PoHeader(const std::string& charset) {
  // The gettext template placeholders are left as they are; only the charset and the generator's
  // version are filled in.
  return "Project-Id-Version: PACKAGE VERSION\n"
         "Report-Msgid-Bugs-To: \n"
         "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
         "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
         "Language-Team: LANGUAGE <LL@li.org>\n"
         "Language: \n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=" +
         charset +
         "\n"
         "Content-Transfer-Encoding: 8bit\n"
         "X-Generator: kivo " +
         Version() + "\n";
}

}  // namespace kivo::tool
