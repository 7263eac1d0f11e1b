// Fuzz target: the form-file syntax. Text that parses is laid out, and the layout parses again to
// a tree whose layout is the same text: the layout is a fixed point of parse and lay out. The
// same text is patched (PatchFormText): without changes, and with every string set to its own
// text, the patch is the text itself; with every string changed, the patch succeeds (and so
// parses and holds the new texts, which PatchFormText checks itself). Where a path may name two
// values (a name given twice) only the patch without changes is checked.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/formfile/FormPatch.h"

using namespace kivo;

namespace {

bool PropertiesAreUnique(const TFormValue::Properties& properties);

bool ValueNamesAreUnique(const TFormValue& value) {
  for (const TFormValue& item : value.items)
    if (!ValueNamesAreUnique(item)) return false;
  for (const TFormValue::Properties& item : value.collection)
    if (!PropertiesAreUnique(item)) return false;
  return true;
}

bool PropertiesAreUnique(const TFormValue::Properties& properties) {
  std::set<std::string> names;
  for (const TFormValue::Property& p : properties)
    if (!names.insert(UpperCase(p.name)).second || !ValueNamesAreUnique(p.value)) return false;
  return true;
}

bool NamesAreUnique(const TFormObject& object) {
  if (!PropertiesAreUnique(object.properties)) return false;
  std::set<std::string> names;
  for (const TFormObject& child : object.children) {
    if (!child.name.empty() && !names.insert(UpperCase(child.name)).second) return false;
    if (!NamesAreUnique(child)) return false;
  }
  return true;
}

// Patches `text` with the strings of `tree`: as they are, then each changed.
void CheckPatches(std::string_view text, const TFormObject& tree) {
  fuzz::Require(PatchFormText(text, {}, {}) == text, "a patch without changes changed the text");
  std::vector<TFormChange> changes = FormStrings(tree);
  // A path names one string unless a property list holds a name twice or siblings share a name
  // (in any letter case): then it names the last property or the first object, as the reader
  // takes them, and a patch with the own texts may change or be refused.
  const bool unique = NamesAreUnique(tree);
  if (unique) {
    fuzz::Require(PatchFormText(text, changes, {}) == text,
                  "a patch with the strings' own texts changed the text");
  }
  // Every string changed: with unique names each change has its place and the patch succeeds.
  for (size_t i = 0; i < changes.size(); ++i)
    changes[i].text = i % 2 == 0 ? changes[i].text + " \xC3\xA9\xF0\x9F\x98\x80'#" : "";
  try {
    PatchFormText(text, changes, {});
  } catch (const EFormFileError& e) {
    if (unique) fuzz::Broken("a patch of every string failed: " + e.Message());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFormObject tree;
  try {
    tree = ParseFormText(text, "fuzz.dfm");
  } catch (const EFormFileError&) {
    return 0;
  }
  const std::string layout = FormObjectToText(tree);
  std::string again;
  try {
    again = FormObjectToText(ParseFormText(layout, "layout.dfm"));
  } catch (const EFormFileError& e) {
    fuzz::Broken("the layout does not parse: " + e.Message() + "\n" + layout);
  }
  fuzz::Require(again == layout,
                "the layout changes when parsed again:\n" + layout + "\n---\n" + again);
  CheckPatches(text, tree);
  return 0;
}
