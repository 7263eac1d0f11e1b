/*
 * Implements the translation rules of kivo check and the byte-level heuristics it applies to
 * single fields of text dictionaries. CheckTranslation compares one translation with its key: it
 * collects each text's placeholders with FindPlaceholders, compares them as sets with
 * SamePlaceholders, then compares accelerators, leading and trailing spaces and final punctuation,
 * appending one finding per rule that differs. The placeholder vectors of TRuleScratch are cleared
 * and refilled on each call, so a caller checking many records reuses their storage. The field
 * functions each scan one raw field: FindStrayPercent, FindLoneCsvQuote and
 * FindTextOutsideDfmQuotes return the offset of the first offending byte or npos, and
 * LooksLikeDfmField and LooksLikeCsvField answer the flavour heuristics.
 */
#include "tools/kivo/CheckRules.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "kivo/rtl/Exceptions.h"
#include "tools/kivo/Options.h"

namespace kivo::tool {
namespace {

// Messages of the translation rules; %s are quoted texts or "none".
constexpr const char* SPlaceholdersDiffer =
    "placeholders differ: %s in the key, %s in the translation";
// Fixed texts, not formatted: the rule only says which side has the accelerator.
constexpr const char* SAcceleratorInKey =
    "the key has an accelerator (\"&\"), the translation none (\"&&\" is a literal \"&\")";
constexpr const char* SAcceleratorInTranslation =
    "the translation has an accelerator (\"&\"), the key none (\"&&\" is a literal \"&\")";
constexpr const char* SLeadingSpacesDiffer =
    "leading spaces differ: %s in the key, %s in the translation";
constexpr const char* STrailingSpacesDiffer =
    "trailing spaces differ: %s in the key, %s in the translation";
constexpr const char* SPunctuationDiffers =
    "final punctuation differs: %s in the key, %s in the translation";

// An index beyond this is taken as this; no text has that many arguments.
constexpr int kMaxArgument = 1 << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only space and tab count; a no-break space or a line break is not trimmed or compared as a
// space.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The conversion letters of both languages, lower case.
bool IsConversion(char c) {
  // Lowering is ASCII only; the '\0' test is needed because strchr also finds the terminator of
  // its string.
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower != '\0' && std::strchr("diuoxefgnmpsca", lower) != nullptr;
}

// The length of printf's length modifier at `p`, or 0.
size_t LengthModifier(std::string_view text, size_t p) {
  if (p >= text.size()) return 0;
  // "hh" and "ll" are tried first: in "%lld" the modifier is two bytes and the conversion is the
  // "d"; taking one "l" would make the second "l" the conversion, which IsConversion rejects.
  if (p + 1 < text.size() &&
      ((text[p] == 'h' && text[p + 1] == 'h') || (text[p] == 'l' && text[p + 1] == 'l')))
    return 2;
  // As in IsConversion, the '\0' test keeps strchr from matching the terminator.
  return std::strchr("hlLqjzt", text[p]) != nullptr && text[p] != '\0' ? 1 : 0;
}

// Reads the decimal digits at `p` (at least one), moving `p` past them; saturates at
// kMaxArgument.
int Digits(std::string_view text, size_t& p) {
  // With no digit at p this returns 0 and leaves p unchanged; callers tell the cases apart by
  // comparing p with where it started.
  int value = 0;
  while (p < text.size() && IsDigit(text[p])) {
    // Saturates: "99999999" reads as 1048576 and p still moves past all eight digits.
    value = std::min(kMaxArgument, value * 10 + (text[p] - '0'));
    ++p;
  }
  return value;
}

// The placeholders of `text` as one quoted list ("%s, %d"), or "none".
std::string PlaceholderList(std::string_view text) {
  std::vector<TPlaceholder> found;
  FindPlaceholders(text, found);
  std::string list;
  std::string_view previous;
  for (const TPlaceholder& placeholder : found) {
    // "%*d" is one placeholder with two entries of the same text.
    if (placeholder.text.data() == previous.data() && !previous.empty()) continue;
    previous = placeholder.text;
    if (!list.empty()) list += ", ";
    list += placeholder.text;
  }
  return list.empty() ? "none" : Quoted(list);
}

std::string QuotedOrNone(std::string_view text) { return text.empty() ? "none" : Quoted(text); }

// The final punctuation marks, longest first where one ends another ("..." before ".").
struct TPunctuationForm {
  std::string_view bytes;
  TPunctuation kind;
};
// The first form that ends the text wins, so "..." has to precede ".": "Wait..." then reads as an
// ellipsis and not as a period.
constexpr TPunctuationForm kPunctuationForms[] = {
    {"...", TPunctuation::kEllipsis},
    {"\xE2\x80\xA6", TPunctuation::kEllipsis},     // … U+2026
    {"\xE3\x80\x82", TPunctuation::kPeriod},       // 。 U+3002
    {"\xEF\xBC\x8E", TPunctuation::kPeriod},       // ． U+FF0E
    {"\xDB\x94", TPunctuation::kPeriod},           // ۔ U+06D4
    {"\xE0\xA5\xA4", TPunctuation::kPeriod},       // । U+0964
    {"\xEF\xBC\x9A", TPunctuation::kColon},        // ： U+FF1A
    {"\xEF\xBC\x9B", TPunctuation::kSemicolon},    // ； U+FF1B
    {"\xEF\xBC\x81", TPunctuation::kExclamation},  // ！ U+FF01
    {"\xEF\xBC\x9F", TPunctuation::kQuestion},     // ？ U+FF1F
    {"\xD8\x9F", TPunctuation::kQuestion},         // ؟ U+061F
    {".", TPunctuation::kPeriod},
    {":", TPunctuation::kColon},
    {";", TPunctuation::kSemicolon},
    {"!", TPunctuation::kExclamation},
    {"?", TPunctuation::kQuestion},
};

}  // namespace

void FindPlaceholders(std::string_view text, std::vector<TPlaceholder>& found) {
  // Implicit indexes continue after the last explicit one, as Format numbers them: "%1:s %s" gives
  // arguments 1 and 2.
  int next = 0;  // the argument the next placeholder takes; -1 once unknown
  size_t i = 0;
  while (i < text.size()) {
    const size_t percent = text.find('%', i);
    if (percent == std::string_view::npos) break;
    size_t p = percent + 1;
    // "%%" is a literal percent sign and starts no placeholder.
    if (p < text.size() && text[p] == '%') {
      i = p + 1;
      continue;
    }
    // Parsed tentatively: the entries of a "%" that turns out to start no placeholder go again.
    const size_t first_entry = found.size();
    // Starts as the next implicit argument; an explicit index replaces it.
    int position = next;
    // A star takes an argument too: with "*N$" it takes argument N-1 and leaves position alone;
    // otherwise it takes position and moves it on. In "%*d" the star takes 0 and the "d" takes 1.
    const auto take_star = [&] {  // a "*" width, precision or index at p
      ++p;
      int argument = position;
      const size_t digits = p;
      const int number = Digits(text, p);
      if (p > digits && p < text.size() && text[p] == '$') {
        argument = number - 1;  // printf's "*2$"
        ++p;
      } else {
        // Digits without a following "$" are put back, to be read by the caller.
        p = digits;
        // An unknown position (-1) stays unknown.
        if (position >= 0) ++position;
      }
      found.push_back({{}, argument, {}, '*'});
    };
    // Index: digits and ":" (Format) or "$" (printf, from 1), or "*:".
    const size_t digits = p;
    const int number = Digits(text, p);
    if (p > digits && p < text.size() && (text[p] == ':' || text[p] == '$')) {
      // Format indexes count from 0 and printf ones from 1: "%1:s" takes argument 1, "%2$s"
      // argument 1 as well.
      position = text[p] == '$' ? number - 1 : number;
      ++p;
    } else if (p == digits && p + 1 < text.size() && text[p] == '*' && text[p + 1] == ':') {
      take_star();
      ++p;  // the ":"
      position = -1;
    } else {
      // Digits without ":" or "$" are a width: in "%10s" p goes back and 10 is read as width
      // below; in "%010d" the "0" is read as a flag and 10 as the width.
      p = digits;
    }
    while (p < text.size() && std::strchr("-+0#", text[p]) != nullptr && text[p] != '\0') ++p;
    if (p < text.size() && text[p] == '*') {
      take_star();
    } else {
      Digits(text, p);
    }
    if (p < text.size() && text[p] == '.') {
      ++p;
      if (p < text.size() && text[p] == '*') {
        take_star();
      } else {
        Digits(text, p);
      }
    }
    const size_t length = LengthModifier(text, p);
    const size_t conversion = p + length;
    // No conversion letter follows: nothing from this "%" counts, entries its stars added are
    // dropped, next is kept, and the scan resumes right after the "%", so "100% done" yields no
    // placeholder.
    if (conversion >= text.size() || !IsConversion(text[conversion])) {
      found.erase(found.begin() + static_cast<std::ptrdiff_t>(first_entry), found.end());
      i = percent + 1;
      continue;
    }
    char letter = text[conversion];
    // Letter case and "i" versus "d" are ignored, so "%X" matches "%x" and "%i" matches "%d".
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (letter == 'i') letter = 'd';
    const std::string_view placeholder = text.substr(percent, conversion + 1 - percent);
    // The star entries get the whole placeholder's text, which PlaceholderList uses to print "%*d"
    // once.
    for (size_t e = first_entry; e < found.size(); ++e) found[e].text = placeholder;
    // The length modifier is kept, so "%ld" and "%d" do not match.
    found.push_back({placeholder, position, text.substr(p, length), letter});
    next = position >= 0 ? position + 1 : -1;
    i = conversion + 1;
  }
}

// Sorts and deduplicates both vectors in place, then compares them as sets of argument, conversion
// and length; text and order are ignored, so "%1:s %0:d" matches "%d %s", and "%0:s %0:s" matches
// "%s".
bool SamePlaceholders(std::vector<TPlaceholder>& a, std::vector<TPlaceholder>& b) {
  const auto order = [](const TPlaceholder& x, const TPlaceholder& y) {
    return std::tie(x.argument, x.conversion, x.length) <
           std::tie(y.argument, y.conversion, y.length);
  };
  const auto same = [](const TPlaceholder& x, const TPlaceholder& y) {
    return x.argument == y.argument && x.conversion == y.conversion && x.length == y.length;
  };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  a.erase(std::unique(a.begin(), a.end(), same), a.end());
  b.erase(std::unique(b.begin(), b.end(), same), b.end());
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// A "&" as the last byte does not count, and "&&" is skipped as a pair: "&&&x" has an accelerator
// at the third "&", "A&&" has none.
bool HasAccelerator(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return true;
    ++i;  // "&&"
  }
  return false;
}

std::string_view LeadingSpaces(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsSpace(text[n])) ++n;
  return text.substr(0, n);
}

std::string_view TrailingSpaces(std::string_view text) {
  // A text of spaces only gives the same bytes here as LeadingSpaces.
  size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  return text.substr(n);
}

TPunctuation FinalPunctuation(std::string_view text, std::string_view* bytes) {
  // Trailing spaces are ignored, so "Save. " ends in a period; *bytes then views the mark inside
  // the original text.
  text.remove_suffix(TrailingSpaces(text).size());
  for (const TPunctuationForm& form : kPunctuationForms) {
    if (text.size() >= form.bytes.size() &&
        text.substr(text.size() - form.bytes.size()) == form.bytes) {
      if (bytes != nullptr) *bytes = text.substr(text.size() - form.bytes.size());
      return form.kind;
    }
  }
  if (bytes != nullptr) *bytes = {};
  return TPunctuation::kNone;
}

void CheckTranslation(std::string_view key, std::string_view translation, TRuleScratch& scratch,
                      std::vector<TRuleFinding>& found) {
  // An empty translation is untranslated: no rule applies to it.
  if (translation.empty()) return;
  // clear keeps the vectors' storage for the next record.
  scratch.key.clear();
  scratch.translation.clear();
  FindPlaceholders(key, scratch.key);
  FindPlaceholders(translation, scratch.translation);
  // SamePlaceholders reorders the scratch vectors, but PlaceholderList finds the placeholders
  // again from the texts, so the message lists them in the order written.
  if (!SamePlaceholders(scratch.key, scratch.translation)) {
    found.push_back(
        {"placeholders", TSeverity::kError,
         FormatMessage(SPlaceholdersDiffer, {PlaceholderList(key), PlaceholderList(translation)})});
  }
  const bool key_accelerator = HasAccelerator(key);
  // Only whether each side has an accelerator is compared, not which letter it marks.
  if (key_accelerator != HasAccelerator(translation)) {
    found.push_back({"accelerator", TSeverity::kWarning,
                     key_accelerator ? SAcceleratorInKey : SAcceleratorInTranslation});
  }
  // Compared as bytes: a tab and a space differ, and so do one and two spaces.
  if (LeadingSpaces(key) != LeadingSpaces(translation)) {
    found.push_back(
        {"spaces", TSeverity::kWarning,
         FormatMessage(SLeadingSpacesDiffer, {QuotedOrNone(LeadingSpaces(key)),
                                              QuotedOrNone(LeadingSpaces(translation))})});
  }
  if (TrailingSpaces(key) != TrailingSpaces(translation)) {
    found.push_back(
        {"spaces", TSeverity::kWarning,
         FormatMessage(STrailingSpacesDiffer, {QuotedOrNone(TrailingSpaces(key)),
                                               QuotedOrNone(TrailingSpaces(translation))})});
  }
  std::string_view key_mark, translation_mark;
  // Kinds are compared, not bytes: "..." and the ellipsis sign match, and so do the full-width and
  // ASCII periods; the message shows the bytes found.
  if (FinalPunctuation(key, &key_mark) != FinalPunctuation(translation, &translation_mark)) {
    found.push_back({"punctuation", TSeverity::kWarning,
                     FormatMessage(SPunctuationDiffers,
                                   {QuotedOrNone(key_mark), QuotedOrNone(translation_mark)})});
  }
}

// Returns the offset of the first "%" not followed by %, 0, c or n, also one ending the field:
// "%s" gives 0, "%%s" gives npos. Each escape skips two bytes, and a doubled quote is passed as
// one unit.
size_t FindStrayPercent(std::string_view field, char quote) {
  size_t i = 0;
  while (i < field.size()) {
    const char b = field[i];
    if (b == quote) {
      i += (i + 1 < field.size() && field[i + 1] == quote) ? 2 : 1;
    } else if (b == '%') {
      if (i + 1 >= field.size()) return i;
      const char next = field[i + 1];
      if (next != '%' && next != '0' && next != 'c' && next != 'n') return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

size_t FindLoneCsvQuote(std::string_view field, char quote) {
  const size_t n = field.size();
  // A field enclosed in quotes is searched between them; base adds the opening quote back, so the
  // returned offset is in the whole field. In 'it's' the inner quote at 2 gives offset 3.
  const bool quoted = n >= 2 && field[0] == quote && field[n - 1] == quote;
  const size_t base = quoted ? 1 : 0;
  const std::string_view inner = quoted ? field.substr(1, n - 2) : field;
  size_t i = 0;
  while (i < inner.size()) {
    if (inner[i] == quote) {
      // A quote not doubled is lone, also one ending the inner text; a single-byte field of one
      // quote is not taken as enclosed and gives offset 0.
      if (i + 1 >= inner.size() || inner[i + 1] != quote) return base + i;
      i += 2;
    } else if (inner[i] == '%') {
      i += 2;  // an escape takes the byte after it, a quote included
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

size_t FindTextOutsideDfmQuotes(std::string_view field, char quote) {
  // A field without any quote is not a DFM quoted value, and this rule reports nothing for it.
  if (field.find(quote) == std::string_view::npos) return std::string_view::npos;
  bool inside = false;
  size_t i = 0;
  while (i < field.size()) {
    if (field[i] == quote) {
      const size_t run = i;
      while (i < field.size() && field[i] == quote) ++i;
      // An even run is doubled quotes, literal text, and keeps the state; an odd run opens or
      // closes the quoted text.
      if ((i - run) % 2 == 1) inside = !inside;
    } else if (inside) {
      const size_t next = field.find(quote, i);
      // Inside quotes everything up to the next quote is text and is skipped at once.
      i = next == std::string_view::npos ? field.size() : next;
    } else if (field[i] == '#') {
      // A "#" code outside quotes is allowed; one without digits is passed over here too.
      ++i;
      while (i < field.size() && IsDigit(field[i])) ++i;
    } else {
      return i;
    }
  }
  return std::string_view::npos;
}

// The whole field has to be quoted runs and "#" codes, at least one of each: "'a'#13#10'b'" is
// true, "'a'" alone false, and a run left open or any other byte between them makes it false at
// once.
bool LooksLikeDfmField(std::string_view field, char quote) {
  int runs = 0, codes = 0;
  size_t i = 0;
  while (i < field.size()) {
    if (field[i] == quote) {
      ++i;
      for (;;) {
        if (i >= field.size()) return false;
        if (field[i] != quote) {
          ++i;
        } else if (i + 1 < field.size() && field[i + 1] == quote) {
          i += 2;
        } else {
          ++i;
          break;
        }
      }
      ++runs;
    } else if (field[i] == '#') {
      ++i;
      if (i >= field.size() || !IsDigit(field[i])) return false;
      while (i < field.size() && IsDigit(field[i])) ++i;
      ++codes;
    } else {
      return false;
    }
  }
  return runs > 0 && codes > 0;
}

bool LooksLikeCsvField(std::string_view field) {
  // A plain substring test: an occurrence anywhere in the field counts, inside quotes or not, and
  // "%%s" also matches within "%%%s".
  return field.find("%c%n") != std::string_view::npos ||
         field.find("%%s") != std::string_view::npos || field.find("%%d") != std::string_view::npos;
}

}  // namespace kivo::tool
