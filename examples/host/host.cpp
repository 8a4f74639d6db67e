// greeter-host [NAME]: a host of the greeter type. It never links the greeter library: nexa loads
// it from the list file beside the program on the first _bio_load_lib_ call, and the host reaches
// the type by its uid. The reply comes back on the host's own strand.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include <nexa/nexa.h>

#include "greeter/greeter.h"

namespace {

nexa::type_binding_t greeter_binding{GREETER_UID};
using greeter_holder_t = nexa::object_holder_t<greeter_binding, greeter::self_slots>;

struct reply_t {
  std::string text;
  bool on_host_strand = false;
};

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "world";

  _bio_load_lib_(nullptr);  // reads greeter-host_libs.x and loads what it lists
  const greeter_holder_t greeter = greeter_holder_t::create();
  if (!greeter) {
    std::fprintf(stderr, "greeter-host: the type %s is not registered (is greeter listed in the "
                         "list file beside the program?)\n", GREETER_UID);
    return 1;
  }

  const nexa::strand_holder_t strand = nexa::strand_holder_t::create();
  std::promise<reply_t> replied;
  // Captures two pointers: small enough to live in the callback's own 24-byte area.
  auto reply = nexa::callback_t<void(const char*)>::bind_on(
      strand.get(), [&replied, raw_strand = strand.get()](const char* text) {
        replied.set_value({text ? text : "", strand_running_in_this_thread(raw_strand)});
      });

  greeter.call(greeter::greet, name, reply.get());

  std::future<reply_t> answer = replied.get_future();
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    std::fprintf(stderr, "greeter-host: no reply within 5 seconds\n");
    return 1;
  }
  const reply_t got = answer.get();
  std::printf("%s\n", got.text.c_str());
  std::printf("reply ran on the host's strand: %s\n", got.on_host_strand ? "yes" : "no");
  return got.on_host_strand && !got.text.empty() ? 0 : 1;
}
