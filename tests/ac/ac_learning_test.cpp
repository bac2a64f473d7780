// Air conditioners learned as a user learns them: the press of random
// settings sent once by the simulated remote, captured and analysed as the
// window does, and the learned button read back as its settings.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "ac/ac_engine.h"
#include "app/ac_buttons.h"
#include "app/capture_worker.h"
#include "app/main_window_controls.h"
#include "app/remote_window.h"
#include "model/button_table.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/machine_ops.h"
#include "signal/signal.h"
#include "sim/sim_adapter.h"
#include "support/field_window.h"

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;
// A sample read inverted this often: a lamp or a sunny room.
constexpr double kNoise = 0.0005;
// Presses per row and receiver; VANTREL_AC_FULL=1 learns the whole figure.
constexpr int kQuickPresses = 6;
constexpr int kFullPresses = 50;

int presses_per_row() {
  const char* full = std::getenv("VANTREL_AC_FULL");
  return full && *full && std::string(full) != "0" ? kFullPresses : kQuickPresses;
}

// Rows whose figure waits on the analysis, each with what it does to them.
// Their figure is measured and shown, and a shortfall skips instead of failing.
struct Shortfall {
  std::string_view row;
  const char* why;
};
// None wait at present.
constexpr std::array<Shortfall, 0> kShortfalls{};

const Shortfall* shortfall_of(const ac::Row& row) {
  for (const Shortfall& s : kShortfalls)
    if (s.row == row.name) return &s;
  return nullptr;
}

std::string last_line(const std::string& log) {
  const std::string trimmed = log.substr(0, log.find_last_not_of("\r\n") + 1);
  const std::size_t from = trimmed.rfind('\n');
  return from == std::string::npos ? trimmed : trimmed.substr(from + 1);
}

// Random settings of every field, as a user would pick them.
ac::Settings random_settings(const ac::Row& row, std::mt19937& random) {
  ac::Settings settings;
  for (const ac::FieldInfo& field : ac::field_infos(row)) {
    const std::vector<std::string> values = ac::field_values(field);
    settings.push_back({field.name, values[random() % values.size()]});
  }
  return settings;
}

struct Receiver {
  const char* name;
  double noise;
};

class AcLearning : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved_machine_ = machine_ops;
    reset_settings();
    clear_buttons();
    vantrel_test::load_shipped_settings(vantrel_test::Analysis::Adaptive);
    samples_per_second = 700000.0f;
    install_simulated_adapter();
  }
  void TearDown() override {
    sim_release();
    machine_ops = saved_machine_;
  }

  // The settings the learned button reads as, or why it reads as none.
  std::string learn(const ac::State& state, const Receiver& receiver, unsigned seed) {
    static Signal press;
    if (!ac::render(state, press).ok()) return "does not render";
    SimConfig config;
    config.noise = receiver.noise;
    config.seed = seed;
    sim_configure(config);
    clear_buttons();
    window().list_clear(control::kButtonList);
    sim_send(press.intro, press.carrier_hz, 0.33, kStartDelayUs, false);
    capture_thread(window());
    if (button_count() != 1) return "nothing learned: " + last_line(log());
    const auto reading = read_ac_button(remote_header_from_window(window()), button_table.codes[0]);
    return reading ? ac::ac_line(*reading) : reading.message();
  }

  HeadlessDialog& window() { return fields_.dialog(); }
  std::string log() { return fields_.log(); }

  vantrel_test::FieldWindow fields_;
  MachineOps saved_machine_{};
};

// Every row's press learned from one press, clean and with noise, reads back
// as the settings it was made with in at least 98 % of cases.
TEST_P(AcLearning, OnePressOfRandomSettingsLearnsAsThoseSettings) {
  const ac::Row& row = ac::ac_rows()[GetParam()];
  const int presses = presses_per_row();
  std::mt19937 random(1000u + static_cast<unsigned>(GetParam()));
  std::string short_of_it;
  for (const Receiver& receiver : {Receiver{"clean", 0.0}, Receiver{"noisy", kNoise}}) {
    int read_back = 0;
    std::string failures;
    for (int i = 0; i < presses; ++i) {
      const ac::Settings settings = random_settings(row, random);
      auto state = ac::make_state(row, settings);
      ASSERT_TRUE(state) << state.message();
      ac::Reading made;
      made.state = *state;
      made.settings = ac::settings_of(*state);
      const std::string want = ac::ac_line(made);
      const std::string got = learn(*state, receiver, static_cast<unsigned>(i + 1));  // the press's number seeds it
      if (got == want)
        ++read_back;
      else
        failures += "\n  press " + std::to_string(i + 1) + " made " + want + "\n  read " + got;
    }
    // The figure, and what the misses read as, for every run.
    std::printf("%s %s: %d of %d presses read back%s\n", std::string(row.name).c_str(), receiver.name, read_back,
                presses, failures.c_str());
    const bool meets = read_back * 100 >= presses * 98;
    if (shortfall_of(row) && !meets)
      short_of_it +=
          std::string(receiver.name) + " " + std::to_string(read_back) + " of " + std::to_string(presses) + "; ";
    else
      EXPECT_TRUE(meets) << row.name << ", " << receiver.name << ": " << read_back << " of " << presses;
  }
  if (!short_of_it.empty())
    GTEST_SKIP() << row.name << " short of the figure (" << short_of_it << "): " << shortfall_of(row)->why;
}

INSTANTIATE_TEST_SUITE_P(AcTable, AcLearning, testing::Range(0, static_cast<int>(ac::ac_rows().size())),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(ac::ac_rows()[param.param].name);
                         });

}  // namespace
