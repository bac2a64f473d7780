// The question on screen after a button was learned into a remote whose
// buttons play at another DataClock, in Russian and in English: the remote
// keeps its clocks (the button written again at them), takes the button's, or
// the button is given up; where the button cannot be written at the remote's
// clocks only the last two are offered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "capture/key_selection.h"
#include "model/button_table.h"
#include "model/settings.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "support/field_window.h"
#include "support/test_env.h"
#include "windowing/display_language.h"
#include "windowing/qt/qt_fixture.h"

using namespace qt_test;

namespace {

enum class Pressed { ButtonClocks, RemoteClocks, Cancel, NothingAsked };

struct Captions {
  const char* button_clocks;
  const char* remote_clocks;
  const char* cancel;
  const char* suffix;
};

class QtClockQuestion : public testing::TestWithParam<DisplayLanguage> {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(vantrel_test::scratch_dir().c_str()), 0);
    vantrel_test::write_file("vantrel.ini", vantrel_test::shipped_settings(vantrel_test::Analysis::Plain));
    clear_buttons();
    install_simulated_adapter();
    set_display_language(GetParam(), kEnglishTexts);
    main_ = &system_.open(kMainWindowTemplate, handler_);
  }
  void TearDown() override {
    main_->close(0);
    main_window = nullptr;
    set_display_language(DisplayLanguage::Russian, kEnglishTexts);
  }

  const Captions& captions() const {
    static const Captions russian{"Частоты кнопки", "Частоты пульта", "Отмена", ""};
    static const Captions english{"Button's clocks", "Remote's clocks", "Cancel", "_en"};
    return GetParam() == DisplayLanguage::English ? english : russian;
  }

  const char* caption(Pressed pressed) const {
    switch (pressed) {
      case Pressed::ButtonClocks: return captions().button_clocks;
      case Pressed::RemoteClocks: return captions().remote_clocks;
      case Pressed::Cancel: return captions().cancel;
      case Pressed::NothingAsked: break;
    }
    return "";
  }

  void learn() {
    sim_hold(*find_sample_button("nec-power"), 20000);
    system_.click(*main_, control::kRead);
    ASSERT_TRUE(system_.process_events_until([] { return !capture_running(); }));
  }

  QtWindowSystem& system_ = windows();
  FileChooser chooser_;
  MainWindowHandler handler_{chooser_};
  Window* main_ = nullptr;
};

// Each run of bits twice as long: the same signal at twice the DataClock.
std::string doubled(const std::string& bits) {
  std::string out;
  for (const char bit : bits) out.append(2, bit);
  return out;
}

std::string clock_text(double clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%0.2f", clock);
  return text;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Languages, QtClockQuestion,
                         testing::Values(DisplayLanguage::Russian, DisplayLanguage::English),
                         language_name);

TEST_P(QtClockQuestion, ALearnAtOtherClocksAsksWhetherTheRemoteKeepsItsOwn) {
  struct Case {
    double clock_factor;  // the remote's DataClock over the learned one
    Pressed pressed;
  };
  // At twice the clock every mark and space is a whole number of the remote's
  // bits; at one and a half times a bit of the button is none; a clock as
  // close as two measurements of one remote gives the same bits.
  const Case cases[] = {{2.0, Pressed::RemoteClocks}, {2.0, Pressed::ButtonClocks}, {2.0, Pressed::Cancel},
                        {1.5, Pressed::ButtonClocks}, {1.5, Pressed::Cancel},      {1.003, Pressed::NothingAsked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock_factor << " " << caption(c.pressed));
    clear_buttons();
    main_->list_clear(control::kButtonList);
    learn();
    ASSERT_EQ(button_count(), 1) << text_of(*main_, control::kLog);
    const std::string filler = text_of(*main_, control::kFiller);
    const std::string learned_clock = text_of(*main_, control::kDataClock);
    const std::string remote_clock = clock_text(std::atof(learned_clock.c_str()) * c.clock_factor);
    const std::string remote_repeat = text_of(*main_, control::kRepeatCode);
    main_->set_text(control::kDataClock, remote_clock.c_str());

    bool asked = false;
    if (c.pressed != Pressed::NothingAsked) system_.on_next_modal([&](Window* window) {
      EXPECT_EQ(window, nullptr);
      const QtWindowSystem::ShownMessage shown = system_.shown_message();
      asked = true;
      const bool fits = c.clock_factor == 2.0;
      // The message box lays its buttons out by their roles: compared as sets.
      std::vector<std::string> offered =
          fits ? std::vector<std::string>{captions().button_clocks, captions().remote_clocks, captions().cancel}
               : std::vector<std::string>{captions().button_clocks, captions().cancel};
      std::vector<std::string> buttons = shown.buttons;
      std::sort(offered.begin(), offered.end());
      std::sort(buttons.begin(), buttons.end());
      EXPECT_EQ(buttons, offered);
      EXPECT_NE(shown.text.find("DataClock=" + learned_clock), std::string::npos) << shown.text;
      EXPECT_NE(shown.text.find("DataClock=" + remote_clock), std::string::npos) << shown.text;
      if (fits && c.pressed == Pressed::RemoteClocks) {
        const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(system_.grab_message_png((folder + "/clock_question" + captions().suffix + ".png").c_str()));
      }
      EXPECT_TRUE(system_.press_message_button(caption(c.pressed)));
    });
    learn();
    ASSERT_EQ(asked, c.pressed != Pressed::NothingAsked);
    char code[kCodeSize] = "";
    if (button_count() > 1) get_button_code(1, code, sizeof code);
    switch (c.pressed) {
      case Pressed::NothingAsked:
        ASSERT_EQ(button_count(), 2);
        EXPECT_EQ(text_of(*main_, control::kDataClock), remote_clock);
        EXPECT_EQ(code, std::string(key_text));
        EXPECT_EQ(text_of(*main_, control::kRepeatCode), remote_repeat);
        break;
      case Pressed::RemoteClocks:
        ASSERT_EQ(button_count(), 2);
        EXPECT_EQ(text_of(*main_, control::kDataClock), remote_clock);
        EXPECT_EQ(code, doubled(key_text));
        EXPECT_EQ(text_of(*main_, control::kRepeatCode), doubled(repeat_key_text));
        break;
      case Pressed::ButtonClocks:
        ASSERT_EQ(button_count(), 2);
        EXPECT_EQ(text_of(*main_, control::kDataClock), learned_clock);
        EXPECT_EQ(code, std::string(key_text));
        break;
      case Pressed::Cancel:
        EXPECT_EQ(button_count(), 1);
        EXPECT_EQ(main_->list_count(control::kButtonList), 1);
        EXPECT_EQ(text_of(*main_, control::kDataClock), remote_clock);
        EXPECT_EQ(text_of(*main_, control::kRepeatCode), remote_repeat);
        break;
    }
    EXPECT_EQ(text_of(*main_, control::kFiller), filler);  // the same carrier, learned twice
  }
}
