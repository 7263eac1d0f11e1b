// Fuzz target: file dictionaries read from a real file through the reader registry, with field
// names of their own and a record filter.
//
// The input's last byte chooses the reader identifier (in any letter case, a reader registered
// under a second identifier, or one that is not registered), the field names (the defaults in
// other letter case, the roles swapped, an empty key name, two roles under one name) and a
// filter; the bytes before it are written to a file, which a TKivoMultiFileDD reads. The result
// must agree with the reference model (FuzzSupport.h) built from the same bytes and settings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Stream.h"

using namespace kivo;

namespace {

// A second identifier of the CSV reader, as an application registers readers of its own.
constexpr const char* kAliasID = "FuzzAliasCSV";

const std::string& FilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kivo-fuzz-" + std::to_string(getpid()) + ".dd"))
          .string();
  return path;
}

void WriteFile(const std::string& bytes) {
  TFileStream file(FilePath(), fmCreate);
  file.WriteString(bytes);
}

size_t Mix(const std::string& s, size_t h) {
  for (char c : s) h = h * 31 + static_cast<unsigned char>(c);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::StartCore();
  KivoDDReaderStorage->RegisterDDReader(kAliasID, StreamDDReaderClass<TTextCSVStreamDDReader>());
  std::atexit([] { std::remove(FilePath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t config = data[size - 1];
  const std::string bytes(reinterpret_cast<const char*>(data), size - 1);

  static const char* const kIDs[] = {"kivotextcsv", "KIVOTEXTDFM", "KivoBinary", kAliasID,
                                     "KivoTextCSV", "kivotextdfm", "kivobinary", "KivoMissing"};
  const std::string id = kIDs[config & 7];
  const bool custom = (config & 8) != 0;
  fuzz::RoleNames names = fuzz::DefaultRoleNames();
  if (custom) {
    switch ((config >> 4) & 3) {
      case 0:
        names = {"ddkey", "CODEPAGE", "seqno", "DISPLAYvalue"};
        break;
      case 1:
        names = {"DisplayValue", "SeqNo", "CodePage", "DDKey"};
        break;
      case 2:
        names = {"", "CodePage", "SeqNo", "DisplayValue"};
        break;
      default:
        names = {"DDKey", "DDKey", "SeqNo", "DisplayValue"};
        break;
    }
  }
  const unsigned modulus = (config >> 6) & 3;  // 0: no filter
  fuzz::Filter filter;
  if (modulus != 0) {
    filter = [modulus](const std::string& key, const std::string& code_page,
                       const std::string& seq_no) {
      return Mix(seq_no, Mix(code_page, Mix(key, 7))) % (modulus + 1) != 0;
    };
  }

  const fuzz::ModelBuild model = fuzz::Model(fuzz::Opener(id, bytes), names, filter, size + 1);
  WriteFile(bytes);
  TComponent owner(nullptr);
  auto* dd = new TKivoMultiFileDD(&owner);
  dd->SetDDReaderID(id);
  dd->SetFileName(FilePath());
  dd->SetUseDefaultFields(!custom);
  if (custom) {
    dd->FieldsOption()->SetDDKeyField(names[0]);
    dd->FieldsOption()->SetCodePageField(names[1]);
    dd->FieldsOption()->SetSeqNoField(names[2]);
    dd->FieldsOption()->SetDisplayValueField(names[3]);
  }
  if (filter) {
    dd->OnBuildingDD = [&filter](TObject*, const std::string& key, const std::string& code_page,
                                 const std::string& seq_no,
                                 bool& accept) { accept = filter(key, code_page, seq_no); };
  }
  fuzz::CheckAgainstModel(*dd, model, id);
  return 0;
}
