#include "service/line_sampler.h"

#include <cmath>

#include "port/line_io.h"
#include "port/machine_ops.h"

namespace {

// Samples read per call: about 10 ms at the rates the lines are read at, so
// that the owner gets back to its clients between chunks.
constexpr std::uint32_t kChunkSamples = 7000;
// A dark gap shorter than this lies between two pulses of the carrier (any
// carrier above 15 kHz with a duty of 25 % or more), not between two marks.
constexpr double kLongestCarrierGapUs = 50;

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

  Result<std::uint64_t> send(const Signal&, int, bool) override {
    return fail(ErrorKind::Unsupported, describe_ + ": the service does not send through the serial port's lines");
  }

  std::string describe() const override { return describe_; }

 private:
  static std::uint32_t whole_us(double us) {
    return us <= 0 ? 0 : us >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(std::lround(us));
  }

  std::string describe_;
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
