/*
 * Tests finding and loading design packages. The fixture gives each test a fresh temporary folder,
 * named from the run's random seed and the test name and removed before and after the test, and
 * Write creates files in it. The listing keeps only names ending in .so, in an order that puts a
 * base package right before its extensions. Both the listing and the loader report a failure with
 * the path and the reason.
 */
#include "kivo/rtl/design/DesignPackages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using testing::Raises;

class DesignPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("kivo-packages-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << content;
    // Returns the full path, so callers can compare it with the paths the listing reports.
    return path.string();
  }
  fs::path folder_;
};

TEST_F(DesignPackages, ListsTheSharedObjectsOfAFolderABaseBeforeItsExtensions) {
  for (const char* name : {"b.so", "AbcDB_Design.so", "notes.txt", "c.so.1", "Abc_Design.so",
                           "Abc_Design_Extra.so", "a.so"})
    Write(name, "");
  // Byte order would put AbcDB_Design.so before Abc_Design.so; the expected order keeps
  // Abc_Design.so and its _Extra together ahead of it, and drops c.so.1 and notes.txt.
  std::vector<std::string> expected;
  for (const char* name :
       {"Abc_Design.so", "Abc_Design_Extra.so", "AbcDB_Design.so", "a.so", "b.so"})
    expected.push_back((folder_ / name).string());
  EXPECT_EQ(DesignPackageFiles(folder_.string()), expected);
  const std::string missing = (folder_ / "missing").string();
  EXPECT_TRUE(Raises<Exception>(
      [&] { DesignPackageFiles(missing); },
      "Cannot read package folder \"" + missing + "\": No such file or directory"));
}

TEST_F(DesignPackages, AFileTheLoaderRefusesNamesTheFileAndTheReason) {
  // A text file is not a shared object, so the loader refuses it. Only the prefix is checked,
  // because the reason comes from the system.
  const std::string path = Write("broken.so", "not a shared object");
  try {
    LoadDesignPackage(path);
    FAIL() << "no error";
  } catch (const Exception& e) {
    const std::string prefix = "Cannot load design package \"" + path + "\": ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    EXPECT_GT(e.Message().size(), prefix.size());
  }
}

}  // namespace
}  // namespace kivo
