/*
 * Tests that Win32JobHost lets a job thread drive the dialog. Posts (log lines, file progress, row
 * status) are queued and take effect only when the window thread pumps messages. Requests (row
 * count, row text, directory, enabling buttons) are answered on the window thread, so they block
 * the job thread until it pumps. Once detached, the host drops posts and answers requests at once
 * with zero or empty results.
 */
#include "converter/ui/win32/win32_job_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/converter/ui_win32/dialog_driver.h"

namespace {

using win32test::cell;
using win32test::DialogTest;
using win32test::log_line;
using win32test::pump_messages;
using win32test::pump_until;

TEST_F(DialogTest, JobThreadPostsReachTheWindowInOrder) {
  dialog->add_recordings({L"D:\\rec\\cam1.rkv", L"D:\\rec\\cam2.rkv"});
  Win32JobHost host(window, *dialog);
  std::thread job([&] {
    host.post_log_line(L"first");
    host.post_file_progress(L"cam1", L"45");
    host.post_row_status(1, L"√");
    host.post_log_line(L"second");
  });
  job.join();
  // Joining before pumping shows the posts were queued, not applied on the job thread.
  pump_messages();
  EXPECT_EQ(cell(file_list(), 0, 1), L"45%");  // a progress value shows as a percentage
  EXPECT_EQ(cell(file_list(), 1, 1), L"√");
  // The log list puts the newest line first, so "second" at row 0 shows the posts arrived in
  // order.
  EXPECT_EQ(log_line(log_list(), 0), L"second");
  EXPECT_EQ(log_line(log_list(), 1), L"first");
}

TEST_F(DialogTest, JobThreadRequestsRunOnTheWindowThread) {
  dialog->add_recordings({L"D:\\rec\\cam1.rkv"});
  Win32JobHost host(window, *dialog);
  std::atomic<bool> done{false};
  std::size_t rows = 0;
  std::wstring name, status, directory;
  std::thread job([&] {
    rows = host.row_count();
    name = host.row_text(0, 0);
    status = host.row_text(0, 1);
    directory = host.row_directory(0);
    (void)host.row_text(7, 0);  // beyond the list: an empty answer
    host.enable_buttons(false);
    done = true;
  });
  // The job thread waits on each request, so the pump must run until it finishes; joining first
  // would hang.
  ASSERT_TRUE(pump_until([&] { return done.load(); }));
  job.join();
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(name, L"cam1.rkv");
  EXPECT_EQ(status, L"×");
  EXPECT_EQ(directory, L"D:\\rec\\");
  EXPECT_FALSE(IsWindowEnabled(item(1003)));
}

TEST_F(DialogTest, DetachedHostDropsPostsAndAnswersRequestsAtOnce) {
  dialog->add_recordings({L"D:\\rec\\cam1.rkv"});
  Win32JobHost host(window, *dialog);
  // Detaching before the job starts means none of its calls may reach the window.
  host.detach();
  std::size_t rows = 99;
  std::wstring name = L"unset";
  std::thread job([&] {
    host.post_log_line(L"dropped");
    host.post_file_progress(L"cam1", L"45");
    // No message pump runs meanwhile: a request that tried to reach the window would hang here.
    rows = host.row_count();
    name = host.row_text(0, 0);
    host.enable_buttons(false);
  });
  job.join();
  pump_messages();
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(name, L"");
  // The row keeps its initial "×" because the progress post was dropped.
  EXPECT_EQ(cell(file_list(), 0, 1), L"×");
  EXPECT_EQ(SendMessageW(log_list(), LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(item(1003)));
}

TEST_F(DialogTest, RequestsToAClosedWindowDoNotHang) {
  Win32JobHost host(window, *dialog);
  std::atomic<bool> asking{false};
  std::atomic<bool> answered{false};
  std::size_t rows = 99;
  std::thread job([&] {
    asking = true;
    rows = host.row_count();
    answered = true;
  });
  ASSERT_TRUE(pump_until([&] { return asking.load(); }));
  // The window closes (and detaches its hosts) while the request may be on its way.
  host.detach();
  dialog.reset();
  const bool returned = pump_until([&] { return answered.load(); }, std::chrono::seconds(10));
  // On a hang the thread is detached, so the failing assertion does not destroy a joinable
  // std::thread, which would terminate the test program.
  if (!returned) job.detach();
  ASSERT_TRUE(returned);
  job.join();
  EXPECT_EQ(rows, 0u);
}

}  // namespace
