#pragma once
// Test-side access to "uid.impl.utility.local_record" through nexa's registry, as a host has
// it: the plug-in loaded by name, the type bound by uid, the slots called through its table by
// the slot ids of the public header.
#include <nexa/nexa.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "utility/record.h"

namespace rectest {

using utility::record_frame;
using utility::record_open_params;

inline vtbl_m* record_type() {
  static vtbl_m* table = [] {
    _bio_load_lib_("utility.dll");
    return _bio_query_type_(utility::record::uid);
  }();
  return table;
}

inline record_open_params params_for(const std::string& path) {
  record_open_params params{};
  std::strncpy(params.path, path.c_str(), sizeof params.path - 1);
  return params;
}

inline record_frame frame(std::int16_t type, std::uint64_t timestamp,
                          const std::vector<std::uint8_t>& payload) {
  record_frame f{};
  f.type = type;
  f.timestamp = timestamp;
  f.length = static_cast<std::uint32_t>(payload.size());
  f.payload = payload.data();
  return f;
}

class Recorder {
 public:
  Recorder() : object_(nexa::object_slots::create.of(object_table())()) {}
  ~Recorder() { release(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void* object() const { return object_; }
  // Gives the last reference back now (an open recording is completed by it).
  void release() {
    if (object_) nexa::object_slots::release.of(object_table())(object_);
    object_ = nullptr;
  }

  std::int32_t open(const record_open_params& params) const {
    return call(utility::record::open, params);
  }
  std::int32_t open(const std::string& path) const { return open(params_for(path)); }
  std::int32_t write(const record_frame* f, std::uint32_t* seconds) const {
    return call(utility::record::write_frame, f, seconds);
  }
  // Writes one frame; the recorded seconds come back through seconds when given.
  std::int32_t write(std::int16_t type, std::uint64_t ts, const std::vector<std::uint8_t>& payload,
                     std::uint32_t* seconds = nullptr) const {
    std::uint32_t ignored = 0;
    const record_frame f = frame(type, ts, payload);
    return write(&f, seconds ? seconds : &ignored);
  }
  std::int32_t set_params_a(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                            std::uint32_t d) const {
    return call(utility::record::set_params_a, a, b, c, d);
  }
  std::int32_t set_params_b(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    return call(utility::record::set_params_b, a, b, c);
  }
  std::int32_t close() const { return call(utility::record::close); }

 private:
  template <std::size_t K, class R, class... P, class... A>
  R call(nexa::slot_id_t<K, R(void*, P...)> id, A&&... args) const {
    return id.of(record_type())(object_, std::forward<A>(args)...);
  }
  static vtbl_m* object_table() {
    return nexa::object_table_after(record_type(), utility::record::slot_count);
  }
  void* object_;
};

}  // namespace rectest
