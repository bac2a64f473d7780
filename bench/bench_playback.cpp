// Waveform synthesis against a plain fill of the same number of samples: one
// call that fills the whole buffer, and the five copies with their pauses that
// a typical playback lays out. The dump that every copy rewrites is kept out
// of the timed runs: a folder stands where it would go, so each copy's dump is
// skipped after one failed open, whose time is measured too and taken off.
// The dumps themselves are measured apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "model/dump_file.h"
#include "model/sample_store.h"
#include "notation/long_code.h"
#include "playback/playback.h"
#include "sim/sample_remotes.h"

namespace {

constexpr const char* kDump = "ir_data.reconstruct.raw";
constexpr std::size_t kCodeSize = 1024;
constexpr int kTypicalCopies = 5;

struct Code {
  char bits[kCodeSize];
  std::int32_t filler;
  std::int32_t data_clock;
};

Code typical;      // the frame of one sample button in bits of its unit time, as a capture learns it
Code full_buffer;  // 1023 bits of that code, slow enough that one copy fills the buffer
// The most bits a code expands to, an air conditioner's pulse-distance bits
// again and again, at the clock whose 16,384 bits fill the buffer.
struct LongCode {
  char bits[kLongCodeSize];
  std::int32_t filler;
  std::int32_t data_clock;
};
LongCode longest;

// A button's frame laid out in unit times: marks as "1", spaces as "0".
void lay_out_code(const SampleButton& button, Code& code) {
  std::size_t length = 0;
  for (std::uint32_t i = 0; i < button.frame.count(); ++i) {
    const auto units = static_cast<std::size_t>(std::lround(button.frame.durations_us[i] / static_cast<double>(button.unit_us)));
    for (std::size_t n = 0; n < units && length + 1 < kCodeSize; ++n) code.bits[length++] = i % 2 == 0 ? '1' : '0';
  }
  code.bits[length] = '\0';
  code.filler = static_cast<std::int32_t>(button.carrier_hz);
  code.data_clock = static_cast<std::int32_t>(button.bit_rate_hz);
}

void prepare_codes() {
  const SampleButton& button = *find_sample_button("nec-power");
  lay_out_code(button, typical);
  std::size_t length = 0;
  while (length + 1 < kCodeSize) {
    full_buffer.bits[length] = typical.bits[length % std::strlen(typical.bits)];
    ++length;
  }
  full_buffer.bits[length] = '\0';
  full_buffer.filler = typical.filler;
  // 1023 bits of more than 1025 samples each pass the capacity.
  full_buffer.data_clock = static_cast<std::int32_t>(samples_per_second / 1030);
  for (std::size_t i = 0; i < kLongCodeBits; ++i) longest.bits[i] = typical.bits[i % std::strlen(typical.bits)];
  longest.bits[kLongCodeBits] = '\0';
  longest.filler = typical.filler;
  longest.data_clock = static_cast<std::int32_t>(samples_per_second * kLongCodeBits / kSampleCapacity) + 1;
}

void synthesize_longest_code() {
  sample_count = 0;
  synthesize_code(longest.bits, longest.filler, longest.data_clock);
}

void synthesize_full_buffer() {
  sample_count = 0;
  synthesize_code(full_buffer.bits, full_buffer.filler, full_buffer.data_clock);
}

// As the play command lays out a packet count of 5.
void play_typical() {
  sample_count = 0;
  synthesize_copies(typical.bits, typical.filler, typical.data_clock, kTypicalCopies);
}

std::uint32_t samples_of(void (*synthesis)()) {
  synthesis();
  return sample_count;
}

__attribute__((noinline)) void plain_fill(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) SampleBuffer[i] = kDark;
}

bench::ScratchDirectory* scratch = nullptr;

void BM_synthesis(benchmark::State& state, void (*synthesis)()) {
  scratch->block_dump(kDump);
  const std::uint32_t count = samples_of(synthesis);
  bench::time_against(state, bench::nothing_to_prepare, synthesis, [count] { plain_fill(count); });
  state.counters["samples"] = count;
}

// With the dump written after every copy, against the same without it.
void BM_dumps(benchmark::State& state, void (*synthesis)()) {
  bench::time_against(
      state, [] { scratch->unblock_dump(kDump); }, synthesis, [] { scratch->block_dump(kDump); }, synthesis);
  scratch->block_dump(kDump);
}

// The skipped dump of one copy, against the plain fill of the synthesis's samples.
void BM_skipped_dump(benchmark::State& state, void (*synthesis)()) {
  scratch->block_dump(kDump);
  const std::uint32_t count = samples_of(synthesis);
  bench::time_against(
      state, bench::nothing_to_prepare, [count] { write_dump(kDump, SampleBuffer, count); },
      [count] { plain_fill(count); });
}

BENCHMARK_CAPTURE(BM_synthesis, full_buffer, synthesize_full_buffer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_synthesis, typical_playback, play_typical)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_synthesis, longest_code, synthesize_longest_code)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_skipped_dump, longest_code, synthesize_longest_code)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_skipped_dump, full_buffer, synthesize_full_buffer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_skipped_dump, typical_playback, play_typical)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_dumps, full_buffer, synthesize_full_buffer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_dumps, typical_playback, play_typical)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string extra_time(const char* name) {
  const double seconds = bench::median_seconds(name) * (1 - 1 / bench::median_ratio(name));
  char text[64];
  std::snprintf(text, sizeof text, "+%.0f us", seconds * 1e6);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  scratch = &folder;
  samples_per_second = 700000.0f;
  prepare_codes();
  if (!bench::run_benchmarks(argc, argv)) return 1;
  const std::string typical_samples = std::to_string(samples_of(play_typical));
  // Each copy's skipped dump is one failed open, which is not synthesis.
  const auto without_skipped_dumps = [](const std::string& which, int copies) {
    return bench::median_ratio("BM_synthesis/" + which) - copies * bench::median_ratio("BM_skipped_dump/" + which);
  };
  bench::report_ratio("synthesis of a full buffer / plain fill", without_skipped_dumps("full_buffer", 1), 3.0);
  bench::report_ratio("typical playback, 5 copies and pauses (" + typical_samples + " samples) / plain fill",
                      without_skipped_dumps("typical_playback", kTypicalCopies), 3.0);
  bench::report_ratio("synthesis of a code of 16,384 bits (" + std::to_string(samples_of(synthesize_longest_code)) +
                          " samples) / plain fill",
                      without_skipped_dumps("longest_code", 1), 3.0);
  bench::report_value("  apart: the dump, full buffer", extra_time("BM_dumps/full_buffer"));
  bench::report_value("  apart: the dump after each copy, typical playback", extra_time("BM_dumps/typical_playback"));
  return 0;
}
