#pragma once
// The one name table of a process behind every "uid.impl.utility.domain_name_service" object:
// loaded from a table file by open, answered from by lookup, written back by stop.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "utility/formats/name_table.h"

namespace utility {

class domain_name_service_impl {
 public:
  // Made on the first call; lives until the process ends.
  static domain_name_service_impl& shared();

  // period: how long the worker sleeps between its rounds.
  explicit domain_name_service_impl(std::chrono::milliseconds period = std::chrono::seconds(5))
      : period_(period) {}
  domain_name_service_impl(const domain_name_service_impl&) = delete;
  domain_name_service_impl& operator=(const domain_name_service_impl&) = delete;
  ~domain_name_service_impl();

  // Loads the file at path (when given) into the table and starts the worker; does nothing while
  // already open.
  void open(const char* path);
  // Queues a copy of the name. There is no resolver behind the table: the worker drops the queued
  // names at its next round, and lookups answer from the table only.
  void request(const char* name);
  // Writes the name's address into the buffer, NUL-terminated; the buffer's first four bytes are
  // zero when the name is not in the table.
  void lookup(const char* name, char* buffer);
  // Ends the worker and writes the whole table back to the file of the last open.
  void stop();

  std::size_t queued_requests();

 private:
  void work();
  void load(const std::string& path);
  void save(const std::string& path);

  std::thread worker_;
  std::deque<std::string> requests_;
  name_table_t table_;
  std::recursive_mutex request_lock_;
  std::recursive_mutex lookup_lock_;
  std::string path_;
  bool opened_ = false;

  // The worker's wake-up: it sleeps its period at a time, and stop ends the sleep at once.
  std::mutex wake_lock_;
  std::condition_variable wake_;
  bool running_ = true;
  const std::chrono::milliseconds period_;
};

}  // namespace utility
