/*
 * Describes TControl's published properties to the class model and implements the tree of parent
 * and child controls. Each TControl keeps a raw pointer to its TWinControl parent, and that parent
 * keeps a vector of raw child pointers. SetParent and both destructors update the two sides
 * together, so a child never points at a parent that has forgotten it. The action link is built
 * from a factory taking the control itself. Click and Notification pass through that link, and
 * several property predicates consult it.
 */
#include "kivo/rtl/controls/Controls.h"

#include <algorithm>

namespace kivo {

// The info is built on the first call and returned by reference, so every caller shares one
// instance.
const TEnumInfo& AlignInfo() {
  static const TEnumInfo info{"TAlign",
                              {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
  return info;
}

std::function<bool(const TObject&)> detail::StoredWithoutAction() {
  return StoredWithoutActionOf<TControl>();
}

std::function<bool(const TObject&)> detail::StoredWithoutAction(const char* name) {
  return StoredUnlessFromActionOf<TControl>(name);
}

namespace {

// The client is always the TControl whose constructor passed this factory to its action link along
// with *this, which is what makes the downcast hold.
std::unique_ptr<TBasicActionLink> MakeControlActionLink(TComponent& client) {
  return std::make_unique<TControlActionLink>(static_cast<TControl*>(&client));
}

}  // namespace

KIVO_DESCRIBE_CLASS(TControl) {
  b.Integer("Left", &TControl::Left, &TControl::SetLeft);
  b.Integer("Top", &TControl::Top, &TControl::SetTop);
  b.Integer("Width", &TControl::Width, &TControl::SetWidth);
  b.Integer("Height", &TControl::Height, &TControl::SetHeight);
  b.Component("Action", &TControl::Action, &TControl::SetAction);
  b.Enumeration("Align", AlignInfo(), &TControl::Align, &TControl::SetAlign).Default(alNone);
  b.Integer("Color", &TControl::Color, &TControl::SetColor)
      .Default(clBtnFace)
      .Idents(ColorIdents());
  // Enabled, Hint and Visible each pass their own name to the predicate, so each one is judged
  // separately.
  b.Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled)
      .Default(true)
      .Stored(detail::StoredWithoutAction("Enabled"));
  b.Object("Font", &TControl::Font, &TControl::SetFont);
  b.String("Hint", &TControl::Hint, &TControl::SetHint).Stored(detail::StoredWithoutAction("Hint"));
  b.Boolean("Visible", &TControl::Visible, &TControl::SetVisible)
      .Default(true)
      .Stored(detail::StoredWithoutAction("Visible"));
  b.Event("OnClick", &TControl::OnClick);
}

KIVO_DESCRIBE_CLASS(TControlActionLink) {}
KIVO_DESCRIBE_CLASS(TGraphicControl) {}
KIVO_DESCRIBE_CLASS(TWinControl) {}
KIVO_DESCRIBE_CLASS(TCustomControl) {}

// --- TControl

TControl::TControl(TComponent* owner)
    : TComponent(owner),
      font_(std::make_unique<TFont>()),
      action_link_(*this, MakeControlActionLink) {}

// This unlinks from the parent's list so that the parent is not left holding a dangling pointer.
// The action link is cleared first.
TControl::~TControl() {
  Destroying();
  action_link_.Clear();
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent != nullptr) {
    // The walk starts at the new parent and climbs its ancestors. For example, with A the parent
    // of B, the call A->SetParent(B) visits B and then A, finds this, and throws. The same happens
    // when a control is passed as its own parent.
    for (const TControl* c = parent; c != nullptr; c = c->parent_) {
      if (c == this) throw EInvalidOperation(SControlParentSetToSelf);
    }
  }
  // The control leaves its old list before it joins the new one, so re-parenting moves it to the
  // end of the new parent's list. Children therefore stay in the order they were attached.
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

const std::string& TControl::GetText() const { return text_; }

void TControl::SetText(std::string text) { text_ = std::move(text); }

void TControl::SetVisible(bool visible) { visible_ = visible; }

void TControl::SetEnabled(bool enabled) { enabled_ = enabled; }

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetAction(TBasicAction* action) { action_link_.SetAction(action); }

void TControl::Click() { action_link_.Click(OnClick); }

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  action_link_.Notification(component, operation);
}

// A parent that is not a TWinControl is ignored without an error, and the current parent is kept.
void TControl::SetParentComponent(TComponent* parent) {
  if (auto* windowed = As<TWinControl>(parent)) SetParent(windowed);
}

// --- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// --- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Owned controls may be children of this control: they leave the list while it still exists.
  Destroying();
  DestroyComponents();
  while (!controls_.empty()) {
    // The parent_ field is cleared directly rather than through SetParent, because SetParent would
    // erase from controls_ while this loop is draining it.
    controls_.back()->parent_ = nullptr;
    controls_.pop_back();
  }
}

TControl* TWinControl::Controls(int index) const {
  // Both a negative index and one at or past ControlCount throw, so -1 and a value equal to the
  // count are rejected alike.
  if (index < 0 || index >= ControlCount()) throw EListError::IndexError(index);
  return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  if (control != nullptr) control->SetParent(this);
}

void TWinControl::RemoveControl(TControl* control) {
  // The call does nothing unless the control is a direct child of this control, so it never
  // detaches a control from some other parent.
  if (control != nullptr && control->Parent() == this) control->SetParent(nullptr);
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // The loop climbs from the given control upward, so the result is true for this control itself
  // and for any descendant at any depth, and false for null.
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == this) return true;
  }
  return false;
}

void TWinControl::GetChildren(std::vector<TComponent*>& children) const {
  // The controls are appended after whatever the caller's vector already holds, in attachment
  // order, and the vector is not cleared first.
  children.insert(children.end(), controls_.begin(), controls_.end());
}

// --- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

}  // namespace kivo
