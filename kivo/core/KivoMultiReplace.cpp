#include "kivo/core/KivoMultiReplace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/rtl/controls/Controls.h"
#include "kivo/rtl/controls/Forms.h"

namespace kivo {

namespace {

// The arguments of TCustomMultiDD::ReplaceComLanguage, read through the names of
// TMultiReplaceOption, so that one RunSteps serves both.
struct TLanguageSettings {
  const std::string& code_page;
  const std::string& seq_no;
  TFont* font;
  bool replace_self;
  bool replace_owned;
  bool replace_son;
  bool replace_font;

  const std::string& CodePage() const { return code_page; }
  const std::string& SeqNo() const { return seq_no; }
  TFont* Font() const { return font; }
  bool ReplaceSelf() const { return replace_self; }
  bool ReplaceOwned() const { return replace_owned; }
  bool ReplaceSon() const { return replace_son; }
  bool ReplaceFont() const { return replace_font; }
};

// What a walk needs to know of a class: its handler and whether its objects are controls and
// forms.
struct TClassFacts {
  TClassMethodProc proc = nullptr;  // null when no handler serves the class
  bool control = false;             // the class descends from TControl
  bool form = false;                // … from TCustomForm

  // The facts of `cls`, the handler from `storage`.
  static TClassFacts Of(const TMultiClassMethodStorage* storage, TClass cls) {
    const TClassMethod* entry = storage != nullptr ? storage->GetNearstClassMethod(cls) : nullptr;
    return {entry != nullptr ? entry->Proc() : nullptr, cls->InheritsFrom(TControl::StaticClass()),
            cls->InheritsFrom(TCustomForm::StaticClass())};
  }
};

// The facts of each class a walk meets. The registry's nearest-class lookup tests the class's
// ancestry against every registered root and down a chain; run for every object, it took a third
// of a walk. A walk (RunSteps, nested ones included) resolves each class once: the handler the
// registry gives when the walk first meets the class serves the whole walk. The procedures are
// kept, not the entries, so a registry changed meanwhile leaves nothing dangling. The class tests
// of the walk's own step (is it a control, a form) are answered from the same record.
class THandlerCache {
 public:
  THandlerCache() : storage_(KivoClassMethodStorage) {}

  // The facts of `cls`, the handler from `storage`.
  const TClassFacts& Find(const TMultiClassMethodStorage* storage, TClass cls) {
    if (storage != storage_) {  // the registry was replaced
      uncached_ = TClassFacts::Of(storage, cls);
      return uncached_;
    }
    // A form holds few classes: every class met goes into a small open-addressed table keyed by
    // the class's address, until it is three quarters full; the map keeps the classes beyond.
    // Class records lie in static storage at regular distances: the address is mixed before its
    // top bits pick the slot, so that no run of its low bits decides alone.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(cls)) * 0x9E3779B97F4A7C15ULL;
    for (size_t i = static_cast<size_t>(mixed >> 58);; i = (i + 1) % kSlots) {
      TSlot& slot = slots_[i];
      if (slot.cls == cls) return slot.facts;
      if (slot.cls != nullptr) continue;
      if (used_ < kSlots * 3 / 4) {
        slot.facts = TClassFacts::Of(storage, cls);
        slot.cls = cls;
        ++used_;
        return slot.facts;
      }
      break;
    }
    auto [it, added] = facts_.try_emplace(cls);
    if (added) it->second = TClassFacts::Of(storage, cls);
    return it->second;
  }

 private:
  struct TSlot {
    TClass cls = nullptr;  // null: a free slot
    TClassFacts facts;
  };
  static constexpr size_t kSlots = 64;  // the slot is the top 6 bits of the mixed address

  const TMultiClassMethodStorage* storage_;  // not owned; the registry at the walk's start
  std::array<TSlot, kSlots> slots_{};
  size_t used_ = 0;  // slots taken, at most three quarters of them, so a probe ends
  std::unordered_map<TClass, TClassFacts> facts_;  // the classes beyond the table
  TClassFacts uncached_;                           // the answer for a registry other than storage_
};

// The cache of the outermost walk in progress on this thread, or null.
thread_local THandlerCache* walk_handlers = nullptr;

// Installs a cache for the outermost walk; a nested walk uses the outer one's.
class TWalkHandlers {
 public:
  TWalkHandlers() {
    if (walk_handlers == nullptr) walk_handlers = &own_;
  }
  ~TWalkHandlers() {
    if (walk_handlers == &own_) walk_handlers = nullptr;
  }
  TWalkHandlers(const TWalkHandlers&) = delete;
  TWalkHandlers& operator=(const TWalkHandlers&) = delete;

 private:
  THandlerCache own_;
};

// The steps of one walk over `object` with `dd`, as ReplaceComWithOption describes them.
// Settings is TMultiReplaceOption or TLanguageSettings; each value is read as its step begins.
template <class Settings>
void RunSteps(TCustomMultiDD& dd, TObject* object, const Settings& s, TReplaceSteps steps,
              IMultiReplaceQuery* query, TReplaceList& list) {
  const TWalkHandlers handlers;
  if (steps != TReplaceSteps::kOwnedAndSon && s.ReplaceSelf()) {
    dd.ReplaceCom(object, s.CodePage(), s.SeqNo(), s.Font(), s.ReplaceFont(), list);
  }
  if (steps == TReplaceSteps::kSelf) return;
  if (s.ReplaceOwned()) {
    if (auto* component = As<TComponent>(object)) {
      // Every component it owns is entered, those they own too; their count is known here.
      list.Reserve(static_cast<size_t>(list.Count()) +
                   static_cast<size_t>(component->ComponentCount()) + 1);
      dd.ReplaceComOwned(component, s.CodePage(), s.SeqNo(), s.Font(), s.ReplaceFont(), query,
                         list);
    }
  }
  if (s.ReplaceSon()) {
    if (auto* control = As<TWinControl>(object)) {
      dd.ReplaceComSon(control, s.CodePage(), s.SeqNo(), s.Font(), s.ReplaceFont(), query, list);
    }
  }
}

}  // namespace

// --- TMultiReplaceOption

KIVO_DESCRIBE_CLASS(TMultiReplaceOption) {
  using O = TMultiReplaceOption;
  b.String("DDName", &O::DDName, &O::SetDDName);
  b.String("CodePage", &O::CodePage, &O::SetCodePage);
  b.String("SeqNo", &O::SeqNo, &O::SetSeqNo);
  b.Object("Font", &O::Font, &O::SetFont);
  b.Boolean("ReplaceSelf", &O::ReplaceSelf, &O::SetReplaceSelf).Default(true);
  b.Boolean("ReplaceOwned", &O::ReplaceOwned, &O::SetReplaceOwned).Default(true);
  b.Boolean("ReplaceSon", &O::ReplaceSon, &O::SetReplaceSon).Default(true);
  b.Boolean("ReplaceFont", &O::ReplaceFont, &O::SetReplaceFont).NoDefault();
}

TMultiReplaceOption::TMultiReplaceOption() : font_(std::make_unique<TFont>()) {}

TMultiReplaceOption::~TMultiReplaceOption() = default;

void TMultiReplaceOption::Assign(const TPersistent* source) {
  const auto* option = As<TMultiReplaceOption>(source);
  if (option == nullptr) {
    TPersistent::Assign(source);  // raises the unsupported-assignment error
    return;
  }
  font_->Assign(option->font_.get());
  dd_name_ = option->dd_name_;
  code_page_ = option->code_page_;
  seq_no_ = option->seq_no_;
  replace_self_ = option->replace_self_;
  replace_owned_ = option->replace_owned_;
  replace_son_ = option->replace_son_;
  replace_font_ = option->replace_font_;
}

// --- TReplaceList

bool TReplaceList::Contains(const TObject* object) const {
  if (object == nullptr || slots_.empty()) return false;
  return slots_[Slot(object)] == object;
}

void TReplaceList::Add(const TObject* object) {
  if (object == nullptr) return;
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const size_t i = Slot(object);
  if (slots_[i] == nullptr) {
    slots_[i] = object;
    ++count_;
    ++version_;
  }
}

void TReplaceList::Grow() { Rehash(std::max<size_t>(64, slots_.size() * 2)); }

void TReplaceList::Reserve(size_t count) {
  // Past what a vector of slots can hold the hint is useless: Add grows as it needs.
  if (count > slots_.max_size() / 2) return;
  size_t size = std::max<size_t>(64, slots_.size());
  while (size / 2 < count) size *= 2;
  if (size > slots_.size()) Rehash(size);
}

void TReplaceList::Rehash(size_t size) {
  ++version_;
  std::vector<const TObject*> old(size, nullptr);
  old.swap(slots_);
  for (const TObject* object : old) {
    if (object != nullptr) slots_[Slot(object)] = object;
  }
}

void TReplaceList::Clear() {
  slots_.clear();
  count_ = 0;
  ++version_;
}

// --- The walk

namespace {

// One step of a walk (ReplaceCom, ReplaceComOwned or ReplaceComSon) with its arguments, so that
// the recursion passes one pointer instead of seven. The handler cache is read once: only the
// outermost walk installs or removes one, never while one of its steps runs. The step keeps its
// own copies of the code page and sequence number, which nothing else can change while it runs,
// and binds the dictionary's lookups to them: every lookup of the step, the handlers' included,
// is given these two strings.
class TWalkStep {
 public:
  TWalkStep(TCustomMultiDD& dd, const std::string& code_page, const std::string& seq_no,
            TFont* font, bool replace_font, IMultiReplaceQuery* query, TReplaceList& list)
      : dd_(dd),
        code_page_(code_page),
        seq_no_(seq_no),
        binding_(dd, code_page_, seq_no_),
        font_(font),
        replace_font_(replace_font),
        query_(query),
        list_(list),
        handlers_(walk_handlers) {}

  bool Com(TObject* object) {
    TReplaceList::TPlace place;
    if (object == nullptr || list_.Contains(object, place)) return false;
    // Copied: a hint's lookup or the handler may run a nested walk that changes the cache.
    const TClassFacts facts = handlers_ != nullptr
                                  ? handlers_->Find(KivoClassMethodStorage, object->ClassType())
                                  : TClassFacts::Of(KivoClassMethodStorage, object->ClassType());
    if (facts.control) {
      auto* control = static_cast<TControl*>(object);
      // A control that is not on a form yet is left for a later step or walk.
      if (control->Parent() == nullptr && !facts.form) return false;
      if (!control->Hint().empty()) {
        control->SetHint(dd_.GetDisplayValue(control->Hint(), code_page_, seq_no_));
      }
      if (replace_font_ && font_ != nullptr) control->SetFont(font_);
    }
    if (facts.proc != nullptr) facts.proc(dd_, object, code_page_, seq_no_, font_);
    list_.Add(object, place);
    return true;
  }

  void Owned(TComponent* component) {
    if (component == nullptr) return;
    const int count = component->ComponentCount();
    for (int i = 0; i < count; ++i) {
      TComponent* owned = component->Components(i);
      if (query_ != nullptr && !query_->AllowReplaceCom(owned)) continue;
      if (Com(owned) && owned->ComponentCount() > 0) Owned(owned);
    }
  }

  void Son(TWinControl* control) {
    if (control == nullptr) return;
    const int count = control->ControlCount();
    for (int i = 0; i < count; ++i) {
      TControl* child = control->Controls(i);
      if (query_ != nullptr && !query_->AllowReplaceCom(child)) continue;
      if (Com(child)) {
        if (auto* container = As<TWinControl>(child)) Son(container);
      }
    }
  }

 private:
  TCustomMultiDD& dd_;
  const std::string code_page_;
  const std::string seq_no_;
  const TCustomMultiDD::TLookupBinding binding_;  // to the two strings above
  TFont* font_;                                   // may be null
  bool replace_font_;
  IMultiReplaceQuery* query_;  // may be null
  TReplaceList& list_;
  THandlerCache* handlers_;  // the outermost walk's, or null
};

}  // namespace

bool TCustomMultiDD::ReplaceCom(TObject* object, const std::string& code_page,
                                const std::string& seq_no, TFont* font, bool replace_font,
                                TReplaceList& list) {
  return TWalkStep(*this, code_page, seq_no, font, replace_font, nullptr, list).Com(object);
}

void TCustomMultiDD::ReplaceComOwned(TComponent* component, const std::string& code_page,
                                     const std::string& seq_no, TFont* font, bool replace_font,
                                     IMultiReplaceQuery* query, TReplaceList& list) {
  TWalkStep(*this, code_page, seq_no, font, replace_font, query, list).Owned(component);
}

void TCustomMultiDD::ReplaceComSon(TWinControl* control, const std::string& code_page,
                                   const std::string& seq_no, TFont* font, bool replace_font,
                                   IMultiReplaceQuery* query, TReplaceList& list) {
  TWalkStep(*this, code_page, seq_no, font, replace_font, query, list).Son(control);
}

void TCustomMultiDD::ReplaceComLanguage(TObject* object, const std::string& code_page,
                                        const std::string& seq_no, TFont* font, bool replace_self,
                                        bool replace_owned, bool replace_son, bool replace_font) {
  TReplaceList list;  // released however the walk ends
  const TLanguageSettings settings{code_page,     seq_no,      font,        replace_self,
                                   replace_owned, replace_son, replace_font};
  RunSteps(*this, object, settings, TReplaceSteps::kAll, nullptr, list);
}

void TKivoMultiDDStorage::ReplaceComLanguage(const std::string& dd_name, TObject* object,
                                             const std::string& code_page,
                                             const std::string& seq_no, TFont* font,
                                             bool replace_self, bool replace_owned,
                                             bool replace_son, bool replace_font) {
  if (TCustomMultiDD* dd = FindDD(dd_name)) {
    dd->ReplaceComLanguage(object, code_page, seq_no, font, replace_self, replace_owned,
                           replace_son, replace_font);
  }
}

void ReplaceComWithOption(TObject* object, const TMultiReplaceOption& option, TReplaceSteps steps,
                          IMultiReplaceQuery* query, TReplaceList& list) {
  TCustomMultiDD* dd = KivoDDStorage != nullptr ? KivoDDStorage->FindDD(option.DDName()) : nullptr;
  if (dd != nullptr) RunSteps(*dd, object, option, steps, query, list);
}

}  // namespace kivo
