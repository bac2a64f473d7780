// Importing a lircd.conf: reading it into signals and coding them at one unit
// for the whole remote. Its cost per button from 10 to 500 buttons, each size
// measured in the same iterations as the 500-button file. And every format
// of the codec table from 10 to 5,000 buttons, on the file its own writer
// makes of a NEC remote: a smaller file imported as many times as make 5,000
// buttons, against the largest once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/remote_coding.h"

namespace {

constexpr int kSizes[] = {10, 50, 100, 500};
constexpr int kLargest = 500;

// A NEC remote of buttons distinct codes, as published lircd.conf files are.
std::string nec_remote(int buttons) {
  std::string text =
      "begin remote\n  name bench\n  bits 16\n  flags SPACE_ENC|CONST_LENGTH\n  eps 30\n  aeps 100\n"
      "  header 9000 4500\n  one 560 1690\n  zero 560 560\n  ptrail 560\n  repeat 9000 2250\n"
      "  pre_data_bits 16\n  pre_data 0x20DF\n  gap 108000\n  frequency 38000\n  begin codes\n";
  char line[64];
  for (int i = 0; i < buttons; ++i) {
    const unsigned command = static_cast<unsigned>(i % 256);
    std::snprintf(line, sizeof line, "    KEY_%d 0x%02X%02X\n", i, command, 0xFF - command);
    text += line;
  }
  return text + "  end codes\nend remote\n";
}

std::vector<std::string> files;

const std::string& file_of(int buttons) {
  for (std::size_t i = 0; i < std::size(kSizes); ++i)
    if (kSizes[i] == buttons) return files[i];
  return files.back();
}

void import(const std::string& text) {
  SignalFile file;
  std::string error;
  std::vector<std::string> notes;
  if (!read_lirc(text, file, error)) {
    std::fprintf(stderr, "bench_formats: %s\n", error.c_str());
    return;
  }
  Result<Remote> coded = code_remote(file.remotes.front(), notes);
  if (!coded) std::fprintf(stderr, "bench_formats: %s\n", coded.message().c_str());
  benchmark::DoNotOptimize(coded);
}

void BM_import_against_largest(benchmark::State& state) {
  const std::string& smaller = file_of(static_cast<int>(state.range(0)));
  const std::string& largest = file_of(kLargest);
  bench::time_against(state, bench::nothing_to_prepare, [&] { import(smaller); }, [&] { import(largest); });
}

BENCHMARK(BM_import_against_largest)->Arg(10)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kFormatSizes[] = {10, 100, 1000, 5000};
constexpr int kFormatLargest = 5000;

// The codec's own file of a NEC remote of buttons distinct buttons.
std::string format_file(const FormatCodec& codec, int buttons) {
  SignalRemote remote;
  remote.name = "bench";
  remote.buttons.reserve(static_cast<std::size_t>(buttons));
  std::string error, text;
  for (int i = 0; i < buttons; ++i) {
    remote.buttons.emplace_back("cmd_" + std::to_string(i));
    const ProtocolSignal row{"NEC1", {{"D", i / 256}, {"S", 0x20}, {"F", i % 256}}};
    if (const Status rendered = render_protocol(row, remote.buttons.back().signal); !rendered)
      std::fprintf(stderr, "bench_formats: %s\n", rendered.message().c_str());
  }
  if (!codec.write(remote, text, error)) std::fprintf(stderr, "bench_formats: %s: %s\n", codec.name, error.c_str());
  return text;
}

void import_as(const FormatCodec& codec, const std::string& text) {
  static SignalFile file;
  file.remotes.clear();
  std::string error;
  std::vector<std::string> notes;
  if (!codec.read(text, file, error)) std::fprintf(stderr, "bench_formats: %s: %s\n", codec.name, error.c_str());
  const Result<Remote> coded = code_remote(file.remotes.front(), notes);
  if (!coded.ok()) std::fprintf(stderr, "bench_formats: %s: %s\n", codec.name, coded.message().c_str());
  benchmark::DoNotOptimize(&coded);
  file.remotes.clear();  // in the time of the import that made them, not of the next one
}

std::vector<std::vector<std::string>> format_files;  // by codec, then by size

void register_format_benchmarks() {
  for (std::size_t c = 0; c < std::size(kFormatCodecs); ++c) {
    const FormatCodec& codec = kFormatCodecs[c];
    format_files.emplace_back();
    for (int size : kFormatSizes) format_files.back().push_back(format_file(codec, size));
    for (std::size_t k = 0; k + 1 < std::size(kFormatSizes); ++k)
      benchmark::RegisterBenchmark(("BM_format_import/" + std::string(codec.name) + "/" + std::to_string(kFormatSizes[k])).c_str(),
                                   [c, k](benchmark::State& state) {
                                     const FormatCodec& format = kFormatCodecs[c];
                                     // As many buttons on both sides: the small file imported again and again.
                                     const int times = kFormatLargest / kFormatSizes[k];
                                     bench::time_against(
                                         state, bench::nothing_to_prepare,
                                         [&] {
                                           for (int i = 0; i < times; ++i) import_as(format, format_files[c][k]);
                                         },
                                         [&] { import_as(format, format_files[c].back()); });
                                   })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int size : kSizes) files.push_back(nec_remote(size));
  register_format_benchmarks();
  if (!bench::run_benchmarks(argc, argv)) return 1;
  for (const FormatCodec& codec : kFormatCodecs) {
    double most = 1, least = 1;
    for (int size : kFormatSizes) {
      if (size == kFormatLargest) continue;
      const double per_button = bench::median_ratio("BM_format_import/" + std::string(codec.name) + "/" + std::to_string(size));
      most = std::max(most, per_button);
      least = std::min(least, per_button);
    }
    bench::report_ratio(std::string(codec.description) + " import, cost per button, most / least over 10..5,000 buttons",
                        most / least, 1.5);
  }
  // Cost per button of each size, in units of the largest file's cost per button.
  double most = 1, least = 1;
  for (int size : kSizes) {
    if (size == kLargest) continue;
    const double per_button =
        bench::median_ratio("BM_import_against_largest/" + std::to_string(size)) * kLargest / size;
    most = std::max(most, per_button);
    least = std::min(least, per_button);
  }
  bench::report_ratio("lircd.conf import, cost per button, most / least over 10..500 buttons", most / least, 1.5);
  return 0;
}
