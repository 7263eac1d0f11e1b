// The controls' class list, registered once for every test of this program (as an application's
// start-up or its first form read does).
#include "kivo/rtl/controls/ControlClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kivo/rtl/ClassModel.h"
#include "kivo/rtl/Collection.h"
#include "kivo/rtl/Component.h"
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

// A published default that the constructor does not give would make the writer write the value
// of every fresh object, and drop a value equal to the default that the object does not have.
TEST(ControlClasses, EveryNewObjectHoldsItsPublishedDefaults) {
  int checked = 0;
  for (TClass cls : RegisteredClasses()) {
    std::unique_ptr<TCollection> collection;  // outlives its item
    std::unique_ptr<TObject> object;
    if (cls->CanCreateComponent()) {
      object.reset(cls->CreateComponent(nullptr));
    } else if (cls->CanCreateItem()) {
      collection = std::make_unique<TCollection>(cls);
      object.reset(cls->CreateItem(collection.get()));
    } else {
      continue;
    }
    for (const TPropInfo* prop : cls->Properties()) {
      if (!prop->has_default) continue;
      SCOPED_TRACE(cls->Name() + "." + prop->name);
      EXPECT_TRUE(prop->IsDefault(*object));
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace kivo
