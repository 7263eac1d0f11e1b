// Lenient reading of forms as other applications write them: every object stays where the file
// had it, with every value the file stored, and a round trip through the writer changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

TFormReadOptions Lenient() {
  TFormReadOptions options;
  options.file_name = "Real.dfm";
  options.strict = false;
  return options;
}

template <class T>
T* Find(const TComponent& owner, const std::string& name) {
  return As<T>(owner.FindComponent(name));
}

// --- Fixtures: small forms with what real applications' forms hold, in tests/data/faultforms
// (its README.md says what each holds).

// The text of tests/data/faultforms/NAME.dfm.
std::string FormText(const std::string& name) {
  const char* data = std::getenv("KIVO_TEST_DATA");
  const std::string path =
      std::string(data != nullptr ? data : "tests/data") + "/faultforms/" + name + ".dfm";
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Fixture {
  const char* name;
  const char* file;                                   // in tests/data/faultforms, without .dfm
  std::function<void(const TComponent& root)> check;  // what the fault lost or moved
};

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"standard actions", "standard-actions",
       [](const TComponent& root) {
         auto* list = Find<TActionList>(root, "ActionList1");
         auto* copy = Find<TUnknownAction>(root, "EditCopy1");
         ASSERT_NE(list, nullptr);
         ASSERT_NE(copy, nullptr);
         EXPECT_EQ(copy->OriginalClassName(), "TEditCopy");
         EXPECT_EQ(copy->Category(), "Edit");
         EXPECT_EQ(copy->Caption(), "&Copy");
         ASSERT_EQ(list->ActionCount(), 2);
         EXPECT_EQ(list->Actions(0), copy);
         EXPECT_EQ(list->Actions(1), root.FindComponent("FileExit1"));
         auto* item = Find<TMenuItem>(root, "CopyItem");
         ASSERT_NE(item, nullptr);
         EXPECT_EQ(item->Action(), copy);
         EXPECT_EQ(item->Caption(), "&Copy");
         EXPECT_EQ(Find<TToolButton>(root, "CopyButton")->Action(), copy);
         // A reference that does not fit stays as it was read.
         EXPECT_EQ(Find<TMenuItem>(root, "TimerItem")->Action(), nullptr);
       }},
      {"inherited parents", "inherited-parents",
       [](const TComponent& root) {
         auto* panel = Find<TPanel>(root, "TopPanel");
         ASSERT_NE(panel, nullptr);
         ASSERT_EQ(panel->ControlCount(), 3);
         EXPECT_EQ(panel->Controls(0), root.FindComponent("WebBrowser1"));
         EXPECT_EQ(panel->Controls(1), root.FindComponent("ToolBar1"));
         EXPECT_EQ(panel->Controls(2), root.FindComponent("StatusLabel"));
         EXPECT_EQ(panel->Parent(), &root);
       }},
      {"inline frames", "inline-frames",
       [](const TComponent& root) {
         TComponent* frame1 = root.FindComponent("Frame1");
         TComponent* frame2 = root.FindComponent("Frame2");
         ASSERT_NE(frame1, nullptr);
         ASSERT_NE(frame2, nullptr);
         EXPECT_EQ(root.FindComponent("Inner"), nullptr);
         auto* inner1 = Find<TPanel>(*frame1, "Inner");
         auto* inner2 = Find<TPanel>(*frame2, "Inner");
         ASSERT_NE(inner1, nullptr);
         ASSERT_NE(inner2, nullptr);
         EXPECT_EQ(inner1->Caption(), "Home");
         EXPECT_EQ(inner2->Caption(), "Work");
         EXPECT_EQ(inner1->Parent(), frame1);
         EXPECT_EQ(inner2->Parent(), frame2);
         auto* action1 = Find<TAction>(*frame1, "PickAction");
         auto* action2 = Find<TAction>(*frame2, "PickAction");
         ASSERT_NE(action1, nullptr);
         ASSERT_NE(action2, nullptr);
         EXPECT_EQ(Find<TButton>(*frame1, "PickButton")->Action(), action1);
         EXPECT_EQ(Find<TButton>(*frame2, "PickButton")->Action(), action2);
         EXPECT_EQ(Find<TButton>(*frame2, "PickButton")->Caption(), "Pick work");
         EXPECT_EQ(Find<TButton>(root, "ShowButton")->Action(), action2);
       }},
      {"stored values", "stored-values",
       [](const TComponent& root) {
         auto* exit_item = Find<TMenuItem>(root, "ExitItem");
         auto* hidden = Find<TMenuItem>(root, "HiddenItem");
         ASSERT_NE(exit_item, nullptr);
         ASSERT_NE(hidden, nullptr);
         EXPECT_EQ(exit_item->Caption(), "E&xit the Editor");
         EXPECT_EQ(exit_item->Hint(), "Leaves the editor");
         EXPECT_FALSE(hidden->Visible());
         EXPECT_EQ(hidden->Caption(), "E&xit");
         EXPECT_EQ(Find<TButton>(root, "CloseButton")->Caption(), "Close");
         EXPECT_EQ(Find<TButton>(root, "CloseButton")->Hint(), "Exit");
         EXPECT_EQ(Find<TComboBox>(root, "ColourBox")->ItemIndex(), 1);
         EXPECT_EQ(Find<TComboBox>(root, "ColourBox")->Text(), "Green");
       }},
      {"inherited root", "inherited-root",
       [](const TComponent& root) {
         ASSERT_NE(As<TUnknownForm>(&root), nullptr);
         EXPECT_EQ(Find<TLabel>(root, "HelpLabel")->Parent(), &root);
         EXPECT_EQ(Find<TButton>(root, "OkButton")->Parent(), root.FindComponent("ButtonPanel"));
       }},
      {"data module", "data-module",
       [](const TComponent& root) { EXPECT_NE(As<TUnknownDataModule>(&root), nullptr); }},
  };
  return fixtures;
}

// The text of one value, as the writer lays it out.
std::string ValueText(const TFormValue& value) {
  TFormObject object;
  object.class_name = "T";
  object.properties.push_back({"V", value, 0});
  return FormObjectToText(object);
}

// True when the writer writes `obj` with the properties the file stored and no others: an
// inherited or inline block, or an object of a class this library does not know.
bool WrittenAsRead(const TFormObject& obj) {
  return obj.keyword != "object" || FindClass(obj.class_name) == nullptr;
}

// Every object of `in` is in `out` at the same place (same parent block, same order among its
// siblings, same keyword and class) with every property `in` stores, with the same value; an
// object written as read has no other property.
void ExpectKeptAsRead(const TFormObject& in, const TFormObject& out, const std::string& path) {
  SCOPED_TRACE(path);
  EXPECT_EQ(out.keyword, in.keyword);
  EXPECT_EQ(out.class_name, in.class_name);
  for (const auto& p : in.properties) {
    auto it = std::find_if(out.properties.begin(), out.properties.end(),
                           [&](const TFormValue::Property& q) { return SameText(q.name, p.name); });
    if (it == out.properties.end()) {
      ADD_FAILURE() << "lost property " << p.name;
      continue;
    }
    EXPECT_EQ(ValueText(it->value), ValueText(p.value)) << p.name;
  }
  if (WrittenAsRead(in)) {
    EXPECT_EQ(out.properties.size(), in.properties.size());
  }
  std::vector<std::string> in_names;
  std::vector<std::string> out_names;
  for (const auto& c : in.children) in_names.push_back(c.name);
  for (const auto& c : out.children) out_names.push_back(c.name);
  ASSERT_EQ(out_names, in_names);
  for (size_t i = 0; i < in.children.size(); ++i) {
    ExpectKeptAsRead(in.children[i], out.children[i], path + "." + in.children[i].name);
  }
}

// Where each component of the tree is: its owner, its parent in the parent tree, menu tree or
// action list, and its place there; one line per component, in ownership order.
void Describe(const TComponent& owner, std::vector<std::string>& lines) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const TComponent* c = owner.Components(i);
    std::string line = owner.Name() + "/" + c->Name() + ": " + FormClassName(*c);
    if (const auto* control = As<TControl>(c); control != nullptr && control->Parent()) {
      line += " in " + control->Parent()->Name();
      std::vector<TComponent*> siblings;
      control->Parent()->GetChildren(siblings);
      line +=
          " #" + std::to_string(std::find(siblings.begin(), siblings.end(), c) - siblings.begin());
    }
    if (const auto* item = As<TMenuItem>(c); item != nullptr && item->Parent()) {
      line +=
          " in " + (item->Parent()->Name().empty() ? std::string("menu") : item->Parent()->Name());
      line += " #" + std::to_string(item->Parent()->IndexOf(item));
    }
    if (const auto* action = As<TContainedAction>(c); action != nullptr && action->ActionList()) {
      line += " in " + action->ActionList()->Name() + " #" + std::to_string(action->Index());
    }
    lines.push_back(line);
    Describe(*c, lines);
  }
}

// Runs `body` for each fixture; an error reading one fails that fixture, not the others.
void ForEachFixture(const std::function<void(const Fixture&)>& body) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    try {
      body(f);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

TEST(RealForms, LenientReadingKeepsEveryObjectAndValueInPlace) {
  ForEachFixture([](const Fixture& f) {
    std::unique_ptr<TComponent> root = ReadForm(FormText(f.file), Lenient());
    f.check(*root);
    const std::string written = WriteForm(*root);
    ExpectKeptAsRead(ParseFormText(FormText(f.file), "in"), ParseFormText(written, "out"),
                     root->Name());
  });
}

TEST(RealForms, WhatTheWriterWroteReadsBackToTheSameTree) {
  ForEachFixture([](const Fixture& f) {
    std::unique_ptr<TComponent> first = ReadForm(FormText(f.file), Lenient());
    const std::string written = WriteForm(*first);
    std::unique_ptr<TComponent> second = ReadForm(written, Lenient());
    f.check(*second);
    EXPECT_EQ(WriteForm(*second), written);
    std::vector<std::string> before;
    std::vector<std::string> after;
    Describe(*first, before);
    Describe(*second, after);
    EXPECT_EQ(after, before);
  });
}

TEST(RealForms, AnInheritedObjectGetsWhatChangedSinceTheRead) {
  std::unique_ptr<TComponent> root = ReadForm(FormText("inherited-parents"), Lenient());
  auto* panel = Find<TPanel>(*root, "TopPanel");
  ASSERT_NE(panel, nullptr);
  panel->SetCaption("Navigation");  // not stored in the file: the ancestor's until now
  panel->SetHeight(60);             // stored, unchanged
  const std::string written = WriteForm(*root);
  EXPECT_NE(written.find("  inherited TopPanel: TPanel\n"
                         "    Height = 60\n"
                         "    Caption = 'Navigation'\n"
                         "    object WebBrowser1: TWebBrowser\n"),
            std::string::npos)
      << written;
  // Written at its default, a value the file stored overrides the ancestor's.
  std::unique_ptr<TComponent> inherited = ReadForm(
      "inherited F: TF\n  inherited P: TPanel\n    Visible = True\n  end\nend\n", Lenient());
  EXPECT_EQ(WriteForm(*inherited),
            "inherited F: TF\n  inherited P: TPanel\n    Visible = True\n  end\nend\n");
}

}  // namespace
}  // namespace kivo
