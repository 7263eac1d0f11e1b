#include "tools/kivo/FormTexts.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplace.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "tools/kivo/FormRun.h"

namespace kivo::tool {
namespace {

// A dictionary of another component registered under a name that a replacer gives.
constexpr const char* SNameOutsideForm =
    "a dictionary named \"%s\" is registered outside the form \"%s\"";

// The bytes around the number of a text in the answers of the recording dictionaries.
constexpr char kTagStart = '\x01';
constexpr char kTagEnd = '\x02';

// The texts asked for, and the tags that stand for them.
class TTextRecorder {
 public:
  // Notes `key`, asked with `code_page` and `seq_no`, and returns it tagged; the empty text and a
  // text that already carries a tag are returned as they are.
  std::string Answer(const std::string& key, const std::string& code_page,
                     const std::string& seq_no) {
    if (key.empty() || !Tags(key).empty()) return key;
    const auto [it, added] = index_.try_emplace(key, texts_.size());
    if (added) texts_.push_back({key, {}, {}});
    TExtractedText& text = texts_[it->second];
    const std::pair<std::string, std::string> lookup{code_page, seq_no};
    if (std::find(text.lookups.begin(), text.lookups.end(), lookup) == text.lookups.end())
      text.lookups.push_back(lookup);
    return key + kTagStart + std::to_string(it->second) + kTagEnd;
  }

  // The numbers of the texts whose tags `value` holds, in order.
  std::vector<size_t> Tags(const std::string& value) const {
    std::vector<size_t> tags;
    for (size_t start = value.find(kTagStart); start != std::string::npos;
         start = value.find(kTagStart, start + 1)) {
      size_t number = 0, end = start + 1;
      while (end < value.size() && value[end] >= '0' && value[end] <= '9' &&
             number <= texts_.size())
        number = number * 10 + static_cast<size_t>(value[end++] - '0');
      if (end > start + 1 && end < value.size() && value[end] == kTagEnd && number < texts_.size())
        tags.push_back(number);
    }
    return tags;
  }

  // Adds `reference` to the text numbered `tag`, once.
  void AddReference(size_t tag, const std::string& reference) {
    std::vector<std::string>& references = texts_[tag].references;
    if (std::find(references.begin(), references.end(), reference) == references.end())
      references.push_back(reference);
  }

  std::vector<TExtractedText> Take() { return std::move(texts_); }

 private:
  std::vector<TExtractedText> texts_;
  std::map<std::string, size_t> index_;  // key → its place in texts_
};

// A dictionary that answers every lookup through a recorder.
class TRecordingDD : public TCustomMultiDD {
  KIVO_CLASS(TRecordingDD, TCustomMultiDD)

  // Ownership: `owner` owns the dictionary; `recorder` must outlive it.
  TRecordingDD(TComponent* owner, TTextRecorder& recorder)
      : TCustomMultiDD(owner), recorder_(recorder) {}

  // Loads nothing: the answers come from the recorder.
  void BuildDictionary() override {}
  std::string GetDisplayValue(const std::string& dd_key, const std::string& code_page,
                              const std::string& seq_no) override {
    return recorder_.Answer(dd_key, code_page, seq_no);
  }

 private:
  TTextRecorder& recorder_;
};

KIVO_DESCRIBE_CLASS(TRecordingDD) {}

// Appends the replacers of `component`'s ownership tree whose AutoReplace is on, depth first,
// each component before what it owns.
void CollectReplacers(const TComponent& component, std::vector<TKivoMultiReplacer*>& replacers) {
  for (int i = 0; i < component.ComponentCount(); ++i) {
    TComponent* child = component.Components(i);
    if (child == nullptr) continue;
    auto* replacer = As<TKivoMultiReplacer>(child);
    if (replacer != nullptr && replacer->AutoReplace()) replacers.push_back(replacer);
    CollectReplacers(*child, replacers);
  }
}

// True when `component` belongs to `root`'s ownership tree.
bool OwnedBy(const TComponent* component, const TComponent& root) {
  for (const TComponent* owner = component; owner != nullptr; owner = owner->Owner())
    if (owner == &root) return true;
  return false;
}

// A name that no dictionary has.
std::string FreeName() {
  for (int i = 0;; ++i) {
    std::string name = "\x01kivo-form-dictionary-" + std::to_string(i);
    if (KivoDDStorage->FindDD(name) == nullptr) return name;
  }
}

// Registers a recording dictionary, owned by `holder`, under every name that `replacers` give;
// a dictionary of the form that holds such a name takes a free one.
// Throws: Exception SNameOutsideForm.
void RegisterRecorders(const std::vector<TKivoMultiReplacer*>& replacers, const TComponent& root,
                       const std::string& form, TComponent& holder, TTextRecorder& recorder) {
  std::vector<std::string> names;
  for (const TKivoMultiReplacer* replacer : replacers) {
    names.push_back(replacer->OwnerOption()->DDName());
    for (int i = 0; i < replacer->ReplaceComs()->Count(); ++i)
      names.push_back(replacer->ReplaceComs()->Items(i)->ReplaceOption()->DDName());
  }
  for (const std::string& name : names) {
    if (name.empty()) continue;
    TCustomMultiDD* taken = KivoDDStorage->FindDD(name);
    if (taken != nullptr && dynamic_cast<TRecordingDD*>(taken) != nullptr) continue;
    if (taken != nullptr) {
      if (!OwnedBy(taken, root)) throw Exception(FormatMessage(SNameOutsideForm, {name, form}));
      taken->SetDDName(FreeName());
    }
    (new TRecordingDD(&holder, recorder))->SetDDName(name);
  }
}

}  // namespace

std::vector<TExtractedText> CollectFormTexts(const std::string& form,
                                             const TFormTextOptions& options) {
  TFormLibraries libraries;
  RegisterActionLists();
  TTextHandlers text_handlers(options.rules);
  TTextRecorder recorder;
  TComponent holder(nullptr);  // owns the recording dictionaries; freed before the core
  const std::string text = ReadText(form);
  std::vector<TFormText> strings;
  {
    TWorkingDirectory folder(std::filesystem::absolute(form).parent_path());
    TFormReadOptions read;
    read.file_name = form;
    read.strict = options.strict;
    read.charset = options.form_charset;
    read.designing = true;  // so that no replacer translates while the form is read
    const std::unique_ptr<TComponent> root = ReadForm(text, read);
    root->SetDesigning(false);

    // The replacers translate as they would have once they were loaded.
    std::vector<TKivoMultiReplacer*> replacers;
    CollectReplacers(*root, replacers);
    RegisterRecorders(replacers, *root, form, holder, recorder);
    for (TKivoMultiReplacer* replacer : replacers) replacer->Replace();
    if (!TranslatesItself(*root)) {
      auto* walker = new TRecordingDD(&holder, recorder);
      WalkWholeForm(*walker, *root, options.code_page, options.seq_no);
    }
    CollectObject(WriteFormObject(*root), "", 0, strings);
  }
  for (const TFormText& string : strings)
    for (const size_t tag : recorder.Tags(string.text))
      recorder.AddReference(tag, string.object + ":" + string.property);
  return recorder.Take();
}

}  // namespace kivo::tool
