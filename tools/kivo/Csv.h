// Ordinary CSV files (RFC 4180), the format of spreadsheets: the first record names the fields,
// each further record holds one value per field.
//
//   DDKey,CodePage,SeqNo,DisplayValue
//   &File,65001,,&Datei
//   "Say ""hi""",65001,"","50%, then
//   more"
//
// This is not a dictionary's text format (KivoTextCSV): no separator after the last field, no
// "%" escapes, quoting only where a value needs it, LF or CR LF line ends.
//
// Reading: fields are separated by commas. A field is either plain — no comma, quote, CR or LF in
// it — or quoted in double quotes, with "" standing for one quote, and may then hold commas, line
// breaks and any other byte. A record ends with LF or CR LF (the last one may end with the data
// instead); a UTF-8 byte-order mark before the first record is skipped; every record has as many
// fields as the first. Anything else is an error that names the file and the line.
//
// Null and empty: CSV itself has no null. Here an empty plain field (nothing between the commas)
// is null and a quoted empty field ("") is the empty value, as PostgreSQL's CSV does, and the
// writer writes a null value as nothing and every other value and name quoted, so a file it writes
// reads back with the same values and null flags. A spreadsheet that saves the file again writes
// every empty cell as nothing, which comes back null; a dictionary answers a null display value
// as it answers an empty one.
//
// Texts are bytes: nothing is converted between character sets, and the writer writes no
// byte-order mark.
#pragma once

#include <string>
#include <string_view>

#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/Stream.h"
#include "tools/kivo/Records.h"

namespace kivo::tool {

// Message formats of ordinary CSV that cannot be read; each is followed by " at FILE:LINE", the
// line where the quoted field or the record starts, or where the offending byte is.
inline constexpr const char* SCsvUnterminatedQuote = "Unterminated quoted field";
inline constexpr const char* SCsvTextAfterQuote = "Text after the closing quote of a field";
inline constexpr const char* SCsvQuoteInField = "Quote inside an unquoted field";
inline constexpr const char* SCsvBareCR = "Carriage return without line feed";
inline constexpr const char* SCsvFieldCount =
    "Wrong number of fields: %d where the first record has %d";
// The place of a reading error, after its message.
inline constexpr const char* SCsvAt = "%s at %s:%d";

// Reads the ordinary CSV `text`; `file_name` names the file in messages. Empty text (or a lone
// byte-order mark) gives no fields and no records.
// Throws: EReadError "Unterminated quoted field at de.csv:3" (and the other formats above).
TRecordTable ReadCsv(std::string_view text, const std::string& file_name);

// Writes `source` as ordinary CSV to `dest` at its position: the field names, then every
// record, each line ended by CR LF; names and non-null values in double quotes with each quote
// doubled, null values as nothing. A source without fields gives no bytes at all.
// Throws: EWriteError "Stream write error" (or the destination's own error) when `dest` fails;
// whatever the source raises.
// Ownership: borrows `source` and `dest` for the call; brackets the scan with the source's
// controls bracket.
void WriteCsv(IDataRead& source, TStream& dest);

}  // namespace kivo::tool
