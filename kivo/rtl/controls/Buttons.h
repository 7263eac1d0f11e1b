// Buttons with a glyph: speed buttons, graphic (windowless) buttons for tool strips, optionally
// grouped so that one of a group stays down; and bitmap buttons, push buttons (TButton) with a
// glyph and a kind.
//
//   auto* bold = new kivo::TSpeedButton(form);
//   bold->SetGroupIndex(1);
//   bold->SetAllowAllUp(true);
//   bold->SetDown(true);
//
//   auto* ok = new kivo::TBitBtn(form);
//   ok->SetKind(kivo::bkOK);
//   ok->SetCaption("OK");
//
// A glyph is a bitmap that no code here draws: its bytes are kept as a form file holds them
// (`Glyph.Data = {…}`) and written back unchanged.
// Threads: user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/StdCtrls.h"

namespace kivo {

// A bitmap, kept as the bytes a form file stores for it.
class TBitmap : public TPersistent {
  KIVO_CLASS(TBitmap, TPersistent)

  TBitmap() = default;

  // The stored bytes (empty: no bitmap).
  const std::string& Data() const { return data_; }
  void SetData(std::string data) { data_ = std::move(data); }
  bool Empty() const { return data_.empty(); }

  // Copies a TBitmap's bytes. Other sources: the inherited Assign.
  // Throws: EConvertError for a source that is not a TBitmap.
  void Assign(const TPersistent* source) override;
  // Defines the binary property "Data", written when there are bytes.
  void DefineProperties(TFiler& filer) override;

 private:
  std::string data_;
};

// Where a glyph sits beside the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The value names of TButtonLayout.
const TEnumInfo& ButtonLayoutInfo();

class TSpeedButton : public TGraphicControl {
  KIVO_CLASS(TSpeedButton, TGraphicControl)

  // Creates a 23 × 22 button.
  explicit TSpeedButton(TComponent* owner);

  // Buttons of the same parent with the same non-zero group index act as one group.
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int index) { group_index_ = index; }
  bool Down() const { return down_; }
  // Pressing a grouped button down releases the other buttons of its group.
  void SetDown(bool down);
  bool AllowAllUp() const { return allow_all_up_; }
  void SetAllowAllUp(bool value) { allow_all_up_ = value; }
  bool Flat() const { return flat_; }
  void SetFlat(bool value) { flat_ = value; }
  // The glyph. Ownership: the button owns it; never null.
  TBitmap* Glyph() const { return glyph_.get(); }
  // Copies the bytes of `glyph`.
  void SetGlyph(const TBitmap* glyph) { glyph_->Assign(glyph); }
  // The number of images side by side in the glyph (up, disabled, down, stay down).
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int value) { num_glyphs_ = value; }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout) { layout_ = layout; }

 protected:
  void ActionCheckedChanged(bool checked) override { SetDown(checked); }

 private:
  int group_index_ = 0;
  bool down_ = false;
  bool allow_all_up_ = false;
  bool flat_ = false;
  std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>();
  int num_glyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
};

// The kind of a bitmap button: the glyph and the standard caption an application gives it.
enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
// The value names of TBitBtnKind.
const TEnumInfo& BitBtnKindInfo();

// A push button with a glyph. Its caption is its Text, as a TButton's. The kind is kept as the
// form file gives it: setting it changes no other property, so that a form reads and writes
// back exactly.
class TBitBtn : public TButton {
  KIVO_CLASS(TBitBtn, TButton)

  explicit TBitBtn(TComponent* owner);

  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind) { kind_ = kind; }
  // The glyph. Ownership: the button owns it; never null.
  TBitmap* Glyph() const { return glyph_.get(); }
  // Copies the bytes of `glyph`.
  void SetGlyph(const TBitmap* glyph) { glyph_->Assign(glyph); }
  int NumGlyphs() const { return num_glyphs_; }
  void SetNumGlyphs(int value) { num_glyphs_ = value; }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout) { layout_ = layout; }

 private:
  TBitBtnKind kind_ = bkCustom;
  std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>();
  int num_glyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
};

}  // namespace kivo
