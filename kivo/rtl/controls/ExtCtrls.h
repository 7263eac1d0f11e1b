// Panels, radio groups, link labels and category panels.
//
// Panels are custom controls that group other controls, with a caption of their own. A radio
// group is a group box whose radio buttons are the strings of its `Items` (its caption is its
// Text). A link label's caption is text with links marked up in it (`Read the <a
// href="help.html">help</a>`). A category panel group stacks category panels, each a panel with
// a caption in its header that collapses to it; in a form file the panels are nested in the
// group and become its child controls.
//
//   auto* panel = new kivo::TPanel(form);
//   panel->SetParent(form);
//   panel->SetCaption("Options");
//   button->SetParent(panel);
//
//   auto* size = new kivo::TRadioGroup(form);
//   size->SetCaption("Size");
//   size->Items()->Add("Small");
//   size->Items()->Add("Large");
//   size->SetItemIndex(0);
//
// Threads: user-interface thread only.
#pragma once

#include <memory>

#include "kivo/rtl/Strings.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/controls/StdCtrls.h"

namespace kivo {

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
// The value names of TPanelBevel.
const TEnumInfo& PanelBevelInfo();

class TCustomPanel : public TCustomControl {
  KIVO_CLASS(TCustomPanel, TCustomControl)

  // Creates a 185 × 41 panel with a raised outer bevel.
  explicit TCustomPanel(TComponent* owner);

  TPanelBevel BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TPanelBevel bevel) { bevel_inner_ = bevel; }
  TPanelBevel BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TPanelBevel bevel) { bevel_outer_ = bevel; }

 private:
  TPanelBevel bevel_inner_ = bvNone;
  TPanelBevel bevel_outer_ = bvRaised;
};

class TPanel : public TCustomPanel {
  KIVO_CLASS(TPanel, TCustomPanel)

  explicit TPanel(TComponent* owner);
};

// A group box of radio buttons, one per string of Items.
class TCustomRadioGroup : public TCustomGroupBox {
  KIVO_CLASS(TCustomRadioGroup, TCustomGroupBox)

  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;

  // The captions of the radio buttons. Ownership: the group owns them; never null.
  TStringList* Items() const { return items_.get(); }
  // Copies the strings of `items` (TStrings::Assign).
  void SetItems(const TStrings* items) { items_->Assign(items); }
  // The index of the checked button, or -1. It is an index: it does not follow an item that
  // moves, and an index outside the items checks none.
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index) { item_index_ = index; }
  // The number of columns the buttons are laid out in.
  int Columns() const { return columns_; }
  void SetColumns(int columns) { columns_ = columns; }

 private:
  std::unique_ptr<TStringList> items_;
  int item_index_ = -1;
  int columns_ = 1;
};

class TRadioGroup : public TCustomRadioGroup {
  KIVO_CLASS(TRadioGroup, TCustomRadioGroup)

  explicit TRadioGroup(TComponent* owner);
};

// A caption with links marked up in it; the caption is the control's Text, markup included.
class TCustomLinkLabel : public TWinControl {
  KIVO_CLASS(TCustomLinkLabel, TWinControl)

  // Creates a 53 × 17 link label.
  explicit TCustomLinkLabel(TComponent* owner);
};

class TLinkLabel : public TCustomLinkLabel {
  KIVO_CLASS(TLinkLabel, TCustomLinkLabel)

  explicit TLinkLabel(TComponent* owner);
};

// A panel of a category panel group: its caption is shown in its header.
class TCustomCategoryPanel : public TCustomPanel {
  KIVO_CLASS(TCustomCategoryPanel, TCustomPanel)

  // Creates a 185 × 200 panel.
  explicit TCustomCategoryPanel(TComponent* owner);

  // True while only the header shows.
  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool value) { collapsed_ = value; }

 private:
  bool collapsed_ = false;
};

class TCategoryPanel : public TCustomCategoryPanel {
  KIVO_CLASS(TCategoryPanel, TCustomCategoryPanel)

  explicit TCategoryPanel(TComponent* owner);
};

// A scrolling stack of category panels: its child controls.
class TCustomCategoryPanelGroup : public TScrollingWinControl {
  KIVO_CLASS(TCustomCategoryPanelGroup, TScrollingWinControl)

  // Creates a 200 × 400 group.
  explicit TCustomCategoryPanelGroup(TComponent* owner);
};

class TCategoryPanelGroup : public TCustomCategoryPanelGroup {
  KIVO_CLASS(TCategoryPanelGroup, TCustomCategoryPanelGroup)

  explicit TCategoryPanelGroup(TComponent* owner);
};

}  // namespace kivo
