// Fuzz target: the form-file syntax. Text that parses is laid out, and the layout parses again to
// a tree whose layout is the same text: the layout is a fixed point of parse and lay out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/formfile/FormFile.h"

using namespace kivo;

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
  return 0;
}
