// PO files, the message catalogues of GNU gettext, read and written through GNU libgettextpo
// (gettext-po.h, linked as -lgettextpo), so that they are parsed, written and checked exactly as
// the gettext tools do it. What this unit relies on:
//   * po_file_read parses a PO or POT file; po_file_create, po_message_create and
//     po_message_insert build one in memory; po_file_write writes it; po_file_free frees it with
//     its messages. The strings keep their bytes: nothing is converted between character sets.
//   * po_file_check_all runs the checks of `msgfmt --check` on a catalogue (a msgid and its msgstr
//     both begin and end with a line feed or neither, every string is valid in the header's
//     charset, the header's fields); a catalogue without such errors passes msgfmt --check.
//   * Every problem is reported through the po_xerror_handler given to the call, with its
//     severity, the message it concerns, the file and the line. This unit keeps the first error
//     of a call and counts the others; warnings are left out. The handler of a fatal error must
//     not return: the only fatal reports of a write are that the file cannot be created or
//     written, after which libgettextpo would go on with the file, so the handler jumps back
//     (longjmp) over libgettextpo's own C frames to the call, which then throws. A read or check
//     reports no fatal error before its end.
//   * libgettextpo exits the process only when memory runs out (its xmalloc). Version 0.21 does
//     not free the context strings of its messages nor one buffer of its checks; the sanitizer
//     build's leak check leaves those allocations out (tests/lsan.supp).
// The handler has no argument for its caller, so the report of the running call is kept in one
// variable of this unit: the functions here are not reentrant and are for one thread only.
//
// How a PO file and a dictionary's records map onto each other (PoToRecords, RecordsToPo):
//   msgid    ↔ DDKey
//   msgctxt  ↔ SeqNo: no msgctxt ↔ a null SeqNo, msgctxt "" ↔ an empty SeqNo
//   msgstr   ↔ DisplayValue: an untranslated entry (msgstr "") ↔ a null DisplayValue
//   CodePage ↔ the code page the command line gives (a PO file has none)
// The header entry (msgid "" without msgctxt) is no record. When a PO file is read:
//   * untranslated entries are left out unless asked for: a dictionary without the record
//     answers the key, as gettext answers an untranslated entry, while a record with a null
//     display value would answer the empty text;
//   * fuzzy and obsolete entries are left out unless asked for;
//   * a plural entry gives the record of its singular msgid with its first form, msgstr[0], which
//     is what gettext answers for the singular alone; its other forms have no place and are lost.
// What was left out, or kept only in part, is counted (TPoSummary) for the command to say.
// When records are written, what a PO file cannot carry is refused, naming the record and the
// field: an empty (not null) DisplayValue, which would read back as untranslated; an empty
// DDKey, which is the header's msgid; a NUL byte or the byte 4 (EOT, the context separator of
// compiled catalogues) in any string; a non-null value of a field other than the four; two
// records with the same msgid and msgctxt; and any error of msgfmt's checks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kivo/core/KivoMultiDDReader.h"
#include "tools/kivo/Records.h"

struct po_file;
struct po_message;

namespace kivo::tool {

// The charset of a PO file whose texts are not valid in the one it names.
inline constexpr const char* SPoNoCharset =
    "cannot name the character set of the texts of code page \"%s\" for a PO file (%s); give "
    "--charset NAME";
// A charset that iconv does not know.
inline constexpr const char* SUnknownCharset = "unknown character set \"%s\"";
// A record that a PO file cannot carry: the record's number, the source file and the reason.
inline constexpr const char* SPoCannotCarry = "cannot write record %d of \"%s\" to a PO file: %s";

// One message of a PO file.
struct TPoEntry {
  std::optional<std::string> context;    // msgctxt; none without one
  std::string id;                        // msgid
  std::optional<std::string> plural_id;  // msgid_plural of a plural entry (read only)
  std::string translation;               // msgstr, or msgstr[0] of a plural entry; "" untranslated
  std::vector<std::string> references;   // the file names of its "#:" lines, without line numbers
  bool fuzzy = false;
  bool obsolete = false;
  size_t record = 0;  // the number of the record it was made from, for messages; 0 for none

  // True for the header entry: msgid "" without msgctxt.
  bool IsHeader() const { return !context && id.empty(); }
};

// Reads every message of the PO or POT file `file_name`, the header entry and obsolete ones
// included, in file order.
// Throws: EFOpenError "Cannot open file "x". <reason>"; EReadError with libgettextpo's first
// error, its place and the number of errors: "context separator <EOT> within string at
// de.po:12 (1 of 2 errors)".
std::vector<TPoEntry> ReadPoFile(const std::string& file_name);

// An error that the checks of msgfmt find in a catalogue: the entry it concerns (its index in
// the entries given, or none for the header) and libgettextpo's message.
struct TPoProblem {
  std::optional<size_t> entry;
  std::string message;
};

// A catalogue built in memory, to be checked and written.
class TPoCatalogue {
 public:
  // Builds a catalogue of the header entry (its msgstr `header`, marked fuzzy when
  // `fuzzy_header`, as a template's is) and `entries`, in order.
  // REQUIRES: no string holds a NUL byte; no entry is a header entry.
  TPoCatalogue(const std::string& header, bool fuzzy_header, const std::vector<TPoEntry>& entries);
  // Frees the catalogue and its messages.
  ~TPoCatalogue();
  TPoCatalogue(const TPoCatalogue&) = delete;
  TPoCatalogue& operator=(const TPoCatalogue&) = delete;

  // The first error that `msgfmt --check` would report, or none.
  std::optional<TPoProblem> Check() const;
  // Writes the catalogue to the file `file_name`, created or emptied.
  // Throws: EWriteError with libgettextpo's reason when the file cannot be created or written:
  // "cannot create output file "x": No such file or directory".
  void Write(const std::string& file_name) const;

 private:
  po_file* file_;
  std::vector<po_message*> messages_;  // the entries' messages, in order; owned by file_
};

// The options of reading a PO file into records.
struct TPoReadOptions {
  std::string code_page;      // the CodePage of every record
  bool untranslated = false;  // keep untranslated entries, with a null DisplayValue
  bool fuzzy = false;         // keep fuzzy entries
  bool obsolete = false;      // keep obsolete entries
};

// What reading a PO file into records left out or kept in part.
struct TPoSummary {
  size_t records = 0;       // entries that became records
  size_t untranslated = 0;  // left out
  size_t fuzzy = 0;         // left out
  size_t obsolete = 0;      // left out
  size_t plural = 0;        // kept with their first form only

  // One line for the user, "" when nothing was left out or kept in part:
  // "left out of "de.po": 3 untranslated, 1 fuzzy entry (give --untranslated, --fuzzy to keep
  // them); 2 plural entries kept with their first form only".
  std::string Describe(const std::string& file_name) const;
};

// The records of `entries` (see the mapping above): fields DDKey, CodePage, SeqNo,
// DisplayValue, one record per entry that the options keep, in order.
// Throws: Exception "entries "x" without msgctxt and with msgctxt "" of "de.po" would be one
// record of the dictionary" for two entries whose records would have the same key.
TRecordTable PoToRecords(const std::vector<TPoEntry>& entries, const TPoReadOptions& options,
                         const std::string& file_name, TPoSummary& summary);

// The entries of the records of `source` whose CodePage is `code_page` (see the mapping above),
// with `references[i]`, when given, as the references of the source's record i + 1.
// `file_name` names the source in messages.
// Throws: Exception SPoCannotCarry "cannot write record 3 of "de.ktc" to a PO file: its
// DisplayValue is empty, which a PO file cannot tell from an untranslated entry" (and the other
// values a PO file cannot carry); whatever the source raises.
std::vector<TPoEntry> RecordsToPo(IDataRead& source, const std::string& code_page,
                                  const std::vector<std::vector<std::string>>* references,
                                  const std::string& file_name);

// The charset to name in the header of a PO file of `entries` for texts of `code_page`:
// `charset` when given; else UTF-8 for code page 65001, or when every text is valid UTF-8 (plain
// ASCII included); else the Windows code page's charset (1252: "CP1252", 936: "GBK", 932:
// "CP932", 28591: "ISO-8859-1", …) when every text is valid in it. Validity is iconv's.
// Throws: Exception SPoNoCharset "cannot name the character set of the texts of code page "1252"
// for a PO file (they are neither UTF-8 nor CP1252); give --charset NAME" when neither fits.
std::string ChoosePoCharset(const std::vector<TPoEntry>& entries, const std::string& code_page,
                            const std::string& charset);

// Refuses a text of `entries` (made from the records of `file_name`) that is not valid in
// `charset`, as iconv tells.
// Throws: Exception SPoCannotCarry "cannot write record 2 of "de.ktc" to a PO file: its
// DisplayValue is not valid UTF-8"; Exception SUnknownCharset "unknown character set "X"" for a
// charset that iconv does not know.
void CheckPoCharset(const std::vector<TPoEntry>& entries, const std::string& charset,
                    const std::string& file_name);

// The msgstr of the header entry that the tool writes: the fields that msginit and the
// translators fill in, left at their initial values (Language empty), the charset, and
// "X-Generator: kivo <version>".
std::string PoHeader(const std::string& charset);

}  // namespace kivo::tool
