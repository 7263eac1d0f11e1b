// Fuzz target: the three dictionary readers, each through a stream dictionary.
//
// The input is a dictionary file. For each of "KivoTextCSV", "KivoTextDFM" and "KivoBinary" the
// reference model (FuzzSupport.h) reads it through the reader directly, and a stream dictionary
// holding the same bytes is built from it twice, without a filter (the pipelined build) and with
// a filter that accepts every record (the build that checks each key at once); both must agree
// with the model: every record found, near misses answered with the key, the same first error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "kivo/rtl/Component.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCore();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* id : {"KivoTextCSV", "KivoTextDFM", "KivoBinary"}) {
    const fuzz::ModelBuild model =
        fuzz::Model(fuzz::Opener(id, bytes), fuzz::DefaultRoleNames(), nullptr, size + 1);
    for (const bool filtered : {false, true}) {
      TComponent owner(nullptr);
      auto* dd = new TKivoMultiStreamDD(&owner);
      dd->SetDDReaderID(id);
      dd->Dictionary()->Stream().WriteString(bytes);
      if (filtered) {
        dd->OnBuildingDD = [](TObject*, const std::string&, const std::string&, const std::string&,
                              bool&) {};
      }
      fuzz::CheckAgainstModel(*dd, model, std::string(id) + (filtered ? ", filtered" : ""));
    }
  }
  return 0;
}
