// The rules of `kivo check` that look at single texts: a record's translation against its key,
// and the raw bytes of one field of a text dictionary.
//
// Translation rules (CheckTranslation) compare what a translator must carry over from the key:
// its placeholders, its accelerator, its leading and trailing spaces and its final punctuation.
// They are heuristics over bytes: texts are not converted between character sets, so only ASCII
// and UTF-8 forms of punctuation are recognised.
//
//   kivo::tool::TRuleScratch scratch;
//   std::vector<kivo::tool::TRuleFinding> found;
//   kivo::tool::CheckTranslation("Delete %s?", "%d löschen", scratch, found);
//   // found: an error "placeholders" and a warning "punctuation"
//
// Field rules (FindStrayPercent, FindLoneCsvQuote, FindTextOutsideDfmQuotes, LooksLikeDfmField,
// LooksLikeCsvField) take one field's raw bytes as the text reader delimits them, quotes
// included, and follow the two flavours' decoders byte for byte (kivo/core/KivoMultiDDReader.h).
//
// Nothing here allocates except the findings' messages and the scratch vectors' growth.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::tool {

// How bad a finding is: an error keeps a dictionary from loading or makes its reader lose or
// change data; a warning reads as written but is probably not what was meant.
enum class TSeverity { kWarning, kError };

// One placeholder of a format text, in the union of two languages: the platform's Format
// ("%" [index ":"] ["-"] [width] ["." precision] type, kivo/rtl/Format.h) and printf
// ("%" [n "$"] [flags] [width] ["." precision] [length] conversion).
struct TPlaceholder {
  std::string_view text;    // as written: "%1:s", "%-10.3f", "%lld", "%*d"
  int argument;             // 0-based index of the argument it takes; -1 when not known ("%*:s")
  std::string_view length;  // printf's length modifier: "ll", "h", …; empty for none
  char conversion;          // lower case, 'd' for 'i'; '*' for a width or precision argument
};

// Appends the placeholders of `text` to `found`, one entry per argument taken ("%*d" gives a
// "*" entry for the width and a "d" entry). "%%" is a literal percent sign; a "%" that starts no
// placeholder ("50% off") is text. Arguments are numbered as Format numbers them: in order from
// 0, an index ("%1:s", or "%2$s" counted from 1) making its placeholder take that argument and
// the following ones continue after it. Conversions: d i u o x e f g n m p s c a, in either
// letter case; the flags are "-", "+", "0" and "#" (not the space, so that "50% off" stays
// text); the length modifiers hh h l ll L q j z t.
void FindPlaceholders(std::string_view text, std::vector<TPlaceholder>& found);

// True when `a` and `b` take the same arguments with the same types, in whatever order and
// however often. Sorts both vectors.
bool SamePlaceholders(std::vector<TPlaceholder>& a, std::vector<TPlaceholder>& b);

// True when `text` has an accelerator: "&" before any byte but another "&" ("&&" is a literal
// ampersand); a "&" at the end is none.
bool HasAccelerator(std::string_view text);

// The run of spaces and tabs at the start, and at the end, of `text`.
std::string_view LeadingSpaces(std::string_view text);
std::string_view TrailingSpaces(std::string_view text);

// The kinds of final punctuation that CheckTranslation tells apart.
enum class TPunctuation { kNone, kPeriod, kColon, kSemicolon, kExclamation, kQuestion, kEllipsis };

// The punctuation that ends `text`, trailing spaces and tabs aside, and its bytes (empty for
// kNone): "." ":" ";" "!" "?" "...", the ellipsis "…", the full-width and ideographic forms
// "。" "．" "：" "；" "！" "？", the Arabic "؟" and "۔" and the Devanagari "।", all in UTF-8.
TPunctuation FinalPunctuation(std::string_view text, std::string_view* bytes = nullptr);

// One finding of CheckTranslation.
struct TRuleFinding {
  const char* rule;  // "placeholders", "accelerator", "spaces", "punctuation"
  TSeverity severity;
  std::string message;
};

// Scratch space of CheckTranslation, kept from record to record so that checking a record does
// not allocate.
struct TRuleScratch {
  std::vector<TPlaceholder> key, translation;
};

// Appends to `found` what differs between `key` and its `translation`: placeholders (an error:
// the translation then shows other values, or Format fails on it), an accelerator in one and
// not the other, leading or trailing spaces, final punctuation (warnings). REQUIRES: the
// translation is not empty (an untranslated record is not checked).
void CheckTranslation(std::string_view key, std::string_view translation, TRuleScratch& scratch,
                      std::vector<TRuleFinding>& found);

// CSV flavour: the offset of the first "%" that starts no escape — before a byte other than
// "%", "0", "c" or "n" (the reader keeps only that byte: "%s" reads as "s"), or as the last byte
// (dropped) — or npos.
size_t FindStrayPercent(std::string_view field, char quote);

// CSV flavour: the offset of the first quote that the decoder drops though it neither opens nor
// closes the value, or npos. In a field of the form quote, inner text, quote, every quote of the
// inner text must be one of a pair ("Say ""hi"""); in any other field every quote must be.
size_t FindLoneCsvQuote(std::string_view field, char quote);

// DFM flavour: in a field with quotes, the offset of the first byte outside the quoted runs that
// is neither a quote nor part of a "#" code ("Say "hi"": the "h", after the second quote closed
// the run), or npos. A field without quotes is plain text and gives npos.
size_t FindTextOutsideDfmQuotes(std::string_view field, char quote);

// True when `field` is made of DFM pieces only — quoted runs and "#" codes, at least one of each
// ("50%"#13#10"more") — which the CSV flavour never writes.
bool LooksLikeDfmField(std::string_view field, char quote);

// True when `field` holds the CSV flavour's escapes of a line break ("%c%n") or of a
// placeholder ("%%s", "%%d"), which the DFM flavour never writes.
bool LooksLikeCsvField(std::string_view field);

}  // namespace kivo::tool
