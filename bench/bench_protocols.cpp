// Decoding a learned button against that button's analysis. Each button is
// held on the simulated adapter through one capture: the built-in sample
// remotes, and buttons of other protocols encoded by the protocol engine
// (one of them a protocol that the analysis learns but cannot make readable,
// so that the decoding tries every protocol in vain, the dearest case). The
// analysis runs without a registered main window, as in bench_analysis; the
// decoding is what the window does after a capture: the learned code laid
// out at the learned Filler and DataClock, with the learned repeat code, and
// decoded. Also: the table is parsed once per process, and decoding allocates nothing;
// and the decode command's cost per timing of a long mode2 recording of held
// NEC buttons (read and decoded group by group, as the command does it)
// against that of a short one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "allocation_counter.h"
#include "app/button_protocol.h"
#include "app/capture_worker.h"
#include "app/remote_window.h"
#include "app/window_codes.h"
#include "bench_support.h"
#include "capture/capture_run.h"
#include "capture/key_selection.h"
#include "capture/signal_analysis.h"
#include "fixed_window.h"
#include "irp/protocol_engine.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "signal/code_layout.h"
#include "signal/mode2.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;
constexpr double kPressUs = 1.7e6;  // longer than a capture
constexpr double kUnnamedDuty = 0.33;
constexpr double kMinTimeSeconds = 0.02;
constexpr const char* kAnalysisDumps[] = {"ir_data.bitstream.txt", "z_111b", "ir_data.last_key.txt"};

// Encoded buttons besides the samples: "protocol P=V ...".
// Rows of the whole table too: JVC-48, a 128-bit air conditioner frame, Dyson's repeat.
constexpr const char* kEncodedButtons[] = {
    "RC6 D=4 F=12", "Sharp D=3 F=77", "Panasonic D=40 S=8 F=61", "JVC D=3 F=23", "Nokia12 D=2 F=9",
    "JVC-48 D=3 S=1 F=40",
    "Fujitsu_Aircon A=1 B=2 C=3 D=4 E=5 fOff=0 fOn=1 tOff=10 tOn=20 wOn=1",
    "Dyson D=3 F=5"};

struct LearnedButton {
  std::string name;
  float rate;
  std::uint8_t samples[kSampleCapacity];  // polarity-normalised, as the analysis receives it
  FixedWindow fields;                     // the learned Filler, DataClock, repeat code
  Remote header;                          // the same fields as the remote value the decoder reads
  char code[kCodeSize];
  std::string decoded;
};

constexpr int kMaxButtons = 16;
LearnedButton buttons[kMaxButtons];
int button_total = 0;

// The report of the analyses, which the decoding rows do not look at.
AnalysisReport analysis_report;

void restore(const LearnedButton& button) {
  std::memcpy(SampleBuffer, button.samples, kSampleCapacity);
  sample_count = kSampleCapacity;
  samples_per_second = button.rate;
}

// Holds what the virtual remote sends through one capture, analysed with the
// button's window registered (for the code's Prefix and Suffix) and the learned
// values shown in its fields, as the capture worker shows them.
bool learn(const std::string& name, LearnedButton& out) {
  sample_line();
  if (needs_inversion()) invert_samples();
  sim_release();
  out.name = name;
  out.rate = samples_per_second;
  std::memcpy(out.samples, SampleBuffer, kSampleCapacity);
  clear_buttons();
  {
    bench::MainWindowScope registered(&out.fields);
    show_learned_key(out.fields, analyse_capture({settings, WindowKeyAffixes(out.fields)}, analysis_report));
  }
  if (button_count() != 1) return false;
  get_button_code(0, out.code, sizeof out.code);
  char text[kProtocolTextSize];
  out.header = remote_header_from_window(out.fields);
  describe_button_code(out.fields, out.code, text, sizeof text);
  out.decoded = text;
  return true;
}

void learn_sample(const SampleButton& sample) {
  sim_configure(SimConfig{});
  samples_per_second = 700000.0f;
  sim_hold(sample, kStartDelayUs);
  if (learn(sample.name, buttons[button_total])) ++button_total;
}

void learn_encoded(const char* description) {
  char protocol[32];
  ProtocolParameters parameters{};
  const char* rest = std::strchr(description, ' ');
  std::snprintf(protocol, sizeof protocol, "%.*s", static_cast<int>(rest - description), description);
  for (const char* word = rest + 1; word != nullptr && *word != '\0';) {
    const char* end = std::strchr(word, ' ');
    const Result<ProtocolParameter> parameter =
        parse_parameter(end != nullptr ? std::string(word, end) : std::string(word));
    if (parameter) parameters.items[parameters.count++] = *parameter;
    word = end != nullptr ? end + 1 : nullptr;
  }
  static Signal signal;
  if (const Status encoded = encode_protocol(protocol, parameters, signal); !encoded) {
    std::fprintf(stderr, "%s: %s\n", description, encoded.message().c_str());
    return;
  }
  static TimingSequence press;
  held_press(signal, kPressUs, press);
  sim_configure(SimConfig{});
  samples_per_second = 700000.0f;
  sim_send(press, signal.carrier_hz, signal.duty > 0 ? signal.duty : kUnnamedDuty, kStartDelayUs, false);
  std::string name = description;
  for (char& c : name)
    if (c == ' ' || c == '=') c = '_';
  if (learn(name, buttons[button_total])) ++button_total;
}

__attribute__((noinline)) void decode_learned(LearnedButton& button) {
  ProtocolDecoding decoding;
  // The remote is a value read from the window once, as the window's own
  // protocol line reads it; decoding itself must allocate nothing.
  decode_button_code(button.header, button.code, decoding);
  benchmark::DoNotOptimize(decoding);
}

void register_benchmark(LearnedButton& button) {
  LearnedButton* b = &button;
  benchmark::RegisterBenchmark(("decoding/" + button.name).c_str(),
                               [b](benchmark::State& state) {
                                 bench::time_against(
                                     state, bench::nothing_to_prepare, [b] { decode_learned(*b); },
                                     [b] { restore(*b); },
                                     [] { analyse_capture({settings, FixedKeyAffixes()}, analysis_report); });
                               })
      ->UseManualTime()
      ->MinTime(kMinTimeSeconds)
      ->Unit(benchmark::kMicrosecond);
}

// Allocations of decoding every learned button and of decoding what the LED
// sends when each is played, once the table is parsed.
std::uint64_t count_decoding_allocations() {
  std::uint64_t total = 0;
  static TimingSequence sent;
  for (int i = 0; i < button_total; ++i) {
    LearnedButton& button = buttons[i];
    total += allocations_of([&] { decode_learned(button); });
    lay_out_bits(button.code, static_cast<std::int32_t>(button.fields.get_number(control::kDataClock)),
                 button.rate, kCopyPauseMs, sent);
    total += allocations_of([&] {
      ProtocolDecoding decoding;
      decode_timings(timing_entries(sent), 0, decoding);
      DecodedGroup group;
      decode_next_group(timing_entries(sent), 0, 38000, group);
    });
  }
  return total;
}

// Recordings of held NEC buttons, each held 2 s and let go for 200 ms,
// written as mode2 files of exactly these many timings.
constexpr std::uint32_t kShortRecording = 4000;
constexpr std::uint32_t kLongRecording = 1000000;

std::string recording_path(const std::string& folder, std::uint32_t timings) {
  return folder + "/held-" + std::to_string(timings) + ".mode2";
}

void write_recording(const std::string& path, std::uint32_t timings) {
  TimingSequence recording;
  for (std::int64_t f = 0; recording.count() < timings; f = (f + 1) % 256) {
    Signal signal;
    if (!encode_protocol("NEC1", ProtocolParameters{2, {{"D", 4}, {"F", f}}}, signal)) break;
    TimingSequence press;
    held_press(signal, 2e6, press);
    for (std::uint32_t i = 0; i < press.count(); ++i) timing_append(recording, i % 2 == 0, press.durations_us[i]);
    timing_append(recording, false, 200000);
  }
  recording.durations_us.resize(timings);
  if (const Status saved = save_mode2(path, recording); !saved) std::fprintf(stderr, "%s\n", saved.message().c_str());
}

// What the decode command does with a recording, without the printing.
__attribute__((noinline)) void decode_recording(const std::string& path) {
  const Result<TimingSequence> recording = load_mode2(path, kMostTimings);
  if (!recording) return;
  const auto timings = timing_entries(*recording);
  DecodedGroup group;
  int groups = 0;
  for (std::size_t at = 0; at < timings.size() && decode_next_group(timings, at, 0, group); at = group.end) ++groups;
  benchmark::DoNotOptimize(groups);
}

void register_recording_benchmarks(const std::string& folder) {
  for (const std::uint32_t timings : {kShortRecording, kLongRecording}) {
    const std::string path = recording_path(folder, timings);
    write_recording(path, timings);
    benchmark::RegisterBenchmark(("decode_recording/" + std::to_string(timings)).c_str(),
                                 [path](benchmark::State& state) {
                                   for (auto _ : state) decode_recording(path);
                                 })
        ->MinTime(kMinTimeSeconds)
        ->Unit(benchmark::kMillisecond);
  }
}

void report() {
  double worst = std::nan("");
  std::string worst_name;
  for (int i = 0; i < button_total; ++i) {
    const double ratio = bench::median_ratio("decoding/" + buttons[i].name);
    if (ratio > worst || (std::isnan(worst) && !std::isnan(ratio))) {
      worst = ratio;
      worst_name = buttons[i].name + ", " + buttons[i].decoded;
    }
  }
  bench::report_ratio("decoding a learned button with all " + std::to_string(protocol_count()) + " rows (worst: " +
                          worst_name + ") / its analysis",
                      worst, 0.1);
  bench::report_count("allocations in decoding learned buttons and what the LED sent", count_decoding_allocations(),
                      allocation_counting_available());
  bench::report_value("the protocol table parsed, times per process",
                      std::to_string(protocol_table_parses()) + " (after " + std::to_string(button_total) +
                          " buttons decoded many times over)");
  const double per_long = bench::median_seconds("decode_recording/" + std::to_string(kLongRecording)) / kLongRecording;
  const double per_short =
      bench::median_seconds("decode_recording/" + std::to_string(kShortRecording)) / kShortRecording;
  bench::report_ratio("decode command, cost per timing of a 1,000,000-timing recording / of a 4,000-timing one",
                      per_long / per_short, 1.5);
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);
  for (const char* name : kAnalysisDumps) folder.block_dump(name);
  install_simulated_adapter();
  for (int i = 0; i < sample_button_count(); i += 4) learn_sample(sample_button(i));
  for (const char* description : kEncodedButtons) learn_encoded(description);
  for (int i = 0; i < button_total; ++i) {
    std::fprintf(stderr, "%s learned as %s\n", buttons[i].name.c_str(), buttons[i].decoded.c_str());
    register_benchmark(buttons[i]);
  }
  register_recording_benchmarks(folder.path());
  if (!bench::run_benchmarks(argc, argv)) return 1;
  report();
  return 0;
}
