// Form-file reading: builds components from the syntax tree of a form file.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unordered_set>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/OnFailure.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/Strings.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

namespace {

// Message formats of the reader. A message about a place in the file is followed by SFormFileAt;
// components are named by SComponentIn.
constexpr const char* SObjectsTooDeep = "Objects nested too deeply";
constexpr const char* SInheritedMismatch = "Inherited component %s is not a %s";
constexpr const char* SClassNotComponent = "Class %s is not a component class";
// A class error about a named object: the message, then the object's name.
constexpr const char* SForObject = "%s, for %s";
constexpr const char* SDuplicateProperty = "Duplicate property '%s' of %s";
constexpr const char* SUnknownProperty = "Unknown property '%s' of %s";
constexpr const char* SPathTooDeep = "Property path too deep";
constexpr const char* SBinaryExpected = "Binary data expected for '%s' of %s";
constexpr const char* SStringListExpected = "String list expected for '%s' of %s";
constexpr const char* SStringsExpected = "Strings expected in '%s' of %s";
constexpr const char* SInvalidValue = "Invalid value for property '%s' of %s";
constexpr const char* SValueOutOfRange = "Integer value out of range for '%s'";
constexpr const char* SMethodNotFound = "Method '%s' not found in %s, for '%s' of %s";
constexpr const char* SReadOnlyProperty = "Property '%s' of %s is read-only";
constexpr const char* SUnresolvedReference = "Unresolved reference '%s' in '%s' of %s";
constexpr const char* SReferenceMismatch = "Component %s does not fit '%s' of %s";
constexpr const char* SFormClassMismatch = "The form's class %s does not match %s";
// An error raised by a component while it is read, with where it happened: the error's message,
// then the property path, the component, the file and the line.
constexpr const char* SPropertyFailed = "%s (%s of %s at %s:%d)";
// An error raised by a component's SetParentComponent: message, the component, the parent.
constexpr const char* SPlacingFailed = "%s (placing %s in %s)";
// An error raised by a component's Loaded: message, the component, the file.
constexpr const char* SLoadingFailed = "%s (loading %s from %s)";
// A component in a message: its name (or SUnnamed) and its class; SNoComponent for none.
constexpr const char* SComponentIn = "%s (%s)";
constexpr const char* SUnnamed = "<unnamed>";
constexpr const char* SNoComponent = "?";

// The error of `message` at `line` of `file`.
EFormFileError ErrorAt(const std::string& message, const std::string& file, int line) {
  return EFormFileError(FormatMessage(SFormFileAt, {message, file, std::to_string(line)}));
}

// Collects what an object defines through DefineProperties, for one property name.
class DefinedFinder : public TFiler {
 public:
  explicit DefinedFinder(std::string_view name) : name_(name) {}

  void DefineBinaryProperty(const std::string& name, const TStreamProc& read_data,
                            const TStreamProc& /*write_data*/, bool /*has_data*/) override {
    if (!found_binary && !found_strings && SameText(name, name_)) {
      found_binary = true;
      read_binary = read_data;
    }
  }
  void DefineStringsProperty(const std::string& name, const TReadStringsProc& read_values,
                             const TWriteStringsProc& /*write_values*/,
                             bool /*has_data*/) override {
    if (!found_binary && !found_strings && SameText(name, name_)) {
      found_strings = true;
      read_strings = read_values;
    }
  }

  bool found_binary = false;
  bool found_strings = false;
  TStreamProc read_binary;
  TReadStringsProc read_strings;

 private:
  std::string_view name_;
};

std::string Describe(const TComponent* c) {
  if (c == nullptr) return SNoComponent;
  return FormatMessage(SComponentIn, {c->Name().empty() ? SUnnamed : c->Name(), FormClassName(*c)});
}

bool HasAnyProperty(const TFormObject& obj, std::initializer_list<const char*> names) {
  for (const auto& p : obj.properties) {
    for (const char* n : names) {
      if (SameText(p.name, n)) return true;
    }
  }
  return false;
}

bool ClassMatches(const TComponent& root, const std::string& class_name) {
  if (SameText(FormClassName(root), class_name)) return true;
  for (TClass c = root.ClassType(); c != nullptr; c = c->Parent()) {
    if (SameText(c->Name(), class_name)) return true;
  }
  return false;
}

// True when an object shows on screen: a control of a registered class, an inline frame, or an
// object of an unknown class with a size, a tab order, an alignment or nested objects (the
// non-visual components of data modules store only their place in the designer, Left and Top).
bool IsVisual(const TFormObject& obj) {
  if (obj.keyword == "inline") return true;
  if (TClass cls = FindClass(obj.class_name)) return cls->InheritsFrom(TControl::StaticClass());
  return !obj.children.empty() ||
         HasAnyProperty(obj, {"Width", "Height", "TabOrder", "Align", "Anchors", "Caption"});
}

bool HasVisualObject(const TFormObject& obj, int depth) {
  if (depth > kMaxFormDepth) return false;
  for (const TFormObject& child : obj.children) {
    if (IsVisual(child) || HasVisualObject(child, depth + 1)) return true;
  }
  return false;
}

// True when the root of an unregistered class is a data module: nothing a form has, neither its
// own properties (client size, caption, colour, font) nor a visual object anywhere inside. An
// inherited form's file, holding only what it changes, is a form as soon as it holds a control.
bool IsPlainlyDataModule(const TFormObject& root) {
  for (const auto& p : root.properties) {
    for (const char* name : {"ClientWidth", "ClientHeight", "Caption", "Color", "Menu",
                             "BorderStyle", "Position", "PixelsPerInch", "TextHeight"}) {
      if (SameText(p.name, name)) return false;
    }
    if (SameText(std::string_view(p.name).substr(0, 5), "Font.")) return false;
  }
  return !HasVisualObject(root, 0);
}

// The path of a property as messages name it: the prefix of the object it belongs to (a
// collection item's `Columns[0].`, say) and the name as the file gives it. Spelled out only for
// a message or a value that keeps it.
struct TFullPath {
  const std::string& prefix;
  std::string_view name;

  std::string Str() const {
    std::string full;
    full.reserve(prefix.size() + name.size());
    full += prefix;
    full += name;
    return full;
  }
};

class Loader {
 public:
  Loader(TComponent& root, const TFormReadOptions& options) : root_(root), options_(options) {}

  // Reads `obj` into the root; on failure destroys every component created here. The objects
  // nested in `obj` are released as soon as they have been read (their values are copied where
  // they are kept), so that a large form's tree does not outlive its use.
  void Run(TFormObject& obj, bool created_root) {
    OnFailure undo([&] {
      // Components created by this read go; a created root takes them with it.
      if (created_root) return;
      for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
      // Components that stay (the root, inherited ones) leave the loading state without
      // running what their own Loaded would do.
      for (TComponent* c : staying_) c->TComponent::Loaded();
    });
    ReadRoot(obj);
    ResolveFixups();
    for (TComponent* c : loaded_) {
      try {
        c->Loaded();
      } catch (const EFormFileError&) {
        throw;
      } catch (const Exception& e) {
        throw EFormFileError(
            FormatMessage(SLoadingFailed, {e.Message(), Describe(c), options_.file_name}));
      }
    }
    // What the writer would write for a restricted component now, to tell later changes from
    // the values the read gave it. Only components that were restricted when read can be.
    for (TComponent* c : restricted_) {
      detail::TFormExtra& extra = detail::FormExtraOf(*c);
      if (extra.restricted) extra.loaded = detail::UnrestrictedProperties(root_, *c);
    }
  }

 private:
  struct Fixup {
    TPersistent* target;
    const TPropInfo* prop;
    TComponent* component;  // for messages
    TComponent* scope;      // where a name is looked up first (an inline frame or the root)
    std::string path;       // from the component, for messages
    std::string rel_path;   // from the target, for keeping the value
    std::string value;
    int line;
  };

  // The message of a class error `format` (its %s: the class) about `obj`.
  static std::string ClassError(const char* format, const TFormObject& obj) {
    std::string message = FormatMessage(format, {obj.class_name});
    if (!obj.name.empty()) message = FormatMessage(SForObject, {message, obj.name});
    return message;
  }

  // Lists what lenient reading keeps, when the caller asked for the list.
  void Report(TFormKept::Kind kind, const std::string& what, int line,
              const std::string& class_name = "") const {
    if (options_.kept == nullptr) return;
    TFormKept& kept = options_.kept->emplace_back();
    kept.kind = kind;
    kept.class_name = class_name;
    kept.message = FormatMessage(SFormFileAt, {what, options_.file_name, std::to_string(line)});
    kept.line = line;
  }

  [[noreturn]] void Fail(const std::string& what, int line) const {
    throw ErrorAt(what, options_.file_name, line);
  }
  [[noreturn]] void FailIn(const std::string& message, const std::string& path, TComponent* c,
                           int line) const {
    throw EFormFileError(FormatMessage(
        SPropertyFailed, {message, path, Describe(c), options_.file_name, std::to_string(line)}));
  }

  void ReadRoot(TFormObject& obj) {
    if (options_.designing) root_.SetDesigning(true);
    if (!obj.name.empty() && obj.name != root_.Name()) {
      try {
        root_.SetName(obj.name);
      } catch (const Exception& e) {
        Fail(e.Message(), obj.line);
      }
    }
    staying_.push_back(&root_);
    root_.BeginLoading();
    loaded_.push_back(&root_);
    Remember(root_, obj, root_unknown_);
    ReadBody(obj, root_, root_unknown_, root_, 0);
  }

  // The components this read created, as a set; built when first asked for, then kept up to
  // date (only inherited blocks ask).
  const std::unordered_set<const TComponent*>& CreatedSet() {
    if (!created_set_) {
      created_set_ =
          std::make_unique<std::unordered_set<const TComponent*>>(created_.begin(), created_.end());
    }
    return *created_set_;
  }

  // Lists `c` as created by this read.
  void Created(TComponent* c) {
    created_.push_back(c);
    if (created_set_) created_set_->insert(c);
  }

  // Keeps the block's keyword, place and property names with `c`, for the writer. `unknown` is
  // the TUnknownClass side of `c` as this read knows it (null for a class the read created by
  // its registered name).
  void Remember(TComponent& c, const TFormObject& obj, const TUnknownClass* unknown) {
    detail::TFormExtra& extra = detail::FormExtraOf(c);
    const bool plain = obj.keyword == "object";
    if (plain) {
      extra.keyword.clear();
    } else {
      extra.keyword = obj.keyword;
    }
    extra.sequence = sequence_++;
    extra.read.clear();
    extra.read.reserve(obj.properties.size());
    for (const auto& p : obj.properties) extra.read.push_back(p.name);
    extra.restricted = !plain || unknown != nullptr;
    if (extra.restricted) restricted_.push_back(&c);
  }

  // Reads the properties and nested objects of `comp` (whose TUnknownClass side, as this read
  // knows it, is `unknown`), whose names are looked up in `scope` (the nearest enclosing inline
  // frame, or the root). An inline frame is the scope of its own properties and owns the
  // components declared inside it. Each nested object is released once it has been read.
  void ReadBody(TFormObject& obj, TComponent& comp, TUnknownClass* unknown, TComponent& scope,
                int depth) {
    TComponent& inner = obj.keyword == "inline" ? comp : scope;
    TComponent* const outer_scope = scope_;
    scope_ = &inner;
    ApplyProperties(obj.properties, comp, comp, std::string());
    scope_ = outer_scope;
    for (TFormObject& child : obj.children) {
      ReadChild(child, comp, unknown, inner, depth + 1);
      const TFormObject done = std::move(child);
    }
  }

  void ReadChild(TFormObject& obj, TComponent& parent, TUnknownClass* parent_unknown,
                 TComponent& scope, int depth) {
    if (depth > kMaxFormDepth) Fail(SObjectsTooDeep, obj.line);
    // An inherited block describes a component its scope (the root, or the inline frame around
    // it) already has from its ancestor; one that this read created is not the ancestor's, and a
    // second block naming it is a second component of that name.
    if (obj.keyword == "inherited" && !obj.name.empty()) {
      if (TComponent* existing = scope.FindComponent(obj.name);
          existing != nullptr && CreatedSet().count(existing) == 0) {
        if (!ClassMatches(*existing, obj.class_name)) {
          Fail(FormatMessage(SInheritedMismatch, {Describe(existing), obj.class_name}), obj.line);
        }
        staying_.push_back(existing);
        existing->BeginLoading();
        loaded_.push_back(existing);
        auto* const unknown = dynamic_cast<TUnknownClass*>(existing);
        Remember(*existing, obj, unknown);
        ReadBody(obj, *existing, unknown, scope, depth);
        return;
      }
    }
    TClass cls = FindClass(obj.class_name);
    TComponent* child = nullptr;
    TUnknownClass* child_unknown = nullptr;
    if (cls != nullptr && cls->InheritsFrom(TComponent::StaticClass())) {
      if (!cls->CanCreateComponent()) {
        Fail(FormatMessage(SForObject,
                           {FormatMessage(SCannotCreateClass, {obj.class_name}), obj.name}),
             obj.line);
      }
      child = cls->CreateComponent(&scope);
      Created(child);
    } else if (cls != nullptr || options_.strict) {
      Fail(ClassError(cls != nullptr ? SClassNotComponent : SClassNotFound, obj), obj.line);
    } else {
      Report(TFormKept::kClass, ClassError(SClassNotFound, obj), obj.line, obj.class_name);
      auto keep = [&](auto* unknown) -> TComponent* {
        Created(unknown);
        child_unknown = unknown;
        unknown->SetOriginalClassName(obj.class_name);
        return unknown;
      };
      if (As<TCustomActionList>(&parent) != nullptr) {
        // Whatever an action list holds is an action.
        child = keep(new TUnknownAction(&scope));
      } else if (IsWindowed(obj, parent, scope)) {
        child = keep(new TUnknownControl(&scope));
      } else {
        child = keep(new TUnknownComponent(&scope));
      }
    }
    if (options_.designing) child->SetDesigning(true);
    if (!obj.name.empty()) {
      try {
        child->SetName(obj.name);
      } catch (const Exception& e) {
        Fail(e.Message(), obj.line);
      }
    }
    child->BeginLoading();
    loaded_.push_back(child);
    Remember(*child, obj, child_unknown);
    try {
      child->SetParentComponent(&parent);
    } catch (const Exception& e) {
      Fail(FormatMessage(SPlacingFailed, {e.Message(), Describe(child), Describe(&parent)}),
           obj.line);
    }
    if (parent_unknown != nullptr) {
      parent_unknown->AddNested(child);
    } else if (&parent != &root_ && !Lists(parent, child)) {
      // The enclosing component did not take it: remember where it was read, for the writer.
      detail::FormExtraOf(*child).nested_in = std::make_unique<detail::TNestedInLink>(&parent);
    }
    ReadBody(obj, *child, child_unknown, scope, depth);
  }

  // True when an object of an unknown class is a control: it has a position, a size or nested
  // objects, it is an inline frame, or it lies in a windowed control other than its form or
  // frame (a control without position, aligned to fill its panel, say).
  static bool IsWindowed(const TFormObject& obj, TComponent& parent, const TComponent& scope) {
    return !obj.children.empty() || obj.keyword == "inline" ||
           HasAnyProperty(obj, {"Left", "Top", "Width", "Height"}) ||
           (&parent != &scope && As<TWinControl>(&parent) != nullptr);
  }

  // True when `parent` lists `child` among the components it writes nested inside itself.
  static bool Lists(const TComponent& parent, const TComponent* child) {
    if (const auto* control = As<TControl>(child);
        control != nullptr && control->Parent() == &parent) {
      return true;
    }
    std::vector<TComponent*> children;
    parent.GetChildren(children);
    return std::find(children.begin(), children.end(), child) != children.end();
  }

  // Applies one property list to `target` (a component, a sub-object or a collection item).
  void ApplyProperties(const TFormValue::Properties& props, TPersistent& target, TComponent& comp,
                       const std::string& prefix) {
    // A short list is searched for a name given twice; a long one goes through a set, so that
    // an object with very many properties costs no more than its size.
    constexpr size_t kShortList = 16;
    std::set<std::string> seen;
    for (size_t i = 0; i < props.size(); ++i) {
      const auto& p = props[i];
      bool twice = false;
      if (props.size() <= kShortList) {
        for (size_t j = 0; j < i && !twice; ++j) twice = SameText(props[j].name, p.name);
      } else {
        twice = !seen.insert(LowerCase(p.name)).second;
      }
      if (twice) {
        Fail(FormatMessage(SDuplicateProperty, {prefix + p.name, Describe(&comp)}), p.line);
      }
      Apply(target, comp, TFullPath{prefix, p.name}, p.name, p.value, p.line, 0);
    }
  }

  // Keeps a property this reader cannot apply (lenient mode), or refuses it (strict mode) with
  // `strict_format` (its %s: the path `full`, then the component, which a format may leave out).
  void Keep(TPersistent& target, TComponent& comp, std::string_view rel_path,
            const TFormValue& value, int line, const char* strict_format, const TFullPath& full) {
    const std::string message = FormatMessage(strict_format, {full.Str(), Describe(&comp)});
    if (options_.strict) Fail(message, line);
    Report(strict_format == SUnknownProperty ? TFormKept::kProperty : TFormKept::kValue, message,
           line);
    TFormValue::Property p;
    p.name = rel_path;
    p.value = value;
    p.line = line;
    detail::FormExtraOf(target).properties.push_back(std::move(p));
  }

  // Applies the property `path` of `target` (the rest of `full` once the objects on the way
  // have been entered).
  void Apply(TPersistent& target, TComponent& comp, const TFullPath& full, std::string_view path,
             const TFormValue& value, int line, int depth) {
    if (depth > kMaxFormDepth) Fail(SPathTooDeep, line);
    const size_t dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    const TPropInfo* prop = target.ClassType()->FindProperty(head);
    if (prop == nullptr || (prop->owner == TComponent::StaticClass() && prop->name == "Name")) {
      if (rest.empty() && ApplyDefined(target, comp, full, head, value, line)) return;
      Keep(target, comp, path, value, line, SUnknownProperty, full);
      return;
    }
    if (!rest.empty()) {
      if (prop->kind == TPropKind::kStringList && SameText(rest, "Strings")) {
        ApplyStrings(target, comp, *prop, full, path, value, line);
        return;
      }
      if (prop->kind == TPropKind::kObject || prop->kind == TPropKind::kStringList ||
          prop->kind == TPropKind::kCollection) {
        auto* sub = As<TPersistent>(prop->get_object(target));
        if (sub != nullptr) {
          Apply(*sub, comp, full, rest, value, line, depth + 1);
          return;
        }
      }
      Keep(target, comp, path, value, line, SUnknownProperty, full);
      return;
    }
    try {
      ApplyValue(target, comp, *prop, full, path, value, line);
    } catch (const EFormFileError&) {
      throw;
    } catch (const Exception& e) {
      FailIn(e.Message(), full.Str(), &comp, line);
    }
  }

  bool ApplyDefined(TPersistent& target, TComponent& comp, const TFullPath& full,
                    std::string_view name, const TFormValue& value, int line) {
    DefinedFinder finder(name);
    target.DefineProperties(finder);
    if (!finder.found_binary && !finder.found_strings) return false;
    try {
      if (finder.found_binary) {
        if (value.kind != TFormValue::kBinary) {
          Keep(target, comp, name, value, line, SBinaryExpected, full);
          return true;
        }
        TMemoryStream stream;
        stream.WriteString(value.text);
        stream.SetPosition(0);
        finder.read_binary(stream);
      } else {
        std::vector<std::string> values;
        if (value.kind != TFormValue::kList) {
          Keep(target, comp, name, value, line, SStringListExpected, full);
          return true;
        }
        for (const TFormValue& item : value.items) {
          if (item.kind != TFormValue::kString) {
            Keep(target, comp, name, value, line, SStringsExpected, full);
            return true;
          }
          values.push_back(item.text);
        }
        finder.read_strings(values);
      }
    } catch (const EFormFileError&) {
      throw;
    } catch (const Exception& e) {
      FailIn(e.Message(), full.Str(), &comp, line);
    }
    return true;
  }

  void ApplyStrings(TPersistent& target, TComponent& comp, const TPropInfo& prop,
                    const TFullPath& full, std::string_view path, const TFormValue& value,
                    int line) {
    if (value.kind != TFormValue::kList) {
      Keep(target, comp, path, value, line, SStringListExpected, full);
      return;
    }
    TStringList list;
    for (const TFormValue& item : value.items) {
      if (item.kind != TFormValue::kString) {
        Keep(target, comp, path, value, line, SStringsExpected, full);
        return;
      }
      list.Add(item.text);
    }
    try {
      if (prop.set_object) {
        prop.set_object(target, &list);
      } else if (auto* strings = As<TStrings>(prop.get_object(target))) {
        strings->Assign(&list);
      }
    } catch (const Exception& e) {
      FailIn(e.Message(), full.Str(), &comp, line);
    }
  }

  void Mismatch(TPersistent& target, TComponent& comp, const TFullPath& full, std::string_view path,
                const TFormValue& value, int line) {
    Keep(target, comp, path, value, line, SInvalidValue, full);
  }

  void ApplyValue(TPersistent& target, TComponent& comp, const TPropInfo& prop,
                  const TFullPath& full, std::string_view path, const TFormValue& value, int line) {
    const bool read_only = prop.IsReadOnly();
    switch (prop.kind) {
      case TPropKind::kInteger: {
        int64_t v = 0;
        if (value.kind == TFormValue::kInteger) {
          v = value.integer;
        } else if (value.kind != TFormValue::kIdent || prop.ident_map == nullptr ||
                   !prop.ident_map->ToValue(value.text, v)) {
          return Mismatch(target, comp, full, path, value, line);
        }
        if (v < INT32_MIN || v > UINT32_MAX) {
          return Keep(target, comp, path, value, line, SValueOutOfRange, full);
        }
        if (v > INT32_MAX) v = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (read_only) break;
        prop.set_ordinal(target, v);
        return;
      }
      case TPropKind::kBoolean: {
        if (value.kind != TFormValue::kIdent ||
            !(SameText(value.text, "True") || SameText(value.text, "False"))) {
          return Mismatch(target, comp, full, path, value, line);
        }
        if (read_only) break;
        prop.set_ordinal(target, SameText(value.text, "True") ? 1 : 0);
        return;
      }
      case TPropKind::kEnumeration: {
        int ordinal = value.kind == TFormValue::kIdent && prop.enum_info != nullptr
                          ? prop.enum_info->OrdinalOf(value.text)
                          : -1;
        if (ordinal < 0) return Mismatch(target, comp, full, path, value, line);
        if (read_only) break;
        prop.set_ordinal(target, ordinal);
        return;
      }
      case TPropKind::kSet: {
        if (value.kind != TFormValue::kSet || prop.enum_info == nullptr) {
          return Mismatch(target, comp, full, path, value, line);
        }
        int64_t bits = 0;
        for (const TFormValue& item : value.items) {
          int ordinal = item.kind == TFormValue::kIdent ? prop.enum_info->OrdinalOf(item.text) : -1;
          if (ordinal < 0 || ordinal >= 63) return Mismatch(target, comp, full, path, value, line);
          bits |= int64_t{1} << ordinal;
        }
        if (read_only) break;
        prop.set_ordinal(target, bits);
        return;
      }
      case TPropKind::kString:
        if (value.kind != TFormValue::kString) {
          return Mismatch(target, comp, full, path, value, line);
        }
        if (read_only) break;
        prop.set_string(target, value.text);
        return;
      case TPropKind::kFloat:
        if (value.kind == TFormValue::kFloat) {
          if (read_only) break;
          prop.set_float(target, value.number);
        } else if (value.kind == TFormValue::kInteger) {
          if (read_only) break;
          prop.set_float(target, static_cast<double>(value.integer));
        } else {
          return Mismatch(target, comp, full, path, value, line);
        }
        return;
      case TPropKind::kComponent:
        if (value.kind != TFormValue::kIdent) {
          return Mismatch(target, comp, full, path, value, line);
        }
        if (read_only) break;
        if (SameText(value.text, "nil")) {
          prop.set_object(target, nullptr);
        } else {
          fixups_.push_back(Fixup{&target, &prop, &comp, scope_, full.Str(), std::string(path),
                                  value.text, line});
        }
        return;
      case TPropKind::kEvent: {
        if (value.kind != TFormValue::kIdent) {
          return Mismatch(target, comp, full, path, value, line);
        }
        if (SameText(value.text, "nil")) {
          prop.set_method(target, nullptr, nullptr);
          return;
        }
        const TMethodInfo* method = root_.ClassType()->FindMethod(value.text);
        if (method == nullptr) {
          if (dynamic_cast<TUnknownClass*>(&root_) == nullptr) {
            const std::string message = FormatMessage(
                SMethodNotFound, {value.text, root_.ClassName(), full.Str(), Describe(&comp)});
            if (options_.strict) Fail(message, line);
            Report(TFormKept::kMethod, message, line);
          }
          TFormValue::Property p;
          p.name = path;
          p.value = value;
          p.line = line;
          detail::FormExtraOf(target).properties.push_back(std::move(p));
          return;
        }
        prop.set_method(target, &root_, method);
        return;
      }
      case TPropKind::kCollection: {
        auto* coll = As<TCollection>(prop.get_object(target));
        if (value.kind != TFormValue::kCollection || coll == nullptr) {
          return Mismatch(target, comp, full, path, value, line);
        }
        coll->Clear();
        const std::string base = full.Str();
        std::string item_prefix;
        for (const TFormValue::Properties& item_props : value.collection) {
          TCollectionItem* item = coll->Add();
          item_prefix = base;
          item_prefix += '[';
          item_prefix += std::to_string(item->Index());
          item_prefix += "].";
          ApplyProperties(item_props, *item, comp, item_prefix);
        }
        return;
      }
      case TPropKind::kStringList:
        ApplyStrings(target, comp, prop, full, path, value, line);
        return;
      case TPropKind::kObject:
        return Mismatch(target, comp, full, path, value, line);
    }
    Fail(FormatMessage(SReadOnlyProperty, {full.Str(), Describe(&comp)}), line);
  }

  // The component `name` seen from `scope`: the scope itself or one it owns, else the same in
  // the scopes around it up to the root.
  TComponent* FindInScope(TComponent* scope, std::string_view name) const {
    for (TComponent* s = scope; s != nullptr; s = s == &root_ ? nullptr : s->Owner()) {
      if (SameText(s->Name(), name)) return s;
      if (TComponent* found = s->FindComponent(name)) return found;
    }
    return nullptr;
  }

  void ResolveFixups() {
    for (const Fixup& f : fixups_) {
      TComponent* found = nullptr;
      bool other_form = false;
      const size_t dot = f.value.find('.');
      if (dot == std::string::npos) {
        found = FindInScope(f.scope, f.value);
      } else {
        std::string form_name = f.value.substr(0, dot);
        std::string comp_name = f.value.substr(dot + 1);
        // `Frame1.Inner`: a component of an inline frame of this form.
        TComponent* holder = FindInScope(f.scope, form_name);
        if (holder != nullptr && holder != &root_) found = holder->FindComponent(comp_name);
        if (found == nullptr && SameText(form_name, root_.Name())) {
          found = root_.FindComponent(comp_name);
        } else if (found == nullptr) {
          other_form = true;
          for (int k = 0; k < Screen().FormCount() && found == nullptr; ++k) {
            TCustomForm* form = Screen().Forms(k);
            if (SameText(form->Name(), form_name)) found = form->FindComponent(comp_name);
          }
        }
      }
      if (found == nullptr) {
        if (other_form && !options_.strict) {
          KeepReference(
              f, TFormKept::kReference,
              FormatMessage(SUnresolvedReference, {f.value, f.path, Describe(f.component)}));
          continue;
        }
        Fail(FormatMessage(SUnresolvedReference, {f.value, f.path, Describe(f.component)}), f.line);
      }
      if (!found->InheritsFrom(f.prop->value_class())) {
        const std::string message =
            FormatMessage(SReferenceMismatch, {Describe(found), f.path, Describe(f.component)});
        if (options_.strict) Fail(message, f.line);
        KeepReference(f, TFormKept::kValue, message);
        continue;
      }
      try {
        f.prop->set_object(*f.target, found);
      } catch (const Exception& e) {
        FailIn(e.Message(), f.path, f.component, f.line);
      }
    }
  }

  // Keeps the reference of `f` as it was read (lenient mode).
  void KeepReference(const Fixup& f, TFormKept::Kind kind, const std::string& message) {
    Report(kind, message, f.line);
    TFormValue::Property p;
    p.name = f.rel_path;
    p.value.kind = TFormValue::kIdent;
    p.value.text = f.value;
    p.line = f.line;
    detail::FormExtraOf(*f.target).properties.push_back(std::move(p));
  }

  TComponent& root_;
  const TFormReadOptions& options_;
  TComponent* scope_ = nullptr;  // while properties are read: where their references are looked up
  int sequence_ = 0;             // the next block's place in the file
  std::vector<TComponent*> created_;  // owned by the root; in creation order
  // The same, for finding; built when first needed (see CreatedSet).
  std::unique_ptr<std::unordered_set<const TComponent*>> created_set_;
  TUnknownClass* root_unknown_ = dynamic_cast<TUnknownClass*>(&root_);
  std::vector<TComponent*> loaded_;      // the root, then created_
  std::vector<TComponent*> staying_;     // those of loaded_ that this read did not create
  std::vector<TComponent*> restricted_;  // those of loaded_ that were restricted when read
  std::vector<Fixup> fixups_;
};

}  // namespace

std::unique_ptr<TComponent> ReadForm(std::string_view text, const TFormReadOptions& options) {
  RegisterFormFileClasses();
  TFormObject obj = ParseFormText(text, options.file_name, options.charset);
  TClass cls = FindClass(obj.class_name);
  std::unique_ptr<TComponent> root;
  if (cls != nullptr && cls->InheritsFrom(TComponent::StaticClass())) {
    if (!cls->CanCreateComponent()) {
      throw ErrorAt(FormatMessage(SCannotCreateClass, {obj.class_name}), options.file_name,
                    obj.line);
    }
    root.reset(cls->CreateComponent(nullptr));
  } else if (cls != nullptr) {
    throw ErrorAt(FormatMessage(SClassNotComponent, {obj.class_name}), options.file_name, obj.line);
  } else if (!IsPlainlyDataModule(obj)) {
    auto form = std::make_unique<TUnknownForm>(nullptr);
    form->SetOriginalClassName(obj.class_name);
    root = std::move(form);
  } else {
    auto module = std::make_unique<TUnknownDataModule>(nullptr);
    module->SetOriginalClassName(obj.class_name);
    root = std::move(module);
  }
  Loader(*root, options).Run(obj, true);
  return root;
}

void ReadFormInto(TComponent& root, std::string_view text, const TFormReadOptions& options) {
  RegisterFormFileClasses();
  TFormObject obj = ParseFormText(text, options.file_name, options.charset);
  if (!ClassMatches(root, obj.class_name)) {
    throw ErrorAt(FormatMessage(SFormClassMismatch, {obj.class_name, FormClassName(root)}),
                  options.file_name, obj.line);
  }
  Loader(root, options).Run(obj, false);
}

std::unique_ptr<TComponent> ReadFormFile(const std::string& path, TFormReadOptions options) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  const std::string text = file.ReadString(file.Size());
  options.file_name = path;
  return ReadForm(text, options);
}

}  // namespace kivo
