// The file formats that `kivo convert` reads and writes and `kivo extract` writes: the
// dictionary formats of the registered readers (.ktc and .lng KivoTextCSV, .ktf KivoTextDFM, .kbf
// KivoBinary, and any reader an application registers), PO files (.po, and .pot for templates;
// see Po.h) and ordinary CSV (.csv; see Csv.h); and database tables ("sqlite:FILE"; see
// Database.h), which `kivo convert` reads and writes too.
//
//   TFormat from, to;
//   if (!ChooseFormat(line, "--from", in, from)) … usage error …
//   TSource source = ReadSource(in, from, po_options);
//   CheckSource(source);                          // refuses a source nothing could be read from
//   WriteTarget(source.Records(), in, out, to, write_options);
//
// A target is written to a temporary file beside it, read back in its format and compared with
// what was written, and replaces the file only when both agree: a value the format cannot carry
// is refused with the record and the field, and never written as something that reads back
// different.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/core/KivoMultiDDWriter.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/Options.h"
#include "tools/kivo/Po.h"
#include "tools/kivo/Records.h"

namespace kivo::tool {

// Message formats of the checks of a source and of the read-back of a target.
// A text dictionary with no record, whose lines do not end as the format wants.
inline constexpr const char* SNoRecordLines =
    "found no record in \"%s\": a %s dictionary's lines end with a separator after the last "
    "field and CR LF";
// A binary dictionary with bytes that are not a complete record.
inline constexpr const char* SBinaryTail =
    "\"%s\" ends inside a record: its last %d bytes, after %d complete records, are not a "
    "record";
// A source without a field a dictionary needs: the file, the field, the fields it has.
inline constexpr const char* SMissingField =
    "\"%s\" has no field \"%s\", which a dictionary needs (its fields: %s)";
// A PO file none of whose entries became a record.
inline constexpr const char* SNoEntryConverted = "nothing to convert: %s";
// The hint after a refusal that --force overrides.
inline constexpr const char* SForceHint = "; --force converts it all the same";
// A written file that reads back different: the record, the source, the format, the field, the
// value and the value read back.
inline constexpr const char* SReadsBackDifferent =
    "cannot write record %d of \"%s\" as %s: its %s %s would read back as %s";
inline constexpr const char* SReadsBackCount =
    "cannot write \"%s\" as %s: its %d records would read back as %d";
inline constexpr const char* SFieldReadsBack =
    "cannot write \"%s\" as %s: its field name %s would read back as %s";
inline constexpr const char* SFieldCountReadsBack =
    "cannot write \"%s\" as %s: its %d fields would read back as %d";

// Standard output failed while a target was copied to it.
inline constexpr const char* SStandardOutputError = "write error on standard output";

// A file format.
struct TFormat {
  enum Kind { kDictionary, kPo, kCsv, kDatabase };
  Kind kind = kDictionary;
  std::string reader_id;     // kDictionary: the registered reader's identifier
  bool po_template = false;  // kPo: a template (.pot), whose header is marked fuzzy
  std::optional<TDatabaseEndpoint> database;  // kDatabase: the database
  TDatabaseSelection selection;               // kDatabase: its table (or query, to read)

  // "KivoTextCSV", "po", "csv" or the database's scheme ("sqlite").
  std::string Name() const;
};

// The format of `file_name`: the one the option `option` of `line` names when given (a
// registered reader, "po" or "csv", in any letter case; ParseCommandLine has checked it), else
// the one of its extension (.ktc .lng .ktf .kbf .po .pot .csv, in any letter case). A PO file
// named *.pot is a template. Returns false when neither tells.
bool ChooseFormat(const CommandLine& line, const std::string& option, const std::string& file_name,
                  TFormat& format);

// The records of a source file, open for reading.
class TSource {
 public:
  TSource() = default;
  TSource(TSource&&) = default;
  TSource& operator=(TSource&&) = default;

  // The records. REQUIRES: the source has been read (ReadSource).
  IDataRead& Records();
  // The database the records are read from, or null for a file.
  TDatabaseSource* Database() { return database_.get(); }
  // What the reading left out, for the user, or "" (see TPoSummary::Describe).
  const std::string& Notice() const { return notice_; }

 private:
  friend TSource ReadSource(const std::string&, const TFormat&, const TPoReadOptions&);
  friend void CheckSource(TSource&);

  std::string file_name_;
  TFormat format_;
  std::unique_ptr<TCustomStreamDDReader> reader_;  // a dictionary format's reader
  TRecordTable table_;                             // the records of a PO or CSV file
  std::unique_ptr<TDatabaseSource> database_;      // the records of a table or query
  std::string notice_;
  bool po_had_entries_ = false;  // a PO file with entries besides its header
};

// Reads the file `file_name` in `format`; `po` tells how a PO file's entries become records.
// Throws: EFOpenError; the reader's errors (EReadError "Unterminated quoted field at de.csv:3",
// Exception "Malformed binary dictionary: …" …) with the file name; Exception "dictionary
// reader ID "X" ,not registered!".
TSource ReadSource(const std::string& file_name, const TFormat& format, const TPoReadOptions& po);

// Refuses a source from which nothing could be read, unless the user forces the conversion:
// a text dictionary without records whose lines do not end in separator and CR LF, a binary
// dictionary that ends inside a record, a source without one of the fields DDKey, CodePage,
// SeqNo, DisplayValue (letter case ignored), a PO file none of whose entries was kept.
// Throws: Exception SNoRecordLines, SBinaryTail, SMissingField or SNoEntryConverted, followed
// by SForceHint.
void CheckSource(TSource& source);

// The distinct values of the field CodePage of `source`, in the order of their first record (a
// null value counts as "").
std::vector<std::string> CodePagesOf(IDataRead& source);

// How a target is written.
struct TWriteOptions {
  std::string code_page;  // kPo: the code page whose records are written
  std::string charset;    // kPo: the charset to name, or "" to choose one (ChoosePoCharset)
  // kPo: the references of each record, by its index, or null.
  const std::vector<std::vector<std::string>>* references = nullptr;
  TProgressProc progress;  // kDictionary, kDatabase: the writer's progress callback, or unset
  TExistingRows existing_rows = TExistingRows::kRefuse;  // kDatabase: a table that has rows
  TDatabaseSource* reading = nullptr;  // kDatabase: the database the source is read from, or null
};

// Writes the records of `source` (named `source_name` in messages) into a database table
// (`format` kDatabase) all or nothing, as WriteDatabase (Database.h) does, or else to
// `file_name` in `format`,
// through a temporary file beside it that is read back and compared with what was written, and
// that replaces `file_name` only when they agree. A PO target is checked as msgfmt --check checks
// it first. With `standard_output` given, a `file_name` of "-" is written to it instead, from a
// temporary file in the system's temporary folder once that is complete and checked (so nothing
// is written when a check fails). A dictionary file is read back piece by piece, so writing it
// costs a fixed amount of memory besides the source's.
// Throws: Exception SReadsBackDifferent, SReadsBackCount, SFieldReadsBack, SFieldCountReadsBack
// or SPoCannotCarry
// "cannot write record 3 of "de.ktc" to a PO file: …" for what the format cannot carry;
// Exception "no writer for dictionary reader ID "X"" for a reader without writer; EFCreateError,
// EWriteError with the file name; whatever the source raises. `file_name` is then unchanged.
void WriteTarget(IDataRead& source, const std::string& source_name, const std::string& file_name,
                 const TFormat& format, const TWriteOptions& options,
                 std::ostream* standard_output = nullptr);

}  // namespace kivo::tool
