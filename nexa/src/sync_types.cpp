// "uid.impl.nexa.ipc.mutex" (recursive) and "uid.impl.nexa.ipc.event2" (auto-reset, timed
// wait): unnamed objects for the threads of one process.
#include <array>
#include <mutex>

#include "nexa/type_tables.h"
#include "platform/event.h"

namespace {

class mutex_object_t : public nexa::bio_base_t<mutex_object_t> {
 public:
  virtual ~mutex_object_t() = default;
  std::recursive_mutex mutex;
};

void mutex_lock(void* mutex) { static_cast<mutex_object_t*>(mutex)->mutex.lock(); }

// The owner always succeeds (one more level); another thread's ownership answers false at once.
std::uint8_t mutex_try_lock(void* mutex) {
  return static_cast<mutex_object_t*>(mutex)->mutex.try_lock() ? 1 : 0;
}

void mutex_unlock(void* mutex) { static_cast<mutex_object_t*>(mutex)->mutex.unlock(); }

class event_object_t : public nexa::bio_base_t<event_object_t> {
 public:
  virtual ~event_object_t() { platform::event_destroy(handle); }
  platform::event_handle_t* handle = platform::event_create();  // null when refused
};

std::int32_t event_wait(void* event, std::int32_t milliseconds) {
  platform::event_handle_t* handle = static_cast<event_object_t*>(event)->handle;
  return handle ? platform::event_wait(handle, milliseconds) : -1;
}

std::uint8_t event_set(void* event) {
  platform::event_handle_t* handle = static_cast<event_object_t*>(event)->handle;
  return handle && platform::event_set(handle) ? 1 : 0;
}

std::uint8_t event_reset(void* event) {
  platform::event_handle_t* handle = static_cast<event_object_t*>(event)->handle;
  return handle && platform::event_reset(handle) ? 1 : 0;
}

nexa::type_tables_t<3> mutex_tables;
nexa::type_tables_t<3> event_tables;

const bool registered = [] {
  nexa::register_type<mutex_object_t>(
      mutex_tables, "uid.impl.nexa.ipc.mutex",
      {nexa::as_slot(&mutex_lock), nexa::as_slot(&mutex_try_lock), nexa::as_slot(&mutex_unlock)});
  nexa::register_type<event_object_t>(
      event_tables, "uid.impl.nexa.ipc.event2",
      {nexa::as_slot(&event_wait), nexa::as_slot(&event_set), nexa::as_slot(&event_reset)});
  return true;
}();

}  // namespace
