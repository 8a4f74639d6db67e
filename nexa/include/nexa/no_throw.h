#pragma once
// The guard every slot of a component table runs its body in: no exception crosses a table (the
// caller may be C, or built with another runtime). Whatever the body throws (in practice a failed
// allocation or thread start) becomes the slot's documented failure value, which each type's
// public header states with the slot.
#include <utility>

namespace nexa {

// body()'s result, or failure when it throws.
template <class R, class F>
R no_throw(R failure, F&& body) noexcept {
  try {
    return static_cast<R>(std::forward<F>(body)());
  } catch (...) {
    return failure;
  }
}

// For a slot that reports nothing: a throwing body is dropped.
template <class F>
void no_throw(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace nexa
