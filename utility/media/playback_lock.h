#pragma once
// Holds the playback object's recursive mutex (a "uid.impl.nexa.ipc.mutex" object) for a scope.
#include <cstdint>

#include "utility/media/local_playback.h"

namespace utility {

class local_playback_impl::reader_lock_t {
 public:
  explicit reader_lock_t(const mutex_holder_t& mutex) : mutex_(mutex) { mutex_.call<void>(0); }
  ~reader_lock_t() { mutex_.call<void>(2); }
  reader_lock_t(const reader_lock_t&) = delete;
  reader_lock_t& operator=(const reader_lock_t&) = delete;

 private:
  const mutex_holder_t& mutex_;
};

}  // namespace utility
