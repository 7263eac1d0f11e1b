// The two design-time packages loaded as a form designer loads them: from the package folder,
// into this host program, which exports the libraries they use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/core/KivoMultiDD.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"
#include "kivo/rtl/design/DesignIntf.h"
#include "kivo/rtl/design/DesignPackages.h"

namespace kivo {
namespace {

const std::string kFolder = KIVO_PLUGIN_DIR;

TEST(KivoMultiRegPackage, LoadedPackagesShareTheHostsRegistriesAndFillOnePage) {
  TKivoDB db;
  const std::vector<std::string> files = DesignPackageFiles(kFolder);
  // The core package first: the database package builds on it.
  ASSERT_EQ(files, (std::vector<std::string>{kFolder + "/KivoTarsel_Design.so",
                                             kFolder + "/KivoTarselDB_Design.so"}));
  for (const std::string& file : files) LoadDesignPackage(file);
  LoadDesignPackage(kFolder + "/KivoTarsel_Design.so");  // loaded already: nothing happens

  ASSERT_EQ(PalettePages().size(), 1u);
  const TPalettePage& page = PalettePages()[0];
  EXPECT_EQ(page.name, "Kivo Tarsel");
  std::vector<TClass> expected = {FindClass("TKivoMultiFileDD"),    FindClass("TKivoMultiStreamDD"),
                                  FindClass("TKivoMultiReplacer"),  FindClass("TKivoMsgBox"),
                                  FindClass("TKivoMultiScreenEye"), TKivoMultiDBDD::StaticClass()};
  EXPECT_EQ(page.classes, expected);
  // One class registry: the packages' classes are the host's.
  EXPECT_EQ(page.classes[1], TKivoMultiStreamDD::StaticClass());
  for (TClass cls : page.classes) {
    const std::vector<uint8_t>* bitmap = FindResource(UpperCase(cls->Name()));
    ASSERT_NE(bitmap, nullptr) << cls->Name();
    EXPECT_EQ(bitmap->size(), 1640u);
  }

  // The package's editor works on a component the host made, with the host's registries.
  TComponent form(nullptr);
  auto* dd = new TKivoMultiStreamDD(&form);
  dd->SetDDName("Main");
  dd->Dictionary()->Stream().WriteString("bytes");
  TDesigner designer(&form);
  auto editor = GetComponentEditor(dd, &designer);
  EXPECT_EQ(editor->ClassName(), "TDictionaryEditor");
  EXPECT_EQ(editor->GetVerb(3), "Clear dictionary");
  editor->ExecuteVerb(3);
  EXPECT_EQ(dd->Dictionary()->Stream().Size(), 0);
  EXPECT_TRUE(designer.IsModified());
  auto reader_id =
      CreatePropertyEditor(&designer, *dd, *dd->ClassType()->FindProperty("DDReaderID"));
  std::vector<std::string> values;
  reader_id->GetValues([&](const std::string& v) { values.push_back(v); });
  EXPECT_EQ(values, (std::vector<std::string>{"KivoBinary", "KivoTextCSV", "KivoTextDFM"}));
}

}  // namespace
}  // namespace kivo
