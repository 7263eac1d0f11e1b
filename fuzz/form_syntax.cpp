// Fuzz target: the form-file syntax. Text that parses is laid out, and the layout parses again to
// a tree whose layout is the same text: the layout is a fixed point of parse and lay out. The
// same text is patched (PatchFormText): without changes, and with every string set to its own
// text, the patch is the text itself; with every string changed, the patch parses and holds the
// new texts (PatchFormText checks that itself) or is refused with an EFormFileError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "kivo/rtl/formfile/FormPatch.h"

using namespace kivo;

namespace {

// Patches `text` with the strings of `tree`: as they are, then each changed.
void CheckPatches(std::string_view text, const TFormObject& tree) {
  fuzz::Require(PatchFormText(text, {}, {}) == text, "a patch without changes changed the text");
  std::vector<TFormChange> changes = FormStrings(tree);
  try {
    // Two strings at one path (a property given twice) are refused; otherwise nothing changes.
    fuzz::Require(PatchFormText(text, changes, {}) == text,
                  "a patch with the strings' own texts changed the text");
  } catch (const EFormFileError&) {
  }
  for (size_t i = 0; i < changes.size(); ++i)
    changes[i].text = i % 2 == 0 ? changes[i].text + " \xC3\xA9\xF0\x9F\x98\x80'#" : "";
  try {
    const std::string patched = PatchFormText(text, changes, {});
    ParseFormText(patched, "patched.dfm");
  } catch (const EFormFileError&) {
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
