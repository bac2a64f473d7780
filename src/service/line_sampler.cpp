#include "service/line_sampler.h"

#include <cmath>
#include <span>
#include <vector>

#include "model/sample_store.h"
#include "port/line_io.h"
#include "port/machine_ops.h"
#include "signal/envelope.h"

namespace {

// Samples read per call: about 10 ms at the rates the lines are read at, so
// that the owner gets back to its clients between chunks.
constexpr std::uint32_t kChunkSamples = 7000;
// A dark gap shorter than this lies between two pulses of the carrier (any
// carrier above 15 kHz with a duty of 25 % or more), not between two marks.
constexpr double kLongestCarrierGapUs = 50;
// The duty cycle of a signal that names none.
constexpr double kDefaultDuty = 0.33;

class LineSampler final : public ServiceAdapter {
 public:
  explicit LineSampler(std::string describe) : describe_(std::move(describe)) {
    compute_line_masks();
    frequency_ = machine_ops.counter_frequency();
    last_counter_ = machine_ops.counter_now();
  }

  int wakeup_ms() const override { return 0; }

  Result<ReceiveState> receive(EntrySink& sink) override {
    const std::uint16_t status_port = uart_port(kModemStatusRegister);
    const std::uint8_t rx_mask = line_masks.rx_mask;
    const std::int64_t start = last_counter_;
    // Light or dark of each sample, taken first and timed as one run, as the capture does.
    for (std::uint32_t i = 0; i < kChunkSamples; ++i) light_[i] = (machine_ops.read_port(status_port) & rx_mask) == 0;
    const std::int64_t end = machine_ops.counter_now();
    last_counter_ = end;
    if (frequency_ <= 0 || end <= start) return fail(ErrorKind::Io, describe_ + ": the counter does not run");
    const double us_per_sample = static_cast<double>(end - start) * 1e6 / static_cast<double>(frequency_) / kChunkSamples;
    rate_ = 1e6 / us_per_sample;
    for (std::uint32_t i = 0; i < kChunkSamples; ++i) {
      const double at_us = clock_us_ + us_per_sample * i;
      if (!light_[i]) continue;
      if (!in_mark_) {
        // A mark begins: the space before it ends here (nothing before the first mark).
        if (seen_mark_) sink.entry(false, whole_us(at_us - last_light_us_));
        in_mark_ = true;
        seen_mark_ = true;
        mark_start_us_ = at_us;
      } else if (at_us - last_light_us_ > kLongestCarrierGapUs) {
        // The gap since the last light was a space between two marks.
        sink.entry(true, whole_us(last_light_us_ - mark_start_us_ + us_per_sample));
        sink.entry(false, whole_us(at_us - last_light_us_ - us_per_sample));
        mark_start_us_ = at_us;
      }
      last_light_us_ = at_us;
    }
    clock_us_ += us_per_sample * kChunkSamples;
    // A mark that has seen no light for longer than a carrier gap has ended.
    if (in_mark_ && clock_us_ - last_light_us_ > kLongestCarrierGapUs) {
      sink.entry(true, whole_us(last_light_us_ - mark_start_us_ + us_per_sample));
      in_mark_ = false;
      last_light_us_ += us_per_sample;
    }
    const double silent = in_mark_ || !seen_mark_ ? 0 : clock_us_ - last_light_us_;
    return ReceiveState{whole_us(silent), false};
  }

  // Laid out into the sample store at the rate the line is read at, the
  // carrier's pulses at its duty cycle, and written out by the transmit loop,
  // which returns when the LED has sent it.
  Result<std::uint64_t> send(const Signal& signal, int repeats, bool) override {
    std::vector<std::uint32_t> durations;
    for_each_sent_entry(signal, repeats, [&](bool, std::uint32_t us) { durations.push_back(us); });
    if (durations.size() % 2 == 0 && !durations.empty()) durations.pop_back();  // the LED is dark after its last mark
    // The rate the line is read at, as the play command lays a code out at the
    // capture's rate; measured by one chunk of reads when nothing was received yet.
    if (!(rate_ > 0)) {
      NullSink nothing;
      if (Result<ReceiveState> measured = receive(nothing); !measured) return measured.error();
    }
    const double rate = rate_;
    const std::size_t count = render_envelope(durations, rate, std::span<std::uint8_t>(SampleBuffer, kSampleCapacity), 0);
    if (count >= kSampleCapacity)
      return fail(ErrorKind::Capacity, describe_ + ": the signal is longer than the " +
                                           std::to_string(kSampleCapacity) + " samples a sending holds");
    const double duty = signal.duty > 0 && signal.duty < 1 ? signal.duty : kDefaultDuty;
    if (signal.carrier_hz > 0) {
      const double periods_per_sample = signal.carrier_hz / rate;
      for (std::size_t i = 0; i < count; ++i) {
        const double phase = static_cast<double>(i) * periods_per_sample;
        if (SampleBuffer[i] == kLight && phase - std::floor(phase) >= duty) SampleBuffer[i] = kDark;
      }
    }
    sample_count = static_cast<std::uint32_t>(count);
    transmit_samples();
    return std::uint64_t{0};
  }

  std::string describe() const override { return describe_; }

 private:
  static std::uint32_t whole_us(double us) {
    return us <= 0 ? 0 : us >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(std::lround(us));
  }

  struct NullSink final : EntrySink {
    void entry(bool, std::uint32_t) override {}
  };

  std::string describe_;
  double rate_ = 0;  // samples a second, as the last chunk measured
  std::int64_t frequency_ = 0;
  std::int64_t last_counter_ = 0;
  bool light_[kChunkSamples];
  double clock_us_ = 0;
  bool in_mark_ = false;
  bool seen_mark_ = false;
  double mark_start_us_ = 0;
  double last_light_us_ = 0;
};

}  // namespace

std::unique_ptr<ServiceAdapter> open_line_sampler(std::string describe) {
  return std::make_unique<LineSampler>(std::move(describe));
}
