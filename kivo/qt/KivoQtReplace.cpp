/*
 * Walks a Qt object tree depth first, hands each object to the handler of its nearest registered
 * class, and counts the objects handled and the texts changed. The walk uses its own stack and a
 * visited set, and it visits a widget's actions before its children. Excluded objects are pruned
 * together with everything below them. A scoped TChangeCounter wraps the texts' change event to
 * count changes and puts the caller's event back afterwards. KivoQtReplace builds a TQtTexts from
 * a dictionary found in KivoDDStorage, and KivoQtRestore walks with no dictionary.
 */
#include "kivo/qt/KivoQtReplace.h"

#include <QAction>
#include <QWidget>
#include <unordered_set>
#include <utility>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/Exceptions.h"

namespace kivo {

namespace {

const TQtClassMethodStorage& Storage(const TQtClassMethodStorage* storage) {
  // An explicit storage takes precedence; otherwise the global one is used, and a missing global
  // one throws.
  if (storage != nullptr) return *storage;
  if (KivoQtClassMethodStorage == nullptr) throw Exception(SQtNoRegistry);
  return *KivoQtClassMethodStorage;
}

// Puts back the change event of a TQtTexts when the walk ends, also by an exception.
class TChangeCounter {
 public:
  TChangeCounter(TQtTexts& texts, int& count)
      : texts_(texts), saved_(std::move(texts.OnTextChanged)) {
    texts_.OnTextChanged = [this, &count](QObject* holder, std::string_view slot,
                                          const QString& before, const QString& after) {
      ++count;
      if (saved_) saved_(holder, slot, before, after);
    };
  }
  ~TChangeCounter() { texts_.OnTextChanged = std::move(saved_); }
  TChangeCounter(const TChangeCounter&) = delete;
  TChangeCounter& operator=(const TChangeCounter&) = delete;

 private:
  TQtTexts& texts_;
  TQtTextChangedEvent saved_;
};

}  // namespace

TQtReplaceResult KivoQtReplaceWith(QObject* object, TQtTexts& texts, const TQtReplaceOption& option,
                                   const TQtClassMethodStorage* storage) {
  const TQtClassMethodStorage& handlers = Storage(storage);
  TQtReplaceResult result;
  if (object == nullptr) return result;
  TChangeCounter counter(texts, result.changed);

  QStringList excluded_names;
  for (const std::string& name : option.excluded_names) {
    // Converted once, so that each object's name check is a plain QStringList lookup.
    excluded_names << QString::fromStdString(name);
  }
  auto excluded = [&](QObject* o) {
    if (!excluded_names.isEmpty() && excluded_names.contains(o->objectName())) return true;
    for (const std::string& name : option.excluded_classes) {
      if (o->inherits(name.c_str())) return true;
    }
    return false;
  };

  // Depth first with a stack of its own, so that deep trees do not deepen the call stack; the
  // pointers stay valid because handlers set texts and create or destroy no objects.
  std::unordered_set<const QObject*> visited;
  std::vector<QObject*> stack;
  std::vector<QObject*> below;
  // An excluded root gives zero counts, even when only its children were to be walked.
  if (excluded(object)) return result;
  stack.push_back(object);
  while (!stack.empty()) {
    QObject* current = stack.back();
    stack.pop_back();
    // Needed as well as the check below: one object can be pushed twice before its first pop, for
    // example as a widget's action and as its child.
    if (!visited.insert(current).second) continue;
    // With replace_self false, the root is skipped but still expanded.
    if (current != object || option.replace_self) {
      if (TQtClassMethodProc proc = handlers.GetNearstClassMethod(current->metaObject())) {
        proc(texts, current);
        texts.Flush();
        // Counts only objects that have a non-null handler.
        ++result.objects;
      }
    }
    if (!option.replace_children) continue;
    below.clear();
    if (current->isWidgetType()) {
      const QList<QAction*> actions = static_cast<QWidget*>(current)->actions();
      for (QAction* action : actions) below.push_back(action);
    }
    for (QObject* child : current->children()) below.push_back(child);
    // Pushed in reverse so they pop in list order; for example, [a, b, c] is pushed as c, b, a and
    // a is handled first.
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      if (visited.count(*it) == 0 && !excluded(*it)) stack.push_back(*it);
    }
  }
  return result;
}

TQtReplaceResult KivoQtReplace(QObject* object, const TQtReplaceOption& option,
                               const TQtTextChangedEvent& on_change,
                               const TQtClassMethodStorage* storage) {
  // Called first so that a missing registry throws even for a null object or a missing dictionary.
  Storage(storage);
  if (object == nullptr || KivoDDStorage == nullptr) return {};
  TCustomMultiDD* dd = KivoDDStorage->FindDD(option.dd_name);
  if (dd == nullptr) return {};
  TQtTexts texts(dd, option.code_page, option.seq_no);
  texts.OnTextChanged = on_change;
  return KivoQtReplaceWith(object, texts, option, storage);
}

TQtReplaceResult KivoQtRestore(QObject* object, const TQtClassMethodStorage* storage) {
  // A null dictionary with empty code page and sequence number; the default option walks the
  // object itself and all children, with no exclusions.
  TQtTexts texts(nullptr, "", "");
  return KivoQtReplaceWith(object, texts, TQtReplaceOption(), storage);
}

}  // namespace kivo
