// Begin/end pairs as scopes: a bracket opened by a guard's constructor and closed by its
// destructor, also when the scope is left by an exception.
//
//   void TCollection::Assign(const TPersistent* source) {
//     TUpdateScope<TCollection> update(*this);  // BeginUpdate
//     Clear();
//     ...                                       // may throw: EndUpdate runs all the same
//   }                                           // EndUpdate
//
// `TBracket<T, OpenFn, CloseFn>` calls `(target.*OpenFn)()` when it is constructed and
// `(target.*CloseFn)()` when it is destroyed; `TUpdateScope<T>` is the bracket of BeginUpdate and
// EndUpdate and serves every class that has them (string lists, collections, tree nodes, list
// items). The core defines the bracket of a record reader's controls the same way
// (TControlsScope, kivo/core/KivoMultiDDReader.h).
//
// The closing call can throw: a string list's EndUpdate fires OnChange, a collection's calls its
// Update, a data set's EnableControls notifies its bound controls, and any of those handlers may
// raise. What then happens depends on how the scope is left:
//   * Left normally: the error of the closing call propagates from the guard's destructor, which
//     is therefore declared noexcept(false). The body's work is done; the caller learns that the
//     bracket's closing failed.
//   * Left by an exception raised after the bracket opened: the error of the closing call is
//     dropped, and the exception that is unwinding goes on. A second exception escaping a
//     destructor during unwinding would end the program, and the first error is the one that says
//     what went wrong.
// Either way the closing call runs exactly once. Close() closes the bracket before the end of
// the scope when something must follow the closing in the same scope; the destructor then does
// nothing.
//
// These are the only destructors of the library that may throw. Because of that, a bracket is a
// local variable only: it cannot be allocated with new, copied or moved, and it must not be a
// member or an element of a container (whose destructors would end the program on its error).
//
// The dropped error is caught as std::exception, the root of the platform layer's Exception;
// a closing call that throws anything else while another error unwinds ends the program.
#pragma once

#include <cstddef>
#include <exception>

namespace kivo {

// Calls `OpenFn` on construction and `CloseFn` on destruction of a local scope. `OpenFn` and
// `CloseFn` are pointers to member functions of T (or of a base of T) that take no argument.
template <class T, auto OpenFn, auto CloseFn>
class TBracket {
 public:
  // Opens the bracket. Throws: whatever `OpenFn` raises; the bracket is then not open and its
  // destructor does not run. Ownership: `target` must outlive the bracket.
  explicit TBracket(T& target) : target_(target), exceptions_(std::uncaught_exceptions()) {
    (target_.*OpenFn)();
  }
  // Closes the bracket unless Close() has. Throws: whatever `CloseFn` raises when the scope is left
  // normally; while an exception unwinds, an error of `CloseFn` is dropped.
  ~TBracket() noexcept(false) {
    if (closed_) return;
    closed_ = true;
    // Whether an error is unwinding through the scope matters only once the closing call has
    // failed, so the count is read there. Inside the handler the closing call's own error no
    // longer counts as uncaught.
    try {
      (target_.*CloseFn)();
    } catch (const std::exception&) {
      if (std::uncaught_exceptions() <= exceptions_) throw;
      // Else the error that is unwinding is the one to report.
    }
  }

  TBracket(const TBracket&) = delete;
  TBracket& operator=(const TBracket&) = delete;
  static void* operator new(std::size_t) = delete;
  static void* operator new[](std::size_t) = delete;

  // Closes the bracket now; the destructor then does nothing. Calls after the first do nothing.
  // Throws: whatever `CloseFn` raises (the bracket counts as closed all the same).
  void Close() {
    if (closed_) return;
    closed_ = true;
    (target_.*CloseFn)();
  }

 private:
  T& target_;
  int exceptions_;  // uncaught exceptions when the bracket opened
  bool closed_ = false;
};

// An update bracket: BeginUpdate on construction, EndUpdate on destruction, with the semantics
// of TBracket when EndUpdate throws.
template <class T>
using TUpdateScope = TBracket<T, &T::BeginUpdate, &T::EndUpdate>;

}  // namespace kivo
