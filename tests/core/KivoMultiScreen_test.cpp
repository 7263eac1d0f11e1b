/*
 * Checks TKivoMultiScreenEye, which translates each form once, either when the screen reports a
 * new active form or when Replace is called. It takes its settings from a tree of form-class
 * items, each holding entries that match a form by name or by "Self". The fixture creates a stream
 * dictionary named Main and a watcher defaulting to Main and code page 1252, and it saves and
 * restores the screen's OnActiveFormChange, since hooking replaces that handler. The dictionary
 * marks code page 1252 with ', 936 with # and 950 with ~. Other tests cover the events, forms that
 * carry their own replacer, per-component entries, name writers, copies, and chaining or
 * destroying hooked watchers.
 */
#include "kivo/core/KivoMultiScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "support/ClassMethods.h"
#include "support/CsvDictionary.h"
#include "support/Errors.h"

namespace kivo {
namespace {

// Two form classes let entries be keyed by class name, with one class that has an item and one
// that may not.
class TEyeMainForm : public TForm {
  KIVO_CLASS(TEyeMainForm, TForm)
  explicit TEyeMainForm(TComponent* owner) : TForm(owner) {}
};
KIVO_DEFINE_CLASS(TEyeMainForm) {}

class TEyeOtherForm : public TForm {
  KIVO_CLASS(TEyeOtherForm, TForm)
  explicit TEyeOtherForm(TComponent* owner) : TForm(owner) {}
};
KIVO_DEFINE_CLASS(TEyeOtherForm) {}

// CSV bytes in which every key K translates to K' in code page 1252 (K' to K''), to K# in 936
// and to K~ in 950.
std::string Dictionary(const std::vector<std::string>& keys) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& key : keys) {
    rows.push_back({key, "1252", "", key + "'"});
    rows.push_back({key + "'", "1252", "", key + "''"});
    rows.push_back({key, "936", "", key + "#"});
    rows.push_back({key, "950", "", key + "~"});
  }
  return testing::CsvDictionary(rows);
}

using testing::Raises;

using testing::ClassMethods;

// A form with its controls: a label, a panel holding a button owned by the form and a label
// owned by the panel.
struct EyeForm {
  // button is owned by the form but sits on the panel, and owned is owned by the panel.
  TCustomForm* form;
  TLabel* label;
  TPanel* panel;
  TButton* button;
  TLabel* owned;
};

class ScreenEye : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_screen_handler_ = Screen().OnActiveFormChange;
    // Each test starts with no screen handler, so a handler left by an earlier test cannot run.
    Screen().OnActiveFormChange = nullptr;
    auto* dd = new TKivoMultiStreamDD(&data_);
    dd->SetDDName("Main");
    dd->Dictionary()->Stream().WriteString(
        Dictionary({"Caption", "Label", "Panel", "Button", "Owned"}));
    eye_ = new TKivoMultiScreenEye(&data_);
    eye_->DefaultReplaceOption()->SetDDName("Main");
    eye_->DefaultReplaceOption()->SetCodePage("1252");
  }
  void TearDown() override {
    // The tests' handlers capture their locals.
    Screen().OnActiveFormChange = nullptr;
    // Forms go before the watcher, so any form the watcher records is destroyed while the watcher
    // still exists.
    for (TCustomForm* form : forms_) delete form;
    forms_.clear();
    delete eye_;
    // Restores the handler that was installed before SetUp.
    Screen().OnActiveFormChange = saved_screen_handler_;
  }

  // Every form is recorded in forms_, so TearDown deletes whatever a test leaves behind.
  template <class T = TEyeMainForm>
  EyeForm MakeForm(const std::string& name) {
    EyeForm f{};
    f.form = new T(nullptr);
    forms_.push_back(f.form);
    f.form->SetName(name);
    f.form->SetText("Caption");
    f.label = Control<TLabel>(f.form, f.form, "Label1", "Label");
    f.panel = Control<TPanel>(f.form, f.form, "Panel1", "Panel");
    f.button = Control<TButton>(f.form, f.panel, "Button1", "Button");
    f.owned = Control<TLabel>(f.panel, f.panel, "Owned1", "Owned");
    return f;
  }
  void Destroy(TCustomForm* form) {
    // The form leaves forms_ first, so TearDown will not delete it a second time.
    std::erase(forms_, form);
    delete form;
  }

  template <class T>
  T* Control(TComponent* owner, TWinControl* parent, const std::string& name,
             const std::string& text) {
    auto* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetText(text);
    return control;
  }

  TMultiReplaceForm* AddEntry(const std::string& class_name, const std::string& form_name,
                              const std::string& code_page) {
    // FindFormClass ignores letter case, so repeated calls for a class, in any spelling, add
    // entries to one item.
    TMultiReplaceData* data = eye_->ReplaceDatas()->FindFormClass(class_name);
    if (data == nullptr) {
      data = eye_->ReplaceDatas()->Add<TMultiReplaceData>();
      data->SetFormClassName(class_name);
    }
    auto* entry = data->ReplaceForms()->Add<TMultiReplaceForm>();
    entry->SetFormName(form_name);
    entry->ReplaceOption()->SetDDName("Main");
    entry->ReplaceOption()->SetCodePage(code_page);
    return entry;
  }

  TKivoCore core_;
  ClassMethods class_methods_;
  TDataModule data_{nullptr};
  TKivoMultiScreenEye* eye_ = nullptr;
  std::vector<TCustomForm*> forms_;
  TNotifyEvent saved_screen_handler_;
};

TEST_F(ScreenEye, CreatesDefaultsAndPublishesPropertiesInOrder) {
  // By default forms of unlisted classes are translated, and the watcher starts unhooked.
  EXPECT_TRUE(eye_->ReplaceNotRegister());
  EXPECT_FALSE(eye_->Hooked());
  EXPECT_EQ(eye_->ReplaceDatas()->Owner(), eye_);
  std::vector<std::string> names;
  for (const TPropInfo& p : TKivoMultiScreenEye::StaticClass()->OwnProperties()) {
    names.push_back(p.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ReplaceNotRegister", "DefaultReplaceOption",
                                             "ReplaceDatas", "OnBeforeReplace", "OnAfterReplace"}));
  names.clear();
  for (const TPropInfo& p : TMultiReplaceForm::StaticClass()->OwnProperties()) {
    names.push_back(p.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FormName", "ReplaceOption", "ReplaceComs",
                                             "UnReplaceComs"}));
}

// --- Translating forms

TEST_F(ScreenEye, AFormIsTranslatedOnceHoweverOftenItIsActivated) {
  // Activating a form after hooking translates it. Later activations, and even a direct Replace,
  // leave a recorded form alone, so texts keep a single '.
  eye_->HookScreenEvent();
  EyeForm a = MakeForm("Form1");
  EyeForm b = MakeForm<TEyeOtherForm>("Form2");
  a.form->Activate();
  EXPECT_EQ(a.form->Text(), "Caption'");
  EXPECT_EQ(a.label->Text(), "Label'");
  EXPECT_EQ(a.button->Text(), "Button'");
  EXPECT_EQ(a.owned->Text(), "Owned'");
  EXPECT_EQ(b.form->Text(), "Caption");
  b.form->Activate();
  a.form->Activate();
  eye_->Replace(a.form);
  EXPECT_EQ(a.form->Text(), "Caption'");
  EXPECT_EQ(b.form->Text(), "Caption'");
  EXPECT_EQ(eye_->TranslatedFormCount(), 2);
  EXPECT_TRUE(eye_->IsTranslated(a.form));

  // Destroying a form removes it from the record, so the count goes from 2 to 1, and a new form
  // with the same name is translated afresh.
  Destroy(a.form);
  EXPECT_EQ(eye_->TranslatedFormCount(), 1);
  EyeForm again = MakeForm("Form1");
  again.form->Activate();
  EXPECT_EQ(again.form->Text(), "Caption'");
  again.form->Activate();
  b.form->Activate();
  again.form->Activate();
  EXPECT_EQ(again.form->Text(), "Caption'");
  EXPECT_EQ(eye_->TranslatedFormCount(), 2);
}

TEST_F(ScreenEye, SettingsComeFromTheFormClassAndNameWithSelfAsFallback) {
  // Class and form names match without regard to case. "Self" is the class item's fallback for any
  // form name that has no entry of its own.
  AddEntry("TEyeMainForm", "Form1", "936");
  AddEntry("teyemainform", "Self", "950");    // found in the same item
  AddEntry("TEyeMainForm", "form1", "1252");  // a repeated name: the first entry wins
  AddEntry("TEyeOtherForm", "Named", "936");  // no "Self": other forms take the defaults
  ASSERT_EQ(eye_->ReplaceDatas()->Count(), 2);
  struct Case {
    const char* name;
    bool other_class;
    const char* form_name;
    const char* caption;
  };
  // FORM1 matches the Form1 entry (936, #), Form2 falls back to Self (950, ~), and Named matches
  // the other class's entry. Form1 of the other class has no entry and no Self, so it takes the
  // defaults.
  const Case cases[] = {
      {"own entry", false, "FORM1", "Caption#"},
      {"Self entry", false, "Form2", "Caption~"},
      {"own entry, other class", true, "Named", "Caption#"},
      {"no entry in the class", true, "Form1", "Caption'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EyeForm f = c.other_class ? MakeForm<TEyeOtherForm>(c.form_name) : MakeForm(c.form_name);
    eye_->Replace(f.form);
    EXPECT_EQ(f.form->Text(), c.caption);
    EXPECT_TRUE(eye_->IsTranslated(f.form));
  }
  // A class with no item at all also takes the default option.
  EyeForm unknown = MakeForm<TForm>("Form9");
  eye_->Replace(unknown.form);
  EXPECT_EQ(unknown.form->Text(), "Caption'");
}

TEST_F(ScreenEye, ReplaceNotRegisterOffSkipsUnregisteredFormsFromTheScreenOnly) {
  AddEntry("TEyeMainForm", "Self", "936");
  // With this off, forms of classes that have no item are skipped when activated from the screen,
  // and they are neither asked about nor recorded.
  eye_->SetReplaceNotRegister(false);
  int asked = 0;
  eye_->OnBeforeReplace = [&asked](TObject*, TCustomForm*, bool&) { ++asked; };
  eye_->HookScreenEvent();
  EyeForm registered = MakeForm("Form1");
  EyeForm other = MakeForm<TEyeOtherForm>("Form2");
  registered.form->Activate();
  EXPECT_EQ(registered.form->Text(), "Caption#");
  other.form->Activate();
  EXPECT_EQ(other.form->Text(), "Caption");
  EXPECT_FALSE(eye_->IsTranslated(other.form));
  EXPECT_EQ(asked, 1);  // not asked for the skipped form

  // Considered again at its next activation.
  eye_->SetReplaceNotRegister(true);
  // The registered form is already recorded, so only the other form's activation asks again, which
  // brings the count to 2.
  registered.form->Activate();
  other.form->Activate();
  EXPECT_EQ(other.form->Text(), "Caption'");
  EXPECT_EQ(asked, 2);

  // Replace does not come from the screen.
  eye_->SetReplaceNotRegister(false);
  // A direct Replace translates an unregistered form even with the option off.
  EyeForm direct = MakeForm<TEyeOtherForm>("Form3");
  eye_->Replace(direct.form);
  EXPECT_EQ(direct.form->Text(), "Caption'");
}

TEST_F(ScreenEye, OnBeforeReplaceMayDeclineAndOnAfterReplaceIsToldOfEachTranslation) {
  AddEntry("TEyeMainForm", "Self", "936");
  for (bool with_entry : {true, false}) {
    SCOPED_TRACE(with_entry ? "with entry" : "defaults");
    bool accept = false;
    std::vector<std::string> calls;
    eye_->OnBeforeReplace = [&](TObject* sender, TCustomForm* form, bool& replace) {
      EXPECT_EQ(sender, eye_);
      EXPECT_TRUE(replace);
      calls.push_back("before " + form->Name());
      // A declined form is not recorded. The second Replace translates it, and the third finds it
      // recorded and calls neither event, which leaves before, before, after.
      replace = accept;
    };
    eye_->OnAfterReplace = [&](TObject* sender, TCustomForm* form) {
      EXPECT_EQ(sender, eye_);
      calls.push_back("after " + form->Text());
    };
    EyeForm f = with_entry ? MakeForm("Form1") : MakeForm<TEyeOtherForm>("Form1");
    eye_->Replace(f.form);
    EXPECT_EQ(f.form->Text(), "Caption");
    EXPECT_FALSE(eye_->IsTranslated(f.form));
    accept = true;
    eye_->Replace(f.form);
    eye_->Replace(f.form);
    const std::string caption = with_entry ? "Caption#" : "Caption'";
    EXPECT_EQ(calls,
              (std::vector<std::string>{"before Form1", "before Form1", "after " + caption}));
    EXPECT_TRUE(eye_->IsTranslated(f.form));
  }
}

TEST_F(ScreenEye, FormsWithAnAutoReplacingReplacerAreLeftAlone) {
  bool asked = false;
  eye_->OnBeforeReplace = [&asked](TObject*, TCustomForm*, bool&) { asked = true; };
  EyeForm f = MakeForm("Form1");
  // A new replacer has auto replace on, so the watcher skips the form without asking and without
  // recording it. Turning auto replace off lets the watcher translate the form.
  auto* replacer = new TKivoMultiReplacer(f.form);
  eye_->Replace(f.form);
  EXPECT_EQ(f.form->Text(), "Caption");
  EXPECT_FALSE(eye_->IsTranslated(f.form));
  EXPECT_FALSE(asked);
  replacer->SetAutoReplace(false);
  eye_->Replace(f.form);
  EXPECT_EQ(f.form->Text(), "Caption'");
  EXPECT_TRUE(asked);
}

TEST_F(ScreenEye, AFormIsEnteredEvenWithoutDictionary) {
  eye_->DefaultReplaceOption()->SetDDName("Missing");
  EyeForm f = MakeForm("Form1");
  eye_->Replace(f.form);
  EXPECT_EQ(f.form->Text(), "Caption");
  // The form is recorded even though the missing dictionary left its text unchanged, and
  // Replace(nullptr) adds no record.
  EXPECT_TRUE(eye_->IsTranslated(f.form));
  eye_->Replace(nullptr);
  EXPECT_EQ(eye_->TranslatedFormCount(), 1);
}

// --- Per-form entries

TEST_F(ScreenEye, AnEntryTranslatesListedComponentsWithTheirOwnSettings) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  // Component names match without regard to case, and only among components the form owns. That is
  // why Owned1 has no match and ends with the panel's # instead of the 950 ~.
  com->SetComName("PANEL1");
  com->ReplaceOption()->SetDDName("Main");
  com->ReplaceOption()->SetCodePage("936");
  auto* owned = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  owned->SetComName("Owned1");  // owned by the panel, not the form: not matched
  owned->ReplaceOption()->SetDDName("Main");
  owned->ReplaceOption()->SetCodePage("950");
  EyeForm f = MakeForm("Form1");
  eye_->Replace(f.form);
  EXPECT_EQ(f.form->Text(), "Caption'");
  EXPECT_EQ(f.label->Text(), "Label'");
  EXPECT_EQ(f.panel->Text(), "Panel#");
  EXPECT_EQ(f.button->Text(), "Button#");
  EXPECT_EQ(f.owned->Text(), "Owned#");
}

TEST_F(ScreenEye, AListedComponentWithoutReplaceSelfIsTranslatedWithTheFormsSettings) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  com->SetComName("Panel1");
  com->ReplaceOption()->SetDDName("Main");
  com->ReplaceOption()->SetCodePage("936");
  // As with the replacer, the panel takes the form entry's 1252 while its children keep the item's
  // 936.
  com->ReplaceOption()->SetReplaceSelf(false);
  EyeForm f = MakeForm("Form1");
  eye_->Replace(f.form);
  EXPECT_EQ(f.panel->Text(), "Panel'");
  EXPECT_EQ(f.button->Text(), "Button#");
  EXPECT_EQ(f.owned->Text(), "Owned#");
}

TEST_F(ScreenEye, AnEntryExcludesComponentsByNameAlsoListedOnes) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  com->SetComName("Panel1");
  com->ReplaceOption()->SetDDName("Main");
  com->ReplaceOption()->SetCodePage("936");
  // The unreplace list is a string list that drops a name already present in any letter case, so
  // the count stays at 1.
  entry->UnReplaceComs()->Add("panel1");  // added after the item: no test against ReplaceComs
  entry->UnReplaceComs()->Add("PANEL1");  // a duplicate, ignored
  EXPECT_EQ(entry->UnReplaceComs()->Count(), 1);
  EyeForm f = MakeForm("Form1");
  // An exclusion wins over a matching ReplaceComs item, and null is refused.
  EXPECT_FALSE(entry->AllowReplaceCom(f.panel));
  EXPECT_FALSE(entry->AllowReplaceCom(nullptr));
  EXPECT_TRUE(entry->AllowReplaceCom(f.button));
  eye_->Replace(f.form);
  // The panel and the label it owns stay untranslated, while the button, owned by the form, is
  // still translated.
  EXPECT_EQ(f.panel->Text(), "Panel");
  EXPECT_EQ(f.owned->Text(), "Owned");
  EXPECT_EQ(f.button->Text(), "Button'");  // owned by the form
  EXPECT_EQ(f.form->Text(), "Caption'");
}

TEST_F(ScreenEye, AnEntryReplacesNothingForNullAndSkipsMissingDictionaries) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  // A null form is ignored.
  entry->Replace(nullptr);
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  com->SetComName("Panel1");
  com->ReplaceOption()->SetDDName("Missing");
  EyeForm f = MakeForm("Form1");
  entry->Replace(f.form);
  // The item's dictionary is missing, so the panel and its label fall to the entry's 1252.
  EXPECT_EQ(f.panel->Text(), "Panel'");
  EXPECT_EQ(f.owned->Text(), "Owned'");
  // Now the entry's own dictionary is missing, so only the panel item runs: Panel' becomes
  // Panel'', and the form keeps Caption'.
  entry->ReplaceOption()->SetDDName("Missing");
  com->ReplaceOption()->SetDDName("Main");
  com->ReplaceOption()->SetCodePage("1252");
  entry->Replace(f.form);
  EXPECT_EQ(f.panel->Text(), "Panel''");
  EXPECT_EQ(f.form->Text(), "Caption'");
}

// --- Writers, display names, copies

TEST_F(ScreenEye, NameWritersRefuseDuplicatesWithTheirMessages) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  TMultiReplaceData* data = eye_->ReplaceDatas()->Items(0);
  auto* other = eye_->ReplaceDatas()->Add<TMultiReplaceData>();
  // A class name already used by another item, in any case, is refused, and the failed writer
  // leaves the old value.
  EXPECT_TRUE(Raises<Exception>([&] { other->SetFormClassName("teyemainform"); },
                                "form class: \"teyemainform\" already added."));
  EXPECT_EQ(other->FormClassName(), "");
  // Changing only the letter case of an item's own class name leaves the stored spelling as it
  // was, and an empty name is accepted.
  data->SetFormClassName("TEYEMAINFORM");  // a change of letter case only
  EXPECT_EQ(data->FormClassName(), "TEyeMainForm");
  other->SetFormClassName("TOther");
  other->SetFormClassName("");
  EXPECT_EQ(other->FormClassName(), "");

  entry->UnReplaceComs()->Add("Memo1");
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  com->SetComName("Button1");
  auto* second = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  // A name in the unreplace list is refused with the list named. A second item with the same name
  // is refused with the plain message.
  EXPECT_TRUE(Raises<Exception>([&] { second->SetComName("MEMO1"); },
                                "component: \"MEMO1\" already added in unreplace list."));
  EXPECT_TRUE(Raises<Exception>([&] { second->SetComName("button1"); },
                                "component: \"button1\" already added."));
  EXPECT_EQ(second->ComName(), "");
  // A case-only change of the item's own component name is accepted but keeps the stored spelling.
  com->SetComName("BUTTON1");
  EXPECT_EQ(com->ComName(), "Button1");
  second->SetComName("Label1");
  EXPECT_EQ(second->ComName(), "Label1");
}

TEST_F(ScreenEye, DisplayNames) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "1252");
  AddEntry("TEyeMainForm", "Form1", "1252");
  entry->ReplaceComs()->Add<TMultiReplaceCom2>()->SetComName("Button1");
  entry->UnReplaceComs()->Add("Memo1");
  entry->UnReplaceComs()->Add("Memo2");
  // A class item shows its class name and its entry count. An entry shows its form name, its
  // ReplaceComs count and its unreplace count.
  EXPECT_EQ(eye_->ReplaceDatas()->Items(0)->DisplayName(), "TEyeMainForm : 2");
  EXPECT_EQ(entry->DisplayName(), "Self - 1 - 2");
  EXPECT_EQ(entry->ReplaceComs()->Items(0)->DisplayName(), "Button1");
  EXPECT_EQ(eye_->ReplaceDatas()->Add<TMultiReplaceData>()->DisplayName(), " : 0");
}

TEST_F(ScreenEye, CopyingReplaceDatasCopiesTheWholeTree) {
  TMultiReplaceForm* entry = AddEntry("TEyeMainForm", "Self", "936");
  entry->ReplaceOption()->SetSeqNo("3");
  auto* com = entry->ReplaceComs()->Add<TMultiReplaceCom2>();
  com->SetComName("Panel1");
  com->ReplaceOption()->SetCodePage("950");
  entry->UnReplaceComs()->Add("Memo1");

  TKivoMultiScreenEye copy(nullptr);
  // This item is dropped by the copy, which leaves the count at 1.
  copy.ReplaceDatas()->Add<TMultiReplaceData>()->SetFormClassName("TGone");
  copy.SetReplaceDatas(eye_->ReplaceDatas());
  ASSERT_EQ(copy.ReplaceDatas()->Count(), 1);
  TMultiReplaceData* data = copy.ReplaceDatas()->Items(0);
  EXPECT_EQ(data->FormClassName(), "TEyeMainForm");
  ASSERT_EQ(data->ReplaceForms()->Count(), 1);
  TMultiReplaceForm* e = data->ReplaceForms()->Items(0);
  // Entries are new objects. The unreplace list stays sorted, and the ReplaceComs collection is
  // owned by the new entry.
  EXPECT_NE(e, entry);
  EXPECT_EQ(e->FormName(), "Self");
  EXPECT_EQ(e->ReplaceOption()->CodePage(), "936");
  EXPECT_EQ(e->ReplaceOption()->SeqNo(), "3");
  ASSERT_EQ(e->ReplaceComs()->Count(), 1);
  EXPECT_EQ(e->ReplaceComs()->Items(0)->ComName(), "Panel1");
  EXPECT_EQ(e->ReplaceComs()->Items(0)->ReplaceOption()->CodePage(), "950");
  ASSERT_EQ(e->UnReplaceComs()->Count(), 1);
  EXPECT_EQ(e->UnReplaceComs()->Strings(0), "Memo1");
  EXPECT_TRUE(e->UnReplaceComs()->Sorted());
  EXPECT_EQ(e->ReplaceComs()->Owner(), e);

  // Other destinations fail.
  EXPECT_TRUE(Raises<EConvertError>([&] { e->ReplaceComs()->Items(0)->Assign(data); },
                                    "Cannot assign a TMultiReplaceData to a TMultiReplaceCom2"));
  EXPECT_TRUE(Raises<EConvertError>([&] { data->Assign(e); },
                                    "Cannot assign a TMultiReplaceForm to a TMultiReplaceData"));
}

// --- Hooking

TEST_F(ScreenEye, HookCallsThePreviousHandlerFirstAndUnhookRestoresIt) {
  // The earlier handler records the active form's caption at the moment it is called.
  std::vector<std::string> seen;
  Screen().OnActiveFormChange = [&seen](TObject* sender) {
    EXPECT_EQ(sender, &Screen());
    TCustomForm* form = Screen().ActiveForm();
    seen.push_back(form != nullptr ? form->Text() : "none");
  };
  EyeForm a = MakeForm("Form1");
  eye_->HookScreenEvent();
  // A second hook while already hooked does nothing, so the earlier handler runs only once per
  // activation.
  eye_->HookScreenEvent();  // ignored
  EXPECT_TRUE(eye_->Hooked());
  a.form->Activate();
  // The earlier handler saw "Caption", so it ran before the translation.
  EXPECT_EQ(seen, (std::vector<std::string>{"Caption"}));  // before the translation, once
  EXPECT_EQ(a.form->Text(), "Caption'");

  eye_->UnHookScreenEvent();
  EXPECT_FALSE(eye_->Hooked());
  EyeForm b = MakeForm("Form2");
  b.form->Activate();
  EXPECT_EQ(b.form->Text(), "Caption");
  // After unhooking, the earlier handler still runs, but no translation happens.
  EXPECT_EQ(seen, (std::vector<std::string>{"Caption", "Caption"}));
  eye_->UnHookScreenEvent();  // not hooked: nothing
  // Leaving no active form also calls the earlier handler, which records "none", so seen has 3
  // entries.
  b.form->SetActive(false);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ScreenEye, UnhookPutsTheSavedHandlerBackWhateverIsInstalled) {
  int previous = 0;
  int on_top = 0;
  Screen().OnActiveFormChange = [&previous](TObject*) { ++previous; };
  eye_->HookScreenEvent();
  Screen().OnActiveFormChange = [&on_top](TObject*) { ++on_top; };
  // Unhooking installs the handler saved at hook time and discards on_top, which was never called.
  eye_->UnHookScreenEvent();
  EyeForm a = MakeForm("Form1");
  a.form->Activate();
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(on_top, 0);
}

TEST_F(ScreenEye, AWatcherDestroyedWhileHookedLeavesTheChainWorking) {
  struct Case {
    const char* name;
    bool handler_on_top;
  };
  // In one case the watcher's handler is the one installed. In the other, a handler calls it from
  // above and keeps calling it after the watcher is gone.
  for (const Case& c : {Case{"installed last", false}, Case{"a handler on top", true}}) {
    SCOPED_TRACE(c.name);
    int previous = 0;
    int on_top = 0;
    Screen().OnActiveFormChange = [&previous](TObject*) { ++previous; };
    auto* eye = new TKivoMultiScreenEye(nullptr);
    eye->DefaultReplaceOption()->SetDDName("Main");
    eye->DefaultReplaceOption()->SetCodePage("1252");
    eye->HookScreenEvent();
    if (c.handler_on_top) {
      TNotifyEvent below = Screen().OnActiveFormChange;
      Screen().OnActiveFormChange = [&on_top, below](TObject* sender) {
        ++on_top;
        below(sender);
      };
    }
    EyeForm a = MakeForm("Form1");
    a.form->Activate();
    EXPECT_EQ(a.form->Text(), "Caption'");
    // The watcher is deleted while hooked. Form b is then not translated, yet the previous handler
    // still runs, either reinstalled or reached through the handler on top.
    delete eye;
    EyeForm b = MakeForm("Form2");
    b.form->Activate();  // must not reach the destroyed watcher
    EXPECT_EQ(b.form->Text(), "Caption");
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(on_top, c.handler_on_top ? 2 : 0);
    if (!c.handler_on_top) {
      // The previous handler is installed again.
      Screen().OnActiveFormChange(&Screen());
      // Only the case with no handler on top checks that the saved handler is back in place.
      EXPECT_EQ(previous, 3);
    }
    Destroy(a.form);
    Destroy(b.form);
  }
}

TEST_F(ScreenEye, TwoWatchersChainAndMayGoInAnyOrder) {
  int previous = 0;
  Screen().OnActiveFormChange = [&previous](TObject*) { ++previous; };
  auto* second = new TKivoMultiScreenEye(nullptr);
  second->DefaultReplaceOption()->SetDDName("Main");
  second->DefaultReplaceOption()->SetCodePage("936");
  eye_->HookScreenEvent();
  // The second hook saves the first watcher's handler, so each activation passes through both
  // watchers and then reaches the previous handler once.
  second->HookScreenEvent();
  int before_first = 0;
  eye_->OnBeforeReplace = [&before_first](TObject*, TCustomForm*, bool& replace) {
    ++before_first;
    replace = false;  // lets the second watcher's translation show
  };
  EyeForm a = MakeForm("Form1");
  a.form->Activate();
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(before_first, 1);
  // The first watcher declined, so the second watcher's 936 mark is what remains.
  EXPECT_EQ(a.form->Text(), "Caption#");
  // Deleting the watcher lower in the chain still lets the second watcher translate and forward to
  // the previous handler.
  delete eye_;  // below the second one
  eye_ = nullptr;
  EyeForm b = MakeForm("Form2");
  b.form->Activate();
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(b.form->Text(), "Caption#");
  // The first watcher's handler is back in place. It now only forwards, so the count reaches 3 and
  // nothing is translated.
  second->UnHookScreenEvent();  // puts the first watcher's forwarder back: it only forwards
  a.form->Activate();
  EXPECT_EQ(previous, 3);
  delete second;
}

TEST_F(ScreenEye, AWatcherDestroyedBeforeItsFormsForgetsThem) {
  EyeForm a = MakeForm("Form1");
  eye_->Replace(a.form);
  delete eye_;
  eye_ = nullptr;
  // The destroyed watcher had recorded this form, so deleting the form afterwards must not call
  // into it.
  Destroy(a.form);  // must not reach the destroyed watcher
  SUCCEED();
}

}  // namespace
}  // namespace kivo
