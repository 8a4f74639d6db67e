/*
 * Keeps a name-to-address table that is loaded from a file at open, written back at stop, and read
 * by lookups under lookup_lock_. Requested names are queued under request_lock_. open starts a
 * worker thread that wakes every period_ and empties that queue. stop, or destruction, clears
 * running_ under wake_lock_, wakes the worker and joins it. After a first open, open does nothing
 * until stop clears opened_; shared() hands out one instance made on first call.
 */
#include "utility/network/domain_name_service_impl.h"

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "utility/file_path.h"
#include "utility/file_reader.h"
#include "utility/formats/table_file.h"

namespace utility {

namespace {

platform::Path path_of(const std::string& narrow) { return path_from_narrow(narrow.c_str()); }

}  // namespace

domain_name_service_impl& domain_name_service_impl::shared() {
  static auto* impl = new domain_name_service_impl();
  return *impl;
}

domain_name_service_impl::~domain_name_service_impl() {
  {
    std::lock_guard lock(wake_lock_);
    running_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void domain_name_service_impl::open(const char* path) {
  if (opened_) return;
  if (path) {
    path_ = path;
    load(path_);
  }
  // A worker from an earlier open has already been told to end; it must be joined before worker_
  // is reassigned, since assigning over a joinable std::thread terminates the program.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(wake_lock_);
    running_ = true;
  }
  worker_ = std::thread([this] { work(); });
  opened_ = true;
}

void domain_name_service_impl::request(const char* name) {
  if (!name) return;
  std::lock_guard lock(request_lock_);
  requests_.emplace_back(name);
}

void domain_name_service_impl::lookup(const char* name, char* buffer) {
  if (!name || !buffer) return;
  // A miss leaves the buffer starting with a terminator, so the caller reads an empty text.
  std::memset(buffer, 0, 4);
  std::lock_guard lock(lookup_lock_);
  const auto found = table_.find(name);
  // The caller's buffer holds name_service::address_size bytes; the table file's parser keeps
  // no longer address, and one that came in otherwise reads as not found.
  if (found == table_.end() || found->second.empty() ||
      found->second.size() >= name_service::address_size) {
    return;
  }
  // size()+1 copies the terminator too; the check above keeps the copy within address_size, so an
  // address of address_size-1 characters exactly fills the buffer.
  std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
}

void domain_name_service_impl::stop() {
  opened_ = false;
  {
    std::lock_guard lock(wake_lock_);
    running_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Saved only after the worker has joined, and only when open was given a path.
  if (!path_.empty()) save(path_);
}

std::size_t domain_name_service_impl::queued_requests() {
  std::lock_guard lock(request_lock_);
  return requests_.size();
}

void domain_name_service_impl::work() {
  std::unique_lock lock(wake_lock_);
  // The predicate makes wait_for return true only once running_ is false; each timeout with
  // running_ still true runs the body, which clears the queue once per period_.
  while (!wake_.wait_for(lock, period_, [this] { return !running_; })) {
    std::lock_guard requests(request_lock_);
    requests_.clear();
  }
}

void domain_name_service_impl::load(const std::string& path) {
  CFileReader reader;
  if (!reader.open(path.c_str())) return;
  const std::int64_t size = reader.size();
  if (size <= 0) return;
  std::vector<char> text(static_cast<std::size_t>(size));
  std::size_t count = 0;
  const bool read = reader.read(text.data(), text.size(), count);
  reader.close();
  // A failed or short read loads nothing, so table_ keeps what it already held.
  if (!read || count != text.size()) return;
  std::lock_guard lock(lookup_lock_);
  parse_name_table(std::string_view(text.data(), text.size()), table_);
}

void domain_name_service_impl::save(const std::string& path) {
  name_table_t table;
  {
    std::lock_guard lock(lookup_lock_);
    // Copied under the lock so lookups wait only for the copy, not for the file write.
    table = table_;
  }
  // Nothing is reported to the client; a save that fails leaves the old file whole.
  std::string why;
  save_name_table(path_of(path), table, why);
}

}  // namespace utility
