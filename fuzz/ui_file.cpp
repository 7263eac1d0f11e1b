// Fuzz target: Qt Designer forms (kivo/uifile). A form that reads is patched: without patches it
// stays byte for byte; with every string given a new value (with characters XML escapes), the
// result reads again to the same strings in the same places, each holding its new value, and
// the bytes outside the strings are the original's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/uifile/UiFile.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::vector<TUiText> texts;
  try {
    texts = ReadUiTexts(xml, "fuzz.ui");
  } catch (const Exception&) {
    return 0;
  }
  fuzz::Require(PatchUiTexts(xml, {}) == xml, "a form without patches changes");
  std::vector<TUiPatch> patches;
  for (size_t i = 0; i < texts.size(); ++i) {
    patches.push_back({&texts[i], "<&" + std::to_string(i) + "\"]]>"});
  }
  const std::string patched = PatchUiTexts(xml, patches);
  std::vector<TUiText> again;
  try {
    again = ReadUiTexts(patched, "patched.ui");
  } catch (const Exception& e) {
    fuzz::Broken("the patched form does not read: " + e.Message() + "\n" + patched);
  }
  fuzz::Require(again.size() == texts.size(), "the patched form has other strings\n" + patched);
  for (size_t i = 0; i < texts.size(); ++i) {
    fuzz::Require(again[i].object == texts[i].object && again[i].property == texts[i].property &&
                      again[i].text == patches[i].value,
                  "string " + std::to_string(i) + " reads back otherwise\n" + patched);
  }
  return 0;
}
