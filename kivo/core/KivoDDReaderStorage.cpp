/*
 * Maps reader identifiers, compared without regard to letter case, to reader class descriptors
 * kept in one vector sorted by AnsiCompareText. A single bisection gives both the lookups and the
 * insertion point of a new identifier. RegisterBuiltInReaders fills the global registry that
 * InitializeCore creates, and GetDDReaderClass reads that registry.
 */
#include "kivo/core/KivoDDReaderStorage.h"

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TKivoMultiStreamDDReaderStorage) {}

TKivoMultiStreamDDReaderStorage* KivoDDReaderStorage = nullptr;

// Example: with KivoBinary, KivoTextCSV and KivoTextDFM registered, "kivotextcsv" matches index 1.
// "KivoXml" compares above all three and ends with low = 3, the end of the vector, which becomes
// its insertion index.
bool TKivoMultiStreamDDReaderStorage::Search(const std::string& id, int& index) const {
  int low = 0;
  int high = GetCount() - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int c = AnsiCompareText(entries_[static_cast<size_t>(mid)].id, id);
    if (c < 0) {
      low = mid + 1;
    } else if (c > 0) {
      high = mid - 1;
    } else {
      index = mid;
      return true;
    }
  }
  index = low;
  return false;
}

std::string TKivoMultiStreamDDReaderStorage::GetDDReaderID(int index) const {
  if (index < 0 || index >= GetCount()) throw EListError::IndexError(index);
  return entries_[static_cast<size_t>(index)].id;
}

const TStreamDDReaderClass* TKivoMultiStreamDDReaderStorage::GetDDReader(
    const std::string& id) const {
  int index;
  return Search(id, index) ? entries_[static_cast<size_t>(index)].reader_class : nullptr;
}

void TKivoMultiStreamDDReaderStorage::RegisterDDReader(const std::string& id,
                                                       const TStreamDDReaderClass* reader_class) {
  int index;
  if (Search(id, index)) throw Exception(FormatMessage(SDDReaderExists, {id}));
  entries_.insert(entries_.begin() + index, Entry{id, reader_class});
}

// The search is linear because the key here is the class pointer, not the identifier. A class
// registered under several identifiers keeps every entry except the first one matched.
void TKivoMultiStreamDDReaderStorage::UnRegisterDDReader(const TStreamDDReaderClass* reader_class) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->reader_class == reader_class) {
      entries_.erase(it);
      return;
    }
  }
}

}  // namespace kivo

namespace kivo {

// Each identifier is inserted at its sorted place. KivoTextDFM goes in first, KivoTextCSV goes
// before it, then KivoBinary goes before both, which leaves KivoBinary, KivoTextCSV, KivoTextDFM.
void RegisterBuiltInReaders(TKivoMultiStreamDDReaderStorage& storage) {
  storage.RegisterDDReader("KivoTextDFM", StreamDDReaderClass<TTextDFMStreamDDReader>());
  storage.RegisterDDReader("KivoTextCSV", StreamDDReaderClass<TTextCSVStreamDDReader>());
  storage.RegisterDDReader("KivoBinary", StreamDDReaderClass<TBinaryStreamDDReader>());
}

// A missing registry and an unknown identifier end in the same exception, so callers never get a
// null reference.
const TStreamDDReaderClass& GetDDReaderClass(const std::string& id) {
  const TStreamDDReaderClass* kind =
      KivoDDReaderStorage != nullptr ? KivoDDReaderStorage->GetDDReader(id) : nullptr;
  if (kind == nullptr) throw Exception(FormatMessage(SDDReaderNotRegistered, {id}));
  return *kind;
}

}  // namespace kivo
