/*
 * Tests how forms join and leave the global Screen object's form list and how they become and stop
 * being its active form. The ScreenTest fixture installs its own OnActiveFormChange handler on the
 * screen, which appends "change:<name>" to a shared log. MakeForm wires each form's OnActivate and
 * OnDeactivate to the same log, so each test checks one ordered trace of both kinds of event. The
 * fixture puts the saved handler back when it is destroyed, because the screen outlives every
 * test. The last two tests check that the screen is a single object with a checked index, and what
 * frames and data modules destroy with themselves.
 */
#include "kivo/rtl/controls/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/controls/StdCtrls.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// Records the screen's active-form changes and the forms' activation events; restores the
// screen's handler afterwards.
class ScreenTest : public ::testing::Test {
 protected:
  // The old handler is saved before it is replaced. The new handler checks that the screen is the
  // sender and logs the new active form's name, or "nil" when no form is active.
  ScreenTest() : saved_(Screen().OnActiveFormChange) {
    Screen().OnActiveFormChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &Screen());
      TCustomForm* active = Screen().ActiveForm();
      log.push_back("change:" + (active != nullptr ? active->Name() : std::string("nil")));
    };
  }
  ~ScreenTest() override { Screen().OnActiveFormChange = saved_; }

  // The forms have no owner, so each test must delete them itself. The name is captured by value,
  // so the log entries do not depend on any later SetName.
  TForm* MakeForm(const std::string& name) {
    auto* f = new TForm(nullptr);
    f->SetName(name);
    f->OnActivate = [this, name](TObject*) { log.push_back("activate:" + name); };
    f->OnDeactivate = [this, name](TObject*) { log.push_back("deactivate:" + name); };
    return f;
  }

  std::vector<std::string> log;

 private:
  TNotifyEvent saved_;
};

TEST_F(ScreenTest, FormsJoinTheScreenInCreationOrderAndLeaveWhenDestroyed) {
  // Counts and indexes are taken relative to `before`, so the test holds whatever forms are
  // already on the screen.
  const int before = Screen().FormCount();
  TForm* a = MakeForm("A");
  TForm* b = MakeForm("B");
  ASSERT_EQ(Screen().FormCount(), before + 2);
  EXPECT_EQ(Screen().Forms(before), a);
  EXPECT_EQ(Screen().Forms(before + 1), b);
  delete a;
  EXPECT_EQ(Screen().FormCount(), before + 1);
  EXPECT_EQ(Screen().Forms(before), b);
  delete b;
  EXPECT_EQ(Screen().FormCount(), before);
  EXPECT_TRUE(log.empty());  // neither was ever active
}

TEST_F(ScreenTest, ShowingOrActivatingMakesTheActiveFormAndFiresOnlyOnChange) {
  TForm* a = MakeForm("A");
  TForm* b = MakeForm("B");
  EXPECT_FALSE(a->Visible());
  a->Show();
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(Screen().ActiveForm(), a);
  // Showing or activating the form that is already active, and setting true on an active form, log
  // nothing. b->Activate logs A's deactivation before B's activation and then the single change to
  // B.
  a->Show();
  a->Activate();
  b->Activate();
  b->SetActive(true);
  a->SetActive(false);  // not active: nothing happens
  EXPECT_EQ(log, (std::vector<std::string>{"activate:A", "change:A", "deactivate:A", "activate:B",
                                           "change:B"}));
  EXPECT_TRUE(b->Active());
  delete a;
  delete b;
}

TEST_F(ScreenTest, DestroyingTheActiveFormLeavesNoActiveForm) {
  TForm* a = MakeForm("A");
  TForm* b = MakeForm("B");
  // The button is owned by b and placed on it, so deleting b must also destroy the button.
  auto* button = new TButton(b);  // the form's components go with it
  button->SetParent(b);
  b->Show();
  log.clear();
  delete a;  // not active: no event
  EXPECT_TRUE(log.empty());
  delete b;
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  // The dying form's own OnDeactivate is not called: its derived parts are gone.
  EXPECT_EQ(log, (std::vector<std::string>{"change:nil"}));
}

TEST_F(ScreenTest, HidingTheActiveFormLeavesNoActiveForm) {
  TForm* a = MakeForm("A");
  int shown = 0;
  int hidden = 0;
  a->OnShow = [&](TObject*) { ++shown; };
  a->OnHide = [&](TObject*) { ++hidden; };
  a->Show();
  // The second Hide finds the form already hidden, so it fires neither OnHide nor any activation
  // event. The trace shows A's deactivation before the change to nil.
  a->Hide();
  a->Hide();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  EXPECT_EQ(log,
            (std::vector<std::string>{"activate:A", "change:A", "deactivate:A", "change:nil"}));
  delete a;
}

TEST_F(ScreenTest, AFormReadVisibleIsShownByLoaded) {
  TForm* a = MakeForm("A");
  // While loading, SetVisible only records the flag and activates nothing. Loaded then shows the
  // form, which makes it the active form.
  a->BeginLoading();
  a->SetVisible(true);
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  a->Loaded();
  EXPECT_EQ(Screen().ActiveForm(), a);
  delete a;
}

TEST(Forms, ScreenIsOneObjectAndItsFormsIndexIsChecked) {
  EXPECT_EQ(&Screen(), &Screen());
  // FormCount is one past the last valid index, and the error message carries the rejected index.
  EXPECT_TRUE(Raises<EListError>(
      [&] { Screen().Forms(Screen().FormCount()); },
      "List index out of bounds (" + std::to_string(Screen().FormCount()) + ")"));
}

TEST(Forms, FramesAndDataModulesDestroyWhatTheyOwn) {
  TForm form(nullptr);
  auto* frame = new TFrame(&form);
  frame->SetParent(&form);
  auto* inside = new TButton(frame);
  inside->SetParent(frame);
  auto* outside = new TButton(&form);  // owned by the form, shown on the frame
  outside->SetParent(frame);
  // Deleting the frame destroys the button the frame owns, but only unparents the button the form
  // owns. That button is then the form's single component, because the frame has left the form's
  // component list.
  delete frame;
  EXPECT_EQ(outside->Parent(), nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);

  auto* module = new TDataModule(nullptr);
  // The plain component is owned by the module, so deleting the module destroys it too.
  new TComponent(module);
  EXPECT_FALSE(Is<TControl>(module));
  delete module;
}

}  // namespace
}  // namespace kivo
