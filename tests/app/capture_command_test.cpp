// The read command: what it prepares, and the window while the capture worker runs.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "main_window_fixture.h"
#include "port/machine_ops.h"
#include "text/cp1251.h"

using vantrel_test::file_exists;
using vantrel_test::scratch_dir;

namespace {

constexpr int kGuarded[] = {control::kRead,   control::kPlay,     control::kOptimize,
                            control::kLoad,   control::kSaveAs,   control::kSettings,
                            control::kAdd,    control::kDelete,   control::kRename,
                            control::kSetCode, control::kButtonList};

std::string current_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class CaptureCommandTest : public MainWindowTest {
 protected:
  void finish_capture() {
    ASSERT_TRUE(system_.pump_until([] { return !capture_running(); }));
  }
};

}  // namespace

TEST_F(CaptureCommandTest, AnEmptyPacketCountBecomesFive) {
  struct Case {
    const char* typed;
    const char* after;
  };
  const Case cases[] = {{"", "5"}, {"0", "5"}, {"copies", "5"}, {"3", "3"}, {" 12x", " 12x"}};
  HeadlessDialog& w = open_main_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w.type(control::kPacketCount, c.typed);
    w.click(control::kRead);
    EXPECT_EQ(w.text(control::kPacketCount), c.after);
    finish_capture();
  }
}

TEST_F(CaptureCommandTest, CodesAreExpandedWithPrefixAndSuffixBeforeTheCapture) {
  HeadlessDialog& w = open_main_window();
  add_button("one", "0");
  add_button("two", "1");
  w.type(control::kPrefix, "11");
  w.type(control::kSuffix, "00");
  w.click(control::kRead);
  char code[kCodeSize];
  get_button_code(0, code, sizeof code);
  EXPECT_STREQ(code, "11000");
  get_button_code(1, code, sizeof code);
  EXPECT_STREQ(code, "11100");
  EXPECT_EQ(w.text(control::kPrefix), "");
  EXPECT_EQ(w.text(control::kSuffix), "");
  finish_capture();
}

TEST_F(CaptureCommandTest, TheCaptureRunsInTheWorkingDirectory) {
  HeadlessDialog& w = open_main_window();
  std::filesystem::create_directories(scratch_dir() + "/elsewhere");
  ASSERT_EQ(chdir((scratch_dir() + "/elsewhere").c_str()), 0);
  w.click(control::kRead);
  EXPECT_EQ(current_directory(), scratch_dir());
  finish_capture();
  EXPECT_TRUE(file_exists(scratch_dir() + "/ir_data.raw"));
  EXPECT_FALSE(file_exists(scratch_dir() + "/elsewhere/ir_data.raw"));
}

TEST_F(CaptureCommandTest, WhileTheWorkerRunsOnlyCloseAndAboutStay) {
  HeadlessDialog& w = open_main_window();
  add_buttons(2);
  w.click(control::kRead);
  ASSERT_TRUE(capture_running());
  for (int id : kGuarded) EXPECT_FALSE(w.is_enabled(id)) << id;
  EXPECT_TRUE(w.is_enabled(control::kClose));
  EXPECT_TRUE(w.is_enabled(control::kAbout));
  EXPECT_EQ(w.text(control::kRead), "Считывание..."_cp1251);

  // Commands that reach the handler anyway (a backend that lets them through)
  // change nothing either.
  for (int id : kGuarded) handler_.on_command(w, id, Notification::Clicked);
  handler_.on_command(w, control::kButtonList, Notification::DoubleClicked);
  EXPECT_EQ(button_count(), 2);
  EXPECT_EQ(main_window_state.new_button_counter, 2);
  EXPECT_TRUE(system_.modal_history().empty());
  EXPECT_TRUE(system_.file_dialogs().empty());

  w.click(control::kAbout);
  EXPECT_EQ(system_.modal_history(), (std::vector<int>{103}));

  finish_capture();
  for (int id : kGuarded) EXPECT_TRUE(w.is_enabled(id)) << id;
  EXPECT_EQ(w.text(control::kRead), "Считать с пульта"_cp1251);
  w.click(control::kAdd);
  EXPECT_EQ(button_count(), 3);
}

TEST_F(CaptureCommandTest, TheWindowComesBackAfterACaptureWithoutCounter) {
  HeadlessDialog& w = open_main_window();
  machine_ops.counter_frequency = [] { return std::int64_t{0}; };
  w.click(control::kRead);
  finish_capture();
  EXPECT_NE(w.text(control::kLog).find("no high resolution timer"), std::string::npos);
  for (int id : kGuarded) EXPECT_TRUE(w.is_enabled(id)) << id;
  EXPECT_FALSE(file_exists("ir_data.raw"));
}
