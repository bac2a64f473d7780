// The signal window on screen, opened from the main window after a capture on
// the simulated adapter: a picture of it for a NEC, an RC-5 and a noisy
// capture and for a replay that misses the capture, and the wheel, the drag,
// the keys and the status line of its view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/capture_worker.h"
#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/signal_window.h"
#include "app/virtual_remote.h"
#include "capture/analysis_report.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "support/field_window.h"
#include "support/test_env.h"
#include "windowing/qt/qt_fixture.h"
#include "windowing/display_language.h"
#include "windowing/signal_view.h"

using namespace qt_test;
namespace sc = signal_control;

namespace {

int sample_index(const char* name) {
  for (int i = 0; i < sample_button_count(); ++i)
    if (std::string(sample_button(i).name) == name) return i;
  return -1;
}

class QtSignalWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(vantrel_test::scratch_dir().c_str()), 0);
    vantrel_test::write_file("vantrel.ini", vantrel_test::shipped_settings(vantrel_test::Analysis::Adaptive));
    clear_buttons();
    last_capture.count = 0;  // no capture from an earlier test of this process
    install_simulated_adapter();
  }

  void TearDown() override {
    if (main_ != nullptr) main_->close(0);
    if (remote_ != nullptr) remote_->close(2);
    main_window = nullptr;
    set_replay_source(nullptr);
  }

  // The virtual remote window holding sample, then the main window, whose read
  // command learns it.
  void learn(const char* sample, const SimConfig& config = {}) {
    remote_handler_ = std::make_unique<VirtualRemoteHandler>(config, nullptr);
    remote_ = &system_.open(kVirtualRemoteTemplate, *remote_handler_);
    system_.choose(*remote_, remote_control::kButtons, sample_index(sample) + 1);
    main_ = &system_.open(kMainWindowTemplate, main_handler_);
    system_.click(*main_, control::kRead);
    ASSERT_TRUE(system_.process_events_until([] { return !capture_running(); }));
    ASSERT_EQ(button_count(), 1) << text_of(*main_, control::kLog);
  }

  // Opens the signal window, runs look inside it, checks its layout and writes its picture.
  void in_signal_window(const char* screenshot, const std::function<void(Window&)>& look = {}) {
    bool opened = false;
    system_.on_next_modal([&](Window* window) {
      ASSERT_NE(window, nullptr);
      opened = true;
      EXPECT_EQ(system_.captions_that_do_not_fit(*window), std::vector<std::string>{});
      if (look) look(*window);
      if (screenshot != nullptr) {
        const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + screenshot + ".png";
        ASSERT_TRUE(system_.grab_png(*window, path.c_str()));
      }
    });
    system_.click(*main_, control::kSignal);
    EXPECT_TRUE(opened);
  }

  QtWindowSystem& system_ = windows();
  FileChooser chooser_;
  MainWindowHandler main_handler_{chooser_};
  std::unique_ptr<VirtualRemoteHandler> remote_handler_;
  Window* main_ = nullptr;
  Window* remote_ = nullptr;
};

}  // namespace

TEST_F(QtSignalWindow, NecCapture) {
  learn("nec-power");
  in_signal_window("signal_window_nec");
}

// The same in English: every text of the window and of its view, and every caption still fits.
TEST_F(QtSignalWindow, NecCaptureInEnglish) {
  set_display_language(DisplayLanguage::English, kEnglishTexts);
  learn("nec-power");
  in_signal_window("signal_window_nec_en", [](Window& window) {
    EXPECT_NE(text_of(window, sc::kCodeCheck).find("Code self-check: within the receiver's tolerance"),
              std::string::npos)
        << text_of(window, sc::kCodeCheck);
  });
  set_display_language(DisplayLanguage::Russian, kEnglishTexts);
}

// The status line names the bit under the pointer as one phrase of the
// language shown; its picture is signal_window_status(_en).png.
void expect_status_line(QtWindowSystem& system, Window& window, const char* bits, const char* from, const char* ms,
                        const char* screenshot) {
  std::string found;
  for (double y = 0.1; y < 0.95 && found.empty(); y += 0.02) {
    system.point_at(window, sc::kView, 0.5, y);
    const std::string line = system.status_line(window, sc::kView);
    if (line.rfind(bits, 0) == 0) found = line;
  }
  ASSERT_FALSE(found.empty()) << bits;
  EXPECT_NE(found.find(from), std::string::npos) << found;
  EXPECT_EQ(found.substr(found.size() - std::string(ms).size()), ms) << found;
  const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(system.grab_png(window, (folder + "/" + screenshot + ".png").c_str()));
}

TEST_F(QtSignalWindow, TheStatusLineNamesTheBitUnderThePointer) {
  learn("nec-power");
  in_signal_window(nullptr, [&](Window& window) {
    expect_status_line(system_, window, "Биты: бит ", ", с ", " мс", "signal_window_status");
  });
}

TEST_F(QtSignalWindow, TheStatusLineNamesTheBitUnderThePointerInEnglish) {
  set_display_language(DisplayLanguage::English, kEnglishTexts);
  learn("nec-power");
  in_signal_window(nullptr, [&](Window& window) {
    expect_status_line(system_, window, "Bits: bit ", ", from ", " ms", "signal_window_status_en");
  });
  set_display_language(DisplayLanguage::Russian, kEnglishTexts);
}

TEST_F(QtSignalWindow, Rc5Capture) {
  learn("rc5-volume-up");
  in_signal_window("signal_window_rc5");
}

TEST_F(QtSignalWindow, NoisyCapture) {
  SimConfig noisy;
  noisy.noise = 0.004;
  noisy.jitter = 0.05;
  learn("sony-power", noisy);
  in_signal_window("signal_window_noisy");
}

TEST_F(QtSignalWindow, ReplayThatMissesTheCapture) {
  // Port writes that take longer than the reads did stretch everything the LED sends.
  SimConfig slow_writes;
  slow_writes.write_cost_s = 1.3 / 700000;
  learn("nec-volume-up", slow_writes);
  system_.click(*main_, control::kPlay);
  in_signal_window("signal_window_replay", [](Window& window) {
    EXPECT_NE(text_of(window, sc::kReplayCheck).find("вне допуска"_cp1251), std::string::npos);
  });
}

TEST_F(QtSignalWindow, TheWheelZoomsDraggingPansTheKeysZoomAndShowAllAndThePointerNamesTheRun) {
  learn("rc5-power");
  in_signal_window(nullptr, [&](Window& window) {
    SignalView& view = *window.signal_view(sc::kView);
    const TimeSpan opening = view.shown_span();
    system_.turn_wheel(window, sc::kView, 0.6, 0.5, 2);
    const TimeSpan nearer = view.shown_span();
    EXPECT_NEAR(nearer.length_us(), opening.length_us() * 0.64, 1e-6) << "two notches of 0.8";
    EXPECT_GT(nearer.first_us, opening.first_us);
    EXPECT_LT(nearer.last_us, opening.last_us);

    system_.drag(window, sc::kView, 0.5, 0.7, 0.5);
    const TimeSpan dragged = view.shown_span();
    EXPECT_LT(dragged.first_us, nearer.first_us) << "dragging to the right shows what came before";
    EXPECT_NEAR(dragged.length_us(), nearer.length_us(), 1e-6);

    system_.press_key(QtWindowSystem::Key::Home);
    const TimeSpan all = view.shown_span();
    EXPECT_DOUBLE_EQ(all.first_us, 0);
    EXPECT_GT(all.length_us(), 1.4e6) << "the whole capture of 1,048,576 samples";
    system_.press_key(QtWindowSystem::Key::Plus);
    EXPECT_NEAR(view.shown_span().length_us(), all.length_us() / 2, 1e-3);
    system_.press_key(QtWindowSystem::Key::Right);
    EXPECT_GT(view.shown_span().first_us, all.length_us() / 4);
    system_.press_key(QtWindowSystem::Key::Minus);
    EXPECT_NEAR(view.shown_span().length_us(), all.length_us(), 1e-3);

    // Somewhere down the middle of the key frame lies each lane; the pointer on each names its run.
    window.signal_view(sc::kView)->show_span(opening);
    std::vector<std::string> lines;
    for (double y = 0.1; y < 0.95; y += 0.05) {
      system_.point_at(window, sc::kView, 0.5, y);
      lines.push_back(system_.status_line(window, sc::kView));
    }
    for (const char* lane : {"Приёмник: ", "Огибающая: ", "Биты: бит ", "Код: "}) {
      bool named = false;
      for (const std::string& line : lines) named = named || (line.rfind(lane, 0) == 0 && line.find(" мс") != std::string::npos);
      EXPECT_TRUE(named) << lane << " in " << testing::PrintToString(lines);
    }
  });
}

TEST_F(QtSignalWindow, WithNothingToShowTheViewSaysSoAndStillTakesTheWheelAndTheKeys) {
  main_ = &system_.open(kMainWindowTemplate, main_handler_);
  in_signal_window(nullptr, [&](Window& window) {
    EXPECT_EQ(text_of(window, sc::kSummary), "Кнопка не выбрана"_cp1251);
    system_.turn_wheel(window, sc::kView, 0.5, 0.5, 3);
    system_.drag(window, sc::kView, 0.2, 0.8, 0.5);
    system_.press_key(QtWindowSystem::Key::Home);
    system_.point_at(window, sc::kView, 0.5, 0.5);
    EXPECT_EQ(window.signal_view(sc::kView)->shown_span().length_us(), 0);
    const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(folder);  // a fresh build may not have made it yet
    EXPECT_TRUE(system_.grab_png(window, (folder + "/signal_window_empty.png").c_str()));
  });
}
