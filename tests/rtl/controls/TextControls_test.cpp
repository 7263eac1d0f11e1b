// The collections and sub-objects of the controls with texts beyond the first handlers: copying
// them copies every field.
#include <gtest/gtest.h>

#include <string>

#include "kivo/rtl/controls/Buttons.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/Dialogs.h"
#include "support/Errors.h"

namespace kivo {
namespace {

TEST(TextControls, CopyingExtendedComboItemsCopiesEveryField) {
  TComboBoxEx from(nullptr), to(nullptr);
  TComboExItem* item = from.ItemsEx()->Add();
  item->SetCaption("Folder");
  item->SetImageIndex(1);
  item->SetSelectedImageIndex(2);
  item->SetOverlayImageIndex(3);
  item->SetIndent(4);
  // to starts with a stale item, so the count of 1 shows that SetItemsEx replaces the existing
  // items rather than appending to them.
  to.ItemsEx()->Add()->SetCaption("stale");
  // The items are read back from to's own collection, so every field set on from must arrive
  // there.
  to.SetItemsEx(from.ItemsEx());
  ASSERT_EQ(to.ItemsEx()->Count(), 1);
  const TComboExItem* copy = to.ItemsEx()->Items(0);
  EXPECT_EQ(copy->Caption(), "Folder");
  EXPECT_EQ(copy->ImageIndex(), 1);
  EXPECT_EQ(copy->SelectedImageIndex(), 2);
  EXPECT_EQ(copy->OverlayImageIndex(), 3);
  EXPECT_EQ(copy->Indent(), 4);
}

TEST(TextControls, CopyingTaskDialogButtonsCopiesEveryField) {
  TTaskDialog from(nullptr), to(nullptr);
  TTaskDialogButtonItem* button = from.Buttons()->Add();
  button->SetCaption("Keep");
  button->SetCommandLinkHint("Keep the file");
  button->SetModalResult(100);
  from.RadioButtons()->Add()->SetCaption("Always");
  // Buttons and radio buttons are separate collections, each copied by its own setter.
  to.SetButtons(from.Buttons());
  to.SetRadioButtons(from.RadioButtons());
  ASSERT_EQ(to.Buttons()->Count(), 1);
  EXPECT_EQ(to.Buttons()->Items(0)->Caption(), "Keep");
  EXPECT_EQ(to.Buttons()->Items(0)->CommandLinkHint(), "Keep the file");
  EXPECT_EQ(to.Buttons()->Items(0)->ModalResult(), 100);
  ASSERT_EQ(to.RadioButtons()->Count(), 1);
  EXPECT_EQ(to.RadioButtons()->Items(0)->Caption(), "Always");
}

TEST(TextControls, AGlyphCopiesItsBytesAndRefusesOtherSources) {
  TBitBtn from(nullptr), to(nullptr);
  // The data holds a zero byte and a high byte with an explicit length of 3, so a copy that
  // stopped at the zero byte would fail the comparison.
  from.Glyph()->SetData(std::string("\0\x01\xFF", 3));
  to.SetGlyph(from.Glyph());
  EXPECT_EQ(to.Glyph()->Data(), std::string("\0\x01\xFF", 3));
  TSpeedButton speed(nullptr);
  // A bitmap-button glyph can also be given to a speed button.
  speed.SetGlyph(to.Glyph());
  EXPECT_EQ(speed.Glyph()->Data(), to.Glyph()->Data());
  // Assigning from a font or from null raises EConvertError, naming the source's class, or "nil"
  // for null.
  EXPECT_TRUE(testing::Raises<EConvertError>([&] { to.Glyph()->Assign(from.Font()); },
                                             "Cannot assign a TFont to a TBitmap"));
  EXPECT_TRUE(testing::Raises<EConvertError>([&] { to.Glyph()->Assign(nullptr); },
                                             "Cannot assign a nil to a TBitmap"));
}

}  // namespace
}  // namespace kivo
