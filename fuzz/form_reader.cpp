// Fuzz target: the form reader and writer. A form that reads (leniently, then strictly) is
// written; what was written must read again in the same mode, and writing that gives the same
// bytes. The classes of every layer are registered, the core's dictionaries and translating
// components included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/formfile/FormFile.h"

using namespace kivo;

namespace {

void RoundTrip(std::string_view text, bool strict) {
  TFormReadOptions options;
  options.file_name = "fuzz.dfm";
  options.strict = strict;
  std::string written;
  {
    std::unique_ptr<TComponent> root;
    try {
      root = ReadForm(text, options);
    } catch (const Exception&) {
      return;
    }
    written = WriteForm(*root);
  }  // the first root goes before the second read, so that its dictionary names are free
  const char* mode = strict ? "strict" : "lenient";
  std::string again;
  try {
    again = WriteForm(*ReadForm(written, options));
  } catch (const Exception& e) {
    fuzz::Broken(std::string(mode) + ": what the writer wrote does not read: " + e.Message() +
                 "\n" + written);
  }
  fuzz::Require(again == written, std::string(mode) + ": writing what was read changes it:\n" +
                                      written + "\n---\n" + again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCore();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip(text, false);
  RoundTrip(text, true);
  return 0;
}
