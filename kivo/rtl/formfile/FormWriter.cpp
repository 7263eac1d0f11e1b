// Form-file writing: turns a component tree into the syntax tree of a form file; and the classes
// that lenient reading creates for classes it does not know.
#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/Strings.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TUnknownComponent) {}
KIVO_DESCRIBE_CLASS(TUnknownControl) {}
KIVO_DESCRIBE_CLASS(TUnknownForm) {}
KIVO_DESCRIBE_CLASS(TUnknownDataModule) {}
KIVO_DESCRIBE_CLASS(TUnknownAction) {}

namespace detail {

TFormExtra& FormExtraOf(TPersistent& object) {
  auto* extra = dynamic_cast<TFormExtra*>(object.FilerExtra());
  if (extra == nullptr) {
    auto created = std::make_unique<TFormExtra>();
    extra = created.get();
    object.SetFilerExtra(std::move(created));
  }
  return *extra;
}

const TFormExtra* FindFormExtra(const TPersistent& object) {
  return dynamic_cast<const TFormExtra*>(object.FilerExtra());
}

TNestedInLink::TNestedInLink(TComponent* holder) : TComponent(nullptr), holder_(holder) {
  FreeNotification(holder);
}

void TNestedInLink::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == holder_) holder_ = nullptr;
}

}  // namespace detail

// --- Unknown classes

void detail::TNestedComponents::Add(TComponent& holder, TComponent* child) {
  if (child == nullptr || Contains(child)) return;
  items_.push_back(child);
  holder.FreeNotification(child);
}

bool detail::TNestedComponents::Contains(const TComponent* child) const {
  return std::find(items_.begin(), items_.end(), child) != items_.end();
}

TUnknownComponent::TUnknownComponent(TComponent* owner) : TComponent(owner) {}

void TUnknownComponent::GetChildren(std::vector<TComponent*>& children) const {
  children.insert(children.end(), nested_.Items().begin(), nested_.Items().end());
}

void TUnknownComponent::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) nested_.Remove(component);
}

TUnknownControl::TUnknownControl(TComponent* owner) : TCustomControl(owner) {}

void TUnknownControl::GetChildren(std::vector<TComponent*>& children) const {
  for (TComponent* c : nested_.Items()) {
    auto* control = As<TControl>(c);
    if (control == nullptr || control->Parent() == this) children.push_back(c);
  }
  for (int i = 0; i < ControlCount(); ++i) {
    if (!nested_.Contains(Controls(i))) children.push_back(Controls(i));
  }
}

void TUnknownControl::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove) nested_.Remove(component);
}

TUnknownForm::TUnknownForm(TComponent* owner) : TForm(owner) {}

TUnknownDataModule::TUnknownDataModule(TComponent* owner) : TDataModule(owner) {}

TUnknownAction::TUnknownAction(TComponent* owner) : TAction(owner) {}

std::string FormClassName(const TComponent& component) {
  if (const auto* u = dynamic_cast<const TUnknownClass*>(&component)) {
    return u->OriginalClassName();
  }
  return component.ClassName();
}

// --- Writer

namespace {

// Collects what an object defines through DefineProperties, in definition order.
class DefinedWriter : public TFiler {
 public:
  DefinedWriter(TFormValue::Properties& out, const std::string& prefix)
      : out_(out), prefix_(prefix) {}

  void DefineBinaryProperty(const std::string& name, const TStreamProc& /*read_data*/,
                            const TStreamProc& write_data, bool has_data) override {
    if (!has_data) return;
    TMemoryStream stream;
    write_data(stream);
    TFormValue::Property p;
    p.name = prefix_ + name;
    p.value.kind = TFormValue::kBinary;
    p.value.text = std::string(stream.Bytes());
    out_.push_back(std::move(p));
  }
  void DefineStringsProperty(const std::string& name, const TReadStringsProc& /*read_values*/,
                             const TWriteStringsProc& write_values, bool has_data) override {
    if (!has_data) return;
    TFormValue::Property p;
    p.name = prefix_ + name;
    p.value.kind = TFormValue::kList;
    for (std::string& s : write_values()) {
      TFormValue item;
      item.kind = TFormValue::kString;
      item.text = std::move(s);
      p.value.items.push_back(std::move(item));
    }
    out_.push_back(std::move(p));
  }

 private:
  TFormValue::Properties& out_;
  const std::string& prefix_;
};

TFormValue Ident(std::string text) {
  TFormValue v;
  v.kind = TFormValue::kIdent;
  v.text = std::move(text);
  return v;
}

// The place of `c`'s block in the file it was read from; components not read come last.
int SequenceOf(const TComponent* c) {
  const detail::TFormExtra* extra = detail::FindFormExtra(*c);
  return extra != nullptr && extra->sequence >= 0 ? extra->sequence : INT_MAX;
}

// Merges two lists, each kept in its own order, by the place their components were read; on a
// tie (components not read) `a`'s come first.
std::vector<TComponent*> MergeByReadOrder(const std::vector<TComponent*>& a,
                                          const std::vector<TComponent*>& b) {
  std::vector<TComponent*> out;
  out.reserve(a.size() + b.size());
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    out.push_back(SequenceOf(b[j]) < SequenceOf(a[i]) ? b[j++] : a[i++]);
  }
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return out;
}

bool SameValue(const TFormValue& a, const TFormValue& b);

bool SameProperties(const TFormValue::Properties& a, const TFormValue::Properties& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || !SameValue(a[i].value, b[i].value)) return false;
  }
  return true;
}

bool SameValue(const TFormValue& a, const TFormValue& b) {
  if (a.kind != b.kind || a.integer != b.integer || a.text != b.text ||
      a.items.size() != b.items.size() || a.collection.size() != b.collection.size()) {
    return false;
  }
  // Floats compare as numbers (both NaN: the same value).
  if (a.number != b.number && !(a.number != a.number && b.number != b.number)) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (!SameValue(a.items[i], b.items[i])) return false;
  }
  for (size_t i = 0; i < a.collection.size(); ++i) {
    if (!SameProperties(a.collection[i], b.collection[i])) return false;
  }
  return true;
}

// True when the property `name` is one of `names` or lies inside one (`Items.Strings` is in a
// string list read as `Items`).
bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return SameText(n, name) || (name.size() > n.size() && name[n.size()] == '.' &&
                                 SameText(std::string_view(name).substr(0, n.size()), n));
  });
}

class Writer {
 public:
  explicit Writer(const TComponent& root) : root_(root) {}

  TFormObject WriteRoot() {
    Scan();
    TFormObject obj = Header(root_);
    written_.insert(&root_);
    WriteComponentProperties(root_, obj.properties);
    for (TComponent* c : ChildrenOf(root_)) WriteChild(*c, obj, 1);
    WriteStrays(root_, obj, 1);
    return obj;
  }

  // The properties of `c` as WriteComponentProperties writes them for a component that is not
  // restricted.
  TFormValue::Properties Unrestricted(const TComponent& c) {
    TFormValue::Properties out;
    const detail::TFormExtra* extra = detail::FindFormExtra(c);
    current_ = &c;
    WriteProperties(const_cast<TComponent&>(c), "", out, 0,
                    extra != nullptr ? &extra->read : nullptr);
    return out;
  }

 private:
  // Finds every component of the tree (the root's, and those of the components it owns, such as
  // inline frames), which of them another component writes nested inside itself, and where
  // components read nested in one that did not take them go back.
  void Scan() {
    std::vector<const TComponent*> owners = {&root_};
    for (size_t k = 0; k < owners.size(); ++k) {
      for (int i = 0; i < owners[k]->ComponentCount(); ++i) {
        TComponent* c = owners[k]->Components(i);
        if (!members_.insert(c).second) continue;
        all_.push_back(c);
        if (c->ComponentCount() > 0) owners.push_back(c);
      }
    }
    for (TComponent* c : all_) {
      std::vector<TComponent*> children;
      c->GetChildren(children);
      claimed_.insert(children.begin(), children.end());
    }
    // Components read nested in one that did not take them go back inside it, unless another
    // component (or their owner) now lists them as children.
    std::map<const TComponent*, std::set<const TComponent*>> own_of;
    for (TComponent* c : all_) {
      const detail::TFormExtra* extra = detail::FindFormExtra(*c);
      if (extra == nullptr || extra->nested_in == nullptr) continue;
      TComponent* holder = extra->nested_in->Holder();
      if (holder == nullptr || holder == c || members_.count(holder) == 0 ||
          claimed_.count(c) != 0) {
        continue;
      }
      const TComponent* owner = c->Owner();
      if (own_of.count(owner) == 0) {
        std::vector<TComponent*> own;
        owner->GetChildren(own);
        own_of[owner] = std::set<const TComponent*>(own.begin(), own.end());
      }
      if (own_of[owner].count(c) != 0) continue;
      held_[holder].push_back(c);
    }
    for (const auto& [holder, held] : held_) claimed_.insert(held.begin(), held.end());
  }

  // What `c` writes nested inside itself: its children (GetChildren) and the components held in
  // it, and, for an owner (the root, an inline frame), the components it owns that nothing else
  // writes; in the order they were read.
  std::vector<TComponent*> ChildrenOf(const TComponent& c) const {
    std::vector<TComponent*> own;
    c.GetChildren(own);
    if (auto it = held_.find(&c); it != held_.end()) own = MergeByReadOrder(own, it->second);
    if (c.ComponentCount() == 0) return own;
    const std::set<const TComponent*> own_set(own.begin(), own.end());
    std::vector<TComponent*> loose;
    for (int i = 0; i < c.ComponentCount(); ++i) {
      TComponent* owned = c.Components(i);
      if (claimed_.count(owned) == 0 && own_set.count(owned) == 0) loose.push_back(owned);
    }
    return MergeByReadOrder(loose, own);
  }

  // A component of `owner` whose holder was not written (its holder hangs below a component of
  // another owner) still appears, in its owner.
  void WriteStrays(const TComponent& owner, TFormObject& obj, int depth) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
      TComponent* c = owner.Components(i);
      if (written_.count(c) == 0 && IsHeld(c)) WriteChild(*c, obj, depth);
    }
  }

  TFormObject Header(const TComponent& c) {
    TFormObject obj;
    if (const auto* extra = detail::FindFormExtra(c); extra != nullptr && !extra->keyword.empty()) {
      obj.keyword = extra->keyword;
    }
    obj.name = c.Name();
    obj.class_name = FormClassName(c);
    return obj;
  }

  void WriteChild(TComponent& c, TFormObject& parent, int depth) {
    if (members_.count(&c) == 0 || !written_.insert(&c).second || depth > kMaxFormDepth) return;
    TFormObject obj = Header(c);
    WriteComponentProperties(c, obj.properties);
    for (TComponent* child : ChildrenOf(c)) WriteChild(*child, obj, depth + 1);
    if (c.ComponentCount() > 0) WriteStrays(c, obj, depth + 1);
    parent.children.push_back(std::move(obj));
  }

  bool IsHeld(const TComponent* c) const {
    for (const auto& [holder, held] : held_) {
      if (std::find(held.begin(), held.end(), c) != held.end()) return true;
    }
    return false;
  }

  // Writes the properties of `c`; a restricted one (see TFormExtra) gets only those the file
  // stored for it and those that changed since it was read.
  void WriteComponentProperties(const TComponent& c, TFormValue::Properties& out) {
    const detail::TFormExtra* extra = detail::FindFormExtra(c);
    if (extra == nullptr || !extra->restricted) {
      current_ = &c;
      WriteProperties(const_cast<TComponent&>(c), "", out, 0, nullptr);
      return;
    }
    for (TFormValue::Property& p : Unrestricted(c)) {
      if (Listed(extra->read, p.name) || Changed(extra->loaded, p)) out.push_back(std::move(p));
    }
  }

  static bool Changed(const TFormValue::Properties& loaded, const TFormValue::Property& p) {
    for (const auto& old : loaded) {
      if (old.name == p.name) return !SameValue(old.value, p.value);
    }
    return true;
  }

  // Writes the stored, non-default properties of `object`, then its defined properties, then
  // what the reader kept of it. A property named in `forced` (paths from the component) is
  // written also at its default.
  void WriteProperties(TPersistent& object, const std::string& prefix, TFormValue::Properties& out,
                       int depth, const std::vector<std::string>* forced) {
    if (depth > kMaxFormDepth) return;
    const size_t first = out.size();
    for (const TPropInfo* prop : object.ClassType()->Properties()) {
      const std::string name = prefix + prop->name;
      const bool force = forced != nullptr && Listed(*forced, name);
      if (!force && !prop->IsStored(object)) continue;
      const bool skip_default = !force && prop->IsDefault(object);
      TFormValue v;
      switch (prop->kind) {
        case TPropKind::kInteger: {
          if (skip_default) continue;
          int64_t value = prop->get_ordinal(object);
          const std::string* ident =
              prop->ident_map != nullptr ? prop->ident_map->ToName(value) : nullptr;
          if (ident != nullptr) {
            v = Ident(*ident);
          } else {
            v.kind = TFormValue::kInteger;
            v.integer = value;
          }
          break;
        }
        case TPropKind::kBoolean:
          if (skip_default) continue;
          v = Ident(prop->get_ordinal(object) != 0 ? "True" : "False");
          break;
        case TPropKind::kEnumeration:
          if (skip_default) continue;
          v = Ident(prop->enum_info->NameOf(prop->get_ordinal(object)));
          if (v.text.empty()) {
            v.kind = TFormValue::kInteger;
            v.integer = prop->get_ordinal(object);
          }
          break;
        case TPropKind::kSet: {
          if (skip_default) continue;
          v.kind = TFormValue::kSet;
          auto bits = static_cast<uint64_t>(prop->get_ordinal(object));
          for (int i = 0; i < 64; ++i) {
            if ((bits >> i & 1) != 0) v.items.push_back(Ident(prop->enum_info->NameOf(i)));
          }
          break;
        }
        case TPropKind::kString:
          if (skip_default) continue;
          v.kind = TFormValue::kString;
          v.text = prop->get_string(object);
          break;
        case TPropKind::kFloat:
          if (skip_default) continue;
          v.kind = TFormValue::kFloat;
          v.number = prop->get_float(object);
          break;
        case TPropKind::kObject: {
          if (auto* sub = As<TPersistent>(prop->get_object(object))) {
            WriteProperties(*sub, name + ".", out, depth + 1, forced);
          }
          continue;
        }
        case TPropKind::kComponent: {
          auto* ref = As<TComponent>(prop->get_object(object));
          if (ref == nullptr) continue;
          std::string ref_name = Reference(*ref);
          if (ref_name.empty()) continue;
          v = Ident(ref_name);
          break;
        }
        case TPropKind::kCollection: {
          auto* coll = As<TCollection>(prop->get_object(object));
          if (coll == nullptr || coll->Count() == 0) continue;
          v.kind = TFormValue::kCollection;
          for (int i = 0; i < coll->Count(); ++i) {
            TFormValue::Properties item;
            WriteProperties(*coll->Items(i), "", item, depth + 1, nullptr);
            v.collection.push_back(std::move(item));
          }
          break;
        }
        case TPropKind::kStringList: {
          auto* strings = As<TStrings>(prop->get_object(object));
          if (strings != nullptr) WriteProperties(*strings, name + ".", out, depth + 1, forced);
          if (strings == nullptr || strings->Count() == 0) continue;
          v.kind = TFormValue::kList;
          for (int i = 0; i < strings->Count(); ++i) {
            TFormValue item;
            item.kind = TFormValue::kString;
            item.text = strings->Strings(i);
            v.items.push_back(std::move(item));
          }
          TFormValue::Property p;
          p.name = name + ".Strings";
          p.value = std::move(v);
          out.push_back(std::move(p));
          continue;
        }
        case TPropKind::kEvent: {
          std::string method = prop->get_method(object);
          if (method.empty()) continue;
          v = Ident(std::move(method));
          break;
        }
      }
      TFormValue::Property p;
      p.name = name;
      p.value = std::move(v);
      out.push_back(std::move(p));
    }
    DefinedWriter defined(out, prefix);
    object.DefineProperties(defined);
    if (const auto* extra = detail::FindFormExtra(object)) {
      // A kept value of a known property (one that did not fit it) is written in its place, so
      // that the property appears once and the file's value survives.
      auto kept_name = [&](const TFormValue::Property& p) {
        for (const auto& kept : extra->properties) {
          if (SameText(p.name, prefix + kept.name)) return true;
        }
        return false;
      };
      out.erase(
          std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), kept_name),
          out.end());
      for (const auto& kept : extra->properties) {
        TFormValue::Property p = kept;
        p.name = prefix + kept.name;
        out.push_back(std::move(p));
      }
    }
  }

  // Where the names in the properties of `c` are looked up by the reader: an inline frame (and
  // the root) for its own, the owner for the others.
  const TComponent* ScopeOf(const TComponent* c) const {
    if (c == nullptr || c == &root_) return &root_;
    const detail::TFormExtra* extra = detail::FindFormExtra(*c);
    if (extra != nullptr && extra->keyword == "inline") return c;
    return c->Owner();
  }

  // The name under which `ref` is written: its name in this form (or in the inline frame whose
  // properties are written), `Frame.Name` for a component of an inline frame or `Form.Name` for
  // a component of another named form; empty when it has no name to write.
  std::string Reference(const TComponent& ref) const {
    if (&ref == &root_) return root_.Name();
    if (ref.Name().empty()) return std::string();
    if (ref.Owner() == &root_ || ref.Owner() == ScopeOf(current_)) return ref.Name();
    if (ref.Owner() != nullptr && !ref.Owner()->Name().empty()) {
      return ref.Owner()->Name() + "." + ref.Name();
    }
    return std::string();
  }

  const TComponent& root_;
  const TComponent* current_ = nullptr;  // the component whose properties are being written
  std::vector<TComponent*> all_;         // the components of the tree, owners before owned
  std::set<const TComponent*> members_;  // the same, for finding
  std::set<const TComponent*> claimed_;
  std::set<const TComponent*> written_;
  // The components each holder writes among its children, in the order of all_; see
  // TNestedInLink.
  std::map<const TComponent*, std::vector<TComponent*>> held_;
};

}  // namespace

TFormObject WriteFormObject(const TComponent& root) { return Writer(root).WriteRoot(); }

TFormValue::Properties detail::UnrestrictedProperties(const TComponent& root,
                                                      const TComponent& component) {
  return Writer(root).Unrestricted(component);
}

std::string WriteForm(const TComponent& root) { return FormObjectToText(WriteFormObject(root)); }

}  // namespace kivo
