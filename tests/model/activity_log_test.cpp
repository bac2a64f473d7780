#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "model/activity_log.h"
#include "app/main_window_controls.h"
#include "windowing/headless/headless.h"

namespace {

const ControlTemplate kControls[] = {
    {ControlKind::MultiLineEdit, control::kLog, "", 0, 0, 100, 100, kStyleVScroll},
};
const DialogTemplate kLogWindow{1, "log", 0, 0, 100, 100, "MS Sans Serif", 8, kControls, 1};

class NoBehaviour : public DialogHandler {
  void on_open(Window&) override {}
  void on_command(Window&, int, Notification) override {}
};

class ActivityLogTest : public testing::Test {
 protected:
  void SetUp() override { register_main_window(&window); }
  void TearDown() override { register_main_window(nullptr); }
  HeadlessSystem system;
  NoBehaviour behaviour;
  HeadlessDialog& window = system.open(kLogWindow, behaviour);
};

}  // namespace

TEST_F(ActivityLogTest, AppendsWithoutSeparatorsAndCutsEachMessage) {
  log_append("sampling...", 100);
  log_append("done\r\n", 100);
  log_append("abcdef", 3);
  EXPECT_EQ(window.text(control::kLog), "sampling...done\r\nabc");
  log_clear();
  EXPECT_EQ(window.text(control::kLog), "");
}

TEST_F(ActivityLogTest, KeepsTheFirst4095CharactersThenDrops) {
  const std::string line(1000, 'x');
  for (int i = 0; i < 4; ++i) log_append(line.c_str(), line.size());
  log_append("0123456789", 10);
  EXPECT_EQ(window.text(control::kLog), std::string(4000, 'x') + "0123456789");
  log_append(std::string(200, 'y').c_str(), 200);
  const std::string full = window.text(control::kLog);
  EXPECT_EQ(full.size(), 4095u);
  EXPECT_EQ(full.substr(4010), std::string(85, 'y'));
  log_append("lost", 4);
  EXPECT_EQ(window.text(control::kLog), full);
}

TEST_F(ActivityLogTest, FormatsIntoAFiveHundredTwelveByteLine) {
  log_format("got %d keys", 7);
  log_format("%s", std::string(600, 'z').c_str());  // only 511 characters of it arrive
  EXPECT_EQ(window.text(control::kLog), "got 7 keys" + std::string(511, 'z'));
}

TEST_F(ActivityLogTest, WorkerMessagesArriveThroughTheUserInterfaceThread) {
  std::thread::id seen_on;
  system.set_text_observer([&](HeadlessDialog&, int, const std::string&) {
    seen_on = std::this_thread::get_id();
  });
  bool done = false;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) log_append("w", 1);
    window.on_ui_thread([&] { done = true; });
  });
  for (int i = 0; i < 20; ++i) log_append("u", 1);
  ASSERT_TRUE(system.pump_until([&] { return done; }));
  worker.join();
  const std::string log = window.text(control::kLog);
  EXPECT_EQ(log.size(), 40u);
  EXPECT_EQ(std::count(log.begin(), log.end(), 'w'), 20);
  EXPECT_EQ(seen_on, std::this_thread::get_id());
}

TEST(ActivityLogWithoutWindow, AppendsNothing) {
  register_main_window(nullptr);
  log_append("nowhere", 7);  // must not crash
  log_clear();
}

// Any registered sink takes the log, each text as cut; with none, nothing fails.
TEST(ActivityLogSink, TakesEveryTextAndTheClearingAndCanBeRemoved) {
  struct Lines final : LogSink {
    bool append(const char* text, std::size_t max_chars) override {
      kept.append(text, std::min(max_chars, std::char_traits<char>::length(text)));
      return true;
    }
    void clear() override { kept = "(cleared)"; }
    std::string kept;
  } lines;
  set_log_sink(&lines);
  log_format("filler=%d hz\r\n", 36000);
  log_append("abcdef", 3);
  EXPECT_EQ(lines.kept, "filler=36000 hz\r\nabc");
  log_clear();
  EXPECT_EQ(lines.kept, "(cleared)");
  set_log_sink(nullptr);
  log_append("lost", 4);
  log_clear();
  EXPECT_EQ(lines.kept, "(cleared)");
}
