/*
 * Implements the class model: a case-insensitive registry of classes, plus metadata queries that
 * walk a class's parent chain. The registry is a function-local singleton, and Registry()
 * registers the platform's classes the first time it is used. TClassInfo answers FindProperty with
 * a linear walk until IndexProperties has run, which TClassBuilder::Build does after the describe
 * body; after that it uses the index. Properties merges ancestor lists so that a redeclared
 * property keeps its ancestor's position. The creation and kind-error helpers turn missing
 * factories and misused properties into exceptions.
 */
#include "kivo/rtl/ClassModel.h"

#include <unordered_map>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {
namespace {

constexpr const char* SClassExists = "A class named %s already exists";
constexpr const char* SCannotCreateItem = "Class %s cannot be created in a collection";
// The property, its kind, the kind it was used as.
constexpr const char* SPropKindMismatch = "Property %s is of kind %s, not %s";
constexpr const char* SSignatureMismatch = "Method %s does not match the signature of event %s";

// Names hashed and compared as SameText compares them.
struct TextHash {
  // The hash must match SameText, so that names it calls equal land in the same bucket, or lookups
  // ignoring case would miss.
  size_t operator()(std::string_view name) const { return HashText(name); }
};
struct TextEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

// The registered classes by name (letter case ignored), and in registration order.
class ClassRegistry {
 public:
  static ClassRegistry& Instance() {
    static ClassRegistry registry;
    return registry;
  }

  void Add(TClass cls) {
    auto it = by_name_.find(cls->Name());
    if (it != by_name_.end()) {
      // Registering the same class again does nothing. Another class whose name differs only in
      // case, such as "tmainform" after "TMainForm", throws.
      if (it->second == cls) return;
      throw Exception(FormatMessage(SClassExists, {cls->Name()}));
    }
    order_.push_back(cls);
    // order_ grows first; if the map insertion throws, the entry is removed again so both
    // containers list the same classes.
    try {
      by_name_.emplace(cls->Name(), cls);
    } catch (...) {
      order_.pop_back();
      throw;
    }
  }

  void Remove(TClass cls) {
    auto it = by_name_.find(cls->Name());
    // A different class registered under the same name is left in place.
    if (it == by_name_.end() || it->second != cls) return;
    by_name_.erase(it);
    std::erase(order_, cls);
  }

  TClass Find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
  }

  const std::vector<TClass>& Order() const { return order_; }

 private:
  ClassRegistry() = default;

  // Keys view the classes' own names; a class leaves before its metadata goes.
  std::unordered_map<std::string_view, TClass, TextHash, TextEqual> by_name_;
  std::vector<TClass> order_;
};

ClassRegistry& Registry() {
  // The platform's own classes are registered the first time the registry is used. The flag is
  // set before, so that the registrations below find the registry ready.
  ClassRegistry& registry = ClassRegistry::Instance();
  static bool rtl_registered = false;
  if (!rtl_registered) {
    rtl_registered = true;
    detail::RegisterRtlClasses();
  }
  return registry;
}

}  // namespace

// The switch has no default, so each enumerator is named; "?" is returned only for a value outside
// the enumeration.
const char* PropKindName(TPropKind kind) {
  switch (kind) {
    case TPropKind::kInteger:
      return "Integer";
    case TPropKind::kBoolean:
      return "Boolean";
    case TPropKind::kEnumeration:
      return "Enumeration";
    case TPropKind::kSet:
      return "Set";
    case TPropKind::kString:
      return "String";
    case TPropKind::kFloat:
      return "Float";
    case TPropKind::kObject:
      return "Object";
    case TPropKind::kComponent:
      return "Component";
    case TPropKind::kCollection:
      return "Collection";
    case TPropKind::kStringList:
      return "StringList";
    case TPropKind::kEvent:
      return "Event";
  }
  return "?";
}

int TEnumInfo::OrdinalOf(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TEnumInfo::NameOf(int64_t ordinal) const {
  // The range check is done in 64 bits, so negative or oversized ordinals give an empty string:
  // with three names, ordinal 3 gives "".
  if (ordinal < 0 || ordinal >= static_cast<int64_t>(names.size())) return std::string();
  return names[static_cast<size_t>(ordinal)];
}

bool TIdentMap::ToValue(std::string_view name, int64_t& value) const {
  // The first matching entry wins, and case is ignored.
  for (const auto& [v, n] : entries) {
    if (SameText(n, name)) {
      value = v;
      return true;
    }
  }
  return false;
}

const std::string* TIdentMap::ToName(int64_t value) const {
  for (const auto& [v, n] : entries) {
    // If several names share a value, the first one listed is returned.
    if (v == value) return &n;
  }
  return nullptr;
}

// Each kind is judged by its own setter. Integer, boolean, enumeration and set properties fall to
// the default branch and use set_ordinal.
bool TPropInfo::IsReadOnly() const {
  switch (kind) {
    case TPropKind::kString:
      return !set_string;
    case TPropKind::kFloat:
      return !set_float;
    case TPropKind::kObject:
    case TPropKind::kComponent:
    case TPropKind::kCollection:
    case TPropKind::kStringList:
      return !set_object;
    case TPropKind::kEvent:
      return !set_method;
    default:
      return !set_ordinal;
  }
}

bool TPropInfo::IsStored(const TObject& instance) const { return !stored || stored(instance); }

bool TPropInfo::IsDefault(const TObject& instance) const {
  // A property without a default is never at its default, so it is always written.
  if (!has_default) return false;
  switch (kind) {
    case TPropKind::kInteger:
    case TPropKind::kBoolean:
    case TPropKind::kEnumeration:
    case TPropKind::kSet:
      // Set properties compare their whole bit masks.
      return get_ordinal(instance) == default_ordinal;
    case TPropKind::kString:
      return get_string(instance) == default_string;
    case TPropKind::kFloat:
      return get_float(instance) == default_float;
    default:
      return false;
  }
}

TClassInfo::TClassInfo(std::string name, TClass parent) : name_(std::move(name)), parent_(parent) {}

// The walk starts at this class, so a class inherits from itself.
bool TClassInfo::InheritsFrom(TClass cls) const {
  if (cls == nullptr) return false;
  for (TClass c = this; c != nullptr; c = c->parent_) {
    if (c == cls) return true;
  }
  return false;
}

// The ancestors' list comes first through recursion. Parent [Left, Color] plus a child declaring
// Color and Caption gives [Left, child's Color, Caption].
std::vector<const TPropInfo*> TClassInfo::Properties() const {
  std::vector<const TPropInfo*> out;
  if (parent_ != nullptr) out = parent_->Properties();
  for (const TPropInfo& p : properties_) {
    bool replaced = false;
    for (const TPropInfo*& q : out) {
      if (SameText(q->name, p.name)) {
        // q refers to the element in out, so this replaces the ancestor's entry in place.
        q = &p;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(&p);
  }
  return out;
}

size_t TClassInfo::TNameHash::operator()(std::string_view name) const { return HashText(name); }

bool TClassInfo::TNameEqual::operator()(std::string_view a, std::string_view b) const {
  return SameText(a, b);
}

void TClassInfo::IndexProperties() {
  property_index_.clear();
  // The first entry of a name stays: this class's own properties come first, then each
  // ancestor's, as FindProperty walks them.
  for (TClass c = this; c != nullptr; c = c->parent_) {
    // emplace never overwrites, so the nearest class's property wins. The keys view names stored
    // in the property vectors, which must not change after indexing.
    for (const TPropInfo& p : c->properties_) property_index_.emplace(p.name, &p);
  }
  indexed_ = true;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  if (indexed_) {
    const auto it = property_index_.find(name);
    return it == property_index_.end() ? nullptr : it->second;
  }
  // Before indexing, while the class is still being described, the same precedence is applied by
  // walking the lists.
  for (TClass c = this; c != nullptr; c = c->parent_) {
    for (const TPropInfo& p : c->properties_) {
      if (SameText(p.name, name)) return &p;
    }
  }
  return nullptr;
}

// Methods have no index and are always found by walking the chain.
const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (TClass c = this; c != nullptr; c = c->parent_) {
    for (const TMethodInfo& m : c->methods_) {
      if (SameText(m.name, name)) return &m;
    }
  }
  return nullptr;
}

TComponent* TClassInfo::CreateComponent(TComponent* owner) const {
  // Only TClassBuilder sets the factory, and only for non-abstract component classes that can be
  // constructed from an owner.
  if (component_factory_ == nullptr) {
    throw EComponentError(FormatMessage(SCannotCreateClass, {name_}));
  }
  return component_factory_(owner);
}

TCollectionItem* TClassInfo::CreateItem(TCollection* collection) const {
  if (item_factory_ == nullptr) {
    throw Exception(FormatMessage(SCannotCreateItem, {name_}));
  }
  return item_factory_(collection);
}

// TObject's parent is null, which ends every chain walk; it is never built or indexed, so its
// lookups walk the lists.
TClass TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr);
  return &info;
}

void RegisterClass(TClass cls) {
  if (cls != nullptr) Registry().Add(cls);
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  // Registration stops at the first class that throws, and the classes before it stay registered.
  for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass cls) {
  if (cls != nullptr) Registry().Remove(cls);
}

TClass FindClass(std::string_view name) { return Registry().Find(name); }

TClass GetClass(std::string_view name) {
  TClass cls = FindClass(name);
  if (cls == nullptr) throw EClassNotFound(FormatMessage(SClassNotFound, {std::string(name)}));
  return cls;
}

// A copy is returned, so the caller can iterate it while classes are registered or removed.
std::vector<TClass> RegisteredClasses() { return Registry().Order(); }

namespace detail {

void ThrowPropKind(const TPropInfo& prop, const char* wanted) {
  throw EPropertyError(
      FormatMessage(SPropKindMismatch, {prop.name, PropKindName(prop.kind), wanted}));
}

void ThrowSignatureMismatch(const std::string& event, const std::string& method) {
  // The message format names the method first, so the arguments come in reverse order of the
  // parameters.
  throw EPropertyError(FormatMessage(SSignatureMismatch, {method, event}));
}

}  // namespace detail
}  // namespace kivo
