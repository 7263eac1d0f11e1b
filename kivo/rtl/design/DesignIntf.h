// The design interface: what a form designer offers the packages that extend it.
//
// A design-time package registers its components on pages of the component palette and binds
// editors to them: component editors (the commands of a component's context menu) by component
// class, property editors (how the object inspector shows, lists and changes a property) by
// property type, the class whose property it is (or any) and the property's name (or any). A
// host — a form designer, or a command-line tool — asks for the editor of a component or of each
// property of the selected objects and uses it. Everything works over the class model's
// published properties, so it serves every component, not only the system's own.
//
//   void Register() {
//     kivo::RegisterComponents("Samples", {TGauge::StaticClass()});
//     kivo::RegisterPropertyEditor(kivo::StringType(), TGauge::StaticClass(), "Unit",
//                                  kivo::EditorClass<TUnitProperty>());
//     kivo::RegisterComponentEditor(TGauge::StaticClass(), kivo::EditorClass<TGaugeEditor>());
//   }
//
//   // The host:
//   std::unique_ptr<kivo::TComponentEditor> editor = kivo::GetComponentEditor(gauge, designer);
//   for (int i = 0; i < editor->GetVerbCount(); ++i) std::puts(editor->GetVerb(i).c_str());
//
// Choosing an editor. Among the property-editor registrations that fit a property — same type
// (for a class type: the property's class is the registered class or descends from it), the
// property's object of the registered class or a descendant (or no class registered), the same
// name without regard to ASCII letter case (or no name registered) — the most specific wins: one
// with a class beats one without and the nearer class beats the farther; then one with a name
// beats one without; then the nearer type class; then the later registration. A property that
// no registration fits gets the standard editor of its kind. Among the component-editor
// registrations the one of the nearest ancestor class wins, the later one for the same class;
// a component without one gets `TDefaultEditor`, which has no commands.
//
// Editors are plain objects that the host creates for one use and frees; packages' editors keep
// no state of their own. Registrations and the palette live until ResetDesignRegistry (a host
// never calls it; tests do), and refer to classes and editor factories that must stay loaded:
// a host keeps the packages it loaded.
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Persistent.h"
#include "kivo/rtl/Set.h"

namespace kivo {

class TDesigner;
class TPropertyEditor;
class TComponentEditor;

// --- Property types

// The type of a published property as editors are registered for it: a kind and, for the kinds
// that hold an object (kObject, kComponent, kCollection, kStringList), its class.
struct TPropType {
  TPropKind kind = TPropKind::kString;
  TClass value_class = nullptr;  // the class kinds only; null otherwise

  // The type's name: the class name of a class type ("TMultiDictionary"), the kind's name
  // otherwise ("String", "Integer").
  std::string Name() const;
  // The type of `prop`.
  static TPropType Of(const TPropInfo& prop);
};

// The byte-string type.
TPropType StringType();
// The type of properties that hold a `T` or a descendant (an owned object, a reference, a
// collection or a string list alike).
template <class T>
TPropType ClassTypeInfo() {
  return TPropType{TPropKind::kObject, T::StaticClass()};
}

// A set of property kinds, to choose which properties GetComponentProperties enumerates.
using TTypeKinds = TSet<TPropKind>;
// The kinds of properties that hold an object.
TTypeKinds ClassTypeKinds();

// --- The designer

// The designer of one form (its root component): it is told when a package has changed the form,
// and runs the edit dialog of a property on request. A host derives from it to show what it can;
// this one records.
class TDesigner {
 public:
  // A designer of `root`, which may be null. Not owned; must outlive the designer.
  explicit TDesigner(TComponent* root = nullptr) : root_(root) {}
  virtual ~TDesigner() = default;
  TDesigner(const TDesigner&) = delete;
  TDesigner& operator=(const TDesigner&) = delete;

  TComponent* Root() const { return root_; }
  // Marks the form as changed, so that the host offers to save it.
  virtual void Modified() { modified_ = true; }
  // True once Modified has been called (until SetModified(false)).
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // Runs the dialog that edits the property that `editor` serves. A designer without such a
  // dialog records the property's name (EditedProperties) and changes nothing.
  virtual void EditProperty(TPropertyEditor& editor);
  // The names of the properties that EditProperty was asked to edit, in order.
  const std::vector<std::string>& EditedProperties() const { return edited_; }

 private:
  TComponent* root_;  // Not owned.
  bool modified_ = false;
  std::vector<std::string> edited_;
};

// A list of the selected objects.
class TDesignerSelections {
 public:
  TDesignerSelections() = default;

  // Adds `object` (not owned; must outlive the list's use); returns its index.
  int Add(TPersistent* object);
  int Count() const { return static_cast<int>(items_.size()); }
  TPersistent* Items(int index) const { return items_.at(static_cast<size_t>(index)); }

 private:
  std::vector<TPersistent*> items_;
};

// --- Property editors

// What a property editor offers the object inspector.
enum TPropertyAttribute {
  paValueList,              // a list of values (GetValues)
  paSubProperties,          // sub-properties to expand
  paDialog,                 // a dialog (Edit): the inspector shows a button
  paMultiSelect,            // stays editable when several objects are selected
  paAutoUpdate,             // SetValue on every change of the text
  paSortList,               // the value list is shown sorted
  paReadOnly,               // the text cannot be changed
  paRevertable,             // the value can be reverted to the inherited one
  paFullWidthName,          // the name takes the whole width
  paVolatileSubProperties,  // the sub-properties change when the value changes
};
using TPropertyAttributes = TSet<TPropertyAttribute>;
// The attribute's name ("paValueList").
const char* PropertyAttributeName(TPropertyAttribute attribute);
// Every attribute in `attributes`, in declaration order: "[paValueList,paSortList]".
std::string PropertyAttributesText(TPropertyAttributes attributes);

// A property, as the callback of GetComponentProperties sees it.
class IProperty {
 public:
  // The property's name.
  virtual std::string GetName() const = 0;
  // Runs the editor's edit operation.
  virtual void Edit() = 0;

 protected:
  ~IProperty() = default;
};

// One object and the property that an editor serves on it.
struct TPropTarget {
  TPersistent* instance = nullptr;  // not owned
  const TPropInfo* prop = nullptr;  // of the instance's class
};

// The editor of one property of one or more selected objects. The base edits every kind of
// property in the standard way: GetValue and SetValue work through the kind's text form, Edit
// asks the designer's dialog.
//
// The overridable operations, in their fixed slot order: GetAttributes, GetValue, SetValue,
// GetValues, Edit.
class TPropertyEditor : public TObject, public IProperty {
  KIVO_CLASS(TPropertyEditor, TObject)

  // An editor of `targets` (at least one; all of the same property), in `designer`'s form.
  // REQUIRES: the designer and the objects outlive the editor.
  TPropertyEditor(TDesigner* designer, std::vector<TPropTarget> targets);
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;

  // The attributes: paMultiSelect and paRevertable here.
  virtual TPropertyAttributes GetAttributes();
  // The value of the first object as text: a string as it is, an integer in decimal, a Boolean
  // "False"/"True", an enumeration value's name, a set "[a,b]", a float with the shortest
  // decimals, a component reference its name (empty for none), an event its method's name, an
  // object "(TClass)".
  virtual std::string GetValue();
  // Sets the property of every object from `value` (the same text forms), then tells the
  // designer. Read-only properties and object kinds are left as they are.
  // Throws: EConvertError for a text that is no value of the property.
  virtual void SetValue(const std::string& value);
  // Calls `proc` once for each value of the property's list: the names of an enumeration
  // ("False", "True" for a Boolean), nothing for other kinds.
  virtual void GetValues(const std::function<void(const std::string&)>& proc);
  // Runs the property's dialog: the designer's EditProperty.
  void Edit() override;

  // IProperty.
  std::string GetName() const override;

  TDesigner* Designer() const { return designer_; }
  // The number of objects edited.
  int PropCount() const { return static_cast<int>(targets_.size()); }
  // The object whose property is edited, by index (0 the first selected).
  TPersistent* GetComponent(int index) const;
  // The property's type information.
  TPropType GetPropType() const { return TPropType::Of(*targets_.front().prop); }
  const TPropInfo& PropInfo() const { return *targets_.front().prop; }
  // The value of an ordinal property (integer, Boolean, enumeration, set) of the first object.
  // Throws: EPropertyError for other kinds.
  int64_t GetOrdValue() const;
  // The object that an object-valued property of the first object holds (null for an empty
  // reference).
  // Throws: EPropertyError for other kinds.
  TObject* GetObjValue() const;
  // The string value of the first object. Throws: EPropertyError for other kinds.
  std::string GetStrValue() const;
  // Sets a string property of every object, then tells the designer.
  void SetStrValue(const std::string& value);
  // Tells the designer that the form changed.
  void Modified();

 private:
  TDesigner* designer_;  // may be null
  std::vector<TPropTarget> targets_;
};

// The base of editors of string properties: the value as it is, editable with several objects.
class TStringProperty : public TPropertyEditor {
  KIVO_CLASS(TStringProperty, TPropertyEditor)

  using TPropertyEditor::TPropertyEditor;

  // paMultiSelect and paRevertable.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
};

// The base of editors of properties that hold an object: the value "(TClass)", read-only, with
// sub-properties.
class TClassProperty : public TPropertyEditor {
  KIVO_CLASS(TClassProperty, TPropertyEditor)

  using TPropertyEditor::TPropertyEditor;

  // paMultiSelect, paSubProperties and paReadOnly.
  TPropertyAttributes GetAttributes() override;
  // "(" + the type's name + ")".
  std::string GetValue() override;
};

// How a property editor class is created: its class and a factory.
struct TPropertyEditorClass {
  TClass cls = nullptr;
  std::unique_ptr<TPropertyEditor> (*create)(TDesigner* designer,
                                             std::vector<TPropTarget> targets) = nullptr;
};
template <class E>
TPropertyEditorClass EditorClass() requires std::is_base_of_v<TPropertyEditor, E> {
  return {E::StaticClass(),
          [](TDesigner* designer,
             std::vector<TPropTarget> targets) -> std::unique_ptr<TPropertyEditor> {
            return std::make_unique<E>(designer, std::move(targets));
          }};
}

// Binds `editor` to the properties of type `type`, of objects of `component_class` or a
// descendant (null: any object), named `property_name` (empty: any name).
void RegisterPropertyEditor(TPropType type, TClass component_class, std::string property_name,
                            TPropertyEditorClass editor);
// The editor class chosen for `prop` of an object of class `instance_class` (see the file
// comment), or null when no registration fits.
const TPropertyEditorClass* FindPropertyEditor(TClass instance_class, const TPropInfo& prop);
// An editor of `prop` on `instance`: the registered one, or the standard editor of its kind.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner* designer, TPersistent& instance,
                                                      const TPropInfo& prop);

// Creates an editor for every published property of the selected objects whose kind is in
// `kinds` and calls `proc` once with each, in the order of the first object's properties; the
// editor is freed when `proc` returns. With several objects only the properties that all of
// them have (same name and type) and whose editor has paMultiSelect count. `filter`, when set,
// is asked about each editor first and skips those it answers false for.
void GetComponentProperties(const TDesignerSelections& selection, TTypeKinds kinds,
                            TDesigner* designer, const std::function<void(IProperty&)>& proc,
                            const std::function<bool(TPropertyEditor&)>& filter = nullptr);

// --- Component editors

// The editor of a component: the commands of its context menu and its double-click action.
//
// The overridable operations, in their fixed slot order: Edit, ExecuteVerb, GetVerb,
// GetVerbCount.
class TComponentEditor : public TObject {
  KIVO_CLASS(TComponentEditor, TObject)

  // The editor of `component` in `designer`'s form.
  // REQUIRES: both outlive the editor.
  TComponentEditor(TComponent* component, TDesigner* designer);
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;

  // The double-click action: the first command, when there is one.
  virtual void Edit();
  // Runs command `index`; the base does nothing.
  virtual void ExecuteVerb(int index);
  // The menu text of command `index`; the base has none: the empty text.
  virtual std::string GetVerb(int index);
  // The number of commands; 0 here.
  virtual int GetVerbCount();

  // The edited component.
  TComponent* Component() const { return component_; }
  // The designer of the component's form.
  TDesigner* GetDesigner() const { return designer_; }

 private:
  TComponent* component_;
  TDesigner* designer_;
};

// The editor of components without a registered one: no commands.
class TDefaultEditor : public TComponentEditor {
  KIVO_CLASS(TDefaultEditor, TComponentEditor)

  using TComponentEditor::TComponentEditor;
};

struct TComponentEditorClass {
  TClass cls = nullptr;
  std::unique_ptr<TComponentEditor> (*create)(TComponent* component, TDesigner* designer) = nullptr;
};
template <class E>
TComponentEditorClass ComponentEditorClass() requires std::is_base_of_v<TComponentEditor, E> {
  return {E::StaticClass(),
          [](TComponent* component, TDesigner* designer) -> std::unique_ptr<TComponentEditor> {
            return std::make_unique<E>(component, designer);
          }};
}

// Binds `editor` to the components of `component_class` and its descendants.
void RegisterComponentEditor(TClass component_class, TComponentEditorClass editor);
// The editor of `component`: of the nearest registered ancestor class, or a TDefaultEditor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TDesigner* designer);

// --- The component palette

// One page of the palette: its name and its classes in registration order.
struct TPalettePage {
  std::string name;
  std::vector<TClass> classes;
};

// Puts `classes` on the palette page named `page` (letter case ignored), created at the end when
// there is none yet, after the classes it has, in list order; a class already on the page stays
// where it is. Registers each class by name too (form files name them).
// Throws: Exception "A class named TX already exists" as RegisterClass.
void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes);
// The pages in creation order.
const std::vector<TPalettePage>& PalettePages();

// Design-time resources by name (letter case ignored): the palette bitmap of a class is the
// resource named after the class in capital letters. A package registers its resources when the
// host loads it. A name registered again takes the new bytes.
void RegisterResource(std::string name, std::vector<uint8_t> bytes);
// The bytes of the resource, or null. The pointer stays valid until the name is registered again
// or the registry is reset.
const std::vector<uint8_t>* FindResource(std::string_view name);

// Forgets every palette page, editor registration and resource (tests run Register again).
void ResetDesignRegistry();

}  // namespace kivo
