/*
 * Checks, decodes and encodes UTF-8, and converts text between UTF-8 and a named character set
 * through iconv. The free functions work on raw bytes: Utf8CharLength measures and validates one
 * character, Utf8CodePoint decodes one that has already been measured, and AppendUtf8 encodes a
 * code point. TFormCharset opens an iconv handle for each direction in its constructor and closes
 * both in its destructor. Both conversions go through the shared Convert loop, and FromUtf8
 * validates its input with IsValidUtf8 first.
 */
#include "kivo/rtl/formfile/FormCharset.h"

#include <cerrno>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

namespace {

constexpr const char* SUnknownCharset = "Unknown character set '%s'";

// iconv_open reports a failure as (iconv_t)-1.
iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

}  // namespace

// The lead byte fixes both the length and the smallest code point that length may encode. For
// example C3 A9 is 2 bytes with value E9 ≥ 80, so the result is 2.
size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint32_t min = 0;
  // Lead bytes C0 and C1 could only start overlong two-byte forms, so they fall through to 0, as
  // do bytes 80–BF and F5–FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  const uint32_t code = Utf8CodePoint(text.substr(0, length));
  // Rejects overlong forms (E0 80 80 decodes to 0 < 800), UTF-16 surrogates (ED A0 80 is D800) and
  // values past 10FFFF (F4 90 80 80).
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // A zero length stops the walk at the first bad sequence, so no prefix ever needs to be backed
    // out.
    const size_t n = Utf8CharLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

// Does no checking of its own: it masks away the marker bits by length. E2 82 AC gives
// (2<<12)|(2<<6)|2C = 20AC. A length outside 1–4 gives 0.
uint32_t Utf8CodePoint(std::string_view c) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(c[i])); };
  switch (c.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
      return 0;
  }
}

// The lead byte carries the length marker and the high bits; each continuation byte carries 6
// bits. E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

TFormCharset::TFormCharset(const std::string& name)
    : name_(name),
      to_utf8_(iconv_open("UTF-8", name.c_str())),
      from_utf8_(iconv_open(name.c_str(), "UTF-8")) {
  // If only one handle opened, it is closed here, since the destructor does not run when the
  // constructor throws.
  if (to_utf8_ == Invalid() || from_utf8_ == Invalid()) {
    if (to_utf8_ != Invalid()) iconv_close(to_utf8_);
    if (from_utf8_ != Invalid()) iconv_close(from_utf8_);
    throw EFormFileError(FormatMessage(SUnknownCharset, {name}));
  }
}

TFormCharset::~TFormCharset() {
  iconv_close(to_utf8_);
  iconv_close(from_utf8_);
}

bool TFormCharset::Convert(iconv_t cd, std::string_view in, std::string& out) {
  // Resets the handle, so a conversion left unfinished by an earlier failure does not affect this
  // one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  char* src = const_cast<char*>(in.data());       // iconv's interface; it does not write there
  size_t src_left = in.size();
  char buffer[1024];
  for (;;) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    // Once all input is consumed, a null input pointer asks iconv to write the final shift
    // sequence instead of converting.
    const size_t done = iconv(cd, src_left > 0 ? &src : nullptr, &src_left, &dst, &dst_left);
    // Output is appended before the result is checked, so text converted before an error or a full
    // buffer is kept.
    out.append(buffer, sizeof buffer - dst_left);
    if (done != static_cast<size_t>(-1)) {
      if (src_left == 0) {
        // Flush a final shift sequence (stateful sets).
        dst = buffer;
        dst_left = sizeof buffer;
        if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return false;
        out.append(buffer, sizeof buffer - dst_left);
        return true;
      }
      continue;
    }
    // E2BIG only means the 1024-byte buffer filled up; the loop then empties it and goes on from
    // where the input stopped.
    if (errno != E2BIG) return false;  // EILSEQ, EINVAL: not valid text of the set
  }
}

bool TFormCharset::ToUtf8(std::string_view bytes, std::string& out) {
  return Convert(to_utf8_, bytes, out);
}

bool TFormCharset::FromUtf8(std::string_view text, std::string& out) {
  // The input is validated first, so malformed UTF-8 is reported as false and never reaches iconv.
  return IsValidUtf8(text) && Convert(from_utf8_, text, out);
}

}  // namespace kivo
