// The analysis of one capture of each built-in sample remote, whole and stage
// by stage, against one plain pass that counts the zero samples of the same
// buffer. Captured once on the simulated adapter; each timed run starts from a
// copy of the buffer. The timed runs have no main window, so that log_append
// (which sleeps 1 ms per message when a window is registered) costs nothing,
// and the dump files cannot be created (a folder stands in their place), so
// each is skipped after one failed open. Both are measured apart: the log
// through an allocation-free window, the dumps by the same runs with the files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "allocation_counter.h"
#include "app/window_codes.h"
#include "bench_support.h"
#include "capture/bit_slicing.h"
#include "capture/capture_run.h"
#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture/signal_analysis.h"
#include "fixed_window.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;
constexpr double kMinTimeSeconds = 0.02;  // of the analysis alone in each repetition; the counting pass comes on top
constexpr const char* kAnalysisDumps[] = {"ir_data.bitstream.txt", "z_111b", "ir_data.last_key.txt"};

struct Capture {
  const SampleButton* button;
  float rate;                             // samples_per_second as the capture measured it
  std::uint8_t samples[kSampleCapacity];  // polarity-normalised, as the analysis receives it
  std::uint8_t envelope[kSampleCapacity];  // after carrier removal
  std::int32_t carrier_period;             // samples_per_period after the carrier estimate
  std::int32_t bit_period;                 // samples_per_period after the clock estimate
};

// The analysis as the capture worker runs it. The timed runs have no window,
// so their keys get no prefix or suffix; the runs with the window registered
// read its fields, as the worker does.
AnalysisReport analysis_report;
const FixedKeyAffixes kNoAffixes;
void analyse() { analyse_capture({settings, kNoAffixes}, analysis_report); }
void analyse_in(Window& registered) { analyse_capture({settings, WindowKeyAffixes(registered)}, analysis_report); }

constexpr int kMaxCaptures = 32;
Capture captures[kMaxCaptures];
int capture_count = 0;

// The state the analysis starts from after a capture.
void restore(const Capture& capture, const std::uint8_t* samples) {
  std::memcpy(SampleBuffer, samples, kSampleCapacity);
  sample_count = kSampleCapacity;
  samples_per_second = capture.rate;
  samples_per_period = 0;
}

void estimate_carrier() {
  const std::int32_t rate = whole_samples_per_second();
  estimate_clock(PulseStart, rate / settings.FillerFreqMax, rate / settings.FillerFreqMin);
}

void estimate_bit_clock() {
  const std::int32_t rate = whole_samples_per_second();
  estimate_clock(AnyChange, rate / settings.BaudMax, rate / settings.BaudMin);
}

// The reference: one plain pass over the buffer, as the capture's polarity check makes.
__attribute__((noinline)) std::uint32_t count_zero_samples() {
  std::uint32_t zeros = 0;
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i)
    if (SampleBuffer[i] == 0) ++zeros;
  return zeros;
}

// The button held on the simulated adapter through one sampling run, as the
// capture worker samples and normalises it; then the stages' inputs.
void capture(const SampleButton& button, Capture& out) {
  sim_configure(SimConfig{});
  samples_per_second = 700000.0f;
  sim_hold(button, kStartDelayUs);
  sample_line();
  if (needs_inversion()) invert_samples();
  sim_release();
  out.button = &button;
  out.rate = samples_per_second;
  std::memcpy(out.samples, SampleBuffer, kSampleCapacity);
  samples_per_period = 0;
  estimate_carrier();
  out.carrier_period = samples_per_period;
  remove_carrier();
  std::memcpy(out.envelope, SampleBuffer, kSampleCapacity);
  estimate_bit_clock();
  out.bit_period = samples_per_period;
}

enum class Start { Capture, Envelope, Bitstream };

// The input of a stage as the analysis reaches it: the capture, its envelope
// (with the carrier's period still the estimate), or the envelope sliced.
void lay_out_input(const Capture& capture, Start start) {
  restore(capture, start == Start::Capture ? capture.samples : capture.envelope);
  if (start != Start::Capture) samples_per_period = capture.carrier_period;
  if (start == Start::Bitstream) slice_bits(capture.bit_period);
}

// Times step against the counting pass. A step that rewrites the buffer gets
// a fresh copy of its input before every run; the others leave their input as
// it was, so it is laid out once.
template <class Step>
void time_stage(benchmark::State& state, const Capture& capture, Start start, bool rewrites_input, Step step) {
  lay_out_input(capture, start);
  const auto prepare = [&] {
    if (rewrites_input) lay_out_input(capture, start);
  };
  bench::time_against(state, prepare, step, [] { benchmark::DoNotOptimize(count_zero_samples()); });
}

bench::ScratchDirectory* scratch = nullptr;

void set_dumps_blocked(bool blocked) {
  for (const char* name : kAnalysisDumps) {
    if (blocked)
      scratch->block_dump(name);
    else
      scratch->unblock_dump(name);
  }
}

// The whole analysis of every capture; the dumps and the stages of the first
// capture of each protocol, which show where the time goes.
void register_benchmarks(const Capture& capture, bool in_detail) {
  const std::string name = capture.button->name;
  const Capture* c = &capture;
  const auto add = [&](const std::string& what, auto&& run) {
    benchmark::RegisterBenchmark((what + "/" + name).c_str(), run)
        ->UseManualTime()
        ->MinTime(kMinTimeSeconds)
        ->Unit(benchmark::kMicrosecond);
  };
  add("analysis", [c](benchmark::State& state) { time_stage(state, *c, Start::Capture, true, analyse); });
  // The adaptive analysis against the plain one, of the same capture.
  add("adaptive", [c](benchmark::State& state) {
    bench::time_against(
        state,
        [c] {
          settings.Adaptive = 1;
          lay_out_input(*c, Start::Capture);
        },
        analyse,
        [c] {
          settings.Adaptive = 0;
          lay_out_input(*c, Start::Capture);
        },
        analyse);
    settings.Adaptive = 0;
  });
  if (!in_detail) return;
  // With the dump files written, against the analysis without them.
  add("dumps", [c](benchmark::State& state) {
    bench::time_against(
        state,
        [c] {
          set_dumps_blocked(false);
          lay_out_input(*c, Start::Capture);
        },
        analyse,
        [c] {
          set_dumps_blocked(true);
          lay_out_input(*c, Start::Capture);
        },
        analyse);
    set_dumps_blocked(true);
  });
  add("carrier_estimate", [c](benchmark::State& state) {
    time_stage(state, *c, Start::Capture, false, estimate_carrier);
  });
  add("carrier_removal", [c](benchmark::State& state) {
    time_stage(state, *c, Start::Capture, true, [c] {
      samples_per_period = c->carrier_period;
      remove_carrier();
    });
  });
  add("clock_estimate", [c](benchmark::State& state) {
    time_stage(state, *c, Start::Envelope, false, estimate_bit_clock);
  });
  add("slicing", [c](benchmark::State& state) {
    time_stage(state, *c, Start::Envelope, false, [c] { slice_bits(c->bit_period); });
  });
  add("splitting", [c](benchmark::State& state) { time_stage(state, *c, Start::Bitstream, false, [] { split_packets(settings.PauseMin); }); });
  add("key_selection", [c](benchmark::State& state) {
    time_stage(state, *c, Start::Envelope, false, [c] { select_key(c->bit_period, settings.PauseMin, kNoAffixes); });
  });
}

const char* const kStages[] = {"carrier_estimate", "carrier_removal", "clock_estimate",
                               "slicing",          "splitting",       "key_selection"};
const char* const kStageTitles[] = {"carrier estimate", "carrier removal", "clock estimate",
                                    "slicing",          "splitting",       "key selection (slicing, splitting, choosing)"};

FixedWindow window;

// Allocations of every stage and of the whole analysis of every capture, with
// the main window registered and the dumps written, as in a real capture.
std::uint64_t count_analysis_allocations() {
  bench::MainWindowScope registered(&window);
  set_dumps_blocked(false);
  std::uint64_t total = 0;
  for (int i = 0; i < capture_count; ++i) {
    const Capture& c = captures[i];
    clear_buttons();
    restore(c, c.samples);
    total += allocations_of([] { analyse_in(window); });
    restore(c, c.samples);
    total += allocations_of(estimate_carrier);
    total += allocations_of([&] {
      samples_per_period = c.carrier_period;
      remove_carrier();
    });
    total += allocations_of(estimate_bit_clock);
    total += allocations_of([&] { slice_bits(c.bit_period); });
    total += allocations_of([] { split_packets(settings.PauseMin); });
    total += allocations_of([&] { select_key(c.bit_period, settings.PauseMin, WindowKeyAffixes(window)); });
    settings.Adaptive = 1;
    restore(c, c.samples);
    total += allocations_of([] { analyse_in(window); });
    settings.Adaptive = 0;
  }
  set_dumps_blocked(true);
  return total;
}

struct LogCost {
  double messages;  // log writes per analysis
  double seconds;   // extra time per analysis with the window registered
};

// The analysis with the window registered, against the median without it.
LogCost measure_log_cost() {
  bench::MainWindowScope registered(&window);
  double messages = 0;
  double seconds = 0;
  for (int i = 0; i < capture_count; ++i) {
    const Capture& c = captures[i];
    clear_buttons();
    window.set_text(control::kLog, "");
    window.reset_log_writes();
    restore(c, c.samples);
    seconds += bench::seconds_of([] { analyse_in(window); }) - bench::median_seconds("analysis/" + std::string(c.button->name));
    messages += static_cast<double>(window.log_writes());
  }
  return {messages / capture_count, seconds / capture_count};
}

std::string format(const char* pattern, double a, double b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// The worst over the captures of protocol (nullptr: of every remote's button;
// the air conditioner's press, which has its own row, only where asked by name).
double worst_ratio(const char* what, const char* protocol, std::string* worst_name) {
  double worst = std::nan("");
  for (int i = 0; i < capture_count; ++i) {
    if (protocol != nullptr ? std::strcmp(captures[i].button->protocol, protocol) != 0
                            : std::strcmp(captures[i].button->protocol, "AC") == 0)
      continue;
    const double ratio = bench::median_ratio(std::string(what) + "/" + captures[i].button->name);
    if (ratio > worst || (std::isnan(worst) && !std::isnan(ratio))) {
      worst = ratio;
      if (worst_name != nullptr) *worst_name = captures[i].button->name;
    }
  }
  return worst;
}

void report() {
  for (const char* protocol : {"NEC", "RC-5", "SIRC-12"}) {
    std::string worst_name;
    const double worst = worst_ratio("analysis", protocol, &worst_name);
    bench::report_ratio(std::string("analysis of a ") + protocol + " capture (worst: " + worst_name +
                            ") / counting pass",
                        worst, 12.0);
  }
  std::string worst_adaptive;
  const double adaptive = worst_ratio("adaptive", nullptr, &worst_adaptive);
  bench::report_ratio("adaptive analysis / plain analysis of the same capture (worst: " + worst_adaptive + ")",
                      adaptive, 1.5);
  bench::report_ratio("adaptive analysis / plain analysis of one air conditioner's press, learned whole",
                      bench::median_ratio("adaptive/ac-press"), 1.5);
  for (std::size_t s = 0; s < sizeof kStages / sizeof kStages[0]; ++s)
    bench::report_value(std::string("  stage: ") + kStageTitles[s] + ", worst / counting pass",
                        format("%.2f", worst_ratio(kStages[s], nullptr, nullptr)));
  double dump_seconds = 0;
  int dumped = 0;
  for (int i = 0; i < capture_count; ++i) {
    const std::string name = std::string("dumps/") + captures[i].button->name;
    const double seconds = bench::median_seconds(name) * (1 - 1 / bench::median_ratio(name));
    if (std::isnan(seconds)) continue;
    dump_seconds += seconds;
    ++dumped;
  }
  bench::report_value("  apart: the analysis's 3 dump files", format("+%.0f us per analysis", dump_seconds / dumped * 1e6));
  const LogCost log = measure_log_cost();
  bench::report_value("  apart: the main window registered, its log messages sleeping 1 ms each",
                      format("%.0f messages, +%.1f ms per analysis", log.messages, log.seconds * 1e3));
  bench::report_count("allocations in the plain and the adaptive analysis and the stages, every remote", count_analysis_allocations(),
                      allocation_counting_available());
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  scratch = &folder;
  bench::load_shipped_settings(folder);
  settings.Adaptive = 0;  // the plain analysis, unless a benchmark says otherwise
  set_dumps_blocked(true);
  install_simulated_adapter();
  for (int i = 0; i < sample_button_count() && capture_count < kMaxCaptures; ++i) {
    capture(sample_button(i), captures[capture_count]);
    const bool first_of_protocol =
        capture_count == 0 || std::strcmp(captures[capture_count - 1].button->protocol, sample_button(i).protocol) != 0;
    register_benchmarks(captures[capture_count], first_of_protocol);
    ++capture_count;
  }
  // An air conditioner's press, sent once in a 1.5 s capture: its state in
  // three parts of 120 bits, 30 ms apart, learned whole.
  static SampleButton ac_press{};
  ac_press.name = "ac-press";
  ac_press.protocol = "AC";
  ac_press.carrier_hz = 38000;
  ac_press.duty = 0.33;
  std::uint32_t bit_pattern = 0x9E3779B9u;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) timing_append(ac_press.frame, false, 30000);
    timing_append(ac_press.frame, true, 3500);
    timing_append(ac_press.frame, false, 1750);
    for (int bit = 0; bit < 120; ++bit) {
      bit_pattern = bit_pattern * 1664525u + 1013904223u;
      timing_append(ac_press.frame, true, 450);
      timing_append(ac_press.frame, false, (bit_pattern >> 31) != 0 ? 1300 : 420);
    }
    timing_append(ac_press.frame, true, 450);
  }
  ac_press.frame_period_us = 10000000;  // never again within the capture
  if (capture_count < kMaxCaptures) {
    capture(ac_press, captures[capture_count]);
    register_benchmarks(captures[capture_count], false);
    ++capture_count;
  }
  if (!bench::run_benchmarks(argc, argv)) return 1;
  report();
  return 0;
}
