// The simulator's virtual remote window beside the main window.
#include <memory>
#include <string>

#include "app/virtual_remote.h"
#include "main_window_fixture.h"
#include "sim/sample_remotes.h"
#include "text/cp1251.h"

using vantrel_test::write_file;
namespace rc = remote_control;

namespace {

class VirtualRemoteTest : public MainWindowTest {
 protected:
  HeadlessDialog& open_remote(const RecordedSignal* recorded = nullptr) {
    handler_remote_ = std::make_unique<VirtualRemoteHandler>(SimConfig{}, recorded);
    remote_ = &system_.open(kVirtualRemoteTemplate, *handler_remote_);
    return *remote_;
  }

  int entry_of(const char* name) {
    const auto items = remote_->items(rc::kButtons);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) return static_cast<int>(i);
    return -1;
  }

  // One capture through the main window; the names in the table afterwards.
  int learned_keys() {
    window().click(control::kRead);
    EXPECT_TRUE(system_.pump_until([] { return !capture_running(); }));
    return button_count();
  }

  std::unique_ptr<VirtualRemoteHandler> handler_remote_;
  HeadlessDialog* remote_ = nullptr;
};

}  // namespace

TEST_F(VirtualRemoteTest, OffersSilenceTheRecordedPressAndTheBuiltInButtons) {
  TimingSequence press{};
  timing_append(press, true, 900);
  RecordedSignal recorded{"tv.mode2", &press, 36000, 0.3};
  HeadlessDialog& remote = open_remote(&recorded);
  const auto items = remote.items(rc::kButtons);
  ASSERT_EQ(items.size(), static_cast<std::size_t>(2 + sample_button_count()));
  EXPECT_EQ(items[0], "Ничего не нажато"_cp1251);
  EXPECT_EQ(items[1], std::string("Файл: tv.mode2"_cp1251));
  EXPECT_EQ(items[2], sample_button(0).name);
  EXPECT_EQ(remote.list_selection(rc::kButtons), 1);
}

TEST_F(VirtualRemoteTest, TheHeldButtonIsLearnedOnTheLineTheSettingsName) {
  // The receiver sits on DSR here; the remote follows the settings once they are loaded.
  write_file("vantrel.ini", vantrel_test::read_file(vantrel_test::source_path("config/vantrel.ini")));
  std::string ini = vantrel_test::read_file("vantrel.ini");
  ini.replace(ini.find("RX=DCD"), 6, "RX=DSR");
  write_file("vantrel.ini", ini);
  HeadlessDialog& remote = open_remote();  // holds the first built-in button
  open_main_window();
  handler_remote_->tick(remote);
  EXPECT_EQ(learned_keys(), 1);

  remote.choose(rc::kButtons, entry_of("Ничего не нажато"_cp1251));
  EXPECT_EQ(learned_keys(), 1);
  remote.choose(rc::kButtons, entry_of("rc5-power"));
  system_.answer_next_message(0);  // another remote's clocks: the button's
  EXPECT_EQ(learned_keys(), 2);
}

TEST_F(VirtualRemoteTest, ShowsWhatTheLedSentLast) {
  write_file("vantrel.ini", vantrel_test::read_file(vantrel_test::source_path("config/vantrel.ini")));
  HeadlessDialog& remote = open_remote();
  HeadlessDialog& w = open_main_window();
  handler_remote_->tick(remote);
  EXPECT_EQ(remote.text(rc::kLedMarks), "Светодиод ещё не светил"_cp1251);

  w.type(control::kFiller, "38000");
  w.type(control::kDataClock, "1000");
  w.type(control::kPacketCount, "1");
  add_button("key", "1011");
  refresh_button_list(w);
  w.double_click(control::kButtonList, 0);
  handler_remote_->tick(remote);
  EXPECT_EQ(remote.text(rc::kLedMarks), std::string("Меток: 2"_cp1251));
  const std::string length = remote.text(rc::kLedLength);
  EXPECT_EQ(length.rfind("Длина: "_cp1251, 0), 0u) << length;
  EXPECT_NE(length.find(" 38."), std::string::npos) << length;

  // Nothing new sent: the last sending stays shown.
  handler_remote_->tick(remote);
  EXPECT_EQ(remote.text(rc::kLedMarks), std::string("Меток: 2"_cp1251));
}
