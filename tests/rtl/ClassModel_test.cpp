/*
 * Exercises the runtime class model: class names and parents, inheritance checks, a
 * case-insensitive class registry with factories, and published properties, defaults and events.
 * Each test class declares itself with KIVO_CLASS, and its KIVO_DEFINE_CLASS block publishes
 * properties and methods through the builder `b`. The tests then mostly reach values through the
 * TPropInfo and TMethodInfo records that FindProperty and FindMethod return, not through the typed
 * getters. TWideWidget redeclares an inherited property to test how redeclaration and ordering
 * interact. TTestForm publishes handlers so that events can be bound by name.
 */
#include "kivo/rtl/ClassModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// Both enums rely on their default ordinals 0, 1 and 2, which the property accessors carry as
// plain integers.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TStyle { stBold, stItalic, stUnderline };
// The name lists run in ordinal order, so NameOf(taCenter), that is NameOf(2), gives "taCenter";
// OrdinalOf ignores case and returns -1 for an unknown name, as the accessor test checks.
const TEnumInfo kAlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo kStyleInfo{"TStyle", {"stBold", "stItalic", "stUnderline"}};

// A persistent object used as an object-valued property of TWidget; it has one published integer,
// Level.
class TOptions : public TPersistent {
  KIVO_CLASS(TOptions, TPersistent)
  int Level() const { return level_; }
  void SetLevel(int v) { level_ = v; }
  // As<TOptions> yields null when the source is not a TOptions, so any other source goes to the
  // inherited Assign.
  void Assign(const TPersistent* source) override {
    if (const auto* o = As<TOptions>(source)) {
      level_ = o->level_;
    } else {
      Inherited::Assign(source);
    }
  }

 private:
  int level_ = 0;
};
// `b` is the class builder; each call publishes one property under its name, with its getter and
// setter.
KIVO_DEFINE_CLASS(TOptions) { b.Integer("Level", &TOptions::Level, &TOptions::SetLevel); }

// An item class with no published properties; an empty definition still registers it and lets
// collections create it (CanCreateItem is true).
class TLine : public TCollectionItem {
  KIVO_CLASS(TLine, TCollectionItem)
  using TCollectionItem::TCollectionItem;
};
KIVO_DEFINE_CLASS(TLine) {}

// A component with one property of every kind.
class TWidget : public TComponent {
  KIVO_CLASS(TWidget, TComponent)

  explicit TWidget(TComponent* owner) : TComponent(owner), lines_(this, TLine::StaticClass()) {}

  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; }
  TSet<TStyle> Style() const { return style_; }
  void SetStyle(TSet<TStyle> v) { style_ = v; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  // Returns the address of the owned member. The const_cast lets a const getter hand out a
  // writable object to the property accessors.
  TOptions* Options() const { return const_cast<TOptions*>(&options_); }
  // Copies into the owned TOptions through Assign instead of storing `v`, so Options() keeps the
  // same address after a write.
  void SetOptions(TOptions* v) { options_.Assign(v); }
  // lines_ is built with this widget as owner and TLine as its item class; SetLines copies items
  // in through Assign, as SetOptions does.
  TOwnedCollection* Lines() const { return const_cast<TOwnedCollection*>(&lines_); }
  void SetLines(TOwnedCollection* v) { lines_.Assign(v); }
  TWidget* Buddy() const { return buddy_; }
  void SetBuddy(TWidget* v) { buddy_ = v; }

  TNotifyEvent OnClick;
  // OnMeasure returns its result through the int& argument, which a bound handler fills in.
  TEvent<void(TObject*, int&)> OnMeasure;

 private:
  int width_ = 0;
  bool visible_ = true;
  TAlignment alignment_ = taLeftJustify;
  TSet<TStyle> style_;
  std::string caption_;
  double ratio_ = 0;
  TOptions options_;
  TOwnedCollection lines_;
  TWidget* buddy_ = nullptr;
};

// The order of these calls is the order Properties() reports after the inherited Name and Tag.
// Width declares no default, so IsDefault is false for it at any value, while Visible, Alignment
// and Style get explicit ones.
KIVO_DEFINE_CLASS(TWidget) {
  b.Integer("Width", &TWidget::Width, &TWidget::SetWidth);
  b.Boolean("Visible", &TWidget::Visible, &TWidget::SetVisible).Default(true);
  b.Enumeration("Alignment", kAlignmentInfo, &TWidget::Alignment, &TWidget::SetAlignment)
      .Default(taLeftJustify);
  b.Set("Style", kStyleInfo, &TWidget::Style, &TWidget::SetStyle).Default(TSet<TStyle>{});
  b.String("Caption", &TWidget::Caption, &TWidget::SetCaption);
  b.Float("Ratio", &TWidget::Ratio, &TWidget::SetRatio);
  b.Object("Options", &TWidget::Options, &TWidget::SetOptions);
  b.Collection("Lines", &TWidget::Lines, &TWidget::SetLines);
  b.Component("Buddy", &TWidget::Buddy, &TWidget::SetBuddy);
  b.Event("OnClick", &TWidget::OnClick);
  b.Event("OnMeasure", &TWidget::OnMeasure);
}

// A derived class that declares Width again with a default, and adds one property.
class TWideWidget : public TWidget {
  // Redeclaring Width replaces the inherited entry in its old position and adds the default 100.
  // Depth always reads 7 and ignores writes; Stored(false) makes IsStored report false for it.
  KIVO_CLASS(TWideWidget, TWidget)
  using TWidget::TWidget;
  int Depth() const { return 7; }
  void SetDepth(int) {}
};
KIVO_DEFINE_CLASS(TWideWidget) {
  b.Integer("Width", &TWideWidget::Width, &TWideWidget::SetWidth).Default(100);
  b.Integer("Depth", &TWideWidget::Depth, &TWideWidget::SetDepth).Stored(false);
}

// A form that publishes methods for event binding.
class TTestForm : public TComponent {
  KIVO_CLASS(TTestForm, TComponent)
  using TComponent::TComponent;
  // ButtonClick has the (TObject*) shape of TNotifyEvent and records each sender, so a test can
  // check who raised OnClick.
  void ButtonClick(TObject* sender) { clicked_by.push_back(sender); }
  // Matches OnMeasure's (TObject*, int&) signature and always answers 42; it does not match
  // OnClick, which the binding test uses to provoke a signature error.
  void Measure(TObject*, int& size) { size = 42; }
  std::vector<TObject*> clicked_by;
};
KIVO_DEFINE_CLASS(TTestForm) {
  b.Method("ButtonClick", &TTestForm::ButtonClick);
  b.Method("Measure", &TTestForm::Measure);
}

// Reduces a property list to its names so that a whole ordering can be compared in one
// expectation.
std::vector<std::string> Names(const std::vector<const TPropInfo*>& props) {
  std::vector<std::string> out;
  for (const TPropInfo* p : props) out.push_back(p->name);
  return out;
}

TEST(ClassModel, ClassNamesParentsAndInheritance) {
  TWideWidget w(nullptr);
  EXPECT_EQ(w.ClassName(), "TWideWidget");
  EXPECT_EQ(w.ClassType(), TWideWidget::StaticClass());
  EXPECT_EQ(w.ClassType()->Parent(), TWidget::StaticClass());
  EXPECT_TRUE(w.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(w.InheritsFrom(TObject::StaticClass()));
  EXPECT_TRUE(w.InheritsFrom(TWideWidget::StaticClass()));
  EXPECT_FALSE(w.InheritsFrom(TCollection::StaticClass()));
  // A null class is never an ancestor.
  EXPECT_FALSE(w.InheritsFrom(nullptr));
  // InheritsFrom only looks upward: an ancestor does not inherit from its descendant.
  EXPECT_FALSE(TWidget::StaticClass()->InheritsFrom(TWideWidget::StaticClass()));
  EXPECT_EQ(TObject::StaticClass()->Parent(), nullptr);
  EXPECT_EQ(As<TWidget>(static_cast<TObject*>(&w)), &w);
  EXPECT_EQ(As<TCollection>(static_cast<TObject*>(&w)), nullptr);
}

TEST(ClassModel, FindClassIgnoresCaseAndKnowsThePlatformClasses) {
  for (const char* name : {"TObject", "TPersistent", "TComponent", "TCollection",
                           "TOwnedCollection", "TCollectionItem", "TList", "TStrings",
                           "TStringList", "TStream", "TMemoryStream", "TFileStream"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(FindClass(name), nullptr);
    EXPECT_EQ(FindClass(name)->Name(), name);
  }
  EXPECT_EQ(FindClass("TComponent"), TComponent::StaticClass());
  EXPECT_EQ(FindClass("tcomponent"), TComponent::StaticClass());
  EXPECT_EQ(FindClass("TWIDGET"), TWidget::StaticClass());  // registered by its definition
  // FindClass answers null for an unknown name, while GetClass raises EClassNotFound with the name
  // in the message.
  EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
  EXPECT_TRUE(
      Raises<EClassNotFound>([&] { GetClass("TNoSuchClass"); }, "Class TNoSuchClass not found"));
  // Unregistering removes the name from lookup; registering the same class again restores it, and
  // a repeat registration of that class changes nothing.
  UnRegisterClass(TWideWidget::StaticClass());
  EXPECT_EQ(FindClass("TWideWidget"), nullptr);
  RegisterClass(TWideWidget::StaticClass());
  RegisterClass(TWideWidget::StaticClass());  // again: nothing happens
  EXPECT_EQ(FindClass("twidewidget"), TWideWidget::StaticClass());
}

TEST(ClassModel, AnotherClassWithATakenNameIsRefused) {
  // A separate TClassInfo under an existing name, with a different parent. Registering it must
  // fail and leave the original TWidget entry in place.
  static TClassInfo impostor("TWidget", TComponent::StaticClass());
  EXPECT_TRUE(
      Raises<Exception>([&] { RegisterClass(&impostor); }, "A class named TWidget already exists"));
  EXPECT_EQ(FindClass("TWidget"), TWidget::StaticClass());
}

// CanCreateComponent and CanCreateItem tell whether a class has a component or an item factory.
// CreateComponent inserts the new component into its owner, so it shows up as Components(0). For a
// class without a component factory it raises EComponentError.
TEST(ClassModel, FactoriesOnlyWhereAClassCanBeCreated) {
  EXPECT_TRUE(TWidget::StaticClass()->CanCreateComponent());
  EXPECT_FALSE(TWidget::StaticClass()->CanCreateItem());
  EXPECT_TRUE(TLine::StaticClass()->CanCreateItem());
  EXPECT_FALSE(TOptions::StaticClass()->CanCreateComponent());
  TComponent owner(nullptr);
  TComponent* w = GetClass("TWideWidget")->CreateComponent(&owner);
  EXPECT_EQ(w->ClassName(), "TWideWidget");
  EXPECT_EQ(owner.Components(0), w);
  EXPECT_TRUE(Raises<EComponentError>([&] { TOptions::StaticClass()->CreateComponent(&owner); },
                                      "Class TOptions cannot be created"));
}

// TWidget reports 2 inherited properties and 11 of its own, 13 in all. TWideWidget reaches 14: its
// redeclared Width takes no new slot, and only Depth is appended at the end.
TEST(ClassModel, PropertiesInDeclarationOrderAncestorsFirst) {
  EXPECT_EQ(
      Names(TWidget::StaticClass()->Properties()),
      (std::vector<std::string>{"Name", "Tag", "Width", "Visible", "Alignment", "Style", "Caption",
                                "Ratio", "Options", "Lines", "Buddy", "OnClick", "OnMeasure"}));
  // A property declared again keeps its place; the new declaration is the one found.
  const auto props = TWideWidget::StaticClass()->Properties();
  EXPECT_EQ(props.size(), 14u);
  EXPECT_EQ(props[2]->name, "Width");
  EXPECT_EQ(props[2]->owner, TWideWidget::StaticClass());
  EXPECT_EQ(props.back()->name, "Depth");
  // FindProperty ignores case and returns the newest declaration, which is why the default of 100
  // is visible here.
  EXPECT_EQ(TWideWidget::StaticClass()->FindProperty("width")->default_ordinal, 100);
  EXPECT_EQ(TWideWidget::StaticClass()->FindProperty("Nope"), nullptr);
}

// The TPropInfo accessors are type-erased. Integers, booleans (0 or 1), enumerations (ordinal) and
// sets (bitmask) all go through get_ordinal and set_ordinal. Strings, floats, objects and methods
// each have their own pair.
TEST(ClassModel, PropertyKindsAndAccessors) {
  TWidget w(nullptr);
  TWidget buddy(nullptr);
  TClass cls = w.ClassType();
  struct Row {
    const char* name;
    TPropKind kind;
  } rows[] = {
      {"Width", TPropKind::kInteger},         {"Visible", TPropKind::kBoolean},
      {"Alignment", TPropKind::kEnumeration}, {"Style", TPropKind::kSet},
      {"Caption", TPropKind::kString},        {"Ratio", TPropKind::kFloat},
      {"Options", TPropKind::kObject},        {"Lines", TPropKind::kCollection},
      {"Buddy", TPropKind::kComponent},       {"OnClick", TPropKind::kEvent},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(cls->FindProperty(r.name), nullptr);
    EXPECT_EQ(cls->FindProperty(r.name)->kind, r.kind);
    EXPECT_FALSE(cls->FindProperty(r.name)->IsReadOnly());
  }
  cls->FindProperty("Width")->set_ordinal(w, 12);
  cls->FindProperty("Visible")->set_ordinal(w, 0);
  cls->FindProperty("Alignment")->set_ordinal(w, taCenter);
  // Sets travel as the raw bits of TSet, so {stBold, stUnderline} reaches SetStyle as one integer.
  cls->FindProperty("Style")->set_ordinal(w, TSet<TStyle>{stBold, stUnderline}.Bits());
  cls->FindProperty("Caption")->set_string(w, "OK");
  cls->FindProperty("Ratio")->set_float(w, 0.5);
  cls->FindProperty("Buddy")->set_object(w, &buddy);
  EXPECT_EQ(w.Width(), 12);
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.Alignment(), taCenter);
  EXPECT_TRUE(w.Style().Contains(stUnderline));
  EXPECT_FALSE(w.Style().Contains(stItalic));
  EXPECT_EQ(w.Caption(), "OK");
  EXPECT_EQ(w.Ratio(), 0.5);
  EXPECT_EQ(w.Buddy(), &buddy);
  EXPECT_EQ(cls->FindProperty("Alignment")->get_ordinal(w), taCenter);
  EXPECT_EQ(kAlignmentInfo.NameOf(cls->FindProperty("Alignment")->get_ordinal(w)), "taCenter");
  EXPECT_EQ(kAlignmentInfo.OrdinalOf("TACENTER"), taCenter);
  EXPECT_EQ(kAlignmentInfo.OrdinalOf("taNone"), -1);
  EXPECT_EQ(cls->FindProperty("Options")->get_object(w), w.Options());
  // value_class is the declared class of an object, collection or component property, taken from
  // the getter's pointer type.
  EXPECT_EQ(cls->FindProperty("Options")->value_class(), TOptions::StaticClass());
  EXPECT_EQ(cls->FindProperty("Lines")->value_class(), TOwnedCollection::StaticClass());
  EXPECT_EQ(cls->FindProperty("Buddy")->value_class(), TWidget::StaticClass());

  // Writing an owned sub-object copies into it; the owned object stays.
  TOptions source;
  source.SetLevel(3);
  // The Options setter copies Level through Assign, so the widget keeps its own TOptions and
  // `source` stays separate.
  cls->FindProperty("Options")->set_object(w, &source);
  EXPECT_EQ(w.Options()->Level(), 3);
  EXPECT_NE(w.Options(), &source);
}

// IsDefault compares the current value with the declared default. Strings without one count as
// default when empty and floats when 0, while object-valued properties never count as default.
TEST(ClassModel, DefaultsAndStoredDecideWhatIsWritten) {
  TWideWidget w(nullptr);
  TClass cls = w.ClassType();
  struct Row {
    const char* name;
    bool is_default;
  } rows[] = {
      {"Tag", true},      // 0 is its default
      {"Width", false},   // 0, but the redeclared default is 100
      {"Visible", true},  // true by default
      {"Alignment", true}, {"Style", true}, {"Caption", true},  // strings default to empty
      {"Ratio", true},                                          // floats to 0
      {"Options", false},                                       // object-valued: no default
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(cls->FindProperty(r.name)->IsDefault(w), r.is_default);
  }
  w.SetWidth(100);
  w.SetCaption("x");
  EXPECT_TRUE(cls->FindProperty("Width")->IsDefault(w));
  EXPECT_FALSE(cls->FindProperty("Caption")->IsDefault(w));
  // Name is never stored, and Depth is excluded by its Stored(false).
  EXPECT_FALSE(cls->FindProperty("Name")->IsStored(w));
  EXPECT_FALSE(cls->FindProperty("Depth")->IsStored(w));
  EXPECT_TRUE(cls->FindProperty("Width")->IsStored(w));
  // An ordinal property without a declared default is always written.
  EXPECT_FALSE(TWidget::StaticClass()->FindProperty("Width")->IsDefault(w));
}

// Binding goes through published methods. FindMethod ignores case, set_method checks the method's
// signature against the event's, and get_method reports the bound method's name.
TEST(ClassModel, EventsBindToPublishedMethodsByName) {
  TTestForm form(nullptr);
  // Owned by `form`, which destroys it when the form goes out of scope.
  auto* w = new TWidget(&form);
  const TPropInfo* on_click = w->ClassType()->FindProperty("OnClick");
  const TMethodInfo* method = form.ClassType()->FindMethod("buttonclick");
  ASSERT_NE(method, nullptr);
  // The event is bound to this form instance together with the method record, so calling OnClick
  // runs form.ButtonClick.
  on_click->set_method(*w, &form, method);
  EXPECT_EQ(on_click->get_method(*w), "ButtonClick");
  w->OnClick(w);
  EXPECT_EQ(form.clicked_by, std::vector<TObject*>{w});

  const TPropInfo* on_measure = w->ClassType()->FindProperty("OnMeasure");
  on_measure->set_method(*w, &form, form.ClassType()->FindMethod("Measure"));
  int size = 0;
  w->OnMeasure(w, size);
  EXPECT_EQ(size, 42);

  // A signature mismatch raises EPropertyError and leaves the previous binding untouched, as the
  // next check shows.
  EXPECT_TRUE(Raises<EPropertyError>(
      [&] { on_click->set_method(*w, &form, form.ClassType()->FindMethod("Measure")); },
      "Method Measure does not match the signature of event OnClick"));
  EXPECT_EQ(on_click->get_method(*w), "ButtonClick");

  // Bound in code: no method name to write; cleared: unbound.
  w->OnClick = [](TObject*) {};
  // A handler assigned directly in code has no published name, so get_method gives an empty
  // string.
  EXPECT_EQ(on_click->get_method(*w), "");
  // Passing a null method clears the event, so the handler tests false afterwards.
  on_click->set_method(*w, &form, nullptr);
  EXPECT_FALSE(static_cast<bool>(w->OnClick));
  EXPECT_EQ(form.ClassType()->FindMethod("Nope"), nullptr);
}

}  // namespace
}  // namespace kivo
