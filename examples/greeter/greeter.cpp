// The type "uid.impl.greeter.greeter": one object class, one self slot, registered from a static
// initialiser while the library loads.
#include <exception>
#include <string>

#include <nexa/nexa.h>

#include "greeter/greeter.h"

namespace {

class greeter_t : public nexa::bio_base_t<greeter_t> {
 public:
  // No exception may leave a slot: a failure is reported as an empty reply.
  static void greet(void* self, const char* name, callback_m* reply) noexcept {
    auto callback = nexa::callback_t<void(const char*)>::retained(reply);
    try {
      auto* greeter = static_cast<greeter_t*>(self);
      const std::string text = "hello, " + std::string(name ? name : "nobody") +
                               " (greeting " + std::to_string(++greeter->greetings_) + ")";
      // Posted to the reply's strand with a copy of the text, so the text may go now.
      callback.invoke(text.c_str());
    } catch (const std::exception&) {
      callback.invoke("");
    }
  }

 private:
  int greetings_ = 0;
};

nexa::type_tables_t<greeter::self_slots> tables{};

int register_types() {
  // The slots in table order, each filled through its slot id: the compiler checks both.
  nexa::register_type<greeter_t>(tables, GREETER_UID, greeter::greet.fill(&greeter_t::greet));
  return 0;
}

[[maybe_unused]] const int registered = register_types();

}  // namespace
