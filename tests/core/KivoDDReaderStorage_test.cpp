/*
 * Checks the global registry of dictionary readers that a TKivoCore sets up: its three built-in
 * readers sorted by ID, lookup by ID without regard to case, rejection of a second reader under an
 * ID that differs only in case, and unregistering by reader class. The second test checks that
 * GetDDReaderClass raises the same "not registered" message whether or not a registry exists.
 */
#include "kivo/core/KivoDDReaderStorage.h"

#include <gtest/gtest.h>

#include "kivo/core/KivoCore.h"
#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

TEST(ReaderRegistry, BuiltInReadersAfterStartUpAndRegistration) {
  TKivoCore core;
  TKivoMultiStreamDDReaderStorage& r = *KivoDDReaderStorage;
  ASSERT_EQ(r.GetCount(), 3);
  EXPECT_EQ(r.GetDDReaderID(0), "KivoBinary");
  EXPECT_EQ(r.GetDDReaderID(1), "KivoTextCSV");
  EXPECT_EQ(r.GetDDReaderID(2), "KivoTextDFM");
  // An index one past the last entry raises EListError naming that index.
  EXPECT_TRUE(Raises<EListError>([&] { r.GetDDReaderID(3); }, "List index out of bounds (3)"));
  const TStreamDDReaderClass* binary = r.GetDDReader("kivobinary");
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->cls, TBinaryStreamDDReader::StaticClass());
  EXPECT_EQ(r.GetDDReader("KivoXml"), nullptr);

  // The duplicate check ignores case, so "KIVOTEXTDFM" collides with "KivoTextDFM" and the count
  // stays at three.
  EXPECT_TRUE(Raises<Exception>([&] { r.RegisterDDReader("KIVOTEXTDFM", binary); },
                                "dictionary reader \"KIVOTEXTDFM\" already registered!"));
  EXPECT_EQ(r.GetCount(), 3);
  r.RegisterDDReader("AnotherBinary", binary);  // sorts first; a class may have two names
  EXPECT_EQ(r.GetDDReaderID(0), "AnotherBinary");
  EXPECT_EQ(r.GetDDReaderID(1), "KivoBinary");
  r.UnRegisterDDReader(binary);  // only the first entry that carries it
  EXPECT_EQ(r.GetDDReaderID(0), "KivoBinary");
  const TStreamDDReaderClass* csv = r.GetDDReader("KivoTextCSV");
  // The second call finds no entry for csv and changes nothing, so the count drops from three to
  // two only once.
  r.UnRegisterDDReader(csv);
  r.UnRegisterDDReader(csv);
  EXPECT_EQ(r.GetCount(), 2);
  EXPECT_EQ(r.GetDDReader("KivoTextCSV"), nullptr);
}

TEST(ReaderRegistry, GetDDReaderClassRaisesTheRegistrysMessage) {
  EXPECT_TRUE(Raises<Exception>(
      [] { GetDDReaderClass("KivoTextCSV"); },
      "dictionary reader ID \"KivoTextCSV\" ,not registered!"));  // no registry yet
  TKivoCore core;
  // The free function also ignores case and returns the very object the registry holds.
  EXPECT_EQ(&GetDDReaderClass("kivotextcsv"), KivoDDReaderStorage->GetDDReader("KivoTextCSV"));
  EXPECT_TRUE(Raises<Exception>([] { GetDDReaderClass("KivoXml"); },
                                "dictionary reader ID \"KivoXml\" ,not registered!"));
}

}  // namespace
}  // namespace kivo
