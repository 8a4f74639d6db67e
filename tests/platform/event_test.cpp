#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/event.h"

#if defined(_WIN32)
#include "platform/win32/impl.h"
#endif

namespace {

using result_t = platform::AutoResetEvent::WaitResult;

TEST(PlatformEvent, WaitResultTellsSignalFromTimeout) {
  platform::AutoResetEvent event;
  ASSERT_TRUE(event.valid());
  EXPECT_EQ(event.wait_result(0), result_t::timed_out);
  EXPECT_TRUE(event.set());
  EXPECT_EQ(event.wait_result(0), result_t::signalled);
  EXPECT_EQ(event.wait_result(0), result_t::timed_out);  // consumed
  EXPECT_TRUE(event.set());
  EXPECT_TRUE(event.reset());
  EXPECT_EQ(event.wait_result(0), result_t::timed_out);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.set();
  });
  EXPECT_EQ(event.wait_result(-1), result_t::signalled);
  setter.join();
}

#if defined(_WIN32)
// When the system refuses the operations (here: the handle was closed behind the event's
// back), set and reset say so and a wait fails rather than passing for a timeout.
TEST(PlatformEvent, RefusedOperationsAreReportedAsFailures) {
  platform::AutoResetEvent event;
  ASSERT_TRUE(event.valid());
  CloseHandle(event.impl().event);
  EXPECT_FALSE(event.set());
  EXPECT_FALSE(event.reset());
  EXPECT_EQ(event.wait_result(0), result_t::failed);
  event.impl().event = nullptr;  // already closed
}
#endif

}  // namespace
