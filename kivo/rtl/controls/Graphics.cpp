/*
 * Supplies the name tables for colours, character sets and font styles, registers TFont's five
 * form-file properties with their defaults, and implements change notification. Each TFont setter
 * compares the new value with the stored one, stores it only when it differs and then calls
 * Changed, which fires OnChange. Assign copies all five fields directly and fires OnChange once
 * for the whole copy, while Equals compares the same five fields and ignores OnChange.
 */
#include "kivo/rtl/controls/Graphics.h"

namespace kivo {

// Built once on first call; the names must stay in the order of TFontStyle's enumerators, since a
// name's position stands for the enumerator with that value.
const TEnumInfo& FontStyleInfo() {
  static const TEnumInfo info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return info;
}

// Pairs each colour value with its name, system colours included, so the TFont default
// clWindowText is written and read by name rather than as a negative number.
const TIdentMap& ColorIdents() {
  static const TIdentMap map{{
      {clBlack, "clBlack"},
      {clMaroon, "clMaroon"},
      {clGreen, "clGreen"},
      {clOlive, "clOlive"},
      {clNavy, "clNavy"},
      {clPurple, "clPurple"},
      {clTeal, "clTeal"},
      {clGray, "clGray"},
      {clSilver, "clSilver"},
      {clRed, "clRed"},
      {clLime, "clLime"},
      {clYellow, "clYellow"},
      {clBlue, "clBlue"},
      {clFuchsia, "clFuchsia"},
      {clAqua, "clAqua"},
      {clWhite, "clWhite"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {clScrollBar, "clScrollBar"},
      {clBackground, "clBackground"},
      {clActiveCaption, "clActiveCaption"},
      {clInactiveCaption, "clInactiveCaption"},
      {clMenu, "clMenu"},
      {clWindow, "clWindow"},
      {clWindowFrame, "clWindowFrame"},
      {clMenuText, "clMenuText"},
      {clWindowText, "clWindowText"},
      {clCaptionText, "clCaptionText"},
      {clActiveBorder, "clActiveBorder"},
      {clInactiveBorder, "clInactiveBorder"},
      {clAppWorkSpace, "clAppWorkSpace"},
      {clHighlight, "clHighlight"},
      {clHighlightText, "clHighlightText"},
      {clBtnFace, "clBtnFace"},
      {clBtnShadow, "clBtnShadow"},
      {clGrayText, "clGrayText"},
      {clBtnText, "clBtnText"},
      {clInactiveCaptionText, "clInactiveCaptionText"},
      {clBtnHighlight, "clBtnHighlight"},
      {cl3DDkShadow, "cl3DDkShadow"},
      {cl3DLight, "cl3DLight"},
      {clInfoText, "clInfoText"},
      {clInfoBk, "clInfoBk"},
  }};
  return map;
}

// Same shape as ColorIdents, for the TFontCharset values, so a form file can carry RUSSIAN_CHARSET
// in place of its number.
const TIdentMap& CharsetIdents() {
  static const TIdentMap map{{
      {ANSI_CHARSET, "ANSI_CHARSET"},
      {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
      {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
      {MAC_CHARSET, "MAC_CHARSET"},
      {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
      {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
      {JOHAB_CHARSET, "JOHAB_CHARSET"},
      {GB2312_CHARSET, "GB2312_CHARSET"},
      {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
      {GREEK_CHARSET, "GREEK_CHARSET"},
      {TURKISH_CHARSET, "TURKISH_CHARSET"},
      {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
      {HEBREW_CHARSET, "HEBREW_CHARSET"},
      {ARABIC_CHARSET, "ARABIC_CHARSET"},
      {BALTIC_CHARSET, "BALTIC_CHARSET"},
      {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
      {THAI_CHARSET, "THAI_CHARSET"},
      {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
      {OEM_CHARSET, "OEM_CHARSET"},
  }};
  return map;
}

// TGraphicsObject registers no properties; its OnChange is not among them, so it is never written
// to a form file.
KIVO_DESCRIBE_CLASS(TGraphicsObject) {}

// The defaults here repeat TFont's member initialisers ("Tahoma", 8, clWindowText, no style,
// DEFAULT_CHARSET), so a change to one must be made to the other as well.
KIVO_DESCRIBE_CLASS(TFont) {
  b.Integer("Charset", &TFont::Charset, &TFont::SetCharset)
      .Default(DEFAULT_CHARSET)
      .Idents(CharsetIdents());
  b.Integer("Color", &TFont::Color, &TFont::SetColor).Default(clWindowText).Idents(ColorIdents());
  b.String("Name", &TFont::Name, &TFont::SetName).Default("Tahoma");
  b.Integer("Size", &TFont::Size, &TFont::SetSize).Default(8);
  b.Set("Style", FontStyleInfo(), &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

void TGraphicsObject::Changed() {
  // OnChange may be empty, and then a change goes unreported.
  if (OnChange) OnChange(this);
}

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
  // Returning early on an equal value keeps OnChange quiet for no-op writes, e.g.
  // SetName("Tahoma") on a default font fires nothing.
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int size) {
  if (size == size_) return;
  size_ = size;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::Assign(const TPersistent* source) {
  // A source that is not a TFont is handed to the inherited Assign.
  const auto* other = As<TFont>(source);
  if (other == nullptr) {
    TGraphicsObject::Assign(source);
    return;
  }
  // Assigning a font to itself changes nothing and fires no OnChange.
  if (other == this) return;
  // The fields are written directly rather than through the setters, so OnChange fires once here
  // instead of up to five times.
  name_ = other->name_;
  size_ = other->size_;
  color_ = other->color_;
  style_ = other->style_;
  charset_ = other->charset_;
  Changed();
}

// OnChange is left out of the comparison, so two fonts with different handlers but the same
// attributes are equal.
bool TFont::Equals(const TFont& other) const {
  return name_ == other.name_ && size_ == other.size_ && color_ == other.color_ &&
         style_ == other.style_ && charset_ == other.charset_;
}

}  // namespace kivo
