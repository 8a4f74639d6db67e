// "uid.impl.nexa.ipc.mutex" (recursive) and "uid.impl.nexa.ipc.event2" (auto-reset, timed
// wait): unnamed objects for the threads of one process.
#include <array>
#include <mutex>

#include "nexa/type_tables.h"
#include "nexa/types/event.h"
#include "nexa/types/mutex.h"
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
  virtual ~event_object_t() = default;
  platform::AutoResetEvent event;
};

// 1 only when the time ran out; 0 when the signal was taken and also when the system's wait
// failed; -1 when the system gave no event. A negative time waits without limit.
std::int32_t event_wait(void* object, std::int32_t milliseconds) {
  using result_t = platform::AutoResetEvent::WaitResult;
  platform::AutoResetEvent& event = static_cast<event_object_t*>(object)->event;
  if (!event.valid()) return nexa::event_type::wait_no_event;
  return event.wait_result(milliseconds) == result_t::timed_out ? nexa::event_type::wait_timed_out
                                                                : nexa::event_type::wait_signalled;
}

// What the system answered: 0 when it could not signal or clear the event.
std::uint8_t event_set(void* object) {
  platform::AutoResetEvent& event = static_cast<event_object_t*>(object)->event;
  return event.valid() && event.set() ? 1 : 0;
}

std::uint8_t event_reset(void* object) {
  platform::AutoResetEvent& event = static_cast<event_object_t*>(object)->event;
  return event.valid() && event.reset() ? 1 : 0;
}

nexa::type_tables_t<nexa::mutex_type::self_slots> mutex_tables;
nexa::type_tables_t<nexa::event_type::self_slots> event_tables;

const bool registered = [] {
  nexa::register_type<mutex_object_t>(
      mutex_tables, NEXA_MUTEX_UID,
      {nexa::mutex_type::lock.fill(&mutex_lock), nexa::mutex_type::try_lock.fill(&mutex_try_lock),
       nexa::mutex_type::unlock.fill(&mutex_unlock)});
  nexa::register_type<event_object_t>(
      event_tables, NEXA_EVENT_UID,
      {nexa::event_type::wait.fill(&event_wait), nexa::event_type::set.fill(&event_set),
       nexa::event_type::reset.fill(&event_reset)});
  return true;
}();

}  // namespace
