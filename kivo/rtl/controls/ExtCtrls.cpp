/*
 * Registers the published properties of the panel, radio group, link label and category panel
 * classes, and gives each control its starting size. The Default values given here repeat the
 * field initializers in the header, so a change to one must be made to the other. Each Custom base
 * registers nothing of its own; the leaf classes describe the properties, and the constructors
 * only chain to their bases and set bounds.
 */
#include "kivo/rtl/controls/ExtCtrls.h"

namespace kivo {

const TEnumInfo& PanelBevelInfo() {
  // A function-local static, built once on first call and returned by reference. The names are
  // listed in the same order as the TPanelBevel enumerators, so a name's position is its value.
  static const TEnumInfo info{"TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
  return info;
}

KIVO_DESCRIBE_CLASS(TCustomPanel) {}

KIVO_DESCRIBE_CLASS(TPanel) {
  // bvNone and bvRaised mirror the initializers of bevel_inner_ and bevel_outer_.
  b.Enumeration("BevelInner", PanelBevelInfo(), &TPanel::BevelInner, &TPanel::SetBevelInner)
      .Default(bvNone);
  b.Enumeration("BevelOuter", PanelBevelInfo(), &TPanel::BevelOuter, &TPanel::SetBevelOuter)
      .Default(bvRaised);
  // Unlike the other captions in this file, this one passes the property name to
  // StoredWithoutAction.
  b.String("Caption", &TPanel::Caption, &TPanel::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
}

KIVO_DESCRIBE_CLASS(TCustomRadioGroup) {}

KIVO_DESCRIBE_CLASS(TRadioGroup) {
  b.String("Caption", &TRadioGroup::Caption, &TRadioGroup::SetCaption)
      .Stored(detail::StoredWithoutAction());
  b.Integer("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
  // -1 matches the initializer of item_index_, meaning no button is checked.
  b.Integer("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  // Has no Default; SetItems copies the strings through Assign rather than taking ownership of the
  // list.
  b.StringList("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
}

KIVO_DESCRIBE_CLASS(TCustomLinkLabel) {}

KIVO_DESCRIBE_CLASS(TLinkLabel) {
  b.String("Caption", &TLinkLabel::Caption, &TLinkLabel::SetCaption)
      .Stored(detail::StoredWithoutAction());
}

KIVO_DESCRIBE_CLASS(TCustomCategoryPanel) {}

KIVO_DESCRIBE_CLASS(TCategoryPanel) {
  b.String("Caption", &TCategoryPanel::Caption, &TCategoryPanel::SetCaption)
      .Stored(detail::StoredWithoutAction());
  b.Boolean("Collapsed", &TCategoryPanel::Collapsed, &TCategoryPanel::SetCollapsed).Default(false);
}

KIVO_DESCRIBE_CLASS(TCustomCategoryPanelGroup) {}
KIVO_DESCRIBE_CLASS(TCategoryPanelGroup) {}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) {}

// items_ is created here, which is why Items() is never null.
TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {}

TCustomRadioGroup::~TCustomRadioGroup() = default;

TRadioGroup::TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}

TCustomLinkLabel::TCustomLinkLabel(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 53, 17);
}

TLinkLabel::TLinkLabel(TComponent* owner) : TCustomLinkLabel(owner) {}

// Runs after TCustomPanel has set 185 × 41, replacing that size with 185 × 200.
TCustomCategoryPanel::TCustomCategoryPanel(TComponent* owner) : TCustomPanel(owner) {
  SetBounds(0, 0, 185, 200);
}

TCategoryPanel::TCategoryPanel(TComponent* owner) : TCustomCategoryPanel(owner) {}

TCustomCategoryPanelGroup::TCustomCategoryPanelGroup(TComponent* owner)
    : TScrollingWinControl(owner) {
  SetBounds(0, 0, 200, 400);
}

TCategoryPanelGroup::TCategoryPanelGroup(TComponent* owner) : TCustomCategoryPanelGroup(owner) {}

}  // namespace kivo
