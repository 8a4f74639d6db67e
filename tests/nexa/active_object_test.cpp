/*
 * Tests for active objects built from bio_base_t and active_object_tt. Member calls posted with
 * post_call run later on the object's strand, in post order, and the queued calls keep the object
 * alive after its creator releases it. tally_t reports through a tally_state_t that outlives it:
 * how many calls ran, whether any ran off the strand, and when its destructor fired. So a test
 * releases its reference, waits with eventually for that destroyed flag, and only then checks the
 * results. Further tests cover two objects sharing one strand, the strand alarm starting and
 * stopping its threads, racing first posts, and the copying of text arguments.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <nexa/active_object.h>
#include <nexa/bio_base.h>
#include <nexa/strand.h>

#include "tests/nexa/service_test_support.h"

namespace {

using nexatest::call_record_t;
using nexatest::counting_callback;
using nexatest::eventually;

// Outlives the tally so results can be read after it destroys itself; the counters are atomic
// because the strand writes them while the test thread polls.
struct tally_state_t {
  std::atomic<int> calls{0};
  std::atomic<bool> off_strand{false};
  std::atomic<bool> destroyed{false};
  std::vector<int> values;  // touched only on the strand
};

class tally_t : public nexa::bio_base_t<tally_t>, public nexa::active_object_tt<tally_t> {
 public:
  explicit tally_t(tally_state_t& state) : state_(state) {}
  ~tally_t() { state_.destroyed = true; }

  void add(int value) {
    // A call off the strand only sets a flag, which the test thread checks once the object is
    // gone.
    if (!running_in_strand()) state_.off_strand = true;
    state_.values.push_back(value);
    state_.calls.fetch_add(1);
  }

 private:
  tally_state_t& state_;
};

TEST(NexaActiveObject, MemberCallsRunInOrderOnItsStrandAndKeepTheObjectAlive) {
  tally_state_t state;
  tally_t* tally = tally_t::create(state);
  // Before any post, the test thread is not running in the object's strand.
  EXPECT_FALSE(tally->running_in_strand());
  constexpr int kCalls = 500;
  // Values 0 to 499 are posted in order, so the later check that values[i] == i proves they ran in
  // that order.
  for (int i = 0; i < kCalls; ++i) tally->post_call(&tally_t::add, i);
  EXPECT_NE(tally->strand(), nullptr);
  tally->release();  // the posted calls still hold the object
  ASSERT_TRUE(eventually([&] { return state.destroyed.load(); }));
  EXPECT_EQ(state.calls.load(), kCalls);
  EXPECT_FALSE(state.off_strand.load());
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(state.values[static_cast<std::size_t>(i)], i);
}

TEST(NexaActiveObject, SharedStrandSerialisesTwoObjects) {
  tally_state_t first_state;
  tally_state_t second_state;
  tally_t* first = tally_t::create(first_state);
  tally_t* second = tally_t::create(second_state);
  // The second object adopts the first one's strand, so posts to either object go through one
  // queue.
  second->use_strand(first->strand());
  EXPECT_EQ(second->strand(), first->strand());
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> done{0};
  for (int i = 0; i < 400; ++i) {
    tally_t* target = i % 2 ? first : second;
    // Each task bumps inside on entry, so a nonzero earlier value means two tasks on the shared
    // strand overlapped; the yield widens the window in which an overlap could show.
    target->post([&] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      std::this_thread::yield();
      inside.fetch_sub(1);
      done.fetch_add(1);
    });
  }
  ASSERT_TRUE(eventually([&] { return done.load() == 400; }));
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(first->release(), 0);
  EXPECT_EQ(second->release(), 0);
}

TEST(NexaStrandAlarm, RunsWorkOnceThreadsExistAndJoinsThemWhenDestroyed) {
  asio_strand_alarm_t* alarm = asio_strand_alarm_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  // No threads are set yet, so the post only queues; the 30 ms sleep checks that it has not run.
  alarm->post(callback);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(record.calls.load(), 0);
  // Once threads exist, the queued callback runs on one of them and the post gives back its
  // reference, which leaves only ours (count 1).
  alarm->set_threads_count(2);
  ASSERT_TRUE(eventually(
      [&] { return record.calls.load() == 1 && nexatest::count_of(callback) == 1; }));
  EXPECT_NE(record.thread.load(), std::this_thread::get_id());
  EXPECT_EQ(alarm->release(), 0);

  // Work still queued when the alarm goes is dropped and its reference returned.
  alarm = asio_strand_alarm_t::create();
  alarm->post(callback);
  // The queued post holds a second reference until the alarm's last release drops it without
  // calling.
  EXPECT_EQ(nexatest::count_of(callback), 2);
  EXPECT_EQ(alarm->release(), 0);
  EXPECT_EQ(nexatest::count_of(callback), 1);
  EXPECT_EQ(record.calls.load(), 1);
  callback_release(callback);
}

TEST(NexaActiveObject, ThreadsMakingTheFirstPostTogetherShareOneStrand) {
  // Many rounds, each a fresh object whose first post comes from several threads at once; the
  // sanitizer builds also see a strand leaked by the losing thread.
  constexpr int kRounds = 200;
  constexpr int kThreads = 4;
  for (int round = 0; round < kRounds; ++round) {
    tally_state_t state;
    tally_t* tally = tally_t::create(state);
    std::atomic<int> ready{0};
    void* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread spins until all four have started, so their first post_call calls race;
      // afterwards every thread must report the same strand.
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        tally->post_call(&tally_t::add, t);
        seen[t] = tally->strand();
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t], seen[0]) << "round " << round;
    tally->release();
    ASSERT_TRUE(eventually([&] { return state.destroyed.load(); }));
    ASSERT_EQ(state.calls.load(), kThreads);
    ASSERT_FALSE(state.off_strand.load());
  }
}

// Member calls get copies of their text arguments, so the caller's buffer may go at once.
class named_t : public nexa::bio_base_t<named_t>, public nexa::active_object_tt<named_t> {
 public:
  explicit named_t(std::string& out) : out_(out) {}
  // The name arrives as a bare pointer, so the posted call is correct only if post_call copied the
  // text.
  void rename(const char* name, int suffix) { out_ = std::string(name) + std::to_string(suffix); }

 private:
  std::string& out_;
};

TEST(NexaActiveObject, PostedMemberCallsKeepCopiesOfTexts) {
  std::string out;
  named_t* named = named_t::create(out);
  {
    std::string name = "camera-";
    named->post_call(&named_t::rename, name.c_str(), 3);
    // The buffer is overwritten and then freed before the strand runs, so a call that kept the
    // pointer would not build "camera-3".
    name.assign(name.size(), 'x');
  }
  named->release();
  ASSERT_TRUE(eventually([&] { return out == "camera-3"; }));
}

}  // namespace
