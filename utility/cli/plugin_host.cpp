/*
 * Checks that a nexa component type is registered before a command creates one, and stops the
 * strand service with a time limit.
 */
#include <chrono>
#include <future>
#include <thread>

#include <nexa/bio.h>
#include <nexa/types/strand.h>

#include "utility/cli/commands.h"

namespace cli {

bool plugin_ready(const char* uid) {
  // The first load request makes nexa read utility-cli_libs.x beside the program.
  static const bool loaded = (_bio_load_lib_(nullptr), true);
  (void)loaded;
  if (_bio_query_type_(uid) != nullptr) return true;
  fail(std::string("the component type ") + uid +
       " is not registered: the list file beside utility-cli (utility-cli_libs.x) must name the "
       "library that provides it (utility.dll, yuvbitmap.dll)");
  return false;
}

bool finish_posted_work(int limit_ms) {
  // Shared with the detached thread, so the promise outlives a timed-out wait; the caller waits at
  // most limit_ms even when stop_service hangs.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([finished] {
    nexa::strand_holder_t::stop_service();
    finished->set_value();
  }).detach();
  return done.wait_for(std::chrono::milliseconds(limit_ms)) == std::future_status::ready;
}

}  // namespace cli
