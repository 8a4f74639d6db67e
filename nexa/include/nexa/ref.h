#pragma once
// One counted reference on an object of a class with retain() and release() (a bio_base_t, or
// any class with the same two members): copying retains, moving hands the reference on,
// destroying or resetting releases. Whether it starts by taking over a reference the caller owns
// (adopt) or by adding one of its own (retain) is said where it is made, never implied.
#include <utility>

namespace nexa {

template <class T>
class ref_t {
 public:
  ref_t() = default;

  // Takes over a reference the caller owns (a count of 1 from create, say).
  static ref_t adopt(T* object) noexcept { return ref_t(object); }
  // Adds a reference to an object someone else keeps owning.
  static ref_t retain(T* object) noexcept {
    if (object) object->retain();
    return ref_t(object);
  }

  ref_t(const ref_t& other) noexcept : object_(other.object_) {
    if (object_) object_->retain();
  }
  ref_t(ref_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ref_t& operator=(ref_t other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ref_t() { reset(); }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  void reset() noexcept {
    if (T* object = std::exchange(object_, nullptr)) object->release();
  }
  // Hands the reference to the caller, who now owns it.
  T* detach() noexcept { return std::exchange(object_, nullptr); }

 private:
  explicit ref_t(T* object) noexcept : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace nexa
