/*
 * Tests the C callback object callback_m and the C++ holder nexa::callback_t built on it. A
 * callback starts with count 1 and carries a call function, an optional clear function, an
 * optional strand, and an extra area inside the object that holds the bound context or functor.
 * callback_reset drops the binding and runs clear once; the last release frees the object,
 * clearing it if it is still bound and giving back its strand reference. Without a strand, invoke
 * calls at once on the calling thread. With one, invoke posts a copy of the arguments that holds a
 * callback reference until it runs, and a reset in between cancels it. strand_gate_t keeps a
 * strand busy so a test can act before posted work runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nexa/callback.h>
#include <nexa/callback_holder.h>
#include <nexa/types/strand.h>

#include "tests/nexa/service_test_support.h"

namespace {

TEST(NexaCallback, NewCallbackIsEmptyAndFreesQuietly) {
  callback_m* callback = callback_create();
  ASSERT_NE(callback, nullptr);
  // The size reported through the C API must match the header's layout; on 32-bit Windows it is
  // fixed at 40 bytes.
  EXPECT_EQ(callback_sizeofobject(), static_cast<int32_t>(sizeof(callback_m)));
#if defined(_WIN32) && !defined(_WIN64)
  EXPECT_EQ(callback_sizeofobject(), 40);
#endif
  EXPECT_EQ(callback->count, 1);
  EXPECT_EQ(callback_get_call(callback), nullptr);
  EXPECT_EQ(callback_get_strand(callback), nullptr);
  auto* extra = static_cast<unsigned char*>(callback_get_extra(callback));
  EXPECT_EQ(static_cast<void*>(extra), static_cast<void*>(callback->extra));
  // The extra area is the object's last member and ends exactly where the object ends.
  EXPECT_EQ(extra + sizeof(callback->extra), reinterpret_cast<unsigned char*>(callback + 1));
  for (std::size_t i = 0; i < sizeof(callback->extra); ++i) ASSERT_EQ(extra[i], 0) << i;
  callback_invoke(callback);  // nothing bound: nothing happens
  EXPECT_EQ(callback_retain(callback), 2);
  EXPECT_EQ(callback_release(callback), 1);
  EXPECT_EQ(callback_release(callback), 0);
}

struct Record {
  int calls = 0;
  int clears = 0;
  void* last_context = nullptr;
};

void* record_call(void* context) {
  auto* record = static_cast<Record*>(context);
  ++record->calls;
  record->last_context = context;
  // The result is calls * 10 as a pointer, so it tells which call it was; the direct call at 382
  // is the second call, giving 20.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(record->calls * 10));
}

void record_clear(void* context) { ++static_cast<Record*>(context)->clears; }

TEST(NexaCallback, CStyleBindingCallsWithItsContext) {
  Record record;
  callback_m* callback = callback_create();
  callback_bind_cstyle_func_call(callback, &record, reinterpret_cast<void*>(&record_call),
                                 reinterpret_cast<void*>(&record_clear));
  callback_invoke(callback);
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.last_context, &record);

  // The function's result is the callback's result.
  const auto call = reinterpret_cast<void* (*)(void*)>(callback_get_call(callback));
  // The stored call takes the extra area, not the context, yet it reaches record_call on record,
  // so the binding keeps the context in that area.
  EXPECT_EQ(call(callback_get_extra(callback)), reinterpret_cast<void*>(std::intptr_t{20}));

  EXPECT_EQ(record.clears, 0);
  callback_release(callback);
  EXPECT_EQ(record.clears, 1);
}

TEST(NexaCallback, CStyleWithoutClearResetsQuietly) {
  Record record;
  callback_m* callback = callback_create();
  // With a null clear function, both reset and release must call nothing.
  callback_bind_cstyle_func_call(callback, &record, reinterpret_cast<void*>(&record_call), nullptr);
  callback_reset(callback);
  EXPECT_EQ(callback_get_call(callback), nullptr);
  callback_invoke(callback);  // a reset callback is cancelled
  EXPECT_EQ(record.calls, 0);
  EXPECT_EQ(record.clears, 0);
  callback_release(callback);
}

TEST(NexaCallback, ClearRunsExactlyOnce) {
  struct Case {
    const char* name;
    bool reset_first;
    bool reset_twice;
  };
  // The retain at 415 keeps the callback alive after the first release. Clear must run at the
  // first reset if there is one, otherwise at the last release, and a second reset must not run it
  // again.
  const Case cases[] = {{"release only", false, false},
                        {"reset then release", true, false},
                        {"reset twice then release", true, true}};
  for (const auto& c : cases) {
    Record record;
    callback_m* callback = callback_create();
    callback_bind_cstyle_func_call(callback, &record, reinterpret_cast<void*>(&record_call),
                                   reinterpret_cast<void*>(&record_clear));
    callback_retain(callback);
    if (c.reset_first) callback_reset(callback);
    if (c.reset_twice) callback_reset(callback);
    callback_release(callback);
    EXPECT_EQ(record.clears, c.reset_first ? 1 : 0) << c.name;
    callback_release(callback);
    EXPECT_EQ(record.clears, 1) << c.name;
  }
}

TEST(NexaCallback, ResetCallbackCanBeBoundAgain) {
  Record first, second;
  callback_m* callback = callback_create();
  callback_bind_cstyle_func_call(callback, &first, reinterpret_cast<void*>(&record_call),
                                 reinterpret_cast<void*>(&record_clear));
  // Resetting runs first's clear and leaves the callback free to bind again; the last release then
  // clears second, so each record sees exactly one clear.
  callback_reset(callback);
  callback_bind_cstyle_func_call(callback, &second, reinterpret_cast<void*>(&record_call),
                                 reinterpret_cast<void*>(&record_clear));
  callback_invoke(callback);
  callback_release(callback);
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(first.clears, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.clears, 1);
}

TEST(NexaCallback, WithoutStrandSetStrandNullGivesZero) {
  callback_m* callback = callback_create();
  // set_strand answers with the new strand's reference count, and with 0 when the new strand is
  // null, even if none was set before.
  EXPECT_EQ(callback_set_strand(callback, nullptr), 0);
  EXPECT_EQ(callback_get_strand(callback), nullptr);
  callback_release(callback);
}

TEST(NexaCallbackHolder, FunctorLivesAsLongAsTheBinding) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    // After alive.reset() the functor's captured copy is the only owner, so watch tracks the
    // functor's lifetime. Calls accumulate: 0 + 2*3 = 6, then 6 + 1*1 = 7.
    auto callback = nexa::callback_t<int(int, int)>::bind(
        [alive](int a, int b) { return (*alive += a * b); });
    alive.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(callback(2, 3), 6);
    EXPECT_EQ(callback(1, 1), 7);

    // Copying the holder retains, giving count 2; after one holder resets, the functor lives on
    // and copy(0, 0) adds nothing, returning 7.
    auto copy = callback;  // retains
    EXPECT_EQ(callback.get()->count, 2);
    callback.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy(0, 0), 7);
  }
  EXPECT_TRUE(watch.expired());  // the last release destroyed the functor, once
}

TEST(NexaCallbackHolder, InvokeRuleCallsADirectCallbackWithItsExtraArea) {
  int calls = 0;
  auto callback = nexa::callback_t<void()>::bind([&calls] { ++calls; });
  callback_invoke(callback.get());
  callback_invoke(callback.get());
  EXPECT_EQ(calls, 2);
  // A reset through the C API leaves the holder in place but unbound, so later invokes call
  // nothing.
  callback_reset(callback.get());
  callback_invoke(callback.get());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(callback.strand(), nullptr);
}

TEST(NexaCallbackHolder, UnboundCallbackAnswersZero) {
  // An empty or reset holder returns a value-initialised result: 0 here, and an empty string
  // below.
  nexa::callback_t<int(int)> empty;
  EXPECT_EQ(empty(5), 0);
  auto callback = nexa::callback_t<std::string(const char*)>::bind(
      [](const char* text) { return std::string(text) + "!"; });
  EXPECT_EQ(callback("hi"), "hi!");
  callback_reset(callback.get());
  EXPECT_EQ(callback("hi"), "");
}

// Callables that do not fit the extra area inline: more than its size, or aligned more than a
// machine word (a uint64_t or double on 32-bit Windows). Each must be called with its
// arguments, see itself properly aligned, and be destroyed exactly once.
struct alignas(2 * alignof(void*)) over_aligned_t {
  std::shared_ptr<int> alive;
  double scale;
  // A misaligned copy returns -1 instead of the expected 10 * 2.0 + 1 = 21, so boxing must keep
  // the type's alignment.
  int operator()(int x) const {
    const bool aligned = reinterpret_cast<std::uintptr_t>(this) % alignof(over_aligned_t) == 0;
    return aligned ? static_cast<int>(x * scale) + *alive : -1;
  }
};

struct large_t {
  std::shared_ptr<int> alive;
  std::array<char, 64> bytes;
  // For x = 10 with bytes[63] = 5 and *alive = 1, the result is 10 + 5 + 1 = 16.
  int operator()(int x) const { return x + bytes[63] + *alive; }
};

struct small_t {
  std::shared_ptr<int> alive;
  // With *alive = 1, callback(10) gives 11.
  int operator()(int x) const { return x + *alive; }
};

template <class F>
void expect_called_and_destroyed_once(const char* name, F make, int expected) {
  auto alive = std::make_shared<int>(1);
  std::weak_ptr<int> watch = alive;
  // alive is moved into the callable, which becomes its sole owner, so watch expires exactly when
  // the bound callable is destroyed.
  auto callback = nexa::callback_t<int(int)>::bind(make(std::move(alive)));
  EXPECT_EQ(callback(10), expected) << name;
  EXPECT_FALSE(watch.expired()) << name;
  callback_reset(callback.get());  // destroys the callable
  EXPECT_TRUE(watch.expired()) << name;
  EXPECT_EQ(callback(10), 0) << name;
  callback.reset();  // a second destruction would crash or be caught by the sanitizers
}

TEST(NexaCallbackHolder, AnyCallableCanBeBoundInlineOrBoxed) {
  expect_called_and_destroyed_once(
      "small", [](std::shared_ptr<int> a) { return small_t{std::move(a)}; }, 11);
  expect_called_and_destroyed_once(
      "large",
      [](std::shared_ptr<int> a) {
        large_t f{std::move(a), {}};
        f.bytes[63] = 5;
        return f;
      },
      16);
  expect_called_and_destroyed_once(
      "over-aligned", [](std::shared_ptr<int> a) { return over_aligned_t{std::move(a), 2.0}; }, 21);
  // A lambda holding a 64-bit time, as timers and playback code bind them.
  const std::uint64_t time = 0x1'0000'0007ull;
  // The captured time needs more than 32 bits; getting back 0x1'0000'0008 shows the whole value
  // was kept.
  auto timed = nexa::callback_t<std::uint64_t()>::bind([time]() { return time + 1; });
  EXPECT_EQ(timed(), 0x1'0000'0008ull);
}

// A device-sized record passed by value, as search results are.
struct record_t {
  // A large by-value argument: the strand path must copy all of its bytes into the posted call.
  char bytes[794];
};

struct invoke_state_t {
  std::atomic<int> calls{0};
  std::atomic<bool> on_strand{false};
  std::atomic<std::thread::id> thread{};
  record_t record{};
  std::int32_t status = 0;
  std::vector<std::string> texts;  // "(null)" for a null text
};

using result_callback_t = nexa::callback_t<void(record_t, std::int32_t, const char*)>;

// The lambda records whether it ran on the given strand, on which thread, and with which
// arguments; a null text is stored as "(null)" so it shows up in texts.
result_callback_t recording_callback(invoke_state_t& state, void* strand) {
  return result_callback_t::bind_on(
      strand, [&state, strand](record_t record, std::int32_t status, const char* text) {
        state.on_strand = strand ? strand_running_in_this_thread(strand) : false;
        state.thread = std::this_thread::get_id();
        state.record = record;
        state.status = status;
        state.texts.push_back(text ? text : "(null)");
        state.calls.fetch_add(1);
      });
}

TEST(NexaCallbackInvoke, WithoutStrandCallsAtOnceWithTheArguments) {
  invoke_state_t state;
  auto callback = recording_callback(state, nullptr);
  record_t record{};
  std::memset(record.bytes, 'r', sizeof record.bytes);
  // Without a strand the call is synchronous, so state can be checked straight after invoke.
  callback.invoke(record, 7, "found");
  EXPECT_EQ(state.calls.load(), 1);
  EXPECT_EQ(state.thread.load(), std::this_thread::get_id());
  EXPECT_EQ(std::memcmp(state.record.bytes, record.bytes, sizeof record.bytes), 0);
  EXPECT_EQ(state.status, 7);
  EXPECT_EQ(state.texts, std::vector<std::string>{"found"});
  callback_reset(callback.get());
  callback.invoke(record, 8, "gone");  // reset: nothing is called
  EXPECT_EQ(state.calls.load(), 1);
  result_callback_t().invoke(record, 9, "none");  // empty holder: nothing happens
}

// A strand held busy until released, so that a test can act before posted work runs.
class strand_gate_t {
 public:
  // Posts a task that marks entered_ and then spins until open_ is set; the constructor waits for
  // entered_, so the strand is busy by the time it returns.
  explicit strand_gate_t(const nexa::strand_holder_t& strand) {
    auto hold = nexa::callback_t<void()>::bind([this] {
      entered_ = true;
      nexatest::eventually([this] { return open_.load(); });
    });
    strand.post(hold.get());
    nexatest::eventually([this] { return entered_.load(); });
  }
  ~strand_gate_t() { open(); }
  void open() { open_ = true; }

 private:
  std::atomic<bool> entered_{false};
  std::atomic<bool> open_{false};
};

TEST(NexaCallbackInvoke, WithStrandPostsCopiesThatOutliveTheCallersArguments) {
  auto strand = nexa::strand_holder_t::create();
  ASSERT_TRUE(strand);
  invoke_state_t state;
  auto callback = recording_callback(state, strand.get());
  record_t expected{};
  for (std::size_t i = 0; i < sizeof expected.bytes; ++i) expected.bytes[i] = static_cast<char>(i);
  {
    strand_gate_t gate(strand);
    auto record = std::make_unique<record_t>(expected);
    auto text = std::make_unique<std::string>("192.168.1.10 answered");
    // Both invokes queue behind the gate; the second passes a null text.
    callback.invoke(*record, 1, text->c_str());
    callback.invoke(*record, 2, nullptr);
    EXPECT_EQ(state.calls.load(), 0) << "a callback with a strand was called inside invoke";
    // The caller's record and text are gone before the posted calls run.
    std::memset(record.get(), 0, sizeof(record_t));
    text->assign(text->size(), 'x');
    record.reset();
    text.reset();
  }
  // The gate opened when its scope ended, letting both queued calls run.
  ASSERT_TRUE(nexatest::eventually([&] { return state.calls.load() == 2; }));
  EXPECT_TRUE(state.on_strand.load());
  EXPECT_NE(state.thread.load(), std::this_thread::get_id());
  EXPECT_EQ(std::memcmp(state.record.bytes, expected.bytes, sizeof expected.bytes), 0);
  // Status 2 and the texts order show that the two posted calls ran in invoke order.
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.texts, (std::vector<std::string>{"192.168.1.10 answered", "(null)"}));
  // The posted calls gave back their references to the callback.
  EXPECT_TRUE(nexatest::eventually([&] { return nexatest::count_of(callback.get()) == 1; }));
}

TEST(NexaCallbackInvoke, ResetBeforeThePostedCallRunsCancelsIt) {
  auto strand = nexa::strand_holder_t::create();
  invoke_state_t state;
  auto callback = recording_callback(state, strand.get());
  {
    strand_gate_t gate(strand);
    callback.invoke(record_t{}, 3, "late");
    EXPECT_EQ(nexatest::count_of(callback.get()), 2);  // the posted call holds one
    // The queued call still runs later, but it finds the callback unbound, calls nothing and gives
    // back its reference, so the count returns to 1.
    callback_reset(callback.get());
  }
  ASSERT_TRUE(nexatest::eventually([&] { return nexatest::count_of(callback.get()) == 1; }));
  EXPECT_EQ(state.calls.load(), 0);
}

TEST(NexaCallbackStrand, SetStrandRetainsTheStrandAndNullReleasesIt) {
  auto strand = nexa::strand_holder_t::create();
  ASSERT_TRUE(strand);
  callback_m* callback = callback_create();
  EXPECT_EQ(callback_set_strand(callback, strand.get()), 2);  // ours and the callback's
  EXPECT_EQ(callback_get_strand(callback), strand.get());
  EXPECT_EQ(callback_set_strand(callback, strand.get()), 2);  // replacing keeps one reference
  EXPECT_EQ(callback_set_strand(callback, nullptr), 0);
  EXPECT_EQ(callback_get_strand(callback), nullptr);
  // Only our reference is left: the next retain answers 2.
  EXPECT_EQ(nexa::strand_holder_t::retain_object(strand.get()), 2);
  nexa::strand_holder_t::release_object(strand.get());

  // The last release of a callback gives its strand reference back too.
  callback_set_strand(callback, strand.get());
  callback_release(callback);
  EXPECT_EQ(nexa::strand_holder_t::retain_object(strand.get()), 2);
  nexa::strand_holder_t::release_object(strand.get());
}

}  // namespace
