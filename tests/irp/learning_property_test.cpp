// Every protocol of the table learned end to end on the simulated adapter:
// random parameters encoded, the button held in front of the receiver through
// one capture, or pressed once for the rows a remote sends once per press
// (clean, and with 0.05 % of the samples read inverted), learned
// as the window learns it and decoded from the learned code at the learned
// Filler and DataClock. The captures run in a few worker processes, each in a
// folder of its own, since a capture works in the process's one sample store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_worker.h"
#include "app/button_protocol.h"
#include "capture/capture_run.h"
#include "model/button_table.h"
#include "model/dump_file.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "protocol_samples.h"
#include "sim/sim_adapter.h"
#include "storage/settings_file.h"
#include "support/field_window.h"
#include "support/test_env.h"

namespace {

// Random parameters drawn per row and condition: 10 (20 a row, of which one
// may fail) as CI runs the suite on two cores; VANTREL_LEARNING_TRIALS asks
// for more (the figures of record take 20).
constexpr int kDefaultTrialsPerCondition = 10;

int trials_per_condition() {
  const char* asked = std::getenv("VANTREL_LEARNING_TRIALS");
  const int trials = asked != nullptr ? std::atoi(asked) : kDefaultTrialsPerCondition;
  return trials > 0 ? trials : kDefaultTrialsPerCondition;
}
constexpr double kReceiverNoise = 0.0005;
constexpr std::uint32_t kStartDelayUs = 20000;
// Longer than a capture (a million samples at 700000 a second), so the button is held throughout.
constexpr double kPressUs = 1.7e6;
// A remote whose protocol names no duty cycle: a common one.
constexpr double kUnnamedDuty = 0.33;
constexpr int kMostWorkers = 4;
// Between the parts of a press where one ends on a mark, as a held press has it.
constexpr std::uint32_t kJoiningGapUs = 100000;

constexpr double kLeastRatePerProtocol = 0.95;
constexpr double kLeastRateOverall = 0.99;

// Rows that a remote sends once per press, or whose first frames differ from
// the one it repeats: a short press of them is learned whole (the adaptive
// analysis keeps a press that does not repeat as it is), where a held one
// would leave only the frame it repeats.
constexpr const char* kSinglePress[] = {
    "F12-0",           "Keeprite",    "OrtekMCE",   "Roku",      "Roku-8bit", "SonyDSP",
    "SonyDSP_relaxed", "X10-command", "X10-device", "X10-house", "X10.n",
};

bool single_press(const char* protocol) {
  return std::any_of(std::begin(kSinglePress), std::end(kSinglePress),
                     [&](const char* row) { return std::strcmp(row, protocol) == 0; });
}

// Rows whose learned buttons do not decode back, and why: their figures are
// printed all the same, and they stay out of the rates.
constexpr const char* kUnmodulated = "sent without a carrier (0 kHz), which the capture does not learn as it is";
constexpr const char* kFramesDiffer =
    "the row sends its parameters or the first value of a name only in the frames before the one it repeats (or "
    "in the ending): held, the capture keeps the frame that repeats; pressed once, the analysis finds no frame "
    "that repeats, or takes the differing frames for two presses, and learns nothing";
constexpr const char* kFastCarrier =
    "its carrier of 455 kHz is faster than the receiver samples (700,000 a second), and the decoder does not "
    "recognise it (see the round-trip tests)";
constexpr const char* kNotRecognised = "the row is built from only (see the round-trip tests)";
struct LeftOut {
  const char* protocol;
  const char* why;
};
constexpr LeftOut kLeftOut[] = {
    {"Amino", kFramesDiffer},        {"Amino-56", kFramesDiffer},     {"Archer", kUnmodulated},
    {"B&O", kFastCarrier},           {"B&O repeat", kFastCarrier},    {"Barco", kUnmodulated},
    {"CanalSat", kFramesDiffer},     {"CanalSatLD", kFramesDiffer},   {"Canon", kNotRecognised},
    {"Dyson", kFramesDiffer},        {"Dyson2", kFramesDiffer},       {"Elunevision", kUnmodulated},
    {"Epson", kFramesDiffer},        {"GwtS", kNotRecognised},        {"Humax 4Phase", kFramesDiffer},
    {"Jerrold", kUnmodulated},       {"Lutron", kNotRecognised},      {"NEC-Shirriff", kNotRecognised},
    {"PCTV", kNotRecognised},        {"pid-0001", kUnmodulated},      {"pid-0004", kUnmodulated},
    {"Revox", kUnmodulated},         {"Solidtek16", kFramesDiffer},
};

const char* left_out(const char* protocol) {
  for (const LeftOut& row : kLeftOut)
    if (std::strcmp(row.protocol, protocol) == 0) return row.why;
  return nullptr;
}

// A short press: the intro, one copy of the repeat and the ending.
void sent_once(const Signal& signal, TimingSequence& out) {
  out.clear();
  for (const TimingSequence* part : {&signal.intro, &signal.repeat, &signal.ending}) {
    if (part->count() == 0) continue;
    if (out.count() % 2 == 1) timing_append(out, false, kJoiningGapUs);
    for (std::uint32_t i = 0; i < part->count(); ++i) timing_append(out, timing_is_mark(i), part->durations_us[i]);
  }
}

struct Tally {
  int trials;
  int learned;
  int decoded;
  char first_failure[192];
};

struct ProtocolTally {
  int protocol;
  Tally conditions[2];  // clean, noisy
};

void note_failure(Tally& tally, const std::string& what) {
  if (tally.first_failure[0] == '\0') std::snprintf(tally.first_failure, sizeof tally.first_failure, "%s", what.c_str());
}

// One trial: true when the learned button decodes to what was sent.
void learn_once(vantrel_test::FieldWindow& fields, int protocol, bool noisy, std::uint64_t seed, Tally& tally) {
  static Signal signal;
  static TimingSequence press;
  std::mt19937_64 random(seed);
  const char* name = protocol_name(protocol);
  const ProtocolParameters parameters = irp_test::random_parameters(name, random);
  ++tally.trials;
  if (const Status encoded = encode_protocol(name, parameters, signal); !encoded)
    return note_failure(tally, encoded.message());

  SimConfig config;
  config.seed = seed;
  config.noise = noisy ? kReceiverNoise : 0;
  sim_configure(config);
  clear_buttons();
  HeadlessDialog& window = fields.dialog();
  window.list_clear(control::kButtonList);
  window.set_text(control::kRepeatCode, "");
  if (single_press(name)) {
    sent_once(signal, press);
  } else {
    held_press(signal, kPressUs, press);
  }
  sim_send(press, signal.carrier_hz, signal.duty > 0 ? signal.duty : kUnnamedDuty, kStartDelayUs, false);
  capture_into_window(window);
  if (button_count() != 1) return note_failure(tally, irp_test::describe(name, parameters) + ": nothing learned");
  ++tally.learned;
  ProtocolDecoding decoding;
  decode_button_code(window, button_table.codes[0], decoding);
  if (irp_test::decodes_exactly(decoding, name, parameters, signal)) {
    ++tally.decoded;
    return;
  }
  char text[kProtocolTextSize];
  format_decoding(decoding, text, sizeof text);
  note_failure(tally, irp_test::describe(name, parameters) + ": learned as " + text);
}

// A worker process: every workers-th protocol from first on, its tallies written to out.
void run_worker(int first, int workers, int out) {
  const std::string folder = vantrel_test::scratch_dir() + "/worker-" + std::to_string(first);
  std::filesystem::create_directory(folder);
  if (chdir(folder.c_str()) != 0) _exit(2);
  // Every capture replaces its dumps, each made safe on disk: in memory where
  // the machine has it, which takes the greater part of the time off.
  std::error_code ignored;
  const std::string dumps = "/dev/shm/vantrel-learning-" + std::to_string(getpid());
  if (std::filesystem::create_directory(dumps, ignored)) set_dump_folder(dumps.c_str());
  vantrel_test::write_file("vantrel.ini", vantrel_test::read_file(vantrel_test::source_path("config/vantrel.ini")));
  set_settings_directory(folder.c_str());
  load_settings();
  {
    vantrel_test::FieldWindow fields;
    install_simulated_adapter();
    for (int protocol = first; protocol < protocol_count(); protocol += workers) {
      ProtocolTally tally{};
      tally.protocol = protocol;
      for (int condition = 0; condition < 2; ++condition)
        for (int trial = 0; trial < trials_per_condition(); ++trial)
          learn_once(fields, protocol, condition == 1, 1000003ull * protocol + 1009ull * condition + trial,
                     tally.conditions[condition]);
      if (write(out, &tally, sizeof tally) != static_cast<ssize_t>(sizeof tally)) _exit(3);
    }
  }
  close(out);
  std::filesystem::remove_all(dumps, ignored);
  std::fflush(nullptr);
  _exit(0);
}

std::vector<ProtocolTally> learn_every_protocol() {
  const int workers =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostWorkers);
  std::vector<int> reading;
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    int ends[2];
    if (pipe(ends) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      run_worker(w, workers, ends[1]);
    }
    close(ends[1]);
    if (child < 0) {
      close(ends[0]);
      break;
    }
    reading.push_back(ends[0]);
    children.push_back(child);
  }
  std::vector<ProtocolTally> tallies;
  for (int in : reading) {
    ProtocolTally tally;
    while (read(in, &tally, sizeof tally) == static_cast<ssize_t>(sizeof tally)) tallies.push_back(tally);
    close(in);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker failed";
  }
  std::sort(tallies.begin(), tallies.end(),
            [](const ProtocolTally& a, const ProtocolTally& b) { return a.protocol < b.protocol; });
  return tallies;
}

double rate(int part, int whole) { return whole == 0 ? 0 : static_cast<double>(part) / whole; }

}  // namespace

TEST(LearningProperty, EveryProtocolLearnedOnTheSimulatedAdapterDecodesBack) {
  const std::vector<ProtocolTally> tallies = learn_every_protocol();
  ASSERT_EQ(static_cast<int>(tallies.size()), protocol_count());

  int trials = 0;
  int decoded = 0;
  std::printf("%-14s %17s %17s %7s\n", "protocol", "clean learn/dec", "noisy learn/dec", "rate");
  for (const ProtocolTally& tally : tallies) {
    int protocol_trials = 0;
    int protocol_decoded = 0;
    for (const Tally& t : tally.conditions) {
      protocol_trials += t.trials;
      protocol_decoded += t.decoded;
    }
    const char* why = left_out(protocol_name(tally.protocol));
    if (why == nullptr) {
      trials += protocol_trials;
      decoded += protocol_decoded;
    }
    const Tally& clean = tally.conditions[0];
    const Tally& noisy = tally.conditions[1];
    const double protocol_rate = rate(protocol_decoded, protocol_trials);
    std::printf("%-14s %7d/%2d of %2d %7d/%2d of %2d %6.1f%%\n", protocol_name(tally.protocol), clean.learned,
                clean.decoded, clean.trials, noisy.learned, noisy.decoded, noisy.trials, 100 * protocol_rate);
    const char* failure = clean.first_failure[0] != '\0' ? clean.first_failure : noisy.first_failure;
    if (why != nullptr) {
      std::printf("%-14s left out: %s\n", "", why);
      if (failure[0] != '\0') std::printf("%-14s such as %s\n", "", failure);
      continue;
    }
    EXPECT_GE(protocol_rate, kLeastRatePerProtocol)
        << protocol_name(tally.protocol) << ": first failure: " << failure;
  }
  std::printf("overall %d of %d decoded back: %.2f%%\n", decoded, trials, 100 * rate(decoded, trials));
  EXPECT_GE(rate(decoded, trials), kLeastRateOverall);
}
