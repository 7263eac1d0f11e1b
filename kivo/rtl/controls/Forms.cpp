/*
 * Implements forms and the global screen that tracks them. Each TCustomForm adds itself to
 * Screen() when constructed and removes itself when destroyed. SetVisible and SetActive both route
 * through TScreen::SetActiveForm, the one place that fires OnDeactivate, OnActivate and
 * OnActiveFormChange. While a form is loading, SetVisible only stores the flag, and Loaded
 * performs the deferred show.
 */
#include "kivo/rtl/controls/Forms.h"

#include <algorithm>

namespace kivo {

KIVO_DESCRIBE_CLASS(TScrollingWinControl) {
  b.Boolean("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll)
      .Default(false);
}

KIVO_DESCRIBE_CLASS(TCustomForm) {
  b.String("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
  // Forms are created hidden.
  b.Boolean("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible).Default(false);
  b.Event("OnActivate", &TCustomForm::OnActivate);
  b.Event("OnDeactivate", &TCustomForm::OnDeactivate);
  b.Event("OnHide", &TCustomForm::OnHide);
  b.Event("OnShow", &TCustomForm::OnShow);
}

KIVO_DESCRIBE_CLASS(TForm) {}
KIVO_DESCRIBE_CLASS(TCustomFrame) {}
KIVO_DESCRIBE_CLASS(TFrame) {}

KIVO_DESCRIBE_CLASS(TDataModule) {
  b.Event("OnCreate", &TDataModule::OnCreate);
  b.Event("OnDestroy", &TDataModule::OnDestroy);
}

KIVO_DESCRIBE_CLASS(TScreen) {}

// --- TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {}

// --- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  // The qualified call skips TCustomForm::SetVisible, so no OnHide fires and no screen activation
  // runs before the form has joined the screen.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
  Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
  // RemoveForm clears the active form with notify_old false, so this form's OnDeactivate is not
  // called during destruction.
  Destroying();
  Screen().RemoveForm(this);
  DestroyComponents();
}

bool TCustomForm::Active() const { return Screen().ActiveForm() == this; }

void TCustomForm::SetActive(bool active) {
  TScreen& screen = Screen();
  if (active) {
    screen.SetActiveForm(this, true);
  } else if (screen.ActiveForm() == this) {
    // The check means deactivating a form that is not active leaves another form's activation
    // untouched.
    screen.SetActiveForm(nullptr, true);
  }
}

void TCustomForm::SetVisible(bool visible) {
  // Computed before the base call, because afterwards Visible() already equals visible.
  const bool changed = visible != Visible();
  TScrollingWinControl::SetVisible(visible);
  if (ComponentState().Contains(csLoading)) return;
  if (visible) {
    if (changed && OnShow) OnShow(this);
    // Runs even when visibility is unchanged, so showing a visible but inactive form activates it
    // again; SetActiveForm ignores a form that is already active.
    SetActive(true);
  } else {
    if (changed && OnHide) OnHide(this);
    SetActive(false);
  }
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  // Visible() is already true, so once csLoading is cleared, changed is false: OnShow does not
  // fire, and only the activation runs.
  if (Visible()) SetVisible(true);
}

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}

// --- Frames and data modules

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {}

TCustomFrame::~TCustomFrame() {
  Destroying();
  DestroyComponents();
}

TFrame::TFrame(TComponent* owner) : TCustomFrame(owner) {}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule() {
  Destroying();
  DestroyComponents();
}

// --- TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) throw EListError::IndexError(index);
  return forms_[static_cast<size_t>(index)];
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  // Removes every occurrence of form from the list.
  std::erase(forms_, form);
  if (active_form_ == form) SetActiveForm(nullptr, false);
}

void TScreen::SetActiveForm(TCustomForm* form, bool notify_old) {
  // Returning early here keeps repeated activation from firing any events.
  if (form == active_form_) return;
  TCustomForm* old = active_form_;
  // Assigned before the handlers run, so they see the new ActiveForm().
  active_form_ = form;
  if (notify_old && old != nullptr && old->OnDeactivate) old->OnDeactivate(old);
  if (form != nullptr && form->OnActivate) form->OnActivate(form);
  if (OnActiveFormChange) OnActiveFormChange(this);
}

TScreen& Screen() {
  // Deliberately never destroyed: see the header.
  static TScreen* const screen = new TScreen(nullptr);
  return *screen;
}

}  // namespace kivo
