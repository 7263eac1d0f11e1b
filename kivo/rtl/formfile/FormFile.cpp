// Form-file syntax: the parser that turns text into a TFormObject tree and the layout that
// turns a tree back into text. The reader (FormReader.cpp) and the writer (FormWriter.cpp) work
// on the tree.
#include <charconv>
#include <cstring>
#include <optional>

#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/formfile/FormCharset.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

namespace {

// Message formats of the parser; each message is followed by SFormFileAt.
constexpr const char* STextAfterForm = "Text after the end of the form";
// The limit is kMaxFormLine bytes. CheckLineLengths tests it before lexing starts.
constexpr const char* SLineTooLong = "Line longer than %d bytes";
constexpr const char* SUnexpectedCharacter = "Unexpected character '%s'";
constexpr const char* SIntegerOutOfRange = "Integer value out of range";
constexpr const char* SHexDigitsExpected = "Hexadecimal digits expected after '$'";
constexpr const char* SInvalidNumber = "Invalid number '%s'";
constexpr const char* SInvalidFloat = "Invalid floating point value '%s'";
constexpr const char* SUnterminatedString = "Unterminated string";
constexpr const char* SInvalidCharCode = "Invalid character code";
constexpr const char* SCharCodeExpected = "Character code expected after '#'";
// The surrogate is shown as its decimal code.
constexpr const char* SLoneSurrogate = "Surrogate code #%s without its partner";
constexpr const char* SInvalidUtf8 = "String is not valid UTF-8";
constexpr const char* SInvalidInCharset = "String is not valid %s";
constexpr const char* SCharsetOfFile = "%s for %s";
constexpr const char* SUnterminatedBinary = "Unterminated binary value";
constexpr const char* SInvalidBinaryDigit = "Invalid hexadecimal digit '%s' in binary value";
constexpr const char* SOddBinaryDigits = "Odd number of hexadecimal digits in binary value";
constexpr const char* SIndexEndExpected = "']' expected after the index";
constexpr const char* SNestingTooDeep = "Nesting deeper than %d levels";
constexpr const char* SObjectExpected = "'object' expected, found %s";
constexpr const char* SNameOrClassExpected = "Component name or class expected";
constexpr const char* SClassNameExpected = "Class name expected after ':'";
constexpr const char* SInvalidObjectHeader = "Invalid object header '%s'";
constexpr const char* SIndexExpected = "Index expected";
// Name, class, line of the object's header, what was found instead of its "end".
constexpr const char* SObjectEndExpected = "'end' expected for %s (%s) opened at line %d, found %s";
constexpr const char* SEqualsExpected = "'=' expected after property name '%s'";
constexpr const char* SNumberExpected = "Number expected after sign";
constexpr const char* SStringExpected = "String expected after '+'";
constexpr const char* SValueExpected = "Value expected, found %s";
constexpr const char* SSetElementExpected = "Set element expected, found %s";
constexpr const char* SSetSeparatorExpected = "',' or ']' expected in set, found %s";
constexpr const char* SListEndExpected = "')' expected, found %s";
constexpr const char* SItemExpected = "'item' or '>' expected, found %s";
constexpr const char* SItemEndExpected = "'end' expected for the item opened at line %d, found %s";
// What a message says was found: a token of these kinds, or another token quoted.
constexpr const char* SFoundEnd = "end of file";
constexpr const char* SFoundString = "a string";
constexpr const char* SFoundBinary = "binary data";
constexpr const char* SFoundToken = "'%s'";

// ASCII letters and '_' only. A byte of 0x80 or above outside a string or binary value is an
// unexpected character.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// -1 for any other byte; callers test for >= 0 to tell hex digits apart.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A byte as a message shows it: itself when printable, else its #nn code.
std::string Shown(char c) {
  // Control bytes and bytes from 0x80 up are shown by decimal code, for example a tab as "#9" and
  // byte E9 as "#233".
  return (c >= 32 && c < 127) ? std::string(1, c)
                              : "#" + std::to_string(static_cast<unsigned char>(c));
}

// kEnd is also the kind of a freshly reset token, so reaching the end of the text needs no special
// case.
enum class Tok { kEnd, kIdent, kInteger, kFloat, kString, kBinary, kSymbol };

// The magnitude of the most negative integer, the largest an integer token may have: the sign
// before the token decides whether it fits.
constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;

// Only one Token exists per parser, and Advance overwrites it. Each field is meaningful only for
// the kinds its comment names.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;        // identifier, digits, string value, binary bytes, symbol
  char symbol = 0;         // kSymbol: the symbol's character
  uint64_t magnitude = 0;  // an integer without its sign, at most kMaxMagnitude
  double number = 0;
  int line = 1;
  size_t begin = 0;  // the offsets of the token's first and one past its last byte
  size_t end = 0;
};

// A recursive-descent parser with one token of lookahead. Each parse method starts on its first
// token in tok_ and leaves the first token after it there. Any error throws EFormFileError through
// Fail. A parser is used for a single text.
class Parser {
 public:
  // A character set that iconv cannot open fails here, with the file name added to the message.
  // Every line is length-checked before the first token is read.
  Parser(std::string_view text, const std::string& file_name, const std::string& charset)
      : text_(text), file_(file_name) {
    if (!charset.empty()) {
      try {
        charset_.emplace(charset);
      } catch (EFormFileError& e) {
        e.SetMessage(FormatMessage(SCharsetOfFile, {e.Message(), file_}));
        throw;
      }
    }
    CheckLineLengths();
    Advance();
  }

  // The form is a single top-level object; anything but the end of text after its "end" is an
  // error.
  TFormObject ParseRoot() {
    TFormObject root = ParseObject(0);
    if (tok_.kind != Tok::kEnd) Fail(STextAfterForm, tok_.line);
    return root;
  }

 private:
  // Adds the file name and line to `what` through SFormFileAt.
  [[noreturn]] void Fail(const std::string& what, int line) const {
    throw EFormFileError(FormatMessage(SFormFileAt, {what, file_, std::to_string(line)}));
  }

  // Lengths are in bytes without the '\n'; a '\r' before it counts. Looping while start <= size
  // also checks the last line, and the loop ends once start passes the size.
  void CheckLineLengths() const {
    size_t start = 0;
    int line = 1;
    while (start <= text_.size()) {
      size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      // The length is checked before any lexing, so an overlong line is reported even when it
      // holds an error earlier in the text.
      if (end - start > kMaxFormLine) {
        Fail(FormatMessage(SLineTooLong, {std::to_string(kMaxFormLine)}), line);
      }
      start = end + 1;
      ++line;
    }
  }

  // --- Lexer

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f') {
        break;
      }
      ++pos_;
    }
  }

  void Advance() {
    // Saved before tok_ is overwritten, so after Advance prev_end_ is the end of the token just
    // consumed, which the header and value spans use.
    prev_end_ = tok_.end;
    SkipBlanks();
    // Reset field by field: the text keeps its buffer for the next token.
    tok_.kind = Tok::kEnd;
    tok_.text.clear();
    tok_.symbol = 0;
    tok_.magnitude = 0;
    tok_.number = 0;
    tok_.line = line_;
    tok_.begin = pos_;
    tok_.end = pos_;
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    if (IsIdentStart(c)) {
      size_t start = pos_;
      for (;;) {
        while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        // A dot followed by a letter joins the parts into one identifier, so "Font.Name" is one
        // token. A dot before a digit or at the end of text is left for the next token.
        if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsIdentStart(text_[pos_ + 1])) {
          ++pos_;
          continue;
        }
        break;
      }
      tok_.kind = Tok::kIdent;
      tok_.text.assign(text_.data() + start, pos_ - start);
    } else if (IsDigit(c) || c == '$') {
      LexNumber();
    } else if (c == '\'' || c == '#') {
      LexString();
    } else if (c == '{') {
      LexBinary();
    } else if (std::strchr("=:[](),<>+-", c) != nullptr) {
      tok_.kind = Tok::kSymbol;
      tok_.text.assign(1, c);
      tok_.symbol = c;
      ++pos_;
    } else {
      Fail(FormatMessage(SUnexpectedCharacter, {Shown(c)}), line_);
    }
    tok_.end = pos_;
  }

  // Produces a kInteger or kFloat token without a sign, since the sign is a separate symbol token.
  void LexNumber() {
    size_t start = pos_;
    if (text_[pos_] == '$') {
      ++pos_;
      uint64_t value = 0;
      size_t digits = 0;
      while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0) {
        // 16 digits already fill 64 bits, so a 17th would overflow and is refused as it is read.
        if (++digits > 16) Fail(SIntegerOutOfRange, line_);
        value = value * 16 + static_cast<uint64_t>(HexValue(text_[pos_]));
        ++pos_;
      }
      if (digits == 0) Fail(SHexDigitsExpected, line_);
      // Hexadecimal digits give the value itself, never a two's complement pattern: $FFFFFFFF is
      // 4294967295, and $8000000000000000 fits only after a minus sign.
      if (value > kMaxMagnitude) Fail(SIntegerOutOfRange, line_);
      tok_.kind = Tok::kInteger;
      tok_.magnitude = value;
      tok_.text.assign(text_.data() + start, pos_ - start);
      return;
    }
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    bool is_float = false;
    // A '.' makes a float only when a digit follows, so "1." lexes as 1 and then fails on the '.'.
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      is_float = true;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    // An 'e' without digits after it is not taken as an exponent. The check below then rejects it
    // as glued to the number, so "1e" is an invalid number.
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && IsDigit(text_[p])) {
        is_float = true;
        pos_ = p;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
    }
    tok_.text.assign(text_.data() + start, pos_ - start);
    // Rejects a number running into a letter or digit, such as "12px", with the text up to and
    // including that character.
    if (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
      Fail(FormatMessage(SInvalidNumber, {tok_.text + text_[pos_]}), line_);
    }
    if (is_float) {
      tok_.kind = Tok::kFloat;
      auto [p, ec] =
          std::from_chars(tok_.text.data(), tok_.text.data() + tok_.text.size(), tok_.number);
      // Values out of double range also fail here, since from_chars reports them.
      if (ec != std::errc()) Fail(FormatMessage(SInvalidFloat, {tok_.text}), line_);
    } else {
      tok_.kind = Tok::kInteger;
      uint64_t value = 0;
      auto [p, ec] = std::from_chars(tok_.text.data(), tok_.text.data() + tok_.text.size(), value);
      // Decimal digits above 2^64-1 fail inside from_chars; values between 2^63 and that limit
      // fail on the magnitude.
      if (ec != std::errc() || value > kMaxMagnitude) Fail(SIntegerOutOfRange, line_);
      tok_.magnitude = value;
    }
  }

  // A string: quoted pieces and #nnn codes, with nothing between them, decoded to UTF-8.
  void LexString() {
    // Pieces are joined while they touch: 'It''s'#13#10'x' gives "It's\r\nx". A blank between
    // pieces ends the string token.
    tok_.kind = Tok::kString;
    std::string& out = tok_.text;
    uint32_t high = 0;  // a high surrogate waiting for its low one, or 0
    for (;;) {
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        // A quoted piece may not come between a high surrogate code and its low partner.
        if (high != 0) Fail(FormatMessage(SLoneSurrogate, {std::to_string(high)}), line_);
        ++pos_;
        std::string& raw = raw_;
        raw.clear();
        for (;;) {
          // A string may not continue past a line break.
          if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
            Fail(SUnterminatedString, line_);
          }
          char c = text_[pos_++];
          if (c == '\'') {
            // A doubled quote is one literal quote; a single quote closes the piece.
            if (pos_ < text_.size() && text_[pos_] == '\'') {
              raw += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          raw += c;
        }
        AppendQuoted(raw, out);
      } else if (pos_ < text_.size() && text_[pos_] == '#') {
        ++pos_;
        uint32_t code = 0;
        size_t digits = 0;
        // "#$" gives a hexadecimal code, so #$41 and #65 are both 'A'.
        bool hex = pos_ < text_.size() && text_[pos_] == '$';
        if (hex) ++pos_;
        while (pos_ < text_.size() && (hex ? HexValue(text_[pos_]) >= 0 : IsDigit(text_[pos_]))) {
          code = code * (hex ? 16 : 10) +
                 static_cast<uint32_t>(hex ? HexValue(text_[pos_]) : text_[pos_] - '0');
          ++pos_;
          // Seven decimal digits are enough for 10FFFF (1114111); anything longer or larger fails
          // as soon as it is read.
          if (++digits > 7 || code > 0x10FFFF) Fail(SInvalidCharCode, line_);
        }
        if (digits == 0) Fail(SCharCodeExpected, line_);
        const bool is_low = code >= 0xDC00 && code <= 0xDFFF;
        if (high != 0) {
          if (!is_low) Fail(FormatMessage(SLoneSurrogate, {std::to_string(high)}), line_);
          // Joins the pair into one code point: #55357#56832 (D83D, DE00) gives 10000 + (3D<<10) +
          // 200 = 1F600.
          AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
          high = 0;
        } else if (is_low) {
          Fail(FormatMessage(SLoneSurrogate, {std::to_string(code)}), line_);
        } else if (code >= 0xD800 && code <= 0xDBFF) {
          high = code;
        } else if (code < 0x80) {
          // Codes below 0x80 become that byte, so #0 puts a NUL into the string.
          out += static_cast<char>(code);  // control characters and ASCII stay the bytes
        } else {
          AppendUtf8(out, code);
        }
      } else {
        break;
      }
    }
    // A string that ends on a high surrogate code is an error as well.
    if (high != 0) Fail(FormatMessage(SLoneSurrogate, {std::to_string(high)}), line_);
  }

  // Appends the bytes of one quoted piece, UTF-8 or text in the declared character set.
  void AppendQuoted(const std::string& raw, std::string& out) {
    // A piece that is all ASCII is the same in every supported set and is copied as it stands.
    // Only pieces with high bytes go through the declared set, or else must be valid UTF-8.
    bool ascii = true;
    for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      out += raw;
    } else if (charset_) {
      if (!charset_->ToUtf8(raw, out))
        Fail(FormatMessage(SInvalidInCharset, {charset_->Name()}), line_);
    } else {
      if (!IsValidUtf8(raw)) Fail(SInvalidUtf8, line_);
      out += raw;
    }
  }

  // Hex digit pairs between braces become bytes; blanks and line breaks between digits are
  // skipped, and a digit pair may span them. "{0A 1F}" gives the two bytes 0A 1F.
  void LexBinary() {
    int start_line = line_;
    ++pos_;
    tok_.kind = Tok::kBinary;
    int high = -1;
    for (;;) {
      // An unterminated value is reported at the line of its '{', not at the end of the text.
      if (pos_ >= text_.size()) Fail(SUnterminatedBinary, start_line);
      char c = text_[pos_++];
      if (c == '}') break;
      if (c == '\n') {
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      int v = HexValue(c);
      if (v < 0) {
        Fail(FormatMessage(SInvalidBinaryDigit, {Shown(c)}), line_);
      }
      if (high < 0) {
        high = v;
      } else {
        tok_.text += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    // A digit left over at the '}' means an odd count, for example "{0A1}".
    if (high >= 0) Fail(SOddBinaryDigits, line_);
  }

  // --- Parser

  bool IsSymbol(char symbol) const { return tok_.kind == Tok::kSymbol && tok_.symbol == symbol; }
  // True when the token is the keyword `w` (written in small letters), in any letter case.
  template <size_t N>
  bool IsWord(const char (&w)[N]) const {
    // The keyword is compared with its length first, so a longer identifier that starts with the
    // keyword does not match.
    if (tok_.kind != Tok::kIdent || tok_.text.size() != N - 1) return false;
    // Or-ing 0x20 maps only the capitals onto the small letters the keyword is made of.
    for (size_t i = 0; i + 1 < N; ++i) {
      if ((tok_.text[i] | 0x20) != w[i]) return false;
    }
    return true;
  }
  // The three words that can open an object; they cannot be property names or identifier values.
  bool IsObjectKeyword() const {
    return IsWord("object") || IsWord("inherited") || IsWord("inline");
  }

  // Steps over `symbol`; fails with `message` when the token is another.
  void Expect(char symbol, const char* message) {
    if (!IsSymbol(symbol)) Fail(message, tok_.line);
    Advance();
  }

  // The value of the integer token after an optional sign, checked against the 64-bit range.
  int64_t SignedInteger(bool negative) const {
    // A magnitude of 2^63 is allowed only after '-', where it gives INT64_MIN; without a sign
    // anything above INT64_MAX fails.
    if (negative) {
      // Negated in unsigned arithmetic: the magnitude of INT64_MIN has no positive int64_t.
      return static_cast<int64_t>(uint64_t{0} - tok_.magnitude);
    }
    if (tok_.magnitude > static_cast<uint64_t>(INT64_MAX)) Fail(SIntegerOutOfRange, tok_.line);
    return static_cast<int64_t>(tok_.magnitude);
  }

  // Strings and binary values are shown by their kind, since their decoded text can be long or
  // unprintable.
  std::string Describe() const {
    switch (tok_.kind) {
      case Tok::kEnd:
        return SFoundEnd;
      case Tok::kString:
        return SFoundString;
      case Tok::kBinary:
        return SFoundBinary;
      default:
        return FormatMessage(SFoundToken, {tok_.text});
    }
  }

  // One depth counter covers nested objects and nested set, list and collection values. Each
  // successful parse decrements it again, so only the current chain counts toward kMaxFormDepth.
  void Enter(int line) {
    if (++depth_ > kMaxFormDepth) {
      Fail(FormatMessage(SNestingTooDeep, {std::to_string(kMaxFormDepth)}), line);
    }
  }

  // Reads keyword, optional "name:", class, optional [index], then properties, then child objects,
  // then "end". A property after the first child is reported as a missing "end".
  TFormObject ParseObject(int /*level*/) {
    TFormObject obj;
    obj.line = tok_.line;
    obj.source_begin = tok_.begin;
    if (!IsObjectKeyword()) Fail(FormatMessage(SObjectExpected, {Describe()}), tok_.line);
    Enter(tok_.line);
    obj.keyword = std::move(tok_.text);
    // The keyword is kept lowercase, so "Inherited" and "INHERITED" are written back as
    // "inherited".
    for (char& c : obj.keyword) c = static_cast<char>(c | 0x20);
    Advance();
    if (tok_.kind != Tok::kIdent) Fail(SNameOrClassExpected, tok_.line);
    std::string first = std::move(tok_.text);
    Advance();
    // Without a ':' the single identifier is the class and the object has no name.
    const bool named = IsSymbol(':');
    if (named) {
      Advance();
      if (tok_.kind != Tok::kIdent) Fail(SClassNameExpected, tok_.line);
      obj.name = std::move(first);
      obj.class_name = std::move(tok_.text);
      Advance();
    } else {
      obj.class_name = std::move(first);
    }
    // Both are lexed as identifiers that can hold dots, but a dotted name or class is refused in a
    // header.
    if (obj.name.find('.') != std::string::npos || obj.class_name.find('.') != std::string::npos) {
      Fail(FormatMessage(SInvalidObjectHeader, {named ? obj.name : obj.class_name}), obj.line);
    }
    if (IsSymbol('[')) {  // the creation index of an inherited component: not kept
      Advance();
      if (tok_.kind != Tok::kInteger) Fail(SIndexExpected, tok_.line);
      Advance();
      Expect(']', SIndexEndExpected);
    }
    // Ends after the class name, or after the ']' of an index, which is the last token consumed.
    obj.header_end = prev_end_;
    while (tok_.kind == Tok::kIdent && !IsObjectKeyword() && !IsWord("end")) {
      obj.properties.push_back(ParseProperty());
    }
    while (IsObjectKeyword()) obj.children.push_back(ParseObject(0));
    if (!IsWord("end")) {
      Fail(
          FormatMessage(SObjectEndExpected, {obj.name.empty() ? obj.class_name : obj.name,
                                             obj.class_name, std::to_string(obj.line), Describe()}),
          tok_.kind == Tok::kEnd ? line_ : tok_.line);
    }
    // The span ends at the start of "end", not after it.
    obj.source_end = tok_.begin;
    Advance();
    --depth_;
    return obj;
  }

  // The name may be dotted, as Advance joins "Font.Style" into one identifier.
  TFormValue::Property ParseProperty() {
    TFormValue::Property p;
    p.name = std::move(tok_.text);
    p.line = tok_.line;
    p.source_begin = tok_.begin;
    Advance();
    if (!IsSymbol('=')) Fail(FormatMessage(SEqualsExpected, {p.name}), tok_.line);
    Advance();
    p.value = ParseValue();
    return p;
  }

  // A value, with the span of its text.
  TFormValue ParseValue() {
    // tok_.begin is taken before parsing, so the span covers a sign or a joined string too.
    const size_t begin = tok_.begin;
    TFormValue v = ParseValueText();
    v.source_begin = begin;
    v.source_end = prev_end_;
    return v;
  }

  // Dispatches on the first token. Scalars return at once; '[', '(' and '<' open a nested value
  // that counts toward the nesting depth.
  TFormValue ParseValueText() {
    TFormValue v;
    const int line = tok_.line;
    // Only a number may follow a sign; "-'x'" or "-abc" fail.
    if (IsSymbol('-') || IsSymbol('+')) {
      bool negative = IsSymbol('-');
      Advance();
      if (tok_.kind == Tok::kInteger) {
        v.kind = TFormValue::kInteger;
        v.integer = SignedInteger(negative);
      } else if (tok_.kind == Tok::kFloat) {
        v.kind = TFormValue::kFloat;
        v.number = negative ? -tok_.number : tok_.number;
        // The source text is kept with its sign so that the layout writes the float as it was
        // read; FloatText prefers this text.
        v.text = (negative ? "-" : "") + tok_.text;
      } else {
        Fail(SNumberExpected, tok_.line);
      }
      Advance();
      return v;
    }
    switch (tok_.kind) {
      case Tok::kInteger:
        v.kind = TFormValue::kInteger;
        v.integer = SignedInteger(false);
        Advance();
        return v;
      case Tok::kFloat:
        v.kind = TFormValue::kFloat;
        v.number = tok_.number;
        v.text = tok_.text;
        Advance();
        return v;
      case Tok::kString:
        v.kind = TFormValue::kString;
        v.text = std::move(tok_.text);
        Advance();
        // 'ab' + 'cd' gives "abcd"; the '+' may stand between lines, since blanks are skipped
        // between tokens.
        while (IsSymbol('+')) {
          Advance();
          if (tok_.kind != Tok::kString) Fail(SStringExpected, tok_.line);
          v.text += tok_.text;
          Advance();
        }
        return v;
      case Tok::kIdent:
        // Keywords cannot stand as values, which turns a missing value before "end" into an error
        // at this line.
        if (IsWord("end") || IsObjectKeyword()) {
          Fail(FormatMessage(SValueExpected, {Describe()}), line);
        }
        v.kind = TFormValue::kIdent;
        v.text = std::move(tok_.text);
        Advance();
        return v;
      case Tok::kBinary:
        v.kind = TFormValue::kBinary;
        v.text = std::move(tok_.text);
        Advance();
        return v;
      case Tok::kSymbol:
        break;
      case Tok::kEnd:
        Fail(FormatMessage(SValueExpected, {Describe()}), line);
    }
    Enter(line);
    // Elements are identifiers or signed integers, separated by commas. A comma just before ']' is
    // accepted: "[a,]" gives one element.
    if (IsSymbol('[')) {
      v.kind = TFormValue::kSet;
      Advance();
      while (!IsSymbol(']')) {
        // An integer element may carry a sign, as the layout writes a negative one.
        const bool negative = IsSymbol('-');
        if (negative || IsSymbol('+')) {
          Advance();
          if (tok_.kind != Tok::kInteger) Fail(SNumberExpected, tok_.line);
        }
        if (tok_.kind != Tok::kIdent && tok_.kind != Tok::kInteger) {
          Fail(FormatMessage(SSetElementExpected, {Describe()}), tok_.line);
        }
        TFormValue item;
        item.kind = tok_.kind == Tok::kIdent ? TFormValue::kIdent : TFormValue::kInteger;
        item.text = tok_.text;
        if (tok_.kind == Tok::kInteger) item.integer = SignedInteger(negative);
        v.items.push_back(std::move(item));
        Advance();
        if (IsSymbol(',')) {
          Advance();
        } else if (!IsSymbol(']')) {
          Fail(FormatMessage(SSetSeparatorExpected, {Describe()}), tok_.line);
        }
      }
      Advance();
    } else if (IsSymbol('(')) {
      // Items are any values separated only by blanks, with no commas; each item keeps its own
      // source span.
      v.kind = TFormValue::kList;
      Advance();
      while (!IsSymbol(')')) {
        if (tok_.kind == Tok::kEnd) Fail(FormatMessage(SListEndExpected, {Describe()}), line_);
        v.items.push_back(ParseValue());
      }
      Advance();
    } else if (IsSymbol('<')) {
      // Each item is "item", an optional [index] that is dropped, properties and "end". Only the
      // properties of each item are kept, in order.
      v.kind = TFormValue::kCollection;
      Advance();
      while (!IsSymbol('>')) {
        if (!IsWord("item")) Fail(FormatMessage(SItemExpected, {Describe()}), tok_.line);
        const int item_line = tok_.line;
        // The offset of each "item" keyword, one per entry of `collection`.
        v.item_offsets.push_back(tok_.begin);
        Advance();
        if (IsSymbol('[')) {  // an item index: not kept
          Advance();
          if (tok_.kind != Tok::kInteger) Fail(SIndexExpected, tok_.line);
          Advance();
          Expect(']', SIndexEndExpected);
        }
        TFormValue::Properties props;
        while (tok_.kind == Tok::kIdent && !IsWord("end")) props.push_back(ParseProperty());
        if (!IsWord("end")) {
          Fail(FormatMessage(SItemEndExpected, {std::to_string(item_line), Describe()}),
               tok_.kind == Tok::kEnd ? line_ : tok_.line);
        }
        Advance();
        v.collection.push_back(std::move(props));
      }
      Advance();
    } else {
      Fail(FormatMessage(SValueExpected, {Describe()}), line);
    }
    --depth_;
    return v;
  }

  std::string_view text_;
  // A reference to the caller's string; ParseFormText's argument outlives the temporary parser.
  const std::string& file_;
  size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
  Token tok_;
  size_t prev_end_ = 0;  // the end of the token before tok_
  // Empty when no character set was given; quoted non-ASCII text must then be UTF-8.
  std::optional<TFormCharset> charset_;
  std::string raw_;  // the bytes of the quoted piece being read; kept for its buffer
};

// --- Layout

void AppendIndent(std::string& out, int indent) { out.append(static_cast<size_t>(indent), ' '); }

// A string inside quotes as UTF-8; control characters, and bytes that are not part of valid
// UTF-8, as #nn codes.
void AppendString(std::string& out, std::string_view s) {
  // An empty string has no pieces to write, so it is written as two quotes.
  if (s.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s[0]);
    // ASCII bytes count as one byte; others take their UTF-8 length, 0 when the sequence is
    // invalid.
    const size_t n = c < 0x80 ? 1 : Utf8CharLength(s);
    // Printable ASCII and valid multi-byte characters go inside quotes; control bytes, DEL and
    // invalid bytes go outside as codes. "a'b\tc" becomes 'a''b'#9'c'.
    if (n > 0 && c >= 32 && c != 127) {
      if (!quoted) {
        out += '\'';
        quoted = true;
      }
      if (c == '\'') out += '\'';
      out.append(s.substr(0, n));
      s.remove_prefix(n);
    } else {
      if (quoted) {
        out += '\'';
        quoted = false;
      }
      // Writes the byte's decimal value, one code per byte of an invalid sequence.
      out += '#';
      out += std::to_string(c);
      s.remove_prefix(1);
    }
  }
  if (quoted) out += '\'';
}

// A float read from text is written back exactly as read; a computed one uses the shortest form
// that reads back as the same value.
std::string FloatText(const TFormValue& v) {
  if (!v.text.empty()) return v.text;
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.number);
  std::string s(buf, ec == std::errc() ? p : buf);
  // Adds ".0" when the text would otherwise read back as an integer, so 1 becomes "1.0". Text with
  // an exponent, "inf" or "nan" is left as it is.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

void AppendProperties(std::string& out, const TFormValue::Properties& props, int indent);

// `indent` is the indent of the line the value starts on; nested lines go two spaces deeper, and a
// closing bracket follows the last item on its line.
void AppendValue(std::string& out, const TFormValue& v, int indent) {
  switch (v.kind) {
    case TFormValue::kInteger:
      out += std::to_string(v.integer);
      break;
    case TFormValue::kFloat:
      out += FloatText(v);
      break;
    case TFormValue::kString:
      AppendString(out, v.text);
      break;
    case TFormValue::kIdent:
      out += v.text;
      break;
    case TFormValue::kSet: {
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ", ";
        // Set elements are written on one line with ", " between them, signed integers as numbers.
        out += v.items[i].kind == TFormValue::kIdent ? v.items[i].text
                                                     : std::to_string(v.items[i].integer);
      }
      out += ']';
      break;
    }
    // Each item goes on a new line; the matching parse needs no separators between them.
    case TFormValue::kList: {
      out += '(';
      for (const TFormValue& item : v.items) {
        out += '\n';
        AppendIndent(out, indent + 2);
        AppendValue(out, item, indent + 2);
      }
      out += ')';
      break;
    }
    case TFormValue::kCollection: {
      out += '<';
      for (const TFormValue::Properties& item : v.collection) {
        out += '\n';
        AppendIndent(out, indent + 2);
        out += "item\n";
        AppendProperties(out, item, indent + 4);
        AppendIndent(out, indent + 2);
        out += "end";
      }
      out += '>';
      break;
    }
    case TFormValue::kBinary: {
      static const char kHex[] = "0123456789ABCDEF";
      out += '{';
      for (size_t i = 0; i < v.text.size(); ++i) {
        // 32 bytes, 64 hex digits, per line, each line starting on a new indented line.
        if (i % 32 == 0) {
          out += '\n';
          AppendIndent(out, indent + 2);
        }
        auto c = static_cast<unsigned char>(v.text[i]);
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      out += '}';
      break;
    }
  }
}

// Writes one "name = value" line per property, in order.
void AppendProperties(std::string& out, const TFormValue::Properties& props, int indent) {
  for (const TFormValue::Property& p : props) {
    AppendIndent(out, indent);
    out += p.name;
    out += " = ";
    AppendValue(out, p.value, indent);
    out += '\n';
  }
}

// An empty keyword is written as "object". No creation index is written, since the parser does not
// keep one.
void AppendObject(std::string& out, const TFormObject& obj, int indent) {
  AppendIndent(out, indent);
  out += obj.keyword.empty() ? "object" : obj.keyword;
  out += ' ';
  if (!obj.name.empty()) {
    out += obj.name;
    out += ": ";
  }
  out += obj.class_name;
  out += '\n';
  AppendProperties(out, obj.properties, indent + 2);
  for (const TFormObject& child : obj.children) AppendObject(out, child, indent + 2);
  AppendIndent(out, indent);
  out += "end\n";
}

}  // namespace

// Parses the whole text into one object tree, or throws EFormFileError with the file name and
// line.
TFormObject ParseFormText(std::string_view text, const std::string& file_name,
                          const std::string& charset) {
  return Parser(text, file_name, charset).ParseRoot();
}

// Lays the tree out from indent 0; the text ends with the root's "end" and a newline.
std::string FormObjectToText(const TFormObject& object) {
  std::string out;
  AppendObject(out, object, 0);
  return out;
}

}  // namespace kivo
