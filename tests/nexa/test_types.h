/*
 * Defines a counter component for the registry tests: counter_t's add and value are static slot
 * functions that take the object as void*, and register_counter places them as the two self slots
 * of a counter_tables_t. destroyed_counters counts destructor runs, so a test can see when the
 * last release destroys an object.
 */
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
  // Returns the value after adding, so add(self, 7) on a fresh counter gives 7.
  static std::int32_t add(void* self, std::int32_t amount) {
    return static_cast<counter_t*>(self)->value_ += amount;
  }
  static std::int32_t value(void* self) { return static_cast<counter_t*>(self)->value_; }

 private:
  std::int32_t value_ = 0;
};

using counter_tables_t = nexa::type_tables_t<2>;

namespace counter_slots {
inline constexpr nexa::slot_id_t<0, std::int32_t(void*, std::int32_t)> add{};
inline constexpr nexa::slot_id_t<1, std::int32_t(void*)> value{};
}  // namespace counter_slots

inline void register_counter(counter_tables_t& tables, const char* uid) {
  nexa::register_type<counter_t>(
      tables, uid, {counter_slots::add.fill(&counter_t::add), counter_slots::value.fill(&counter_t::value)});
}

}  // namespace nexatest
