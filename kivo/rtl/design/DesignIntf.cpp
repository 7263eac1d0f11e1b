/*
 * Keeps one process-wide registry of palette pages, property-editor and component-editor
 * registrations and named resources, and builds editors from it. Property editors read and write
 * published properties only through the TPropInfo accessors of their targets, converting each kind
 * to and from a text form. FindPropertyEditor ranks the fitting registrations by a three-part
 * score, and NewPropertyEditor falls back to a standard editor when none fits.
 * GetComponentProperties pairs each property of the first selected object with the same property
 * on every other object, then hands one editor per property to the caller. GetComponentEditor
 * picks the registration of the nearest ancestor class.
 */
#include "kivo/rtl/design/DesignIntf.h"

#include <charconv>
#include <tuple>
#include <utility>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Format.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TPropertyEditor) {}
KIVO_DESCRIBE_CLASS(TStringProperty) {}
KIVO_DESCRIBE_CLASS(TClassProperty) {}
KIVO_DESCRIBE_CLASS(TComponentEditor) {}
KIVO_DESCRIBE_CLASS(TDefaultEditor) {}

namespace {

// The four kinds whose property holds an object; TPropType keeps a value class only for these.
bool IsClassKind(TPropKind kind) {
  return kind == TPropKind::kObject || kind == TPropKind::kComponent ||
         kind == TPropKind::kCollection || kind == TPropKind::kStringList;
}

// The kinds read and written through get_ordinal and set_ordinal.
bool IsOrdinalKind(TPropKind kind) {
  return kind == TPropKind::kInteger || kind == TPropKind::kBoolean ||
         kind == TPropKind::kEnumeration || kind == TPropKind::kSet;
}

// The number of parent steps from `cls` up to `ancestor`; -1 when `cls` does not descend from it.
int Distance(TClass cls, TClass ancestor) {
  int steps = 0;
  // Steps start at 0, so `cls == ancestor` gives 0 and its parent gives 1; a null `cls` or a null
  // `ancestor` never matches and gives -1.
  for (TClass c = cls; c != nullptr; c = c->Parent(), ++steps) {
    if (c == ancestor) return steps;
  }
  return -1;
}

// A null component_class or an empty property_name fits any object or any name in
// FindPropertyEditor.
struct TPropertyRegistration {
  TPropType type;
  TClass component_class;
  std::string property_name;
  TPropertyEditorClass editor;
};

struct TComponentRegistration {
  TClass component_class;
  TComponentEditorClass editor;
};

struct TResource {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Each list keeps registration order, which the "later registration wins" rules of
// FindPropertyEditor and GetComponentEditor rely on.
struct TDesignRegistry {
  std::vector<TPalettePage> pages;
  std::vector<TPropertyRegistration> property_editors;
  std::vector<TComponentRegistration> component_editors;
  // unique_ptr keeps the bytes' address when the list grows.
  std::vector<std::unique_ptr<TResource>> resources;
};

// Created on first use; ResetDesignRegistry replaces its contents, and a push_back onto
// property_editors or component_editors can move their elements, so pointers into them last only
// until the next registration.
TDesignRegistry& Registry() {
  static TDesignRegistry registry;
  return registry;
}

std::string FloatText(double value) {
  char buffer[64];
  // std::to_chars without a format gives the shortest text that reads back to the same double,
  // e.g. 0.1 gives "0.1".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Bit i set means names[i] is in the set; bits past the names or past 63 are ignored. With names
// {a,b,c}, bits 5 (binary 101) give "[a,c]" and 0 gives "[]".
std::string SetText(const TPropInfo& prop, int64_t bits) {
  std::string text = "[";
  const auto& names = prop.enum_info->names;
  for (size_t i = 0; i < names.size() && i < 64; ++i) {
    if ((static_cast<uint64_t>(bits) >> i & 1) == 0) continue;
    // A size above 1 means a name already follows the '[', so commas go only between names.
    if (text.size() > 1) text += ',';
    text += names[i];
  }
  return text + "]";
}

// The brackets are optional and spaces around each item are trimmed: "[a, c]" with names {a,b,c}
// gives 1|4 = 5, and "[]" gives 0.
int64_t ParseSet(const TPropInfo& prop, std::string_view text) {
  std::string_view body = text;
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']')
    body = body.substr(1, body.size() - 2);
  uint64_t bits = 0;
  while (!body.empty()) {
    const size_t comma = body.find(',');
    std::string_view item = body.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    const int ordinal = prop.enum_info->OrdinalOf(item);
    // An ordinal of 64 or more cannot be a bit of the 64-bit mask, so it is rejected like an
    // unknown name.
    if (ordinal < 0 || ordinal >= 64)
      throw EConvertError(
          Format("'%s' is not a valid value of %s", {std::string(item), prop.name}));
    bits |= uint64_t{1} << ordinal;
    // The last item has no comma; substr(0, npos) has already taken the rest of the body.
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return static_cast<int64_t>(bits);
}

}  // namespace

// --- Property types

std::string TPropType::Name() const {
  // A class kind without a known class falls back to the kind's name.
  if (IsClassKind(kind) && value_class != nullptr) return value_class->Name();
  return PropKindName(kind);
}

TPropType TPropType::Of(const TPropInfo& prop) {
  TPropType type;
  type.kind = prop.kind;
  // value_class is called here, and only for the class kinds, so other kinds keep a null class.
  if (IsClassKind(prop.kind) && prop.value_class != nullptr) type.value_class = prop.value_class();
  return type;
}

TPropType StringType() { return TPropType{TPropKind::kString, nullptr}; }

TTypeKinds ClassTypeKinds() {
  return TTypeKinds{TPropKind::kObject, TPropKind::kComponent, TPropKind::kCollection,
                    TPropKind::kStringList};
}

// --- The designer

void TDesigner::EditProperty(TPropertyEditor& editor) { edited_.push_back(editor.GetName()); }

int TDesignerSelections::Add(TPersistent* object) {
  // No duplicate check: the same object can be added twice and gets a new index.
  items_.push_back(object);
  return static_cast<int>(items_.size()) - 1;
}

// --- Property editors

const char* PropertyAttributeName(TPropertyAttribute attribute) {
  // Indexed by the enumerator's value, so this order must match the declaration of
  // TPropertyAttribute; there is no range check.
  static const char* const names[] = {"paValueList",     "paSubProperties",
                                      "paDialog",        "paMultiSelect",
                                      "paAutoUpdate",    "paSortList",
                                      "paReadOnly",      "paRevertable",
                                      "paFullWidthName", "paVolatileSubProperties"};
  return names[attribute];
}

std::string PropertyAttributesText(TPropertyAttributes attributes) {
  std::string text = "[";
  for (int a = paValueList; a <= paVolatileSubProperties; ++a) {
    const auto attribute = static_cast<TPropertyAttribute>(a);
    if (!attributes.Contains(attribute)) continue;
    if (text.size() > 1) text += ',';
    text += PropertyAttributeName(attribute);
  }
  return text + "]";
}

TPropertyEditor::TPropertyEditor(TDesigner* designer, std::vector<TPropTarget> targets)
    : designer_(designer), targets_(std::move(targets)) {}

TPropertyAttributes TPropertyEditor::GetAttributes() {
  // A read-only enumeration ends as paValueList, paMultiSelect, paSortList, paReadOnly and
  // paRevertable.
  TPropertyAttributes attributes{paMultiSelect, paRevertable};
  const TPropInfo& prop = PropInfo();
  if (prop.kind == TPropKind::kEnumeration || prop.kind == TPropKind::kBoolean)
    attributes = attributes + TPropertyAttributes{paValueList, paSortList};
  // This replaces the set rather than adding to it, so owned objects, collections and string lists
  // lose paRevertable; component references keep the base set.
  if (IsClassKind(prop.kind) && prop.kind != TPropKind::kComponent)
    attributes = TPropertyAttributes{paMultiSelect, paSubProperties, paReadOnly};
  if (prop.IsReadOnly()) attributes = attributes + TPropertyAttributes{paReadOnly};
  return attributes;
}

std::string TPropertyEditor::GetValue() {
  const TPropInfo& prop = PropInfo();
  // Only the first target is read, even when several objects are edited.
  const TObject& object = *targets_.front().instance;
  switch (prop.kind) {
    case TPropKind::kInteger:
      return IntToStr(prop.get_ordinal(object));
    case TPropKind::kBoolean:
      return prop.get_ordinal(object) != 0 ? "True" : "False";
    case TPropKind::kEnumeration:
      return prop.enum_info->NameOf(prop.get_ordinal(object));
    case TPropKind::kSet:
      return SetText(prop, prop.get_ordinal(object));
    case TPropKind::kString:
      return prop.get_string(object);
    case TPropKind::kFloat:
      return FloatText(prop.get_float(object));
    case TPropKind::kComponent: {
      const auto* component = As<TComponent>(prop.get_object(object));
      return component != nullptr ? component->Name() : std::string();
    }
    case TPropKind::kEvent:
      return prop.get_method(object);
    case TPropKind::kObject:
    case TPropKind::kCollection:
    case TPropKind::kStringList:
      // Objects, collections and string lists have no text value; they fall through to "(TClass)".
      break;
  }
  return "(" + GetPropType().Name() + ")";
}

void TPropertyEditor::SetValue(const std::string& value) {
  const TPropInfo& prop = PropInfo();
  // Read-only is checked on the first target's property only.
  if (prop.IsReadOnly()) return;
  for (const TPropTarget& target : targets_) {
    // Each object's own property: the selected objects may be of different classes.
    const TPropInfo& p = *target.prop;
    TObject& object = *target.instance;
    switch (p.kind) {
      case TPropKind::kInteger:
        p.set_ordinal(object, StrToInt64(value));
        break;
      case TPropKind::kBoolean:
      case TPropKind::kEnumeration: {
        int ordinal = -1;
        if (p.kind == TPropKind::kBoolean) {
          // SameText ignores case, so "true" and "TRUE" both give 1; any other text leaves -1 and
          // throws below.
          if (SameText(value, "False")) ordinal = 0;
          if (SameText(value, "True")) ordinal = 1;
        } else {
          ordinal = p.enum_info->OrdinalOf(value);
        }
        // A throw here leaves the earlier targets already changed and skips Modified.
        if (ordinal < 0)
          throw EConvertError(Format("'%s' is not a valid value of %s", {value, p.name}));
        p.set_ordinal(object, ordinal);
        break;
      }
      case TPropKind::kSet:
        p.set_ordinal(object, ParseSet(p, value));
        break;
      case TPropKind::kString:
        p.set_string(object, value);
        break;
      case TPropKind::kFloat: {
        double number = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole text must be consumed: "1.5x" is rejected, and std::from_chars accepts no
        // leading space or '+'.
        if (result.ec != std::errc() || result.ptr != value.data() + value.size())
          throw EConvertError(Format("'%s' is not a valid floating point value", {value}));
        p.set_float(object, number);
        break;
      }
      default:
        // Returns without calling Modified, so the designer is not told.
        return;  // objects, references and events are not set from text here
    }
  }
  Modified();
}

void TPropertyEditor::GetValues(const std::function<void(const std::string&)>& proc) {
  const TPropInfo& prop = PropInfo();
  if (prop.kind == TPropKind::kBoolean) {
    proc("False");
    proc("True");
  } else if (prop.kind == TPropKind::kEnumeration) {
    // The names come in ordinal order; other kinds call `proc` not at all.
    for (const std::string& name : prop.enum_info->names) proc(name);
  }
}

void TPropertyEditor::Edit() {
  // With a null designer Edit does nothing.
  if (designer_ != nullptr) designer_->EditProperty(*this);
}

std::string TPropertyEditor::GetName() const { return PropInfo().name; }

TPersistent* TPropertyEditor::GetComponent(int index) const {
  // at() throws std::out_of_range for an index outside the targets.
  return targets_.at(static_cast<size_t>(index)).instance;
}

int64_t TPropertyEditor::GetOrdValue() const {
  const TPropInfo& prop = PropInfo();
  // Any other kind ends in detail::ThrowPropKind before a getter runs.
  if (!IsOrdinalKind(prop.kind)) detail::ThrowPropKind(prop, "ordinal");
  return prop.get_ordinal(*targets_.front().instance);
}

TObject* TPropertyEditor::GetObjValue() const {
  const TPropInfo& prop = PropInfo();
  if (!IsClassKind(prop.kind)) detail::ThrowPropKind(prop, "object");
  return prop.get_object(*targets_.front().instance);
}

std::string TPropertyEditor::GetStrValue() const {
  const TPropInfo& prop = PropInfo();
  if (prop.kind != TPropKind::kString) detail::ThrowPropKind(prop, "string");
  return prop.get_string(*targets_.front().instance);
}

void TPropertyEditor::SetStrValue(const std::string& value) {
  const TPropInfo& prop = PropInfo();
  if (prop.kind != TPropKind::kString) detail::ThrowPropKind(prop, "string");
  // As in SetValue, only the first target decides read-only; every target is then written.
  if (prop.IsReadOnly()) return;
  for (const TPropTarget& target : targets_) target.prop->set_string(*target.instance, value);
  Modified();
}

void TPropertyEditor::Modified() {
  // Editors made without a designer change values without telling anyone.
  if (designer_ != nullptr) designer_->Modified();
}

TPropertyAttributes TStringProperty::GetAttributes() {
  return TPropertyAttributes{paMultiSelect, paRevertable};
}

std::string TStringProperty::GetValue() { return GetStrValue(); }

void TStringProperty::SetValue(const std::string& value) { SetStrValue(value); }

TPropertyAttributes TClassProperty::GetAttributes() {
  return TPropertyAttributes{paMultiSelect, paSubProperties, paReadOnly};
}

std::string TClassProperty::GetValue() { return "(" + GetPropType().Name() + ")"; }

void RegisterPropertyEditor(TPropType type, TClass component_class, std::string property_name,
                            TPropertyEditorClass editor) {
  // Appended, so among equal scores this registration beats every earlier one.
  Registry().property_editors.push_back({type, component_class, std::move(property_name), editor});
}

const TPropertyEditorClass* FindPropertyEditor(TClass instance_class, const TPropInfo& prop) {
  // Example: registrations A (StringType, null, "") and B (StringType, TGauge, "Unit"). For
  // TGauge's string property "Unit", A scores {1<<20, 1, 0} and B scores {0, 0, 0}, so B wins.
  const TPropType type = TPropType::Of(prop);
  const TPropertyEditorClass* best = nullptr;
  // Lower is more specific: class distance (a registration without class after every class),
  // then unnamed after named, then the type class's distance.
  struct Score {
    int class_distance;
    int unnamed;
    int type_distance;
    bool operator<=(const Score& o) const {
      return std::tie(class_distance, unnamed, type_distance) <=
             std::tie(o.class_distance, o.unnamed, o.type_distance);
    }
  } best_score{};
  // A distance larger than any real class chain, so a class-less registration ranks after every
  // class match.
  constexpr int kAnyClass = 1 << 20;
  for (const TPropertyRegistration& r : Registry().property_editors) {
    int type_distance = 0;
    // The registered kind is not compared: a class-kind registration fits any of the four class
    // kinds, as long as the property's class descends from the registered one.
    if (IsClassKind(r.type.kind)) {
      // A class-kind registration without a class never fits.
      if (!IsClassKind(type.kind) || r.type.value_class == nullptr) continue;
      type_distance = Distance(type.value_class, r.type.value_class);
      if (type_distance < 0) continue;
    } else if (r.type.kind != type.kind) {
      continue;
    }
    int class_distance = kAnyClass;
    if (r.component_class != nullptr) {
      class_distance = Distance(instance_class, r.component_class);
      if (class_distance < 0) continue;
    }
    if (!r.property_name.empty() && !SameText(r.property_name, prop.name)) continue;
    const Score score{class_distance, r.property_name.empty() ? 1 : 0, type_distance};
    // A later registration wins a tie.
    if (best == nullptr || score <= best_score) {
      best = &r.editor;
      best_score = score;
    }
  }
  // Points into the registry's list, which the next RegisterPropertyEditor may move.
  return best;
}

namespace {

// The editor of the property of `targets`: the registered one for the first object's class, or
// the standard editor of its kind.
std::unique_ptr<TPropertyEditor> NewPropertyEditor(TDesigner* designer,
                                                   std::vector<TPropTarget> targets) {
  // `targets` must not be empty; the first target alone decides the editor.
  const TPropInfo& prop = *targets.front().prop;
  if (const TPropertyEditorClass* editor =
          FindPropertyEditor(targets.front().instance->ClassType(), prop))
    return editor->create(designer, std::move(targets));
  if (prop.kind == TPropKind::kString)
    return std::make_unique<TStringProperty>(designer, std::move(targets));
  // Component references are left to the base editor, which gives their name as text and no
  // sub-properties.
  if (IsClassKind(prop.kind) && prop.kind != TPropKind::kComponent)
    return std::make_unique<TClassProperty>(designer, std::move(targets));
  return std::make_unique<TPropertyEditor>(designer, std::move(targets));
}

}  // namespace

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner* designer, TPersistent& instance,
                                                      const TPropInfo& prop) {
  return NewPropertyEditor(designer, {{&instance, &prop}});
}

void GetComponentProperties(const TDesignerSelections& selection, TTypeKinds kinds,
                            TDesigner* designer, const std::function<void(IProperty&)>& proc,
                            const std::function<bool(TPropertyEditor&)>& filter) {
  // With an empty selection `proc` is never called.
  if (selection.Count() == 0) return;
  TPersistent* first = selection.Items(0);
  for (const TPropInfo* prop : first->ClassType()->Properties()) {
    if (!kinds.Contains(prop->kind)) continue;
    std::vector<TPropTarget> targets{{first, prop}};
    for (int i = 1; i < selection.Count(); ++i) {
      TPersistent* other = selection.Items(i);
      // Other objects are matched by name; kind and value class must also agree.
      const TPropInfo* same = other->ClassType()->FindProperty(prop->name);
      if (same == nullptr || same->kind != prop->kind ||
          TPropType::Of(*same).value_class != TPropType::Of(*prop).value_class)
        break;
      targets.push_back({other, same});
    }
    if (static_cast<int>(targets.size()) != selection.Count()) continue;
    std::unique_ptr<TPropertyEditor> editor = NewPropertyEditor(designer, std::move(targets));
    // Only multi-object editors are filtered by paMultiSelect; with one object every editor is
    // kept.
    if (editor->PropCount() > 1 && !editor->GetAttributes().Contains(paMultiSelect)) continue;
    if (filter && !filter(*editor)) continue;
    // The editor is destroyed at the end of this iteration, so `proc` must not keep the reference.
    proc(*editor);
  }
}

// --- Component editors

TComponentEditor::TComponentEditor(TComponent* component, TDesigner* designer)
    : component_(component), designer_(designer) {}

void TComponentEditor::Edit() {
  // The base has no verbs, so its Edit does nothing.
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int /*index*/) {}

std::string TComponentEditor::GetVerb(int /*index*/) { return std::string(); }

int TComponentEditor::GetVerbCount() { return 0; }

void RegisterComponentEditor(TClass component_class, TComponentEditorClass editor) {
  Registry().component_editors.push_back({component_class, editor});
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TDesigner* designer) {
  const TComponentEditorClass* best = nullptr;
  int best_distance = 0;
  for (const TComponentRegistration& r : Registry().component_editors) {
    // `component` must not be null. Example: with editors for TComponent and for TGauge, a TGauge
    // gets distances 2 (say) and 0, and the TGauge editor wins.
    const int distance = Distance(component->ClassType(), r.component_class);
    if (distance < 0) continue;
    // `<=` lets a later registration at the same distance win.
    if (best == nullptr || distance <= best_distance) {
      best = &r.editor;
      best_distance = distance;
    }
  }
  if (best != nullptr) return best->create(component, designer);
  return std::make_unique<TDefaultEditor>(component, designer);
}

// --- The palette and the resources

void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes) {
  // Every class is registered before the palette changes, so a RegisterClass throw leaves the
  // pages as they were.
  for (TClass cls : classes) RegisterClass(cls);
  std::vector<TPalettePage>& pages = Registry().pages;
  TPalettePage* target = nullptr;
  for (TPalettePage& p : pages) {
    if (SameText(p.name, page)) target = &p;
  }
  // A new page is created only when no name matches case-insensitively, so page names stay unique
  // in that sense.
  if (target == nullptr) target = &pages.emplace_back(TPalettePage{page, {}});
  for (TClass cls : classes) {
    bool present = false;
    // A linear check keeps the first position of a class already on the page.
    for (TClass c : target->classes) present = present || c == cls;
    if (!present) target->classes.push_back(cls);
  }
}

const std::vector<TPalettePage>& PalettePages() { return Registry().pages; }

void RegisterResource(std::string name, std::vector<uint8_t> bytes) {
  for (auto& r : Registry().resources) {
    if (SameText(r->name, name)) {
      // The same vector object receives the new bytes, so a pointer already returned by
      // FindResource now sees them.
      r->bytes = std::move(bytes);
      return;
    }
  }
  Registry().resources.push_back(
      std::make_unique<TResource>(TResource{std::move(name), std::move(bytes)}));
}

const std::vector<uint8_t>* FindResource(std::string_view name) {
  for (const auto& r : Registry().resources) {
    // Names are unique case-insensitively by RegisterResource, so the first match is the only one.
    if (SameText(r->name, name)) return &r->bytes;
  }
  return nullptr;
}

// Destroying the old lists frees every resource and registration, so earlier pointers from
// FindResource and FindPropertyEditor no longer point at live data.
void ResetDesignRegistry() { Registry() = TDesignRegistry(); }

}  // namespace kivo
