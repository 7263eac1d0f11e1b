// Character sets of form files: UTF-8 checks and conversion between UTF-8 and the character set
// an older form was saved in.
//
// Form files keep their strings as UTF-8 (see ParseFormText). A form saved by an older designer
// holds its text in a Windows code page instead; TFormCharset converts such bytes to UTF-8 when
// the form is read, and UTF-8 back to them when a string is written in the form's own style.
// The conversion is glibc's iconv (iconv_open, iconv), which knows the Windows code pages by
// names such as "CP1251" or "WINDOWS-1252".
//
//   TFormCharset cp1251("CP1251");
//   std::string utf8;
//   if (!cp1251.ToUtf8("\xCF\xF0\xE8", utf8)) …  // not valid CP1251
//
// Threads: one converter per thread (iconv keeps a state per handle).
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

// The length of the valid UTF-8 character that starts `text` (1 to 4), or 0 when `text` does
// not start with one (an overlong form, a surrogate, a code above U+10FFFF, a cut sequence).
size_t Utf8CharLength(std::string_view text);
// True when the whole of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);
// The code point of the valid UTF-8 character `c` (as Utf8CharLength measured it).
uint32_t Utf8CodePoint(std::string_view c);
// Appends the UTF-8 form of the code point `code` (at most U+10FFFF).
void AppendUtf8(std::string& out, uint32_t code);

// Converts between UTF-8 and one character set. Neither copied nor moved (it owns two iconv
// handles).
class TFormCharset {
 public:
  // Opens the conversions for the set `name`, as iconv names it.
  // Throws: EFormFileError "Unknown character set 'X'" when iconv does not know it.
  explicit TFormCharset(const std::string& name);
  ~TFormCharset();
  TFormCharset(const TFormCharset&) = delete;
  TFormCharset& operator=(const TFormCharset&) = delete;

  const std::string& Name() const { return name_; }
  // Appends `bytes`, text in the set, to `out` as UTF-8; returns false (with `out` holding part
  // of it) when they are not valid text of the set.
  bool ToUtf8(std::string_view bytes, std::string& out);
  // Appends the UTF-8 `text` to `out` in the set; returns false (with `out` holding part of it)
  // when a character has no place in the set or `text` is not valid UTF-8.
  bool FromUtf8(std::string_view text, std::string& out);

 private:
  static bool Convert(iconv_t cd, std::string_view in, std::string& out);

  std::string name_;
  iconv_t to_utf8_;
  iconv_t from_utf8_;
};

}  // namespace kivo
