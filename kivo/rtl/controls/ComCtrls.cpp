/*
 * Describes each common control for the class model (published properties, their defaults, their
 * stored flags and enum value names), then implements the controls. A page control and its tab
 * sheets keep a two-way link: a sheet's SetParent adds it to or removes it from the control's page
 * list, and every change to the pages or their captions rebuilds the Tabs strings and reselects
 * the active page's tab. Tree nodes live in nested lists of owned pointers, with a cached
 * pre-order flat vector that end insertions extend, other changes invalidate, and the next Count,
 * Item or AbsoluteIndex rebuilds. Tree nodes and list items are written to form files as string
 * lists through DefineProperties, and each reader checks or splits its strings before replacing
 * the contents. The remaining controls set their size and alignment in their constructors and own
 * their collections.
 */
#include "kivo/rtl/controls/ComCtrls.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kivo/rtl/Bracket.h"
#include "kivo/rtl/Exceptions.h"

namespace kivo {

// A function-local static, built on first call and shared by every description after that; its
// names follow the order of the TViewStyle enumerators.
const TEnumInfo& ViewStyleInfo() {
  static const TEnumInfo info{"TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}};
  return info;
}

const TEnumInfo& ToolButtonStyleInfo() {
  static const TEnumInfo info{
      "TToolButtonStyle", {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"}};
  return info;
}

KIVO_DESCRIBE_CLASS(TCustomTabControl) {}

KIVO_DESCRIBE_CLASS(TTabControl) {
  b.StringList("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
  // SetTabIndex keeps only indexes below the current tab count, so a TabIndex applied while Tabs
  // is still empty is stored as -1.
  b.Integer("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1);
  b.Event("OnChange", &TTabControl::OnChange);
}

KIVO_DESCRIBE_CLASS(TPageControl) {
  // SetActivePage drops a sheet whose page control is not this one, so an ActivePage applied
  // before the sheet has joined the pages leaves no page active.
  b.Component("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  b.Event("OnChange", &TPageControl::OnChange);
}

KIVO_DESCRIBE_CLASS(TTabSheet) {
  b.String("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  // Not written: a sheet is written nested inside its page control, which carries it.
  b.Component("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl).Stored(false);
}

KIVO_DESCRIBE_CLASS(TTreeNode) {}
KIVO_DESCRIBE_CLASS(TTreeNodes) {}

KIVO_DESCRIBE_CLASS(TCustomTreeView) {
  // clWindow is also the colour the constructor sets.
  b.Integer("Color", &TCustomTreeView::Color, &TCustomTreeView::SetColor)
      .Default(clWindow)
      .Idents(ColorIdents());
}

KIVO_DESCRIBE_CLASS(TTreeView) {
  b.Object("Items", &TTreeView::Items);
  b.Boolean("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Default(false);
}

KIVO_DESCRIBE_CLASS(TListColumn) {
  b.String("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  // 50 is the width TListColumn's constructor passes to TLabelledWidthItem; the same holds for the
  // section and panel widths below.
  b.Integer("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
}

KIVO_DESCRIBE_CLASS(TListColumns) {}
KIVO_DESCRIBE_CLASS(TListItem) {}
KIVO_DESCRIBE_CLASS(TListItems) {}
KIVO_DESCRIBE_CLASS(TCustomListView) {
  b.Integer("Color", &TCustomListView::Color, &TCustomListView::SetColor)
      .Default(clWindow)
      .Idents(ColorIdents());
}

KIVO_DESCRIBE_CLASS(TListView) {
  b.Collection("Columns", &TListView::Columns, &TListView::SetColumns);
  b.Object("Items", &TListView::Items);
  b.Enumeration("ViewStyle", ViewStyleInfo(), &TListView::ViewStyle, &TListView::SetViewStyle)
      .Default(vsIcon);
}

KIVO_DESCRIBE_CLASS(THeaderSection) {
  b.String("Text", &THeaderSection::Text, &THeaderSection::SetText);
  b.Integer("Width", &THeaderSection::Width, &THeaderSection::SetWidth).Default(50);
}

KIVO_DESCRIBE_CLASS(THeaderSections) {}
KIVO_DESCRIBE_CLASS(TCustomHeaderControl) {}

KIVO_DESCRIBE_CLASS(THeaderControl) {
  b.Collection("Sections", &THeaderControl::Sections, &THeaderControl::SetSections);
}

KIVO_DESCRIBE_CLASS(TStatusPanel) {
  b.String("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  b.Integer("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50);
}

KIVO_DESCRIBE_CLASS(TStatusPanels) {}
// The constructor aligns the bar to the bottom.
KIVO_DESCRIBE_CLASS(TCustomStatusBar) {
  b.Enumeration("Align", AlignInfo(), &TCustomStatusBar::Align, &TCustomStatusBar::SetAlign)
      .Default(alBottom);
}

KIVO_DESCRIBE_CLASS(TStatusBar) {
  b.Collection("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  b.Boolean("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  b.String("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
}

KIVO_DESCRIBE_CLASS(TToolWindow) {}

KIVO_DESCRIBE_CLASS(TToolBar) {
  b.Enumeration("Align", AlignInfo(), &TToolBar::Align, &TToolBar::SetAlign).Default(alTop);
  b.Boolean("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
  b.Boolean("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
}

KIVO_DESCRIBE_CLASS(TToolButton) {
  b.String("Caption", &TToolButton::Caption, &TToolButton::SetCaption)
      .Stored(detail::StoredWithoutAction("Caption"));
  b.Boolean("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  // -1 matches the field's initial value; likewise each -1 default of TComboExItem below.
  b.Integer("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
  b.Enumeration("Style", ToolButtonStyleInfo(), &TToolButton::Style, &TToolButton::SetStyle)
      .Default(tbsButton);
}

KIVO_DESCRIBE_CLASS(TCoolBand) {
  // The band's field starts true and its constructor passes width 0, which the defaults here
  // repeat.
  b.Boolean("Break", &TCoolBand::Break, &TCoolBand::SetBreak).Default(true);
  b.String("Text", &TCoolBand::Text, &TCoolBand::SetText);
  b.Integer("Width", &TCoolBand::Width, &TCoolBand::SetWidth).Default(0);
}

KIVO_DESCRIBE_CLASS(TCoolBands) {}

KIVO_DESCRIBE_CLASS(TCoolBar) {
  b.Enumeration("Align", AlignInfo(), &TCoolBar::Align, &TCoolBar::SetAlign).Default(alTop);
  b.Collection("Bands", &TCoolBar::Bands, &TCoolBar::SetBands);
}

KIVO_DESCRIBE_CLASS(TComboExItem) {
  b.String("Caption", &TComboExItem::Caption, &TComboExItem::SetCaption);
  b.Integer("ImageIndex", &TComboExItem::ImageIndex, &TComboExItem::SetImageIndex).Default(-1);
  b.Integer("SelectedImageIndex", &TComboExItem::SelectedImageIndex,
            &TComboExItem::SetSelectedImageIndex)
      .Default(-1);
  b.Integer("OverlayImageIndex", &TComboExItem::OverlayImageIndex,
            &TComboExItem::SetOverlayImageIndex)
      .Default(-1);
  b.Integer("Indent", &TComboExItem::Indent, &TComboExItem::SetIndent).Default(-1);
}

KIVO_DESCRIBE_CLASS(TComboExItems) {}
KIVO_DESCRIBE_CLASS(TCustomComboBoxEx) {}

KIVO_DESCRIBE_CLASS(TComboBoxEx) {
  b.Collection("ItemsEx", &TComboBoxEx::ItemsEx, &TComboBoxEx::SetItemsEx);
  b.String("Text", &TComboBoxEx::Text, &TComboBoxEx::SetText);
  b.String("TextHint", &TComboBoxEx::TextHint, &TComboBoxEx::SetTextHint);
  b.Event("OnChange", &TComboBoxEx::OnChange);
}

// --- TCustomTabControl

TCustomTabControl::TCustomTabControl(TComponent* owner)
    : TWinControl(owner), tabs_(std::make_unique<TStringList>()) {
  // The control starts 289 × 193 with no tabs and no tab selected.
  SetBounds(0, 0, 289, 193);
}

// The stored index is checked against the tabs on every read. If tab_index_ is 3 and Tabs then
// shrinks to 2 strings, this returns -1 without tab_index_ changing.
int TCustomTabControl::TabIndex() const {
  return tab_index_ >= 0 && tab_index_ < tabs_->Count() ? tab_index_ : -1;
}

// Both sides of the comparison are validated values, so OnChange fires only when the visible
// selection changes. Index 5 with 3 tabs becomes -1, and if no tab was selected, no event fires.
void TCustomTabControl::SetTabIndex(int index) {
  const int old = TabIndex();
  tab_index_ = index >= 0 && index < tabs_->Count() ? index : -1;
  if (tab_index_ != old && OnChange) OnChange(this);
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner) {}

// --- TPageControl

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

// Sheets destroyed by DestroyComponents call RemovePage from their destructors, and RemovePage
// skips the tab rebuild while csDestroying is in the component state.
TPageControl::~TPageControl() {
  Destroying();
  DestroyComponents();
  active_page_ = nullptr;
  // Sheets this control does not own outlive it; clearing their back-pointer keeps their later
  // destructor or SetParent from calling into this object.
  while (!pages_.empty()) {
    pages_.back()->page_control_ = nullptr;
    pages_.pop_back();
  }
}

// Unlike SetActivePageIndex, which turns an index outside the pages into no page, this throws.
TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) throw EListError::IndexError(index);
  return pages_[static_cast<size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page != nullptr && page->page_control_ != this) page = nullptr;
  // The comparison comes after the foreign-page check, so choosing the active page again does
  // nothing.
  if (page == active_page_) return;
  active_page_ = page;
  // The base version is named explicitly, because the override would lead back into
  // SetActivePageIndex. Any OnChange comes from the base method.
  TCustomTabControl::SetTabIndex(ActivePageIndex());
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), active_page_);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

// Tab sheets are also child controls, so the filter keeps each of them from being listed twice.
void TPageControl::GetChildren(std::vector<TComponent*>& children) const {
  children.insert(children.end(), pages_.begin(), pages_.end());
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (std::find(pages_.begin(), pages_.end(), control) == pages_.end()) {
      children.push_back(control);
    }
  }
}

// The new sheet becomes the last page; the active page stays as it was.
void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  const auto index = static_cast<size_t>(it - pages_.begin());
  pages_.erase(it);
  // With pages A, B, C and B active, removing B (index 1) leaves A, C, and min(1, 1) selects C.
  // Removing an active C (index 2) leaves A, B, and min(2, 1) selects B.
  if (active_page_ == page) {
    // The page after the removed one (or the new last page) takes its place.
    active_page_ = pages_.empty() ? nullptr : pages_[std::min(index, pages_.size() - 1)];
  }
  if (ComponentState().Contains(csDestroying)) return;
  UpdateTabs();
}

void TPageControl::UpdateTabs() {
  {
    // The inner scope ends the TStringsUpdate bracket before the tab index is reselected.
    TStringsUpdate update(*Tabs());
    Tabs()->Clear();
    for (TTabSheet* page : pages_) Tabs()->Add(page->Text());
  }
  // The tab index is reselected because the active page's position may have moved, as after
  // SetPageIndex or RemovePage.
  TCustomTabControl::SetTabIndex(ActivePageIndex());
}

// --- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {}

TTabSheet::~TTabSheet() {
  Destroying();
  // RemovePage erases this sheet from the page list, so the control keeps no pointer to it.
  if (page_control_ != nullptr) page_control_->RemovePage(this);
  page_control_ = nullptr;
}

int TTabSheet::PageIndex() const {
  if (page_control_ == nullptr) return -1;
  const auto& pages = page_control_->pages_;
  // Relies on the sheet being in the page list, which SetParent's InsertPage ensures while
  // page_control_ is set.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
  if (page_control_ == nullptr) return;
  auto& pages = page_control_->pages_;
  // The bound is checked against the size before removal. With pages A, B, C, calling
  // SetPageIndex(2) on B erases it to give A, C, then inserts it at 2 to give A, C, B.
  if (index < 0 || index >= static_cast<int>(pages.size())) throw EListError::IndexError(index);
  std::erase(pages, this);
  pages.insert(pages.begin() + index, this);
  page_control_->UpdateTabs();
}

void TTabSheet::SetParent(TWinControl* parent) {
  // The base is updated first, so the sheet is already a child of `parent` when it joins that
  // parent's pages.
  TWinControl::SetParent(parent);
  auto* page_control = As<TPageControl>(parent);
  // Moving within the same page control, or between two parents that are not page controls, leaves
  // the page lists untouched.
  if (page_control == page_control_) return;
  if (page_control_ != nullptr) page_control_->RemovePage(this);
  page_control_ = page_control;
  if (page_control_ != nullptr) page_control_->InsertPage(this);
}

// The captions are the tab strings, so every text change rebuilds the page control's tabs.
void TTabSheet::SetText(std::string text) {
  TWinControl::SetText(std::move(text));
  if (page_control_ != nullptr) page_control_->UpdateTabs();
}

// --- TTreeNode

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

TTreeNode::~TTreeNode() = default;

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
  return children_[static_cast<size_t>(index)].get();
}

int TTreeNode::Index() const {
  // Siblings are the parent's children, or the owner's top-level list for a top-level node.
  const auto& siblings = parent_ != nullptr ? parent_->children_ : owner_->roots_;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

// Counts ancestors: a top-level node is 0, its child 1 and its grandchild 2.
int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

// Flat() may first rebuild the flat order; the search is then linear in the node count.
int TTreeNode::AbsoluteIndex() const {
  const auto& flat = owner_->Flat();
  return static_cast<int>(std::find(flat.begin(), flat.end(), this) - flat.begin());
}

void TTreeNode::Delete() { owner_->Delete(this); }

void TTreeNode::Assign(const TPersistent* source) {
  const auto* other = As<TTreeNode>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Children are not copied; TTreeNodes::CopyChildren rebuilds the shape around this call.
  text_ = other->text_;
  data_ = other->data_;
}

// --- TTreeNodes

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() = default;

const std::vector<TTreeNode*>& TTreeNodes::RebuildFlat() const {
  // Pre-order walk with an explicit stack of (list, next position): its first levels lie in
  // the frame, deeper ones go on in a vector, so that a walk over many small trees (a form's
  // tree views, translated) neither allocates a stack nor reaches thread-local storage. The
  // order gets its room in one allocation: from the count that insertions keep, or, after a
  // deletion, from a counting walk first.
  struct TLevel {  // left uninitialised in the frame until used
    const TNodeList* list;
    size_t pos;
  };
  constexpr size_t kFrameLevels = 16;
  // The walk is a generic lambda, so the counting pass and the filling pass share one traversal.
  auto pre_order = [this](auto&& visit) {
    std::array<TLevel, kFrameLevels> frame;
    std::vector<TLevel> deeper;
    size_t depth = 0;
    // Levels at depth 16 and beyond live in `deeper` at d - 16; they are pushed and popped in the
    // same order as depth changes, so the slot always exists.
    auto level = [&](size_t d) -> TLevel& {
      return d < kFrameLevels ? frame[d] : deeper[d - kFrameLevels];
    };
    frame[depth++] = {&roots_, 0};
    while (depth > 0) {
      auto& [list, pos] = level(depth - 1);
      if (pos == list->size()) {
        --depth;
        // After the decrement, depth is the index of the exhausted level. At depth 17, level 16 is
        // deeper[0]; the decrement gives 16, which is at least 16, so that level is popped.
        if (depth >= kFrameLevels) deeper.pop_back();
        continue;
      }
      // The position advances before the descent, so when this level resumes, it goes on with the
      // next sibling.
      TTreeNode* node = (*list)[pos++].get();
      visit(node);
      if (node->children_.empty()) continue;
      // depth is the index the child level is about to take.
      if (depth >= kFrameLevels) {
        deeper.push_back({&node->children_, 0});
      } else {
        frame[depth] = {&node->children_, 0};
      }
      ++depth;
    }
  };
  if (!count_known_) {
    size_t count = 0;
    pre_order([&count](TTreeNode*) { ++count; });
    node_count_ = count;
    count_known_ = true;
  }
  flat_.clear();
  // The reserve makes every push_back below append without reallocating.
  flat_.reserve(node_count_);
  pre_order([this](TTreeNode* node) { flat_.push_back(node); });
  flat_valid_ = true;
  return flat_;
}

void TTreeNodes::ThrowIndexError(int index) { throw EListError::IndexError(index); }

TTreeNode* TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_[0].get(); }

TTreeNodes::TNodeList& TTreeNodes::ChildrenOf(TTreeNode* parent) {
  return parent != nullptr ? parent->children_ : roots_;
}

// The callers compute `position` as an index into the list of `parent`'s children (0 up to its
// size).
TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, size_t position, const std::string& text) {
  auto node = std::make_unique<TTreeNode>(this);
  TTreeNode* raw = node.get();
  raw->parent_ = parent;
  raw->text_ = text;
  TNodeList& list = ChildrenOf(parent);
  // A node that goes last into a list ending the flat order (a tree being read, top to bottom)
  // ends the flat order too: it is appended to it, which keeps it valid. Its room is made before
  // the node goes in, so that a failed allocation changes nothing.
  const bool at_end = flat_valid_ && position == list.size() && EndsFlatOrder(parent);
  if (at_end && flat_.size() == flat_.capacity()) {
    flat_.reserve(std::max<size_t>(4, flat_.size() * 2));
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
  if (at_end) {
    flat_.push_back(raw);
  } else {
    flat_valid_ = false;
  }
  // Counted even while count_known_ is false; the next rebuild overwrites the count then.
  ++node_count_;
  return raw;
}

bool TTreeNodes::EndsFlatOrder(const TTreeNode* parent) const {
  if (parent == nullptr) return true;
  if (flat_.empty()) return false;
  // Walks from the last node in flat order up through its ancestors.
  for (const TTreeNode* node = flat_.back(); node != nullptr; node = node->parent_) {
    if (node == parent) return true;
  }
  return false;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  // A null sibling, or a top-level one, both give the top-level list.
  TTreeNode* parent = sibling != nullptr ? sibling->parent_ : nullptr;
  return InsertNode(parent, ChildrenOf(parent).size(), text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::string& text) {
  return InsertNode(sibling != nullptr ? sibling->parent_ : nullptr, 0, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return InsertNode(parent, ChildrenOf(parent).size(), text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::string& text) {
  return InsertNode(parent, 0, text);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  if (sibling == nullptr) return InsertNode(nullptr, roots_.size(), text);
  // Index() is the sibling's current position, so the new node goes in just before it.
  return InsertNode(sibling->parent_, static_cast<size_t>(sibling->Index()), text);
}

void TTreeNodes::Delete(TTreeNode* node) {
  // The owner check rejects nodes of another TTreeNodes before any list is searched.
  if (node == nullptr || node->owner_ != this) return;
  TNodeList& list = ChildrenOf(node->parent_);
  auto it =
      std::find_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; });
  if (it == list.end()) return;
  // Take the node out before destroying it, so that the tree is whole while it goes.
  std::unique_ptr<TTreeNode> doomed = std::move(*it);
  list.erase(it);
  // The size of the removed subtree is not tracked, so both the flat order and the count are left
  // to the next rebuild.
  flat_valid_ = false;
  count_known_ = false;
  doomed.reset();
}

void TTreeNodes::Clear() {
  TNodeList doomed;
  // Swapping first leaves roots_ empty while the old nodes are destroyed; the empty tree has a
  // valid flat order and a known count of 0.
  doomed.swap(roots_);
  flat_.clear();
  flat_valid_ = true;
  node_count_ = 0;
  count_known_ = true;
  doomed.clear();
}

TPersistent* TTreeNodes::GetOwner() const { return owner_; }

void TTreeNodes::CopyChildren(const TNodeList& from, TTreeNode* to) {
  // Recursion depth equals the source tree's depth. Each copy is added last under a parent that
  // ends the flat order, so after Clear every insertion takes InsertNode's append path.
  for (const auto& node : from) {
    TTreeNode* copy = AddChild(to, std::string());
    copy->Assign(node.get());
    CopyChildren(node->children_, copy);
  }
}

void TTreeNodes::Assign(const TPersistent* source) {
  const auto* other = As<TTreeNodes>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Without this check, Clear would destroy the very nodes to be copied.
  if (other == this) return;
  TUpdateScope<TTreeNodes> update(*this);
  Clear();
  CopyChildren(other->roots_, nullptr);
}

void TTreeNodes::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  // The last argument writes "Nodes" only when there is at least one top-level node.
  filer.DefineStringsProperty(
      "Nodes", [this](const std::vector<std::string>& entries) { ReadNodeEntries(entries); },
      [this] { return NodeEntries(); }, !roots_.empty());
}

std::vector<std::string> TTreeNodes::NodeEntries() const {
  std::vector<std::string> entries;
  for (const TTreeNode* node : Flat()) {
    // Each entry is the level, a colon, and the text: the second node of the header example writes
    // "1:Cats". Level walks the ancestors once per node.
    entries.push_back(std::to_string(node->Level()) + ':' + node->Text());
  }
  return entries;
}

void TTreeNodes::ReadNodeEntries(const std::vector<std::string>& entries) {
  // Every entry is checked before the first node changes.
  std::vector<std::pair<size_t, std::string_view>> parsed;  // level, text
  parsed.reserve(entries.size());
  size_t deepest_allowed = 0;  // one below the entry before, 0 for the first entry
  for (const std::string& entry : entries) {
    const size_t colon = entry.find(':');
    // colon > 0 rejects an empty level such as ":x".
    bool valid = colon != std::string::npos && colon > 0;
    size_t level = 0;
    for (size_t i = 0; valid && i < colon; ++i) {
      const char c = entry[i];
      valid = c >= '0' && c <= '9';
      level = level * 10 + static_cast<size_t>(c - '0');
      // deepest_allowed is at most the previous level plus 1. After '0:A', the entry '2:B' stops
      // at digit 2 > 1 and throws naming it; '01:x' is accepted as level 1.
      valid = valid && level <= deepest_allowed;  // also stops the digits from overflowing
    }
    if (!valid) throw EReadError(FormatMessage(SInvalidTreeNodeEntry, {entry}));
    // The view points into `entries`, which outlives the loop below; the text is copied into a
    // string only when its node is made.
    parsed.emplace_back(level, std::string_view(entry).substr(colon + 1));
    deepest_allowed = level + 1;
  }
  TUpdateScope<TTreeNodes> update(*this);
  Clear();
  std::vector<TTreeNode*> path;  // path[l]: the last node read at level l
  for (const auto& [level, text] : parsed) {
    // Validation guarantees level ≤ path.size(), so path[level - 1] exists. Levels 0, 1, 2, 0 give
    // path [A], [A, B], [A, B, C], then [D].
    path.resize(level);
    path.push_back(AddChild(level > 0 ? path[level - 1] : nullptr, std::string(text)));
  }
}

// --- TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTreeNodes>(this)) {
  // 121 × 97; the colour matches the described default.
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

TCustomTreeView::~TCustomTreeView() {
  Destroying();
  DestroyComponents();
}

TTreeView::TTreeView(TComponent* owner) : TCustomTreeView(owner) {}

// --- List view

TListColumn::TListColumn(TCollection* collection) : TLabelledWidthItem(collection, 50) {}

TListColumns::TListColumns(TCustomListView* owner) : TTypedOwnedCollection(owner) {}

// Every item owns its own sub-item list from construction, so SubItems() is never null.
TListItem::TListItem(TListItems* owner)
    : owner_(owner), sub_items_(std::make_unique<TStringList>()) {}

TListItem::~TListItem() = default;

// A linear search in the owner's list.
int TListItem::Index() const { return owner_->IndexOf(this); }

void TListItem::Delete() { owner_->Delete(Index()); }

void TListItem::Assign(const TPersistent* source) {
  const auto* other = As<TListItem>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning sub_items_ from itself is skipped along with the rest.
  if (other == this) return;
  caption_ = other->caption_;
  sub_items_->Assign(other->sub_items_.get());
  checked_ = other->checked_;
  data_ = other->data_;
}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

TListItems::~TListItems() = default;

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

int TListItems::IndexOf(const TListItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  // Count itself is a valid index and appends, which is how Add works.
  if (index < 0 || index > Count()) throw EListError::IndexError(index);
  auto item = std::make_unique<TListItem>(this);
  TListItem* raw = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  return raw;
}

void TListItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
  // The item is moved out and erased before it is destroyed, so the list no longer holds it while
  // its destructor runs.
  std::unique_ptr<TListItem> doomed = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  doomed.reset();
}

void TListItems::Clear() {
  std::vector<std::unique_ptr<TListItem>> doomed;
  doomed.swap(items_);
  doomed.clear();
}

TPersistent* TListItems::GetOwner() const { return owner_; }

void TListItems::Assign(const TPersistent* source) {
  const auto* other = As<TListItems>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Without this check, Clear would empty the source before the copy.
  if (other == this) return;
  TUpdateScope<TListItems> update(*this);
  Clear();
  for (const auto& item : other->items_) Add()->Assign(item.get());
}

void TListItems::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineStringsProperty(
      "Rows",
      [this](const std::vector<std::string>& rows) {
        TUpdateScope<TListItems> update(*this);
        Clear();
        for (const std::string& row : rows) {
          TListItem* item = Add();
          size_t start = 0;
          // For "a.txt\tb\t", the first tab is at 5, giving the caption "a.txt". The loop then
          // adds "b" (from 6 to the tab at 7) and "" (from 8 to the end).
          size_t tab = row.find('\t');
          item->SetCaption(row.substr(0, tab));
          while (tab != std::string::npos) {
            start = tab + 1;
            tab = row.find('\t', start);
            // With npos as the count, substr takes the rest of the row.
            item->SubItems()->Add(row.substr(start, tab == std::string::npos ? tab : tab - start));
          }
        }
      },
      [this] {
        std::vector<std::string> rows;
        rows.reserve(items_.size());
        for (const auto& item : items_) {
          // The inverse of the reader: the caption, then each sub-item after a tab.
          std::string row = item->Caption();
          for (int i = 0; i < item->SubItems()->Count(); ++i) {
            row += '\t';
            row += item->SubItems()->Strings(i);
          }
          rows.push_back(std::move(row));
        }
        return rows;
      },
      !items_.empty());
}

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)) {
  // 250 × 150, in the same colour as the described default.
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
}

TCustomListView::~TCustomListView() {
  Destroying();
  DestroyComponents();
}

TListView::TListView(TComponent* owner) : TCustomListView(owner) {}

// --- Header control

THeaderSection::THeaderSection(TCollection* collection) : TLabelledWidthItem(collection, 50) {}

THeaderSections::THeaderSections(TCustomHeaderControl* owner) : TTypedOwnedCollection(owner) {}

TCustomHeaderControl::TCustomHeaderControl(TComponent* owner)
    : TWinControl(owner), sections_(std::make_unique<THeaderSections>(this)) {
  // 250 × 17 with no sections.
  SetBounds(0, 0, 250, 17);
}

TCustomHeaderControl::~TCustomHeaderControl() {
  Destroying();
  DestroyComponents();
}

THeaderControl::THeaderControl(TComponent* owner) : TCustomHeaderControl(owner) {}

// --- Status bar

TStatusPanel::TStatusPanel(TCollection* collection) : TLabelledWidthItem(collection, 50) {}

TStatusPanels::TStatusPanels(TCustomStatusBar* owner) : TTypedOwnedCollection(owner) {}

TCustomStatusBar::TCustomStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(this)) {
  // 250 × 19 with no panels.
  SetBounds(0, 0, 250, 19);
  SetAlign(alBottom);
}

TCustomStatusBar::~TCustomStatusBar() {
  Destroying();
  DestroyComponents();
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomStatusBar(owner) {}

// --- Tool bar

TToolWindow::TToolWindow(TComponent* owner) : TWinControl(owner) {}

TToolBar::TToolBar(TComponent* owner) : TToolWindow(owner) {
  // 150 × 29, aligned to the top as the described default says.
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

int TToolBar::ButtonCount() const {
  // Recounted on each call by walking every child control.
  int count = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    if (Is<TToolButton>(Controls(i))) ++count;
  }
  return count;
}

TToolButton* TToolBar::Buttons(int index) const {
  // A negative index skips the walk; an index at or past the number of matches falls through. In
  // both cases the call reaches the throw.
  if (index >= 0) {
    int seen = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      if (auto* button = As<TToolButton>(Controls(i))) {
        // `seen` counts matches in child order, so index 1 returns the second match, whatever
        // other controls lie between.
        if (seen++ == index) return button;
      }
    }
  }
  throw EListError::IndexError(index);
}

// 23 × 22; the button keeps no list of its own and counts as a button only as a child control of a
// bar.
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

// --- Cool bar

TCoolBand::TCoolBand(TCollection* collection) : TLabelledWidthItem(collection, 0) {}

void TCoolBand::Assign(const TPersistent* source) {
  // break_ is written directly, not through SetBreak, so the copy raises no change of its own; the
  // base Assign then copies the text and width.
  if (const auto* other = As<TCoolBand>(source)) break_ = other->break_;
  TLabelledWidthItem::Assign(source);
}

TCoolBands::TCoolBands(TCoolBar* owner) : TTypedOwnedCollection(owner) {}

TCoolBar::TCoolBar(TComponent* owner)
    : TToolWindow(owner), bands_(std::make_unique<TCoolBands>(this)) {
  // 150 × 75 with no bands, aligned to the top.
  SetBounds(0, 0, 150, 75);
  SetAlign(alTop);
}

TCoolBar::~TCoolBar() {
  Destroying();
  DestroyComponents();
}

// --- TComboExItem

TComboExItem::TComboExItem(TCollection* collection) : TLabelledItem(collection) {}

void TComboExItem::Assign(const TPersistent* source) {
  if (const auto* other = As<TComboExItem>(source)) {
    // The fields are written directly, not through their setters, so only the base Assign reports
    // the change.
    image_index_ = other->image_index_;
    selected_image_index_ = other->selected_image_index_;
    overlay_image_index_ = other->overlay_image_index_;
    indent_ = other->indent_;
  }
  TLabelledItem::Assign(source);
}

TComboExItems::TComboExItems(TCustomComboBoxEx* owner) : TTypedOwnedCollection(owner) {}

TCustomComboBoxEx::TCustomComboBoxEx(TComponent* owner)
    : TCustomComboBox(owner), items_ex_(std::make_unique<TComboExItems>(this)) {}

TCustomComboBoxEx::~TCustomComboBoxEx() {
  Destroying();
  DestroyComponents();
}

TComboBoxEx::TComboBoxEx(TComponent* owner) : TCustomComboBoxEx(owner) {}

}  // namespace kivo
