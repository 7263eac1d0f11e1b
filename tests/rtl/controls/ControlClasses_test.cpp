// The controls' class list, registered once for every test of this program (as an application's
// start-up or its first form read does).
#include "kivo/rtl/controls/ControlClasses.h"

#include <gtest/gtest.h>

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/controls/StdCtrls.h"

namespace kivo {
namespace {

class ControlClassesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterControlClasses(); }
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ControlClassesEnvironment);

TEST(ControlClasses, RegisteringAgainChangesNothing) {
  const std::vector<TClass> before = RegisteredClasses();
  RegisterControlClasses();
  EXPECT_EQ(RegisteredClasses(), before);
  EXPECT_EQ(FindClass("tlistbox"), TListBox::StaticClass());
}

}  // namespace
}  // namespace kivo
