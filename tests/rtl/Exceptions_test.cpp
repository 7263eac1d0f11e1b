/*
 * Checks the kivo error classes and their helpers: the exact message each error factory or
 * constructor produces, that thrown subclasses are caught by their bases up to std::exception, how
 * FormatMessage fills placeholders, and what the Raises assertion reports. Each table-driven test
 * walks an array of rows and wraps each row in SCOPED_TRACE, so a failure names the row. Raises,
 * used here and by the other error tests, returns an AssertionResult whose message is compared
 * word for word.
 */
#include "kivo/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/Errors.h"

namespace kivo {
namespace {

TEST(Exceptions, MessagesOfThePlatformErrors) {
  struct Row {
    const char* name;
    // Held by value as the base class, so each derived error is copied into a plain Exception, and
    // the checks show that the message survives that copy.
    Exception error;
    const char* message;
  } rows[] = {
      {"list index", EListError::IndexError(-1), "List index out of bounds (-1)"},
      {"integer", EConvertError::InvalidInteger("12x"), "'12x' is not a valid integer value"},
      {"assign", EConvertError::AssignError("nil", "TFont"), "Cannot assign a nil to a TFont"},
      {"abstract", EAbstractError(), "Abstract Error"},
      {"read", EReadError(), "Stream read error"},
      {"write", EWriteError(), "Stream write error"},
      {"open", EFOpenError("a.ktc", "No such file or directory"),
       "Cannot open file \"a.ktc\". No such file or directory"},
      {"create", EFCreateError("/x/a.kbf", "Permission denied"),
       "Cannot create file \"/x/a.kbf\". Permission denied"},
      {"field", EDatabaseError::FieldNotFound("DDKey"), "Field 'DDKey' not found"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.error.Message(), r.message);
    // what() must give the same text as Message(), so a handler that only sees std::exception
    // reports the same words.
    EXPECT_STREQ(r.error.what(), r.message);
  }
}

TEST(Exceptions, SubclassesAreCaughtAsTheirBases) {
  // Each throw is caught only if the thrown class derives from the named one; the last line shows
  // that a kivo error is also a std::exception.
  EXPECT_THROW(throw EFOpenError("f", "r"), EStreamError);
  EXPECT_THROW(throw EStringListError(SSortedListError), EListError);
  EXPECT_THROW(throw EAbstractError(), Exception);
  EXPECT_THROW(throw EConvertError("x"), std::exception);
}

// Unlike Format, which turns %% into %, FormatMessage leaves %% and every letter other than s and
// d untouched. An argument's own % sequences are not scanned again: in the last case "50%s of %d"
// fills the first %s and is kept as it is.
TEST(Exceptions, FormatMessageFillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatMessage("%s and %d", {"a", "2"}), "a and 2");
  EXPECT_EQ(FormatMessage("100%% %s %x", {"b"}), "100%% b %x");  // only %s and %d are filled
  EXPECT_EQ(FormatMessage("%s %s", {"only"}), "only %s");        // too few: left as they are
  // Arguments are copied as they are, so a message can be an argument of another.
  EXPECT_EQ(FormatMessage("%s at %s:%d", {"50%s of %d", "f%d.dfm", "3"}),
            "50%s of %d at f%d.dfm:3");
}

// The check every error test uses must fail, and say why, whenever the call does not raise
// exactly the error expected.
TEST(Exceptions, RaisesNamesWhatWasRaisedInstead) {
  using testing::Raises;
  struct Row {
    const char* name;
    // A callable rather than a stored result, so each Raises call runs inside the loop under its
    // row's trace.
    std::function<::testing::AssertionResult()> check;
    bool passes;
    const char* explanation;  // of a failure
  } rows[] = {
      {"same class and message",
       [] {
         return Raises<EListError>([] { throw EListError::IndexError(2); },
                                   "List index out of bounds (2)");
       },
       true, ""},
      {"a subclass", [] { return Raises<EListError>([] { throw EStringListError("s"); }, "s"); },
       true, ""},
      {"nothing raised", [] { return Raises<EListError>([] {}, "m"); }, false,
       "raised nothing\n  expected kivo::EListError \"m\""},
      {"another class", [] { return Raises<EListError>([] { throw EConvertError("m"); }, "m"); },
       false, "raised kivo::EConvertError \"m\"\n  expected kivo::EListError \"m\""},
      {"the base class",
       [] { return Raises<EStringListError>([] { throw EListError("m"); }, "m"); }, false,
       "raised kivo::EListError \"m\"\n  expected kivo::EStringListError \"m\""},
      {"another message", [] { return Raises<EListError>([] { throw EListError("m2"); }, "m"); },
       false, "raised kivo::EListError with the message\n    \"m2\"\n  expected\n    \"m\""},
      {"a longer message", [] { return Raises<EListError>([] { throw EListError("m "); }, "m"); },
       false, "raised kivo::EListError with the message\n    \"m \"\n  expected\n    \"m\""},
      {"not a kivo exception",
       [] { return Raises<Exception>([] { throw std::runtime_error("m"); }, "m"); }, false,
       "raised std::runtime_error \"m\", not a kivo::Exception\n  expected kivo::Exception \"m\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ::testing::AssertionResult result = r.check();
    EXPECT_EQ(static_cast<bool>(result), r.passes);
    if (!r.passes) {
      // Only failing rows have an explanation to compare; the message of a passing result is not
      // checked.
      EXPECT_EQ(std::string(result.message()), r.explanation);
    }
  }
}

}  // namespace
}  // namespace kivo
