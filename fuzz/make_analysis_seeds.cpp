// Writes seeds for the analysis fuzz target into the folder given as its
// argument: captures of built-in sample remotes on the simulated adapter,
// whole as an envelope with a laid carrier and in part as raw samples, and noise.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis_input.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"

namespace {

using namespace analysis_input;

constexpr std::size_t kRawRunsKept = 3000;

void put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> header(std::uint8_t flags, std::uint32_t rate) {
  std::vector<std::uint8_t> bytes(kHeaderSize, 0);
  bytes[kFlags] = flags;
  put(bytes, kFillerFreqMin, 30000, 2);
  put(bytes, kFillerFreqMax, 60000, 2);
  put(bytes, kBaudMin, 200, 2);
  put(bytes, kBaudMax, 5000, 2);
  bytes[kPauseMin] = 14;
  put(bytes, kRate, rate, 4);
  return bytes;
}

// The SampleBuffer as runs, at most most_runs of them.
void append_runs(std::vector<std::uint8_t>& bytes, std::size_t most_runs) {
  std::size_t runs = 0;
  std::uint32_t start = 0;
  for (std::uint32_t i = 1; i <= kSampleCapacity && runs < most_runs; ++i) {
    if (i < kSampleCapacity && SampleBuffer[i] == SampleBuffer[start]) continue;
    for (std::uint32_t length = i - start;; length >>= 7) {
      const auto low = static_cast<std::uint8_t>(length & 0x7F);
      if (length < 0x80) {
        bytes.push_back(low);
        break;
      }
      bytes.push_back(low | 0x80);
    }
    start = i;
    ++runs;
  }
}

void capture(const SampleButton& button, bool demodulating) {
  SimConfig config;
  config.demodulating = demodulating;
  sim_configure(config);
  sim_hold(button, 20000);
  sample_line();
}

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::perror(path.c_str());
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  reset_settings();
  settings.Address = 0x3f8;
  settings.RX = RX_DCD;
  samples_per_second = 700000.0f;
  install_simulated_adapter();

  for (const char* name : {"nec-power", "rc5-volume-up", "sony-mute"}) {
    const SampleButton* button = find_sample_button(name);
    if (button == nullptr) continue;
    capture(*button, true);
    const auto rate = static_cast<std::uint32_t>(samples_per_second);
    std::vector<std::uint8_t> envelope = header(SampleBuffer[0] == kDark ? kFirstRunDark : 0, rate);
    const double period = static_cast<double>(samples_per_second) / button->carrier_hz;
    envelope[kCarrierPeriod] = static_cast<std::uint8_t>(std::lround(period));
    envelope[kCarrierLight] = static_cast<std::uint8_t>(std::lround(period * button->duty));
    append_runs(envelope, kSampleCapacity);
    write(folder + "/" + name + ".envelope", envelope);
    envelope[kFlags] |= kAdaptive;
    write(folder + "/" + name + ".adaptive.envelope", envelope);

    capture(*button, false);
    std::vector<std::uint8_t> raw = header(SampleBuffer[0] == kDark ? kFirstRunDark : 0, rate);
    append_runs(raw, kRawRunsKept);
    write(folder + "/" + name + ".raw", raw);
  }

  std::vector<std::uint8_t> noise = header(kFirstRunDark, 700000);
  noise[kNoise] = 128;
  put(noise, kNoiseSeed, 12345, 4);
  write(folder + "/noise", noise);
  return 0;
}
