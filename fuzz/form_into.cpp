// Fuzz target: reading a form into an existing root, as an inherited form is read over its
// ancestor. The root is a form read from a fixed ancestor; the input is read into it (its
// `inherited` blocks describe the ancestor's components), leniently or strictly by the input's
// last byte (a form file's final line end reads leniently). Whether the read succeeds or fails, the
// root stays whole: it can be written, and what is written reads as a form of its own whose round
// trip gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/formfile/FormFile.h"

using namespace kivo;

namespace {

constexpr const char* kAncestor =
    "object Base: TForm\n"
    "  Caption = 'Base'\n"
    "  object MainMenu1: TMainMenu\n"
    "    object File1: TMenuItem\n"
    "      Caption = 'File'\n"
    "      Action = Open1\n"
    "    end\n"
    "  end\n"
    "  object ActionList1: TActionList\n"
    "    object Open1: TAction\n"
    "      Caption = 'Open'\n"
    "    end\n"
    "  end\n"
    "  object Panel1: TPanel\n"
    "    object Button1: TButton\n"
    "      Caption = 'OK'\n"
    "    end\n"
    "  end\n"
    "  object Dict1: TKivoMultiStreamDD\n"
    "    DDName = 'BaseDict'\n"
    "  end\n"
    "end\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCore();
  if (size == 0) return 0;
  TFormReadOptions options;
  options.file_name = "fuzz.dfm";
  options.strict = (data[size - 1] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size - 1);

  std::string written;
  {
    TFormReadOptions ancestor_options;
    ancestor_options.file_name = "Base.dfm";
    std::unique_ptr<TComponent> root = ReadForm(kAncestor, ancestor_options);
    try {
      ReadFormInto(*root, text, options);
    } catch (const Exception&) {
      // A failed read leaves the root as it was, less what the read created.
    }
    written = WriteForm(*root);
  }
  TFormReadOptions lenient;
  lenient.file_name = "written.dfm";
  lenient.strict = false;
  std::string again;
  std::string third;
  try {
    again = WriteForm(*ReadForm(written, lenient));
    third = WriteForm(*ReadForm(again, lenient));
  } catch (const Exception& e) {
    fuzz::Broken("what the writer wrote does not read: " + e.Message() + "\n" + written);
  }
  fuzz::Require(third == again, "writing what was read changes it:\n" + again + "\n---\n" + third);
  return 0;
}
