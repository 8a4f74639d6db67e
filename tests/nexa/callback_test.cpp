#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <nexa/callback.h>
#include <nexa/callback_holder.h>

namespace {

TEST(NexaCallback, NewCallbackIsEmptyAndFreesQuietly) {
  callback_m* callback = callback_create();
  ASSERT_NE(callback, nullptr);
  EXPECT_EQ(callback_sizeofobject(), static_cast<int32_t>(sizeof(callback_m)));
#if defined(_WIN32) && !defined(_WIN64)
  EXPECT_EQ(callback_sizeofobject(), 40);
#endif
  EXPECT_EQ(callback->count, 1);
  EXPECT_EQ(callback_get_call(callback), nullptr);
  EXPECT_EQ(callback_get_strand(callback), nullptr);
  auto* extra = static_cast<unsigned char*>(callback_get_extra(callback));
  EXPECT_EQ(static_cast<void*>(extra), static_cast<void*>(callback->extra));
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
  EXPECT_EQ(call(callback_get_extra(callback)), reinterpret_cast<void*>(std::intptr_t{20}));

  EXPECT_EQ(record.clears, 0);
  callback_release(callback);
  EXPECT_EQ(record.clears, 1);
}

TEST(NexaCallback, CStyleWithoutClearResetsQuietly) {
  Record record;
  callback_m* callback = callback_create();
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
  EXPECT_EQ(callback_set_strand(callback, nullptr), 0);
  EXPECT_EQ(callback_get_strand(callback), nullptr);
  callback_release(callback);
}

TEST(NexaCallbackHolder, FunctorLivesAsLongAsTheBinding) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    auto callback = nexa::callback_t<int(int, int)>::bind(
        [alive](int a, int b) { return (*alive += a * b); });
    alive.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(callback(2, 3), 6);
    EXPECT_EQ(callback(1, 1), 7);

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
  callback_reset(callback.get());
  callback_invoke(callback.get());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(callback.strand(), nullptr);
}

TEST(NexaCallbackHolder, UnboundCallbackAnswersZero) {
  nexa::callback_t<int(int)> empty;
  EXPECT_EQ(empty(5), 0);
  auto callback = nexa::callback_t<std::string(const char*)>::bind(
      [](const char* text) { return std::string(text) + "!"; });
  EXPECT_EQ(callback("hi"), "hi!");
  callback_reset(callback.get());
  EXPECT_EQ(callback("hi"), "");
}

}  // namespace
