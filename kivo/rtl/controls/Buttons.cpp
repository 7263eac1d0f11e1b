/*
 * Builds the form-file descriptions of the bitmap and speed buttons, stores a glyph as an opaque
 * binary property, and gives speed buttons their group behaviour. The enum name tables feed the
 * Enumeration properties. SetDown clears the down state of the other buttons that share the parent
 * and a non-zero group index.
 */
#include "kivo/rtl/controls/Buttons.h"

#include <cstdint>

#include "kivo/rtl/Stream.h"

namespace kivo {

const TEnumInfo& ButtonLayoutInfo() {
  // The names must stay in the same order as the TButtonLayout enumerators, since a value's
  // position selects its name.
  static const TEnumInfo info{"TButtonLayout",
                              {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
  return info;
}

const TEnumInfo& BitBtnKindInfo() {
  static const TEnumInfo info{"TBitBtnKind",
                              {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                               "bkAbort", "bkRetry", "bkIgnore", "bkAll"}};
  return info;
}

KIVO_DESCRIBE_CLASS(TBitmap) {}

KIVO_DESCRIBE_CLASS(TBitBtn) {
  b.Object("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
  b.Enumeration("Kind", BitBtnKindInfo(), &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
  b.Enumeration("Layout", ButtonLayoutInfo(), &TBitBtn::Layout, &TBitBtn::SetLayout)
      .Default(blGlyphLeft);
  b.Integer("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
}

KIVO_DESCRIBE_CLASS(TSpeedButton) {
  b.Boolean("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
  b.String("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Integer("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
  b.Boolean("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
  b.Boolean("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
  b.Object("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  b.Enumeration("Layout", ButtonLayoutInfo(), &TSpeedButton::Layout, &TSpeedButton::SetLayout)
      .Default(blGlyphLeft);
  b.Integer("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
}

// --- TBitmap

void TBitmap::Assign(const TPersistent* source) {
  // A source that is not a TBitmap, including null, goes to the inherited Assign.
  const auto* other = As<TBitmap>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  data_ = other->data_;
}

void TBitmap::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  // The final argument makes the property written only when there are bytes, so an empty glyph
  // leaves no Data entry.
  filer.DefineBinaryProperty(
      "Data",
      [this](TStream& s) {
        // The stream holds exactly the bytes the form file gave.
        const int64_t count = s.Size() - s.Position();
        data_ = count > 0 ? s.ReadString(count) : std::string();
      },
      [this](TStream& s) { s.WriteString(data_); }, !data_.empty());
}

// --- TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetDown(bool down) {
  // down_ is stored before the checks, so releasing, ungrouped or parentless buttons just change
  // their own state.
  down_ = down;
  if (!down || group_index_ == 0 || Parent() == nullptr) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = As<TSpeedButton>(Parent()->Controls(i));
    if (other != nullptr && other != this && other->group_index_ == group_index_) {
      // Other buttons are released by writing down_ directly rather than calling SetDown, which
      // avoids re-running the group scan. With A, B and C in group 1, pressing B releases A and C.
      // AllowAllUp is not consulted here.
      other->down_ = false;
    }
  }
}

}  // namespace kivo
