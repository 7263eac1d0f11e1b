/*
 * Replaces the texts of whole forms, either on request or for each form that becomes active once a
 * watcher component hooks the screen's active-form-change event. Settings nest as datas, one per
 * form class name; each holds forms, one per form name, with the name "Self" as a fallback; each
 * form holds named components with their own options plus a sorted list of names to skip. All name
 * lookups use SameText. Forms already replaced are kept in a sorted list keyed by address, and
 * Notification drops a form's entry when it is removed. The hook shares a state object with the
 * forwarder it installs, so either can outlive the other.
 */
#include "kivo/core/KivoMultiScreen.h"

#include <cstdint>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/controls/Forms.h"

namespace kivo {

namespace {

// The key of `object` in the translated-forms list: its address in signed decimal.
std::string AddressKey(const TObject* object) {
  // Because the key is an address, a later form allocated at a freed form's address would match
  // it; that is why Notification deletes the entry when the form goes.
  return IntToStr(static_cast<int64_t>(reinterpret_cast<intptr_t>(object)));
}

}  // namespace

// --- TMultiReplaceCom2

KIVO_DESCRIBE_CLASS(TMultiReplaceCom2) {
  using I = TMultiReplaceCom2;
  b.Object("ReplaceOption", &I::ReplaceOption, &I::SetReplaceOption);
  b.String("ComName", &I::ComName, &I::SetComName);
}

TMultiReplaceCom2::TMultiReplaceCom2(TCollection* collection)
    : TCollectionItem(collection), replace_option_(std::make_unique<TMultiReplaceOption>()) {}

TMultiReplaceCom2::~TMultiReplaceCom2() = default;

void TMultiReplaceCom2::SetComName(const std::string& value) {
  // SameText makes the comparison case-insensitive, so a change of case alone is ignored without
  // checks.
  if (SameText(value, com_name_)) return;
  if (!value.empty()) {
    auto* coms = static_cast<TMultiReplaceComs2*>(Collection());
    const auto* entry = coms != nullptr ? As<TMultiReplaceForm>(coms->Owner()) : nullptr;
    // A name listed in the owning form entry's skip list cannot also be given a replace option.
    if (entry != nullptr && entry->UnReplaceComs()->IndexOf(value) >= 0) {
      throw Exception(FormatMessage(SComAddedInUnReplaceList, {value}));
    }
    TMultiReplaceCom2* found = coms != nullptr ? coms->FindCom(value) : nullptr;
    if (found != nullptr && found != this) {
      throw Exception(FormatMessage(SComAlreadyAdded, {value}));
    }
  }
  com_name_ = value;
}

std::string TMultiReplaceCom2::GetDisplayName() const { return com_name_; }

// Copies the option's contents into the target's own option object and copies the name directly,
// so SetComName's checks do not run.
void TMultiReplaceCom2::AssignTo(TPersistent* dest) const {
  auto* target = As<TMultiReplaceCom2>(dest);
  if (target == nullptr) {
    TCollectionItem::AssignTo(dest);
    return;
  }
  target->replace_option_->Assign(replace_option_.get());
  target->com_name_ = com_name_;
}

// --- TMultiReplaceComs2

KIVO_DESCRIBE_CLASS(TMultiReplaceComs2) {}

TMultiReplaceComs2::TMultiReplaceComs2(TMultiReplaceForm* owner)
    : TOwnedCollection(owner, TMultiReplaceCom2::StaticClass()) {}

TMultiReplaceCom2* TMultiReplaceComs2::FindCom(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    // The first case-insensitive match wins.
    if (SameText(Items(i)->ComName(), name)) return Items(i);
  }
  return nullptr;
}

// --- TMultiReplaceForm

KIVO_DESCRIBE_CLASS(TMultiReplaceForm) {
  using I = TMultiReplaceForm;
  b.String("FormName", &I::FormName, &I::SetFormName);
  b.Object("ReplaceOption", &I::ReplaceOption, &I::SetReplaceOption);
  b.Collection("ReplaceComs", &I::ReplaceComs, &I::SetReplaceComs);
  b.StringList("UnReplaceComs", &I::UnReplaceComs,
               [](I& self, const TStringList* value) { self.SetUnReplaceComs(value); });
}

TMultiReplaceForm::TMultiReplaceForm(TCollection* collection)
    : TCollectionItem(collection),
      replace_option_(std::make_unique<TMultiReplaceOption>()),
      replace_coms_(std::make_unique<TMultiReplaceComs2>(this)),
      unreplace_coms_(std::make_unique<TStringList>()) {
  // Sorted with duplicates ignored: adding a name twice keeps one entry.
  unreplace_coms_->SetSorted(true);
  unreplace_coms_->SetDuplicates(dupIgnore);
}

TMultiReplaceForm::~TMultiReplaceForm() = default;

bool TMultiReplaceForm::AllowReplaceCom(TComponent* component) {
  // Components are matched against the skip list by their Name.
  return component != nullptr && unreplace_coms_->IndexOf(component->Name()) < 0;
}

void TMultiReplaceForm::Replace(TCustomForm* form) {
  if (form == nullptr) return;
  TReplaceList list;
  // The count is read once, so components added during the passes are not visited.
  const int count = form->ComponentCount();
  // Each listed component with its own settings first, then what they own and contain.
  for (const TReplaceSteps steps : {TReplaceSteps::kSelf, TReplaceSteps::kOwnedAndSon}) {
    for (int i = 0; i < count; ++i) {
      TComponent* c = form->Components(i);
      if (!AllowReplaceCom(c)) continue;
      // A component is replaced only if it has a configured entry; AllowReplaceCom above already
      // rules out null.
      if (const TMultiReplaceCom2* item = replace_coms_->FindCom(c->Name())) {
        ReplaceComWithOption(c, *item->ReplaceOption(), steps, this, list);
      }
    }
  }
  // The form itself comes last, with the entry's option and every step.
  ReplaceComWithOption(form, *replace_option_, TReplaceSteps::kAll, this, list);
}

std::string TMultiReplaceForm::GetDisplayName() const {
  // Example: an entry "MainForm" with 3 component entries and 1 skipped name shows "MainForm - 3 -
  // 1".
  return form_name_ + " - " + IntToStr(replace_coms_->Count()) + " - " +
         IntToStr(unreplace_coms_->Count());
}

void TMultiReplaceForm::AssignTo(TPersistent* dest) const {
  auto* target = As<TMultiReplaceForm>(dest);
  if (target == nullptr) {
    TCollectionItem::AssignTo(dest);
    return;
  }
  target->form_name_ = form_name_;
  target->replace_option_->Assign(replace_option_.get());
  target->replace_coms_->Assign(replace_coms_.get());
  // Each nested part is copied through its own Assign, so the target keeps its own objects.
  target->unreplace_coms_->Assign(unreplace_coms_.get());
}

// --- TMultiReplaceForms

KIVO_DESCRIBE_CLASS(TMultiReplaceForms) {}

TMultiReplaceForms::TMultiReplaceForms(TPersistent* owner)
    : TOwnedCollection(owner, TMultiReplaceForm::StaticClass()) {}

TMultiReplaceForm* TMultiReplaceForms::FindForm(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    // The first case-insensitive match wins.
    if (SameText(Items(i)->FormName(), name)) return Items(i);
  }
  return nullptr;
}

// --- TMultiReplaceData

KIVO_DESCRIBE_CLASS(TMultiReplaceData) {
  using I = TMultiReplaceData;
  b.String("FormClassName", &I::FormClassName, &I::SetFormClassName);
  b.Collection("ReplaceForms", &I::ReplaceForms, &I::SetReplaceForms);
}

TMultiReplaceData::TMultiReplaceData(TCollection* collection)
    : TCollectionItem(collection), replace_forms_(std::make_unique<TMultiReplaceForms>(this)) {}

TMultiReplaceData::~TMultiReplaceData() = default;

void TMultiReplaceData::SetFormClassName(const std::string& value) {
  // Changing only the case is ignored; any other non-empty name must be unique within the
  // collection.
  if (SameText(value, form_class_name_)) return;
  if (!value.empty()) {
    auto* datas = static_cast<TMultiReplaceDatas*>(Collection());
    TMultiReplaceData* found = datas != nullptr ? datas->FindFormClass(value) : nullptr;
    if (found != nullptr && found != this) {
      throw Exception(FormatMessage(SFormClassAlreadyAdded, {value}));
    }
  }
  form_class_name_ = value;
}

std::string TMultiReplaceData::GetDisplayName() const {
  // Example: class "TMainForm" with 2 form entries shows "TMainForm : 2".
  return form_class_name_ + " : " + IntToStr(replace_forms_->Count());
}

void TMultiReplaceData::AssignTo(TPersistent* dest) const {
  auto* target = As<TMultiReplaceData>(dest);
  if (target == nullptr) {
    TCollectionItem::AssignTo(dest);
    return;
  }
  target->form_class_name_ = form_class_name_;
  target->replace_forms_->Assign(replace_forms_.get());
}

// --- TMultiReplaceDatas

KIVO_DESCRIBE_CLASS(TMultiReplaceDatas) {}

TMultiReplaceDatas::TMultiReplaceDatas(TPersistent* owner)
    : TOwnedCollection(owner, TMultiReplaceData::StaticClass()) {}

TMultiReplaceData* TMultiReplaceDatas::FindFormClass(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Items(i)->FormClassName(), name)) return Items(i);
  }
  return nullptr;
}

// --- TKivoMultiScreenEye

// Shared by the watcher and the forwarders it installed: `eye` is null once the watcher has
// unhooked or is gone, and the forwarder then only calls the saved handler.
struct TKivoMultiScreenEye::HookState {
  TKivoMultiScreenEye* eye = nullptr;  // Not owned; cleared by UnHookScreenEvent and ~.
  // The handler that was on the screen before hooking; it is restored on unhook and called first
  // on each change.
  TNotifyEvent saved;
};

// Installed as the screen's handler. It holds the state by shared pointer, so the state lives as
// long as any copy of the forwarder stays installed.
struct TKivoMultiScreenEye::Forwarder {
  std::shared_ptr<HookState> state;

  void operator()(TObject* sender) const {
    // Keep the state alive even if the call unhooks the watcher.
    const std::shared_ptr<HookState> keep = state;
    if (keep->eye != nullptr) {
      keep->eye->ActiveFormChange(sender);
    } else if (keep->saved) {
      // The handler is copied before the call, so the call runs on a local copy.
      const TNotifyEvent saved = keep->saved;
      saved(sender);
    }
  }
};

KIVO_DESCRIBE_CLASS(TKivoMultiScreenEye) {
  using E = TKivoMultiScreenEye;
  b.Boolean("ReplaceNotRegister", &E::ReplaceNotRegister, &E::SetReplaceNotRegister).Default(true);
  b.Object("DefaultReplaceOption", &E::DefaultReplaceOption, &E::SetDefaultReplaceOption);
  b.Collection("ReplaceDatas", &E::ReplaceDatas, &E::SetReplaceDatas);
  b.Event("OnBeforeReplace", &E::OnBeforeReplace);
  b.Event("OnAfterReplace", &E::OnAfterReplace);
}

TKivoMultiScreenEye::TKivoMultiScreenEye(TComponent* owner)
    : TComponent(owner),
      default_option_(std::make_unique<TMultiReplaceOption>()),
      replace_datas_(std::make_unique<TMultiReplaceDatas>(this)) {
  translated_.SetSorted(true);
}

// Restores the saved handler only if the screen still holds this watcher's own forwarder.
// Otherwise the other handler is left in place, and the cleared `eye` makes any forwarder it
// chains to call only the saved handler.
TKivoMultiScreenEye::~TKivoMultiScreenEye() {
  if (hook_ != nullptr) {
    TScreen& screen = Screen();
    // std::function::target yields the stored Forwarder, or null when the screen holds a callable
    // of another type.
    const auto* installed = screen.OnActiveFormChange.Fn().target<Forwarder>();
    if (installed != nullptr && installed->state == hook_) {
      screen.OnActiveFormChange = hook_->saved;
    }
    hook_->eye = nullptr;
    hook_.reset();
  }
}

bool TKivoMultiScreenEye::IsTranslated(const TCustomForm* form) const {
  int index = 0;
  // The lookup uses the same address key that ReplaceForm records.
  return form != nullptr && translated_.Find(AddressKey(form), index);
}

void TKivoMultiScreenEye::HookScreenEvent() {
  // Hooking twice does nothing. The current screen handler is saved before the forwarder replaces
  // it, so it can be chained and restored.
  if (hook_ != nullptr) return;
  auto state = std::make_shared<HookState>();
  state->eye = this;
  state->saved = Screen().OnActiveFormChange;
  Screen().OnActiveFormChange = Forwarder{state};
  hook_ = std::move(state);
}

void TKivoMultiScreenEye::UnHookScreenEvent() {
  if (hook_ == nullptr) return;
  Screen().OnActiveFormChange = hook_->saved;
  // Clearing `eye` turns any copy of the forwarder still installed into a plain call of the saved
  // handler.
  hook_->eye = nullptr;
  hook_.reset();
}

// The earlier handler runs first; then the active form is replaced with from_screen set, so the
// ReplaceNotRegister rule applies.
void TKivoMultiScreenEye::ActiveFormChange(TObject* sender) {
  if (hook_ != nullptr && hook_->saved) {
    const TNotifyEvent saved = hook_->saved;  // the handler may unhook us
    saved(sender);
  }
  ReplaceForm(Screen().ActiveForm(), true);
}

void TKivoMultiScreenEye::Replace(TCustomForm* form) { ReplaceForm(form, false); }

void TKivoMultiScreenEye::ReplaceForm(TCustomForm* form, bool from_screen) {
  if (form == nullptr) return;
  int index = 0;
  const std::string key = AddressKey(form);
  // A form already recorded is skipped, so each form is replaced once while it exists.
  if (translated_.Find(key, index)) return;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    const auto* replacer = As<TKivoMultiReplacer>(form->Components(i));
    // A form holding a TKivoMultiReplacer with AutoReplace on is left to it and not recorded, so
    // this check runs again on each activation.
    if (replacer != nullptr && replacer->AutoReplace()) return;
  }
  TMultiReplaceForm* entry = nullptr;
  if (const TMultiReplaceData* data = replace_datas_->FindFormClass(form->ClassName())) {
    entry = data->ReplaceForms()->FindForm(form->Name());
    // The entry named "Self" serves every form of the class that has no entry of its own name.
    if (entry == nullptr) entry = data->ReplaceForms()->FindForm("Self");
  }
  bool replace = true;
  // With an entry, OnBeforeReplace may veto. A screen-driven form without an entry is skipped,
  // with no events, when ReplaceNotRegister is off. Otherwise the default option goes through
  // KivoDDStorage when it exists; without it the form is still recorded.
  if (entry != nullptr) {
    if (OnBeforeReplace) OnBeforeReplace(this, form, replace);
    if (replace) entry->Replace(form);
  } else if (from_screen && !replace_not_register_) {
    replace = false;
  } else {
    if (OnBeforeReplace) OnBeforeReplace(this, form, replace);
    if (replace && KivoDDStorage != nullptr) {
      const TMultiReplaceOption* o = default_option_.get();
      KivoDDStorage->ReplaceComLanguage(o->DDName(), form, o->CodePage(), o->SeqNo(), o->Font(),
                                        o->ReplaceSelf(), o->ReplaceOwned(), o->ReplaceSon(),
                                        o->ReplaceFont());
    }
  }
  // A vetoed or skipped form is not recorded, so it is tried again next time.
  if (!replace) return;
  if (OnAfterReplace) OnAfterReplace(this, form);
  // Registration makes Notification remove the form's key when the form is removed.
  FreeNotification(form);
  // The callbacks may have entered the form meanwhile; a sorted list takes it at its place.
  if (!translated_.Find(key, index)) translated_.AddObject(key, form);
}

void TKivoMultiScreenEye::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || ComponentState().Contains(csDestroying)) return;
  int index = 0;
  // Only recorded forms have a matching key; any other removed component finds nothing to delete.
  if (translated_.Find(AddressKey(component), index)) translated_.Delete(index);
}

}  // namespace kivo
