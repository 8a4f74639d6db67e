// nexa's services against raw Asio and the standard library in the same run; medians of
// several rounds are compared.
//
//   1. Posting a callback to a strand object and running it, against posting a lambda to a raw
//      Asio strand on a two-thread io_context. Goal: no more than 2x.
//   2. A 0 ms timer round trip (wait, expiry on a pool thread, back to the caller) against a
//      raw Asio steady_timer on a one-thread io_context. Goal: no more than 2x.
//   3. Lock and unlock of the mutex type through its table against std::recursive_mutex.
//      Goal: no more than 3x.
//
//   bench_nexa_services [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/timing.h"

#include <nexa/callback_holder.h>
#include <nexa/strand.h>
#include <nexa/types/mutex.h>
#include <nexa/types/strand.h>
#include <nexa/types/timer.h>

namespace {

using bench::median;
using bench::seconds;


bool report(const char* what, double anchor, double ours, long long operations, double goal) {
  const double ratio = ours / anchor;
  std::printf("%-34s anchor %9.1f ns/op   nexa %9.1f ns/op   ratio %.2f (goal <= %.1f) %s\n",
              what, anchor * 1e9 / static_cast<double>(operations),
              ours * 1e9 / static_cast<double>(operations), ratio, goal,
              ratio <= goal ? "ok" : "SLOWER THAN GOAL");
  return ratio <= goal;
}

void wait_for(const std::atomic<long long>& counter, long long target) {
  while (counter.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bool all_ok = true;

  {  // 1. strand posts
    constexpr long long kPosts = 100000;
    nexa::strand_holder_t::set_threads_count(2);
    auto strand = nexa::strand_holder_t::create();
    boost::asio::io_context raw_service;
    auto guard = boost::asio::make_work_guard(raw_service);
    std::thread workers[2] = {std::thread([&] { raw_service.run(); }),
                              std::thread([&] { raw_service.run(); })};
    nexa::asio_strand_t raw_strand = boost::asio::make_strand(raw_service);
    std::vector<double> anchor, ours;
    for (int r = 0; r < rounds; ++r) {
      std::atomic<long long> done{0};
      anchor.push_back(seconds([&] {
        for (long long i = 0; i < kPosts; ++i) {
          boost::asio::post(raw_strand, [&done] { done.fetch_add(1, std::memory_order_release); });
        }
        wait_for(done, kPosts);
      }));
      std::atomic<long long> ran{0};
      ours.push_back(seconds([&] {
        for (long long i = 0; i < kPosts; ++i) {
          auto callback = nexa::callback_t<void()>::bind(
              [&ran] { ran.fetch_add(1, std::memory_order_release); });
          strand.post(callback.get());
        }
        wait_for(ran, kPosts);
      }));
    }
    guard.reset();
    for (auto& worker : workers) worker.join();
    all_ok &= report("strand post and run", median(anchor), median(ours), kPosts, 2.0);
  }

  {  // 2. 0 ms timer round trips
    constexpr long long kTrips = 5000;
    auto timer = nexa::timer_holder_t::create();
    boost::asio::io_context raw_service;
    auto guard = boost::asio::make_work_guard(raw_service);
    std::thread worker([&] { raw_service.run(); });
    boost::asio::steady_timer raw_timer(raw_service);
    std::vector<double> anchor, ours;
    for (int r = 0; r < rounds; ++r) {
      anchor.push_back(seconds([&] {
        for (long long i = 0; i < kTrips; ++i) {
          std::atomic<long long> fired{0};
          raw_timer.expires_after(std::chrono::milliseconds(0));
          raw_timer.async_wait([&fired](const boost::system::error_code&) { fired = 1; });
          wait_for(fired, 1);
        }
      }));
      ours.push_back(seconds([&] {
        std::atomic<long long> fired{0};
        auto callback = nexa::callback_t<void()>::bind(
            [&fired] { fired.fetch_add(1, std::memory_order_release); });
        for (long long i = 0; i < kTrips; ++i) {
          timer.wait(0, callback.get());
          wait_for(fired, i + 1);
        }
      }));
    }
    guard.reset();
    worker.join();
    all_ok &= report("0 ms timer round trip", median(anchor), median(ours), kTrips, 2.0);
  }

  {  // 3. mutex
    constexpr long long kLocks = 2000000;
    auto mutex = nexa::mutex_holder_t::create();
    std::recursive_mutex raw;
    std::vector<double> anchor, ours;
    for (int r = 0; r < rounds; ++r) {
      anchor.push_back(seconds([&] {
        for (long long i = 0; i < kLocks; ++i) {
          raw.lock();
          raw.unlock();
        }
      }));
      ours.push_back(seconds([&] {
        for (long long i = 0; i < kLocks; ++i) {
          mutex.lock();
          mutex.unlock();
        }
      }));
    }
    all_ok &= report("mutex lock and unlock", median(anchor), median(ours), kLocks, 3.0);
  }
  return all_ok ? 0 : 1;
}
