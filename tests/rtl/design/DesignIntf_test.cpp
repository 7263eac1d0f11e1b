/*
 * Tests the design-time interface against a small component model. TGauge publishes one property
 * of each kind, TBigGauge descends from it, and TTag shares only Caption with it. A property
 * editor is chosen from registrations by type, owning class and property name, and the most
 * specific match wins. The standard editors show and set every kind as text and mark the designer
 * modified once a value changes. A selection yields the properties that all selected objects share
 * and whose editors accept several objects. Component editors come from the nearest registered
 * ancestor, and the fixture resets the global registry before and after each test.
 */
#include "kivo/rtl/design/DesignIntf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// --- A small component model to edit

enum TShade { shLight, shDark, shDotted };
using TShades = TSet<TShade>;
// Lists the value names in declaration order; the Shade editor shows, parses and offers them as
// text.
const TEnumInfo kShadeInfo{"TShade", {"shLight", "shDark", "shDotted"}};

class TGaugeOptions : public TPersistent {
  KIVO_CLASS(TGaugeOptions, TPersistent)

  const std::string& Unit() const { return unit_; }
  void SetUnit(const std::string& v) { unit_ = v; }

 private:
  std::string unit_;
};

class TGauge : public TComponent {
  KIVO_CLASS(TGauge, TComponent)

  explicit TGauge(TComponent* owner) : TComponent(owner) {}

  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TShade Shade() const { return shade_; }
  void SetShade(TShade v) { shade_ = v; }
  TShades Shades() const { return shades_; }
  void SetShades(TShades v) { shades_ = v; }
  double Scale() const { return scale_; }
  void SetScale(double v) { scale_ = v; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  const std::string& Unit() const { return unit_; }
  void SetUnit(const std::string& v) { unit_ = v; }
  TComponent* Peer() const { return peer_; }
  void SetPeer(TComponent* v) { peer_ = v; }
  // Options has only a getter and is described as an object property, so its editor shows it as
  // read-only with sub-properties.
  TGaugeOptions* Options() const { return options_.get(); }

 private:
  int value_ = 0;
  bool visible_ = false;
  TShade shade_ = shLight;
  TShades shades_;
  double scale_ = 1;
  std::string caption_;
  std::string unit_;
  TComponent* peer_ = nullptr;  // tests keep the peer alive
  // Each gauge creates its options object when constructed, so Options never returns null.
  std::unique_ptr<TGaugeOptions> options_ = std::make_unique<TGaugeOptions>();
};

class TBigGauge : public TGauge {
  KIVO_CLASS(TBigGauge, TGauge)

  using TGauge::TGauge;
};

// Another class with a Caption but no Unit, for multiple selections.
class TTag : public TComponent {
  KIVO_CLASS(TTag, TComponent)

  explicit TTag(TComponent* owner) : TComponent(owner) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }

 private:
  std::string caption_;
};

// Publishes properties for FindProperty and for enumeration; a selection reports inherited
// properties such as Name first, then these in the order given.
KIVO_DESCRIBE_CLASS(TGaugeOptions) {
  b.String("Unit", &TGaugeOptions::Unit, &TGaugeOptions::SetUnit);
}
KIVO_DESCRIBE_CLASS(TGauge) {
  b.Integer("Value", &TGauge::Value, &TGauge::SetValue);
  b.Boolean("Visible", &TGauge::Visible, &TGauge::SetVisible);
  b.Enumeration("Shade", kShadeInfo, &TGauge::Shade, &TGauge::SetShade);
  b.Set("Shades", kShadeInfo, &TGauge::Shades, &TGauge::SetShades);
  b.Float("Scale", &TGauge::Scale, &TGauge::SetScale);
  b.String("Caption", &TGauge::Caption, &TGauge::SetCaption);
  b.String("Unit", &TGauge::Unit, &TGauge::SetUnit);
  b.Component("Peer", &TGauge::Peer, &TGauge::SetPeer);
  b.Object("Options", &TGauge::Options);
}
// TBigGauge adds nothing, so it publishes exactly TGauge's properties.
KIVO_DESCRIBE_CLASS(TBigGauge) {}
KIVO_DESCRIBE_CLASS(TTag) { b.String("Caption", &TTag::Caption, &TTag::SetCaption); }

// Editors told apart by their class.
class TEditorA : public TStringProperty {
  // Adds nothing; only its class name tells which registration was chosen.
  KIVO_CLASS(TEditorA, TStringProperty)
  using TStringProperty::TStringProperty;
};
class TEditorB : public TStringProperty {
  KIVO_CLASS(TEditorB, TStringProperty)
  using TStringProperty::TStringProperty;
};
class TEditorC : public TStringProperty {
  KIVO_CLASS(TEditorC, TStringProperty)
  using TStringProperty::TStringProperty;
};
// A class-type editor that refuses several objects.
class TSingleOnly : public TClassProperty {
  KIVO_CLASS(TSingleOnly, TClassProperty)
  using TClassProperty::TClassProperty;
  // Leaving out paMultiSelect is what drops this property when more than one object is selected.
  TPropertyAttributes GetAttributes() override { return TPropertyAttributes{paReadOnly}; }
};
KIVO_DESCRIBE_CLASS(TEditorA) {}
KIVO_DESCRIBE_CLASS(TEditorB) {}
KIVO_DESCRIBE_CLASS(TEditorC) {}
KIVO_DESCRIBE_CLASS(TSingleOnly) {}

class TGaugeEditor : public TComponentEditor {
  KIVO_CLASS(TGaugeEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  // One verb: index 0 resets Value to zero, and the Edit call near the end of the component editor
  // test runs it.
  int GetVerbCount() override { return 1; }
  std::string GetVerb(int index) override { return index == 0 ? "Reset" : ""; }
  void ExecuteVerb(int index) override {
    // The cast holds only because this editor is registered for TGauge and its descendants.
    if (index == 0) static_cast<TGauge*>(Component())->SetValue(0);
  }
};
class TBigGaugeEditor : public TGaugeEditor {
  KIVO_CLASS(TBigGaugeEditor, TGaugeEditor)
  using TGaugeEditor::TGaugeEditor;
};
KIVO_DESCRIBE_CLASS(TGaugeEditor) {}
KIVO_DESCRIBE_CLASS(TBigGaugeEditor) {}

// Every test starts with empty registrations and leaves none behind.
class DesignIntf : public ::testing::Test {
 protected:
  void SetUp() override { ResetDesignRegistry(); }
  void TearDown() override { ResetDesignRegistry(); }
};

// --- Choosing a property editor

TEST_F(DesignIntf, ChoosesTheMostSpecificPropertyEditor) {
  struct Registration {
    TPropType type;
    TClass cls;
    const char* name;
    TPropertyEditorClass editor;
  };
  const TPropType str = StringType();
  const TClass gauge = TGauge::StaticClass();
  const TClass big = TBigGauge::StaticClass();
  const auto a = EditorClass<TEditorA>();
  const auto b = EditorClass<TEditorB>();
  const auto c = EditorClass<TEditorC>();
  struct Case {
    const char* name;
    std::vector<Registration> registrations;
    TClass instance;
    const char* property;
    const char* expected;  // the editor's class name; null: none fits
  };
  // Each row gives the registrations in order, the instance's class, the property and the expected
  // editor. A registration fits when its type matches the property's type, when any class it names
  // is an ancestor of the instance, and when any name it gives matches regardless of case; a class
  // type also fits a property of a descendant class. Among fitting registrations, a class beats no
  // class, a nearer class beats a farther one, a name beats no name, a nearer type class wins, and
  // the later of two equal ones wins.
  const std::vector<Case> cases = {
      {"nothing registered", {}, gauge, "Caption", nullptr},
      {"any class, any name", {{str, nullptr, "", a}}, gauge, "Caption", "TEditorA"},
      {"another type does not fit",
       {{TPropType{TPropKind::kInteger, nullptr}, nullptr, "", a}},
       gauge,
       "Caption",
       nullptr},
      {"another name does not fit", {{str, nullptr, "Unit", a}}, gauge, "Caption", nullptr},
      {"a class that is no ancestor does not fit",
       {{str, big, "Caption", a}},
       gauge,
       "Caption",
       nullptr},
      {"names ignore letter case", {{str, nullptr, "cAPTION", a}}, gauge, "Caption", "TEditorA"},
      {"a class beats no class, in either order",
       {{str, gauge, "", a}, {str, nullptr, "Caption", b}},
       big,
       "Caption",
       "TEditorA"},
      {"the nearer class beats the farther",
       {{str, big, "", a}, {str, gauge, "", b}},
       big,
       "Caption",
       "TEditorA"},
      {"the farther class serves an instance of it",
       {{str, big, "", a}, {str, gauge, "", b}},
       gauge,
       "Caption",
       "TEditorB"},
      {"a name beats no name for the same class",
       {{str, gauge, "Caption", a}, {str, gauge, "", b}},
       gauge,
       "Caption",
       "TEditorA"},
      {"the later of two equal registrations",
       {{str, gauge, "Caption", a}, {str, gauge, "Caption", c}},
       gauge,
       "Caption",
       "TEditorC"},
      {"a class type fits a descendant class",
       {{ClassTypeInfo<TPersistent>(), nullptr, "", a}},
       gauge,
       "Options",
       "TEditorA"},
      {"the nearer type class wins",
       {{ClassTypeInfo<TGaugeOptions>(), nullptr, "", a},
        {ClassTypeInfo<TPersistent>(), nullptr, "", b}},
       gauge,
       "Options",
       "TEditorA"},
      {"a class type does not fit a string",
       {{ClassTypeInfo<TPersistent>(), nullptr, "", a}},
       gauge,
       "Caption",
       nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row starts from an empty registry, so registrations from earlier rows cannot win.
    ResetDesignRegistry();
    for (const Registration& r : row.registrations)
      RegisterPropertyEditor(r.type, r.cls, r.name, r.editor);
    const TPropInfo* prop = row.instance->FindProperty(row.property);
    ASSERT_NE(prop, nullptr);
    const TPropertyEditorClass* chosen = FindPropertyEditor(row.instance, *prop);
    if (row.expected == nullptr) {
      EXPECT_EQ(chosen, nullptr);
    } else {
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->cls->Name(), row.expected);
    }
  }
}

// --- The standard editors

TEST_F(DesignIntf, StandardEditorsShowAndSetEveryKindAsText) {
  TComponent form(nullptr);
  auto* gauge = new TGauge(&form);
  auto* peer = new TGauge(&form);
  // A component property shows the referenced component's name, so the peer needs one.
  peer->SetName("Peer1");
  gauge->SetPeer(peer);
  struct Case {
    const char* property;
    const char* before;
    const char* typed;  // null: not set
    const char* after;
    TPropertyAttributes attributes;
  };
  const TPropertyAttributes plain{paMultiSelect, paRevertable};
  // Booleans and enumerations add a sorted value list to the plain attributes.
  const TPropertyAttributes listed{paMultiSelect, paRevertable, paValueList, paSortList};
  // Booleans and enumerations accept text in any letter case and show it in canonical form. A set
  // shows its members in declaration order, without spaces, whatever order they were typed in.
  const std::vector<Case> cases = {
      {"Value", "0", "-42", "-42", plain},
      {"Visible", "False", "true", "True", listed},
      {"Shade", "shLight", "SHDOTTED", "shDotted", listed},
      {"Shades", "[]", "[shDotted, shLight]", "[shLight,shDotted]", plain},
      {"Scale", "1", "2.5", "2.5", plain},
      {"Caption", "", "Speed", "Speed", plain},
      {"Peer", "Peer1", nullptr, "Peer1", plain},
      {"Options", "(TGaugeOptions)", "ignored", "(TGaugeOptions)",
       TPropertyAttributes{paMultiSelect, paSubProperties, paReadOnly}},
  };
  // Options shows its class in parentheses and, being read-only, ignores typed text; Peer is only
  // read.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.property);
    // Each row gets a fresh designer.
    TDesigner designer(&form);
    auto editor =
        CreatePropertyEditor(&designer, *gauge, *gauge->ClassType()->FindProperty(row.property));
    EXPECT_EQ(editor->GetName(), row.property);
    EXPECT_EQ(editor->GetValue(), row.before);
    // The attributes are compared as text, so a failure shows which flags differ.
    EXPECT_EQ(PropertyAttributesText(editor->GetAttributes()),
              PropertyAttributesText(row.attributes));
    if (row.typed != nullptr) editor->SetValue(row.typed);
    EXPECT_EQ(editor->GetValue(), row.after);
  }
}

TEST_F(DesignIntf, SettingAValueTellsTheDesignerAndRefusesTextOfAnotherType) {
  TGauge gauge(nullptr);
  TDesigner designer;
  auto value = CreatePropertyEditor(&designer, gauge, *gauge.ClassType()->FindProperty("Value"));
  // A refused value leaves the designer unmodified; only the accepted SetValue further down marks
  // it.
  EXPECT_TRUE(
      Raises<EConvertError>([&] { value->SetValue("12x"); }, "'12x' is not a valid integer value"));
  EXPECT_FALSE(designer.IsModified());
  auto shade = CreatePropertyEditor(&designer, gauge, *gauge.ClassType()->FindProperty("Shade"));
  EXPECT_TRUE(Raises<EConvertError>([&] { shade->SetValue("shPlaid"); },
                                    "'shPlaid' is not a valid value of Shade"));
  std::vector<std::string> values;
  // GetValues calls back once per value name, in declaration order.
  shade->GetValues([&](const std::string& v) { values.push_back(v); });
  EXPECT_EQ(values, (std::vector<std::string>{"shLight", "shDark", "shDotted"}));
  EXPECT_EQ(shade->GetOrdValue(), shLight);
  // Reading an enumeration as a string raises, naming the property and its kind.
  EXPECT_TRUE(Raises<EPropertyError>([&] { (void)shade->GetStrValue(); },
                                     "Property Shade is of kind Enumeration, not string"));
  value->SetValue("7");
  EXPECT_TRUE(designer.IsModified());
  EXPECT_EQ(gauge.Value(), 7);
}

// --- Enumerating the properties of a selection

TEST_F(DesignIntf, EnumeratesTheAskedKindsOfTheSelectedObjects) {
  TGauge gauge(nullptr);
  TBigGauge big(nullptr);
  TTag tag(nullptr);
  TDesigner designer;
  // Builds a selection from the objects and collects the names reported for the given kinds, in
  // order; a null filter keeps every property.
  auto names = [&](std::vector<TPersistent*> objects, TTypeKinds kinds,
                   std::function<bool(TPropertyEditor&)> filter = nullptr) {
    TDesignerSelections selection;
    for (TPersistent* o : objects) selection.Add(o);
    std::vector<std::string> seen;
    GetComponentProperties(
        selection, kinds, &designer, [&](IProperty& p) { seen.push_back(p.GetName()); }, filter);
    return seen;
  };
  using Names = std::vector<std::string>;
  // ClassTypeKinds covers both the component reference Peer and the object property Options.
  EXPECT_EQ(names({&gauge}, ClassTypeKinds()), (Names{"Peer", "Options"}));
  EXPECT_EQ(names({&gauge}, TTypeKinds{TPropKind::kString}), (Names{"Name", "Caption", "Unit"}));
  // Several objects: the properties all of them have.
  EXPECT_EQ(names({&gauge, &tag}, TTypeKinds{TPropKind::kString}), (Names{"Name", "Caption"}));
  EXPECT_EQ(names({&gauge, &big}, ClassTypeKinds()), (Names{"Peer", "Options"}));
  // ... whose editor allows several objects.
  RegisterPropertyEditor(ClassTypeInfo<TGaugeOptions>(), nullptr, "", EditorClass<TSingleOnly>());
  // With TSingleOnly registered for TGaugeOptions, Options disappears once two objects are
  // selected, yet a single object still shows it.
  EXPECT_EQ(names({&gauge, &big}, ClassTypeKinds()), (Names{"Peer"}));
  EXPECT_EQ(names({&gauge}, ClassTypeKinds()), (Names{"Peer", "Options"}));
  // A filter that returns false drops that property.
  EXPECT_EQ(
      names({&gauge}, ClassTypeKinds(), [](TPropertyEditor& e) { return e.GetName() != "Peer"; }),
      (Names{"Options"}));
  EXPECT_EQ(names({}, ClassTypeKinds()), Names{});
}

TEST_F(DesignIntf, AnEditorOfSeveralObjectsSetsThemAll) {
  TGauge gauge(nullptr);
  TTag tag(nullptr);
  TDesigner designer;
  TDesignerSelections selection;
  selection.Add(&gauge);
  selection.Add(&tag);
  // The one Caption editor covers both objects, so SetValue writes each of them and marks the
  // designer modified.
  GetComponentProperties(selection, TTypeKinds{TPropKind::kString}, &designer, [](IProperty& p) {
    if (p.GetName() == "Caption") static_cast<TPropertyEditor&>(p).SetValue("Both");
  });
  EXPECT_EQ(gauge.Caption(), "Both");
  EXPECT_EQ(tag.Caption(), "Both");
  EXPECT_TRUE(designer.IsModified());
}

// --- Component editors

TEST_F(DesignIntf, TheNearestRegisteredAncestorGivesTheComponentEditor) {
  TGauge gauge(nullptr);
  TBigGauge big(nullptr);
  TTag tag(nullptr);
  TDesigner designer;
  // The registration order does not matter; each instance gets the editor of its nearest
  // registered class.
  RegisterComponentEditor(TBigGauge::StaticClass(), ComponentEditorClass<TBigGaugeEditor>());
  RegisterComponentEditor(TGauge::StaticClass(), ComponentEditorClass<TGaugeEditor>());
  EXPECT_EQ(GetComponentEditor(&big, &designer)->ClassName(), "TBigGaugeEditor");
  EXPECT_EQ(GetComponentEditor(&gauge, &designer)->ClassName(), "TGaugeEditor");
  // TTag has no registered ancestor, so it gets the default editor with no verbs, an empty verb
  // text and an Edit that does nothing.
  auto none = GetComponentEditor(&tag, &designer);
  EXPECT_EQ(none->ClassName(), "TDefaultEditor");
  EXPECT_EQ(none->GetVerbCount(), 0);
  EXPECT_EQ(none->GetVerb(0), "");
  none->Edit();  // nothing to run
  // A later registration for the same class replaces the earlier one.
  RegisterComponentEditor(TGauge::StaticClass(), ComponentEditorClass<TBigGaugeEditor>());
  EXPECT_EQ(GetComponentEditor(&gauge, &designer)->ClassName(), "TBigGaugeEditor");

  auto editor = GetComponentEditor(&gauge, &designer);
  EXPECT_EQ(editor->Component(), &gauge);
  EXPECT_EQ(editor->GetDesigner(), &designer);
  gauge.SetValue(9);
  // Edit runs verb 0, Reset, which sets Value back to zero.
  editor->Edit();  // the first command
  EXPECT_EQ(gauge.Value(), 0);
}

// --- The palette and resources

TEST_F(DesignIntf, RegisterComponentsCreatesPagesOnFirstUseAndKeepsListOrder) {
  RegisterComponents("Samples", {TGauge::StaticClass(), TTag::StaticClass()});
  RegisterComponents("Extra", {TBigGauge::StaticClass()});
  // Page names compare ignoring case, so SAMPLES adds to the existing page Samples and keeps its
  // first spelling. A class already on the page is not added again, and new classes are appended.
  RegisterComponents("SAMPLES", {TBigGauge::StaticClass(), TGauge::StaticClass()});
  const std::vector<TPalettePage>& pages = PalettePages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].name, "Samples");
  EXPECT_EQ(pages[0].classes, (std::vector<TClass>{TGauge::StaticClass(), TTag::StaticClass(),
                                                   TBigGauge::StaticClass()}));
  EXPECT_EQ(pages[1].name, "Extra");
  // Registered components are found by name, as form files name them.
  EXPECT_EQ(FindClass("tbiggauge"), TBigGauge::StaticClass());
}

TEST_F(DesignIntf, ResourcesAreFoundByNameInAnyLetterCase) {
  EXPECT_EQ(FindResource("TGAUGE"), nullptr);
  // Resources are byte vectors looked up regardless of letter case; registering under the same
  // name in another case replaces the bytes.
  RegisterResource("TGAUGE", {1, 2, 3});
  ASSERT_NE(FindResource("tgauge"), nullptr);
  EXPECT_EQ(*FindResource("tgauge"), (std::vector<uint8_t>{1, 2, 3}));
  RegisterResource("tGauge", {4});
  EXPECT_EQ(*FindResource("TGAUGE"), (std::vector<uint8_t>{4}));
}

TEST_F(DesignIntf, TheBaseEditOperationAsksTheDesigner) {
  TGauge gauge(nullptr);
  TDesigner designer;
  // The base Edit only reports the property name to the designer and does not mark it modified.
  CreatePropertyEditor(&designer, gauge, *gauge.ClassType()->FindProperty("Options"))->Edit();
  EXPECT_EQ(designer.EditedProperties(), std::vector<std::string>{"Options"});
  EXPECT_FALSE(designer.IsModified());
}

}  // namespace
}  // namespace kivo
