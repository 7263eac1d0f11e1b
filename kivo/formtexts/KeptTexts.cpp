/*
 * Kept values are translated by taking the place of entries in the global class-method registry. A
 * process-wide state holds the rules and, for each class touched, the handler it replaced. The
 * registry calls Proc_KeptTexts during a walk. Proc_KeptTexts first runs the handler the class had
 * before, then hands the object to TranslateKeptTexts. TranslateKeptTexts walks the kept
 * properties with TKeptTranslator, which builds the dotted path of each value and asks the rules.
 * RegisterKeptTexts must run before the walk. UnRegisterKeptTexts gives the old handlers back and
 * drops the state.
 */
#include "kivo/formtexts/KeptTexts.h"

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

// The handler an entry had before RegisterKeptTexts took its place.
struct TChained {
  TClassMethodProc proc = nullptr;  // may be null: the class had no handler call
  bool added = false;               // the entry is RegisterKeptTexts's own; ask its ancestors
};

// Shared by the handler and by register and unregister; it exists only between RegisterKeptTexts
// and UnRegisterKeptTexts.
struct TKeptTextsState {
  TTextRules rules;
  std::map<TClass, TChained> chained;
};

std::unique_ptr<TKeptTextsState>& State() {
  static std::unique_ptr<TKeptTextsState> state;
  return state;
}

// The names `object`'s class answers to in the rules.
std::vector<std::string> ClassNames(const TPersistent& object) {
  // A class of lenient reading answers only to the name the file gave, not to its own class or its
  // ancestors.
  if (const auto* unknown = dynamic_cast<const TUnknownClass*>(&object))
    return {unknown->OriginalClassName()};
  std::vector<std::string> names;
  // The class's own name comes first, then each ancestor up to the root.
  for (TClass cls = object.ClassType(); cls != nullptr; cls = cls->Parent())
    names.push_back(cls->Name());
  return names;
}

// Appends the dot-separated parts of `name` to `path`.
void AppendParts(const std::string& name, std::vector<std::string>& path) {
  // For "Columns.Title.Caption" this appends Columns, Title and Caption. A name without a dot is
  // appended whole.
  for (size_t start = 0;;) {
    const size_t dot = name.find('.', start);
    path.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return;
    start = dot + 1;
  }
}

class TKeptTranslator {
 public:
  TKeptTranslator(IDataLocate& locate, const TTextRules& rules, std::vector<std::string> classes,
                  const std::string& code_page, const std::string& seq_no)
      : locate_(locate),
        rules_(rules),
        classes_(std::move(classes)),
        code_page_(code_page),
        seq_no_(seq_no) {}

  void Properties(TFormValue::Properties& properties) {
    for (TFormValue::Property& property : properties) {
      // Restoring the depth after each property brings the path back to the parent's, so sibling
      // names do not pile up.
      const size_t depth = path_.size();
      AppendParts(property.name, path_);
      Value(property.value);
      path_.resize(depth);
    }
  }

 private:
  void Value(TFormValue& value) {
    switch (value.kind) {
      case TFormValue::kString:
        if (rules_.Translates(classes_, path_)) value.text = Translate(value.text);
        break;
      case TFormValue::kList:
        // A list is checked once, at its own path; items that are not strings are left as they
        // are.
        if (!rules_.Translates(classes_, path_)) break;
        for (TFormValue& item : value.items)
          if (item.kind == TFormValue::kString) item.text = Translate(item.text);
        break;
      // Collections are not checked themselves. Each item's properties extend the collection's
      // path, so a Columns item's Title.Caption is matched as {"Columns", "Title", "Caption"}.
      case TFormValue::kCollection:
        for (TFormValue::Properties& item : value.collection) Properties(item);
        break;
      default:
        break;
    }
  }

  std::string Translate(const std::string& text) {
    // The path is never empty here, because Value runs only after AppendParts pushed at least one
    // part. A Filter is recognised by its last name, with letter case ignored.
    if (SameText(path_.back(), "Filter"))
      return TranslateFilter(locate_, text, code_page_, seq_no_);
    return GetDisplayValue(locate_, text, code_page_, seq_no_);
  }

  IDataLocate& locate_;
  const TTextRules& rules_;
  const std::vector<std::string> classes_;
  const std::string& code_page_;
  const std::string& seq_no_;
  std::vector<std::string> path_;  // of the value being visited
};

void Proc_KeptTexts(IDataLocate& locate, TObject* object, const std::string& code_page,
                    const std::string& seq_no, TFont* font) {
  // A null state means the handler is not installed: nothing is called and nothing is translated.
  const TKeptTextsState* state = State().get();
  if (state == nullptr || KivoClassMethodStorage == nullptr) return;
  // The handler the class had: of the entry that led here, or of the nearest one above it.
  for (const TClassMethod* entry =
           KivoClassMethodStorage->GetNearstClassMethod(object->ClassType());
       entry != nullptr; entry = entry->Parent()) {
    // The first entry whose handler is not this one is called, and the walk up stops there. An
    // entry it added has no handler of its own, so the walk goes on to its parent entry.
    if (entry->Proc() != Proc_KeptTexts) {
      if (entry->Proc() != nullptr) entry->Proc()(locate, object, code_page, seq_no, font);
      break;
    }
    const auto chained = state->chained.find(entry->MethodClass());
    if (chained != state->chained.end() && !chained->second.added) {
      if (chained->second.proc != nullptr)
        chained->second.proc(locate, object, code_page, seq_no, font);
      break;
    }
  }
  // Translation comes after the chained handler.
  if (auto* persistent = As<TPersistent>(object))
    TranslateKeptTexts(locate, *persistent, state->rules, code_page, seq_no);
}

// Every entry of `storage`, roots in list order, each before its children.
std::vector<const TClassMethod*> Entries(const TMultiClassMethodStorage& storage) {
  std::vector<const TClassMethod*> entries;
  std::vector<const TClassMethod*> pending;
  // Roots are pushed in reverse, and children are pushed in reverse too, so the stack pops them in
  // list order. For roots A and B, where A has children A1 and A2, the result is A, A1, A2, B.
  for (int i = storage.Count() - 1; i >= 0; --i)
    pending.push_back(static_cast<const TClassMethod*>(storage.Items(i)));
  while (!pending.empty()) {
    const TClassMethod* entry = pending.back();
    pending.pop_back();
    entries.push_back(entry);
    std::vector<const TClassMethod*> children;
    for (const TClassMethod* c = entry->FirstChild(); c != nullptr; c = c->NextSibling())
      children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return entries;
}

}  // namespace

void TranslateKeptTexts(IDataLocate& locate, TPersistent& object, const TTextRules& rules,
                        const std::string& code_page, const std::string& seq_no) {
  // An object with nothing kept skips building its class names.
  if (detail::FindFormExtra(object) == nullptr) return;
  TKeptTranslator translator(locate, rules, ClassNames(object), code_page, seq_no);
  translator.Properties(detail::FormExtraOf(object).properties);
}

void RegisterKeptTexts(TTextRules rules) {
  TMultiClassMethodStorage& storage = *KivoClassMethodStorage;
  std::unique_ptr<TKeptTextsState>& state = State();
  // The state outlives repeated calls. Handlers remembered by an earlier call stay, because
  // entries already holding Proc_KeptTexts are skipped below.
  if (state == nullptr) state = std::make_unique<TKeptTextsState>();
  state->rules = std::move(rules);
  // This is gathered in a first pass, so the registry is changed only after the walk over it ends.
  std::vector<std::pair<TClass, TClassMethodProc>> replaced;
  for (const TClassMethod* entry : Entries(storage)) {
    if (entry->Proc() != Proc_KeptTexts) replaced.emplace_back(entry->MethodClass(), entry->Proc());
  }
  for (const auto& [cls, proc] : replaced) {
    // The stored handler may be null when the entry had none.
    state->chained[cls] = {proc, false};
    storage.RegisterClassMethod(cls, Proc_KeptTexts);
  }
  for (TClass cls :
       {TComponent::StaticClass(), TUnknownComponent::StaticClass(), TUnknownControl::StaticClass(),
        TUnknownForm::StaticClass(), TUnknownDataModule::StaticClass()}) {
    // A class that already has an entry, whether just replaced or registered before, is not marked
    // as added.
    if (storage.GetClassMethod(cls) != nullptr) continue;
    state->chained[cls] = {nullptr, true};
    storage.RegisterClassMethod(cls, Proc_KeptTexts);
  }
}

void UnRegisterKeptTexts() {
  // Moving the state out makes State() null at once. This disables the handler and turns a second
  // call into a no-op.
  std::unique_ptr<TKeptTextsState> state = std::move(State());
  if (state == nullptr || KivoClassMethodStorage == nullptr) return;
  TMultiClassMethodStorage& storage = *KivoClassMethodStorage;
  for (const auto& [cls, chained] : state->chained) {
    const TClassMethod* entry = storage.GetClassMethod(cls);
    // A class whose entry is gone, or was replaced after registration, is left alone.
    if (entry == nullptr || entry->Proc() != Proc_KeptTexts) continue;
    if (chained.added) {
      storage.UnRegisterClassMethod(cls);
    } else {
      storage.RegisterClassMethod(cls, chained.proc);
    }
  }
}

}  // namespace kivo
