// Learning a button through the main window's read command, with the capture
// worker on its own thread and the simulated adapter holding a sample button.
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/key_selection.h"
#include "main_window_fixture.h"
#include "sim/sample_remotes.h"

using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;

class LearnCommandTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The plain analysis, whose key texts these tests compare with.
    write_file("vantrel.ini", vantrel_test::shipped_settings(vantrel_test::Analysis::Plain));
  }

  // Holds the button and clicks the read command; every_pump runs on the
  // user-interface thread between the worker's calls for as long as the capture runs.
  void learn(const char* button_name, const std::function<void()>& every_pump = [] {}) {
    const SampleButton* button = find_sample_button(button_name);
    ASSERT_NE(button, nullptr);
    sim_hold(*button, kStartDelayUs);
    window().click(control::kRead);
    ASSERT_TRUE(system_.pump_until([&] {
      if (!capture_running()) return true;
      every_pump();
      return false;
    }));
  }
};

}  // namespace

TEST_F(LearnCommandTest, TheReadCommandAddsAndSelectsTheLearnedButton) {
  HeadlessDialog& w = open_main_window();
  learn("nec-power");
  EXPECT_EQ(w.items(control::kButtonList), std::vector<std::string>{"New IR key"});
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_EQ(w.text(control::kButtonName), "New IR key");
  EXPECT_EQ(w.text(control::kButtonCode), key_text);
  EXPECT_EQ(w.text(control::kRepeatCode), repeat_key_text);
  EXPECT_NE(w.text(control::kRepeatCode), "");
  EXPECT_NEAR(std::atof(w.text(control::kFiller).c_str()), 38000, 380);
  EXPECT_NEAR(std::atof(w.text(control::kDataClock).c_str()), 1e6 / 560, 1e6 / 560 / 50);
  EXPECT_EQ(w.text(control::kPacketCount), "5");
  EXPECT_NE(w.text(control::kLog).find("disproportional repeat packet found\r\n"), std::string::npos);
  EXPECT_TRUE(w.is_enabled(control::kRead));
}

TEST_F(LearnCommandTest, CommandsIssuedWhileTheCaptureRunsChangeNothing) {
  HeadlessDialog& w = open_main_window();
  add_buttons(1);
  w.type(control::kPacketCount, "3");
  const int guarded[] = {control::kRead,   control::kPlay,     control::kOptimize, control::kLoad,
                         control::kSaveAs, control::kSettings, control::kAdd,      control::kDelete,
                         control::kRename, control::kSetCode};
  int rounds = 0;
  learn("rc5-volume-up", [&] {
    ++rounds;
    for (int id : guarded) {
      w.click(id);
      handler_.on_command(w, id, Notification::Clicked);
    }
    w.choose(control::kButtonList, 0);
    handler_.on_command(w, control::kButtonList, Notification::DoubleClicked);
  });
  EXPECT_GT(rounds, 1);
  EXPECT_EQ(w.items(control::kButtonList), (std::vector<std::string>{"New Button 1", "New IR key"}));
  EXPECT_EQ(main_window_state.new_button_counter, 1);
  EXPECT_EQ(w.list_selection(control::kButtonList), 1);
  EXPECT_EQ(w.text(control::kButtonCode), key_text);
  EXPECT_EQ(w.text(control::kPacketCount), "3");
  EXPECT_TRUE(system_.modal_history().empty());
  EXPECT_TRUE(system_.file_dialogs().empty());
  EXPECT_EQ(settings.PauseMin, 14);
}
