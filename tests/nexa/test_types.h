#pragma once
// Small component types for the registry tests: a counter object with two self slots.
#include <cstdint>

#include <nexa/bio_base.h>
#include <nexa/type_tables.h>

namespace nexatest {

inline int destroyed_counters = 0;

class counter_t : public nexa::bio_base_t<counter_t> {
 public:
  ~counter_t() { ++destroyed_counters; }
  static std::int32_t add(void* self, std::int32_t amount) {
    return static_cast<counter_t*>(self)->value_ += amount;
  }
  static std::int32_t value(void* self) { return static_cast<counter_t*>(self)->value_; }

 private:
  std::int32_t value_ = 0;
};

using counter_tables_t = nexa::type_tables_t<2>;

inline void register_counter(counter_tables_t& tables, const char* uid) {
  nexa::register_type<counter_t>(tables, uid,
                                 {nexa::as_slot(&counter_t::add), nexa::as_slot(&counter_t::value)});
}

}  // namespace nexatest
