#include "kivo/rtl/Bracket.h"

#include <gtest/gtest.h>

#include <string>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// An owner of an update bracket whose BeginUpdate and EndUpdate fail on demand.
struct Target {
  bool fail_begin = false;
  bool fail_end = false;
  int begins = 0;
  int ends = 0;

  void BeginUpdate() {
    if (fail_begin) throw Exception("begin failed");
    ++begins;
  }
  void EndUpdate() {
    ++ends;
    if (fail_end) throw Exception("end failed");
  }
};

TEST(Bracket, TheClosingErrorPropagatesOnlyWhenTheScopeIsLeftNormally) {
  struct Row {
    const char* name;
    bool body_fails;
    bool end_fails;
    const char* error;
  } rows[] = {
      {"both succeed", false, false, nullptr},
      {"EndUpdate fails after the body", false, true, "end failed"},
      {"the body fails", true, false, "body failed"},
      {"both fail: the body's error wins", true, true, "body failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Target target;
    target.fail_end = row.end_fails;
    auto scope = [&] {
      TUpdateScope<Target> update(target);
      EXPECT_EQ(target.begins, 1);
      EXPECT_EQ(target.ends, 0);
      if (row.body_fails) throw Exception("body failed");
    };
    if (row.error == nullptr) {
      EXPECT_NO_THROW(scope());
    } else {
      EXPECT_TRUE(Raises<Exception>(scope, row.error));
    }
    EXPECT_EQ(target.begins, 1);
    EXPECT_EQ(target.ends, 1);
  }
}

TEST(Bracket, NestedBracketsEachCloseOnceAndTheFirstErrorWins) {
  Target outer;
  Target inner;
  outer.fail_end = true;
  inner.fail_end = true;
  EXPECT_TRUE(Raises<Exception>(
      [&] {
        TUpdateScope<Target> outer_update(outer);
        TUpdateScope<Target> inner_update(inner);  // closed first; its error unwinds
      },
      "end failed"));
  EXPECT_EQ(inner.ends, 1);
  EXPECT_EQ(outer.ends, 1);
}

// A bracket opened while an exception unwinds (in a destructor) counts only the exceptions raised
// after it opened: a closing error with no new exception in flight reaches the enclosing code.
TEST(Bracket, ABracketInADestructorDuringUnwindingStillReportsItsOwnError) {
  Target target;
  target.fail_end = true;
  std::string seen;
  struct Cleanup {
    Target& target;
    std::string& seen;
    ~Cleanup() {
      try {
        TUpdateScope<Target> update(target);
      } catch (const Exception& e) {
        seen = e.Message();
      }
    }
  };
  EXPECT_TRUE(Raises<Exception>(
      [&] {
        Cleanup cleanup{target, seen};
        throw Exception("body failed");
      },
      "body failed"));
  EXPECT_EQ(seen, "end failed");
  EXPECT_EQ(target.ends, 1);
}

TEST(Bracket, CloseEndsTheBracketEarlyAndOnlyOnce) {
  Target target;
  {
    TUpdateScope<Target> update(target);
    update.Close();
    EXPECT_EQ(target.ends, 1);
    update.Close();
  }
  EXPECT_EQ(target.ends, 1);

  // A failing Close reports its error; the destructor does not close again.
  target.fail_end = true;
  EXPECT_TRUE(Raises<Exception>(
      [&] {
        TUpdateScope<Target> update(target);
        update.Close();
        ADD_FAILURE() << "Close did not throw";
      },
      "end failed"));
  EXPECT_EQ(target.ends, 2);
}

TEST(Bracket, AFailedOpeningLeavesNothingToClose) {
  Target target;
  target.fail_begin = true;
  EXPECT_TRUE(Raises<Exception>([&] { TUpdateScope<Target> update(target); }, "begin failed"));
  EXPECT_EQ(target.ends, 0);
}

}  // namespace
}  // namespace kivo
