// nexa's hot paths against the standard library doing the same job in the same run; medians of
// several rounds are compared.
//
//   1. _bio_query_type_ against std::map<std::string, ...>::find of the same keys.
//      Goal: no more than 1.0x the time of the map.
//   2. callback_create + functor binding + call + last release (through nexa::callback_t)
//      against constructing and calling a std::function holding the same functor.
//      Goal: no more than 2x. Measured for a functor of three words (the usual object, member
//      and argument, which std::function keeps on the heap as well) and, for information, for
//      a one-word functor that std::function keeps inside itself.
//   3. callback_t<void(record, int32_t, const char*)>::invoke of a callback without a strand
//      (the invoke rule's direct call, as a search result is delivered) against calling a
//      std::function of the same signature with the same arguments. Goal: no more than 2x.
//
//   bench_nexa [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/timing.h"

#include <nexa/bio.h>
#include <nexa/callback_holder.h>
#include <nexa/type_tables.h>

namespace {

using bench::median;
using bench::seconds;
constexpr double kLookupGoal = 1.0;
constexpr double kCallbackGoal = 2.0;
constexpr double kInvokeGoal = 2.0;

struct bench_object_t : nexa::bio_base_t<bench_object_t> {};

void report(const char* what, const char* anchor_name, double anchor, const char* nexa_name,
            double ours, long long operations, double goal) {
  const double ratio = ours / anchor;
  std::printf("%s\n", what);
  std::printf("  %-40s: %7.1f ns/op\n", anchor_name, anchor * 1e9 / static_cast<double>(operations));
  std::printf("  %-40s: %7.1f ns/op\n", nexa_name, ours * 1e9 / static_cast<double>(operations));
  if (goal > 0) {
    std::printf("  ratio %.2fx (goal <= %.2fx: %s)\n", ratio, goal, ratio <= goal ? "met" : "NOT met");
  } else {
    std::printf("  ratio %.2fx (for information)\n", ratio);
  }
}

volatile std::uintptr_t sink = 0;

void bench_lookup(int rounds) {
  // Uids shaped like the system's own: a shared prefix, then names of a few words.
  const char* const names[] = {"strand", "timer", "times", "ipc.mutex", "ipc.event2", "vector",
                               "container.sequence", "local_playback", "local_record",
                               "local_recover", "local_capture", "push_service",
                               "device_search", "domain_name_service", "net.udp_socket", "xml"};
  std::vector<std::string> uids;
  for (const char* library : {"nexa", "utility", "bench"}) {
    for (const char* name : names) uids.push_back(std::string("uid.impl.") + library + "." + name);
  }
  static std::vector<nexa::type_tables_t<1>> tables(uids.size());
  std::map<std::string, vtbl_m*> map;
  for (std::size_t i = 0; i < uids.size(); ++i) {
    nexa::register_type<bench_object_t>(tables[i], uids[i].c_str(), {nullptr});
    map.emplace(uids[i], &tables[i].self.table);
  }

  std::vector<std::size_t> order;
  std::mt19937 random(3);
  for (int i = 0; i < 1 << 16; ++i) order.push_back(random() % uids.size());
  constexpr int kPasses = 40;
  const long long operations = static_cast<long long>(order.size()) * kPasses;

  std::vector<double> anchor, ours;
  for (int round = 0; round < rounds; ++round) {
    anchor.push_back(seconds([&] {
      std::uintptr_t sum = 0;
      for (int pass = 0; pass < kPasses; ++pass) {
        for (std::size_t k : order) sum += reinterpret_cast<std::uintptr_t>(map.find(uids[k])->second);
      }
      sink = sum;
    }));
    ours.push_back(seconds([&] {
      std::uintptr_t sum = 0;
      for (int pass = 0; pass < kPasses; ++pass) {
        for (std::size_t k : order) sum += reinterpret_cast<std::uintptr_t>(_bio_query_type_(uids[k].c_str()));
      }
      sink = sum;
    }));
  }
  std::printf("type lookup, %zu registered types\n", uids.size());
  report("", "std::map<std::string,...>::find", median(anchor), "_bio_query_type_", median(ours),
         operations, kLookupGoal);
}

// The functors: three words, and one word.
struct Wide {
  int* total;
  std::intptr_t scale;
  std::intptr_t offset;
  int operator()(int x) const { return *total += static_cast<int>(x * scale + offset); }
};
struct Narrow {
  int* total;
  int operator()(int x) const { return *total += x; }
};

template <class F>
[[gnu::noinline]] std::function<int(int)> make_function(const F& functor) {
  return std::function<int(int)>(functor);
}

template <class F>
[[gnu::noinline]] nexa::callback_t<int(int)> make_callback(const F& functor) {
  return nexa::callback_t<int(int)>::bind(functor);
}

template <class F>
void bench_callback(const char* what, int rounds, double goal, F functor_for) {
  constexpr int kOperations = 2'000'000;
  int total = 0;
  std::vector<double> anchor, ours;
  for (int round = 0; round < rounds; ++round) {
    anchor.push_back(seconds([&] {
      for (int i = 0; i < kOperations; ++i) make_function(functor_for(&total, i))(i);
    }));
    ours.push_back(seconds([&] {
      for (int i = 0; i < kOperations; ++i) make_callback(functor_for(&total, i))(i);
    }));
  }
  sink = static_cast<std::uintptr_t>(total);
  report(what, "std::function construct + call", median(anchor),
         "callback create + bind + call + release", median(ours), kOperations, goal);
}

// A device-sized record, passed by value as search results are.
struct record_t {
  char bytes[794];
};

using result_f = void(record_t, std::int32_t, const char*);

struct result_sink_t {
  std::uintptr_t* total;
  void operator()(record_t record, std::int32_t status, const char* text) const {
    *total += static_cast<std::uintptr_t>(record.bytes[static_cast<unsigned char>(text[0]) % 794]) +
              static_cast<std::uintptr_t>(status);
  }
};

[[gnu::noinline]] void call_function(const std::function<result_f>& function, const record_t& record,
                                     std::int32_t status, const char* text) {
  function(record, status, text);
}

[[gnu::noinline]] void invoke_callback(const nexa::callback_t<result_f>& callback,
                                       const record_t& record, std::int32_t status,
                                       const char* text) {
  callback.invoke(record, status, text);
}

void bench_invoke(int rounds) {
  constexpr int kOperations = 2'000'000;
  std::uintptr_t total = 0;
  const std::function<result_f> function = result_sink_t{&total};
  const auto callback = nexa::callback_t<result_f>::bind(result_sink_t{&total});
  record_t record{};
  for (std::size_t i = 0; i < sizeof record.bytes; ++i) record.bytes[i] = static_cast<char>(i);
  const char* texts[] = {"192.168.1.10", "10.0.0.7"};
  std::vector<double> anchor, ours;
  for (int round = 0; round < rounds; ++round) {
    anchor.push_back(seconds([&] {
      for (int i = 0; i < kOperations; ++i) call_function(function, record, i, texts[i & 1]);
    }));
    ours.push_back(seconds([&] {
      for (int i = 0; i < kOperations; ++i) invoke_callback(callback, record, i, texts[i & 1]);
    }));
  }
  sink = total;
  report("invoke with a 794-byte record, a status and a text (no strand: a direct call)",
         "std::function call", median(anchor), "callback_t::invoke", median(ours), kOperations,
         kInvokeGoal);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::printf("medians of %d rounds\n\n", rounds);
  bench_lookup(rounds);
  std::printf("\n");
  bench_callback("callback, functor of three words", rounds, kCallbackGoal, [](int* total, int i) {
    return Wide{total, 2, static_cast<std::intptr_t>(i & 1)};
  });
  std::printf("\n");
  bench_callback("callback, functor of one word", rounds, 0.0,
                 [](int* total, int) { return Narrow{total}; });
  std::printf("\n");
  bench_invoke(rounds);
  return 0;
}
