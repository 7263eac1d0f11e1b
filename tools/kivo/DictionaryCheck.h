// What `kivo check` finds in one dictionary file: the findings, each with its place, the records
// per code page, and the records' hash keys for the question which texts of a form the
// dictionary answers.
//
// The dictionary is read by its own reader, as an application's dictionary reads it: the text
// readers' line layout and decoding, the binary reader's lengths, and the dictionary build's
// choice of the four fields (the last field of a name wins) and hash key. Beside the reader, a
// scan of the raw bytes places every record on its line (text) or at its byte offset (binary)
// and recognises the traps in which hand-made files lose data: line ends other than CR LF,
// missing separators, fields that run over a line, stray escapes, single quotes, byte-order
// marks, files of the wrong format.
//
//   kivo::TKivoCore core;
//   kivo::TFileStream file("de.ktc", kivo::fmOpenRead | kivo::fmShareDenyWrite);
//   kivo::tool::TCheckReport report =
//       kivo::tool::CheckDictionary(file, kivo::GetDDReaderClass("KivoTextCSV"), {});
//   kivo::tool::WriteReport(std::cout, "de.ktc", report);
//
// Memory: a text file is held once (the reader's copy), a binary file twice (a copy for the walk
// of its header and the reader's), plus one entry per record in the index; the findings kept
// are at most kShownPerRule per rule and severity.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/CheckRules.h"

namespace kivo::tool {

// The findings of one rule and severity shown per file; the others are counted.
inline constexpr int64_t kShownPerRule = 20;

// The place of a finding that concerns the file as a whole.
inline constexpr int64_t kWholeFile = -1;

// What the numbers of a report's findings count.
enum class TPlace {
  kLine,    // text dictionaries: the line, from 1 (a line ends in CR LF, LF or CR)
  kOffset,  // binary dictionaries: the byte offset, from 0
  kRecord,  // other readers: the record, from 1
};

// One thing wrong in a dictionary.
struct TFinding {
  int64_t where;  // a line, offset or record (see TPlace), or kWholeFile
  TSeverity severity;
  const char* rule;  // a short name: "duplicate", "line-end", "placeholders" …
  std::string message;
};

// The findings of a rule and severity beyond the kShownPerRule shown.
struct TNotShown {
  const char* rule;
  TSeverity severity;
  int64_t count;
};

// The records of one code page.
struct TCodePageCount {
  int64_t records = 0;
  int64_t translated = 0;    // with a display value that is not empty
  int64_t untranslated = 0;  // with an empty or null display value
};

// The records of a dictionary by hash key (key, tab, code page, tab, sequence number), as its
// build stores them; of several records with one hash key, the first.
class TDictionaryIndex {
 public:
  // What the index knows of one record.
  struct TRecord {
    int64_t where;      // its line, offset or record number
    bool untranslated;  // its display value is empty or null
  };

  // Prepares room for about `records` records.
  void Reserve(size_t records) { records_.reserve(records); }
  // Adds the record with `hash_key`. Returns null, or the record that already has that hash key
  // (which stays).
  const TRecord* Add(const std::string& hash_key, TRecord record);
  // The record of `key`, `code_page` and `seq_no`, or null.
  const TRecord* Find(std::string_view key, std::string_view code_page,
                      std::string_view seq_no) const;

 private:
  std::unordered_map<std::string, TRecord> records_;
};

// Everything found in one dictionary.
struct TCheckReport {
  TPlace place = TPlace::kLine;
  std::vector<TFinding> findings;  // the shown ones, by place (whole-file ones first)
  std::vector<TNotShown> not_shown;
  int64_t errors = 0;    // all errors, shown or not
  int64_t warnings = 0;  // all warnings, shown or not
  int64_t records = 0;   // the records the reader delivers
  std::map<std::string, TCodePageCount> code_pages;
  TDictionaryIndex index;
};

// What CheckDictionary is asked besides the file.
struct TCheckOptions {
  // The code page the application uses: an error "code-page" when no record has it.
  std::optional<std::string> code_page;
};

// Checks the dictionary that `source` holds, whole (from its first byte), as the reader class
// `reader_class` reads it. The built-in readers get every check; another registered reader gets
// those that need no knowledge of its format (fields, duplicates, translations), placed by
// record number.
// Throws: what `source` raises while it is read (EReadError …); std::bad_alloc. Nothing about the
// content: every problem in it is a finding.
TCheckReport CheckDictionary(TStream& source, const TStreamDDReaderClass& reader_class,
                             const TCheckOptions& options);

// Checks the records that `records` delivers from its first, as a dictionary's build reads them
// (a database table's rows, say): the fields, duplicates and translations, placed by record
// number from 1, and the code page of `options`.
// Throws: what `records` raises while it is read (a value that does not fit its field …).
TCheckReport CheckRecords(IDataRead& records, const TCheckOptions& options);

// Writes the findings of `report` about the file `file_name`, one line each —
// "FILE:WHERE: error: MESSAGE [rule]" ("FILE: warning: …" for the whole file) — then a line for
// each rule whose findings were not all shown, a summary ("FILE: 1 error, 2 warnings; 3
// records") and one line per code page.
void WriteReport(std::ostream& out, const std::string& file_name, const TCheckReport& report);

// What a dictionary answers of the texts that a form asks for.
struct TFormCoverage {
  int64_t texts = 0;     // distinct texts asked for, the empty one aside
  int64_t answered = 0;  // texts the dictionary has a record for
  int64_t empty = 0;     // of those, the ones whose record is untranslated (the answer is empty)
  std::vector<std::string> missing;  // texts without a record, in the order first asked
};

// Which of `texts` (the keys a form's walk looks up, in the order it looks them up, repeats
// allowed) `index` answers under `code_page` and `seq_no`. The empty text is not counted: a
// lookup answers it without asking the dictionary.
TFormCoverage CoverTexts(const std::vector<std::string>& texts, const TDictionaryIndex& index,
                         const std::string& code_page, const std::string& seq_no);

// Writes "  form "FORM": N texts, A answered (E of them empty), M missing (code page "CP",
// sequence number "S")" and one line per missing text.
void WriteCoverage(std::ostream& out, const std::string& form, const TFormCoverage& coverage,
                   const std::string& code_page, const std::string& seq_no);

}  // namespace kivo::tool
