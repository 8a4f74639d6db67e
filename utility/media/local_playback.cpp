#include "utility/media/local_playback.h"

#include <cstring>
#include <new>

#include <nexa/memory.h>
#include <nexa/no_throw.h>

#include "utility/components.h"
#include "utility/playback.h"

namespace utility {
namespace {

template <class T>
void put(T* destination, T value) {
  if (destination) *destination = value;
}

// Up to the text's terminator, at most playback::text_size bytes, no terminator of our own: the
// caller passes zeroed buffers.
void put_text(char* destination, const char* text) {
  if (destination) std::memcpy(destination, text, strnlen(text, playback::text_size));
}

}  // namespace

local_playback_impl* local_playback_t::impl_of(void* object) {
  return object ? static_cast<local_playback_t*>(object)->impl_ : nullptr;
}

local_playback_t::~local_playback_t() {
  if (impl_) close_impl();
}

std::int32_t local_playback_t::close_impl() {
  // The playback thread cannot wait for itself to end, and a step cannot go on delivering a
  // list that is gone: closing from inside either's frame callback is refused and changes
  // nothing.
  if (impl_->on_playback_thread() || impl_->in_step_delivery()) return status::not_ready;
  local_playback_impl* impl = impl_;
  impl_ = nullptr;
  impl->close();
  impl->~local_playback_impl();
  mem_free(impl);
  return status::ok;
}

std::int32_t local_playback_t::open(void* object, const char* path, std::int32_t* version,
                                    std::int32_t* reserved, std::uint64_t* duration,
                                    std::int32_t* value1, std::int32_t* value2,
                                    std::int32_t* value3, std::int32_t* value4,
                                    std::int32_t* value5, std::int32_t* value6,
                                    std::int32_t* value7, char* text1, char* text2,
                                    std::int32_t mode) {
  if (!object) return status::not_ready;
  auto* self = static_cast<local_playback_t*>(object);
  // A second open would leave the first one's thread running with nobody to stop it.
  if (self->impl_) return status::not_ready;
  // No exception leaves a slot: a failure inside (out of memory, no thread) is "not ready".
  return nexa::no_throw(status::not_ready, [&]() -> std::int32_t {
    void* block = mem_zalloc(sizeof(local_playback_impl));
    if (!block) return status::not_ready;
    local_playback_impl* impl = nullptr;
    try {
      impl = ::new (block) local_playback_impl();
    } catch (...) {
      mem_free(block);
      return status::not_ready;
    }
    playback_file_info info{};
    std::int32_t result = status::not_ready;
    try {
      result = impl->open(path, info, mode);
    } catch (...) {  // no thread or no memory: the half-made implementation goes below
    }
    if (result != status::ok) {
      impl->close();
      impl->~local_playback_impl();
      mem_free(impl);
      return result;
    }
    put(version, info.version);
    put(reserved, 0);
    put(duration, info.duration);
    std::int32_t* values[7] = {value1, value2, value3, value4, value5, value6, value7};
    for (int k = 0; k < 7; ++k) put(values[k], info.values[k]);
    put_text(text1, info.first_text);
    put_text(text2, info.second_text);
    self->impl_ = impl;
    return status::ok;
  });
}

std::uint8_t local_playback_t::read_frame(void* object, playback_frame_info_* record) {
  local_playback_impl* impl = impl_of(object);
  if (!impl) return 0;
  return nexa::no_throw(std::uint8_t{0},
                        [&]() -> std::uint8_t { return impl->read_frame(record) ? 1 : 0; });
}

std::int32_t local_playback_t::set_callback(void* object, callback_m* callback) {
  local_playback_impl* impl = impl_of(object);
  // From here on the component owns a reference, whatever the slot's handover: kept by an open
  // playback, dropped without one.
  callback_m* owned = keep_callback<playback::set_callback.handover>(callback);
  if (impl) {
    impl->set_callback(owned);
  } else if (owned) {
    callback_release(owned);
  }
  return 0;
}

std::uint8_t local_playback_t::play(void* object) {
  local_playback_impl* impl = impl_of(object);
  if (!impl) return 0;
  impl->play();
  return 1;
}

std::uint8_t local_playback_t::resume(void* object) { return play(object); }

std::uint8_t local_playback_t::pause(void* object) {
  local_playback_impl* impl = impl_of(object);
  if (!impl) return 0;
  impl->pause();
  return 1;
}

std::uint8_t local_playback_t::stop(void* object) {
  local_playback_impl* impl = impl_of(object);
  if (!impl) return 0;
  nexa::no_throw([&] { impl->stop(); });
  return 1;
}

std::int32_t local_playback_t::get_speed(void* object) {
  local_playback_impl* impl = impl_of(object);
  return impl ? impl->get_speed() : 0;
}

void local_playback_t::set_speed(void* object, std::int32_t speed) {
  if (local_playback_impl* impl = impl_of(object)) impl->set_speed(speed);
}

double local_playback_t::get_progress(void* object) {
  local_playback_impl* impl = impl_of(object);
  return impl ? impl->get_progress() : 0.0;
}

void local_playback_t::seek(void* object, double percent) {
  if (local_playback_impl* impl = impl_of(object)) nexa::no_throw([&] { impl->seek(percent); });
}

void local_playback_t::step(void* object, std::int32_t direction) {
  if (local_playback_impl* impl = impl_of(object)) nexa::no_throw([&] { impl->step(direction); });
}

std::int32_t local_playback_t::close(void* object) {
  if (!impl_of(object)) return status::not_ready;
  return static_cast<local_playback_t*>(object)->close_impl();
}

}  // namespace utility
