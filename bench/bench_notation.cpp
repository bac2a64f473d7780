// The optimiser with every switch on, and the expansion of every code, over
// tables of generated remote codes: 256 buttons against one, and codes of 64
// to 1023 characters, each measured in the same iterations as the other.
//
// The optimiser reports each step through log_append, which sleeps 1 ms after
// every message once a main window is registered. The timed runs register
// none, so each message returns at once; the window the optimiser works on is
// an allocation-free one passed to it directly. The messages are counted and
// their cost measured apart, with that window registered.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "allocation_counter.h"
#include "bench_support.h"
#include "fixed_window.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "notation/optimizer.h"
#include "app/window_codes.h"

namespace {

constexpr int kButtons = 256;
constexpr int kLengths[] = {64, 256, 1023};
constexpr int kLongest = 1023;

// A table to start from and the window fields that go with it.
struct Remote {
  ButtonTable table;
  char prefix[kCodeTextSize];
  char suffix[kCodeTextSize];
  char repeat_code[kCodeTextSize];
};

// Codes shaped like a learned remote's, of exactly length bits: a lead mark
// and gap that every button shares, pulse-distance cells ("10" or "1000") that
// differ, and trailing silence.
void generate_code(std::mt19937& random, int length, char* code) {
  int at = 0;
  for (; at < length / 8; ++at) code[at] = '1';
  for (; at < length / 8 + length / 16; ++at) code[at] = '0';
  while (at < length - length / 16) {
    const char* cell = random() % 2 == 0 ? "10" : "1000";
    for (const char* c = cell; *c != '\0' && at < length - length / 16; ++c) code[at++] = *c;
  }
  for (; at < length; ++at) code[at] = '0';
  code[length] = '\0';
}

Remote bits_remotes[sizeof kLengths / sizeof kLengths[0]];       // buttons of plain bits, as the optimise command starts
Remote optimised_remotes[sizeof kLengths / sizeof kLengths[0]];  // the same after the optimiser, for the expansion
Remote one_button_bits;
Remote one_button_optimised;

FixedWindow window;

void restore(const Remote& remote) {
  std::memcpy(&button_table, &remote.table, sizeof button_table);
  window.set_text(control::kPrefix, remote.prefix);
  window.set_text(control::kSuffix, remote.suffix);
  window.set_text(control::kRepeatCode, remote.repeat_code);
}

void keep(Remote& remote) {
  std::memcpy(&remote.table, &button_table, sizeof button_table);
  window.get_text(control::kPrefix, remote.prefix, sizeof remote.prefix);
  window.get_text(control::kSuffix, remote.suffix, sizeof remote.suffix);
  window.get_text(control::kRepeatCode, remote.repeat_code, sizeof remote.repeat_code);
}

void optimise() { optimize_codes(window); }
void expand() { expand_all_codes(window); }

void prepare_remotes() {
  std::mt19937 random(20240611);
  char code[kCodeTextSize];
  char name[24];
  for (std::size_t i = 0; i < sizeof kLengths / sizeof kLengths[0]; ++i) {
    clear_buttons();
    for (int button = 0; button < kButtons; ++button) {
      generate_code(random, kLengths[i], code);
      std::snprintf(name, sizeof name, "Button %d", button);
      add_button(name, code);
    }
    window.set_text(control::kPrefix, "");
    window.set_text(control::kSuffix, "");
    window.set_text(control::kRepeatCode, "");
    keep(bits_remotes[i]);
    optimise();
    keep(optimised_remotes[i]);
  }
  // One button: the first of the longest codes' table.
  restore(bits_remotes[sizeof kLengths / sizeof kLengths[0] - 1]);
  button_table.count = 1;
  keep(one_button_bits);
  optimise();
  keep(one_button_optimised);
}

int length_index(int length) {
  for (std::size_t i = 0; i < sizeof kLengths / sizeof kLengths[0]; ++i)
    if (kLengths[i] == length) return static_cast<int>(i);
  return 0;
}

const Remote& longest(const Remote* remotes) { return remotes[length_index(kLongest)]; }

// The whole table against one button of it.
void BM_table_against_one(benchmark::State& state, void (*step)(), const Remote* remotes, const Remote* one) {
  const Remote& table = longest(remotes);
  bench::time_against(
      state, [&] { restore(table); }, step, [one] { restore(*one); }, step);
}

// The table of codes of state.range(0) characters against that of the longest.
void BM_length_against_longest(benchmark::State& state, void (*step)(), const Remote* remotes) {
  const Remote& shorter = remotes[length_index(static_cast<int>(state.range(0)))];
  const Remote& table = longest(remotes);
  bench::time_against(
      state, [&] { restore(shorter); }, step, [&] { restore(table); }, step);
}

BENCHMARK_CAPTURE(BM_table_against_one, optimiser, optimise, bits_remotes, &one_button_bits)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_table_against_one, expansion, expand, optimised_remotes, &one_button_optimised)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_length_against_longest, optimiser, optimise, bits_remotes)
    ->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_length_against_longest, expansion, expand, optimised_remotes)
    ->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The largest over the smallest cost per character among the lengths measured.
double cost_per_character_spread(const std::string& step) {
  double highest = 1.0 / kLongest;  // the longest codes: time 1 (the reference), per character
  double lowest = highest;
  for (int length : kLengths) {
    if (length == kLongest) continue;
    const double per_character =
        bench::median_ratio("BM_length_against_longest/" + step + "/" + std::to_string(length)) / length;
    if (per_character > highest) highest = per_character;
    if (per_character < lowest) lowest = per_character;
  }
  return highest / lowest;
}

struct LogCost {
  std::uint64_t messages;
  double seconds;
};

// The optimiser of the whole table with the window registered, against the median without it.
LogCost measure_log_cost() {
  bench::MainWindowScope registered(&window);
  restore(longest(bits_remotes));
  window.set_text(control::kLog, "");
  window.reset_log_writes();
  const double seconds = bench::seconds_of(optimise);
  return {window.log_writes(), seconds - bench::median_seconds("BM_table_against_one/optimiser")};
}

std::uint64_t count_allocations() {
  bench::MainWindowScope registered(&window);
  std::uint64_t total = 0;
  restore(longest(bits_remotes));
  total += allocations_of(optimise);
  restore(longest(optimised_remotes));
  total += allocations_of(expand);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);
  // Every optimiser switch on.
  settings.RC5 = settings.Shortcut = settings.FinalZeroes = settings.RLE = settings.RLE_Shortcut =
      settings.PrefixSuffix = 1;
  prepare_remotes();
  if (!bench::run_benchmarks(argc, argv)) return 1;
  const std::string buttons = std::to_string(kButtons);
  bench::report_ratio("optimiser, " + buttons + " buttons / (" + buttons + " x one button)",
                      bench::median_ratio("BM_table_against_one/optimiser") / kButtons, 1.5);
  bench::report_ratio("optimiser, cost per character, most / least over 64..1023 characters",
                      cost_per_character_spread("optimiser"), 2.0);
  bench::report_ratio("expand_all_codes, " + buttons + " buttons / (" + buttons + " x one button)",
                      bench::median_ratio("BM_table_against_one/expansion") / kButtons, 1.5);
  bench::report_ratio("expand_all_codes, cost per character, most / least over 64..1023 characters",
                      cost_per_character_spread("expansion"), 2.0);
  const LogCost log = measure_log_cost();
  char text[96];
  std::snprintf(text, sizeof text, "%llu messages, +%.1f ms per run", static_cast<unsigned long long>(log.messages),
                log.seconds * 1e3);
  bench::report_value("  apart: the optimiser's log messages, 1 ms sleep each", text);
  bench::report_count("allocations in the optimiser and expand_all_codes", count_allocations(),
                      allocation_counting_available());
  return 0;
}
