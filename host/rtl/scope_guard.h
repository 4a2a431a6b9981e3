// ScopeGuard: the cleanup a block owes whichever way it is left, in place of
// try { ... } catch (...) { cleanup(); throw; } cleanup();
//
// The cleanup runs once. finish() runs it on the normal path and lets its
// exceptions through (EndUpdate's change notification may raise); when the
// scope is left by an exception, the cleanup's own exception is dropped so
// that the first failure is the one the caller hears of, and the destructor
// never throws. dismiss() cancels the cleanup (a commit that succeeded).
#ifndef ZERK2_HOST_RTL_SCOPE_GUARD_H
#define ZERK2_HOST_RTL_SCOPE_GUARD_H

#include <type_traits>
#include <utility>

namespace host {

template <class F>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(F cleanup) noexcept(std::is_nothrow_move_constructible_v<F>)
      : cleanup_(std::move(cleanup)) {}
  ScopeGuard(const ScopeGuard &) = delete;
  ScopeGuard &operator=(const ScopeGuard &) = delete;
  ~ScopeGuard() {
    if (!armed_) return;
    try {
      cleanup_();
    } catch (...) {
      // Unwinding already, or finish() was not called: nothing can take it.
    }
  }

  void finish() {
    if (!armed_) return;
    armed_ = false;
    cleanup_();
  }
  void dismiss() noexcept { armed_ = false; }

 private:
  F cleanup_;
  bool armed_ = true;
};

}  // namespace host

#endif
