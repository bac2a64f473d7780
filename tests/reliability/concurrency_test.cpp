// The capture worker and the user-interface thread at the same time: a second
// read command, closing the window, and log messages from both threads. Run
// under ThreadSanitizer, these also show that the two never race.
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "capture/key_selection.h"
#include "model/activity_log.h"
#include "reliability_fixture.h"
#include "sim/sample_remotes.h"

using reliability_test::occurrences;
using reliability_test::ReliabilityTest;

namespace {

class CaptureConcurrencyTest : public reliability_test::ShippedSettingsTest {
 protected:

  // Holds a button, clicks read and pumps until the worker has ended;
  // while_running acts on the user-interface thread between the worker's calls.
  void capture_while(const std::function<void()>& while_running) {
    sim_hold(*find_sample_button("nec-power"), 20000);
    window().click(control::kRead);
    ASSERT_TRUE(system_.pump_until([&] {
      if (!capture_running()) return true;
      while_running();
      return false;
    }));
  }
};

class LogConcurrencyTest : public ReliabilityTest {};

}  // namespace

TEST_F(CaptureConcurrencyTest, ASecondReadCommandWhileACaptureRunsStartsNoSecondCapture) {
  HeadlessDialog& w = open_main_window();
  int attempts = 0;
  capture_while([&] {
    ++attempts;
    w.click(control::kRead);
    handler_.on_command(w, control::kRead, Notification::Clicked);
  });
  EXPECT_GT(attempts, 0);
  EXPECT_EQ(button_count(), 1);
  EXPECT_EQ(occurrences(w.text(control::kLog), "sampling..."), 1u) << w.text(control::kLog);
  EXPECT_EQ(w.text(control::kButtonCode), key_text);
}

TEST_F(CaptureConcurrencyTest, ClosingTheWindowDuringACaptureLetsTheWorkerFinish) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  bool closed = false;
  capture_while([&] {
    if (!closed) w.click(control::kClose);
    closed = true;
  });
  EXPECT_TRUE(closed);
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.result(), 0);
  // The worker finished its work on the window it was given.
  EXPECT_EQ(button_count(), 1);
  EXPECT_STREQ(button_table.codes[0], key_text);
}

TEST_F(LogConcurrencyTest, MessagesOfBothThreadsArriveWholeAndInOrder) {
  HeadlessDialog& w = open_main_window();
  constexpr int kMessages = 40;
  std::atomic<bool> worker_done{false};
  std::thread worker([&] {
    for (int i = 0; i < kMessages; ++i) log_format("worker %02d\r\n", i);
    worker_done = true;
  });
  for (int i = 0; i < kMessages; ++i) {
    log_format("window %02d\r\n", i);
    system_.pump();
  }
  ASSERT_TRUE(system_.pump_until([&] { return worker_done.load(); }));
  worker.join();

  const std::string log = w.text(control::kLog);
  ASSERT_EQ(occurrences(log, "\r\n"), 2u * kMessages) << log;
  std::size_t worker_at = 0;
  std::size_t window_at = 0;
  for (int i = 0; i < kMessages; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "worker %02d\r\n", i);
    const std::size_t found_worker = log.find(line);
    std::snprintf(line, sizeof line, "window %02d\r\n", i);
    const std::size_t found_window = log.find(line);
    ASSERT_NE(found_worker, std::string::npos) << i << "\n" << log;
    ASSERT_NE(found_window, std::string::npos) << i << "\n" << log;
    EXPECT_GE(found_worker, worker_at);
    EXPECT_GE(found_window, window_at);
    worker_at = found_worker;
    window_at = found_window;
  }
}
