// The one check for an error: the class of the exception a call raises and its whole message.
//
//   EXPECT_TRUE(kivo::testing::Raises<kivo::EFormFileError>(
//       [&] { kivo::ParseFormText("object F: TX\n", "a.dfm"); },
//       "'end' expected for F (TX) opened at line 1, found end of file at a.dfm:2"));
//
// The check passes when the call raises an exception of class E or of a class derived from it
// whose message is exactly `message`. Otherwise it fails and says what happened instead: nothing
// raised, an exception of another class (named by its dynamic type, with its message), or the
// message that differs, beside the expected one. Use it inside a table loop with SCOPED_TRACE.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <gtest/gtest.h>

#include "kivo/rtl/Exceptions.h"

namespace kivo::testing {

// The readable name of a C++ type ("kivo::EFormFileError").
inline std::string TypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name != nullptr ? std::string(name.get()) : std::string(type.name());
}

// Passes when `f()` raises an E (or a subclass) whose message is `message`; see the top.
template <class E, class F>
::testing::AssertionResult Raises(F&& f, std::string_view message) {
  static_assert(std::is_base_of_v<Exception, E>, "E must be a kivo::Exception");
  auto expected = [&] { return TypeName(typeid(E)) + " \"" + std::string(message) + "\""; };
  try {
    std::forward<F>(f)();
  } catch (const Exception& e) {
    if (dynamic_cast<const E*>(&e) == nullptr) {
      return ::testing::AssertionFailure() << "raised " << TypeName(typeid(e)) << " \""
                                           << e.Message() << "\"\n  expected " << expected();
    }
    if (e.Message() != message) {
      return ::testing::AssertionFailure()
             << "raised " << TypeName(typeid(e)) << " with the message\n    \"" << e.Message()
             << "\"\n  expected\n    \"" << message << "\"";
    }
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "raised " << TypeName(typeid(e)) << " \"" << e.what()
                                         << "\", not a kivo::Exception\n  expected " << expected();
  }
  return ::testing::AssertionFailure() << "raised nothing\n  expected " << expected();
}

}  // namespace kivo::testing
