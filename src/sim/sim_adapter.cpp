#include "sim/sim_adapter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/sample_store.h"
#include "port/line_io.h"
#include "port/machine_ops.h"

namespace {

constexpr std::int64_t kPicosPerSecond = 1000000000000;
constexpr std::int64_t kPicosPerMicro = 1000000;
constexpr std::int64_t kPicosPerTick = kPicosPerSecond / kSimCounterFrequency;
// Rising edges closer than this belong to a carrier, not to separate marks.
constexpr std::int64_t kLongestCarrierPeriodPs = 200 * kPicosPerMicro;
// Fewer carrier periods than this are not taken as a carrier.
constexpr std::uint32_t kFewestCarrierPeriods = 4;
// Every control write can switch the LED once; a playback writes at most a full sample store.
constexpr std::uint32_t kLedEdgeCapacity = kSampleCapacity + 4096;

struct Clock {
  std::int64_t now_ps;
  std::int64_t read_cost_ps;
  std::int64_t write_cost_ps;
  double jitter;
};

// What the remote plays: its frames and where in them the clock is. Time only
// moves forward, so a cursor over the entries finds the current one cheaply.
struct Remote {
  bool active;
  TimingSequence frame;
  TimingSequence repeat;             // count 0: the frame itself repeats
  std::int64_t frame_period_ps;      // 0: the frame plays once
  std::int64_t carrier_period_ps;    // 0: no carrier, marks are steady light
  std::int64_t carrier_on_ps;
  bool started;                      // the first frame has begun
  const TimingSequence* playing;
  std::int64_t frame_start_ps;
  std::uint32_t index;               // entry being played; playing->count while in the gap
  std::int64_t entry_start_ps;
  std::int64_t entry_end_ps;
};

struct Receiver {
  std::uint8_t line_bit;
  bool asserted_by_light;
  bool demodulating;
  std::uint64_t noise_threshold;  // a random draw below it inverts the sample
};

struct Led {
  bool on;
  bool overflow;
  std::uint32_t edge_count;  // edges alternate: even indexes light up, odd ones go dark
  std::int64_t edges_ps[kLedEdgeCapacity];
};

Clock clock_state;
Remote remote;
Receiver receiver;
Led led;
std::uint64_t random_state;
bool configured = false;

// splitmix64: small, fast and the same on every platform for a given seed.
std::uint64_t next_random() {
  random_state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = random_state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t to_picos(double seconds) { return std::llround(seconds * static_cast<double>(kPicosPerSecond)); }

void advance(std::int64_t cost_ps) {
  if (clock_state.jitter == 0) {
    clock_state.now_ps += cost_ps;
    return;
  }
  const double unit = static_cast<double>(next_random() >> 11) * 0x1.0p-53;  // [0, 1)
  const double varied = static_cast<double>(cost_ps) * (1.0 + clock_state.jitter * (2.0 * unit - 1.0));
  clock_state.now_ps += varied > 0 ? std::llround(varied) : 0;
}

std::int64_t entry_ps(const TimingSequence& sequence, std::uint32_t index) {
  return static_cast<std::int64_t>(sequence.durations_us[index]) * kPicosPerMicro;
}

void begin_frame(const TimingSequence& sequence, std::int64_t start_ps) {
  remote.playing = &sequence;
  remote.frame_start_ps = start_ps;
  remote.index = 0;
  remote.entry_start_ps = start_ps;
  remote.entry_end_ps = start_ps + entry_ps(sequence, 0);
}

void start_remote(double carrier_hz, double duty, std::int64_t start_ps, std::int64_t period_ps) {
  remote.active = remote.frame.count() > 0 && timing_total_us(remote.frame) > 0;
  if (!remote.active) return;
  remote.frame_period_ps = period_ps;
  remote.carrier_period_ps = carrier_hz > 0 ? std::llround(static_cast<double>(kPicosPerSecond) / carrier_hz) : 0;
  const double on_fraction = duty < 0 ? 0 : (duty > 1 ? 1 : duty);
  remote.carrier_on_ps = std::llround(static_cast<double>(remote.carrier_period_ps) * on_fraction);
  // Before the first frame the remote is in a gap that ends at the start time.
  remote.started = false;
  remote.playing = &remote.frame;
  remote.index = remote.frame.count();
  remote.frame_start_ps = start_ps;
  remote.entry_start_ps = clock_state.now_ps;
  remote.entry_end_ps = start_ps;
}

// Light arriving at the receiver at time t; t never goes back.
bool remote_light(std::int64_t t) {
  if (!remote.active) return false;
  while (t >= remote.entry_end_ps) {
    const TimingSequence& playing = *remote.playing;
    if (remote.index + 1 < playing.count()) {
      ++remote.index;
      remote.entry_start_ps = remote.entry_end_ps;
      remote.entry_end_ps += entry_ps(playing, remote.index);
    } else if (remote.index < playing.count()) {
      // The frame is over: a gap until the next frame starts.
      if (remote.frame_period_ps == 0) {
        remote.active = false;
        return false;
      }
      std::int64_t next_start = remote.frame_start_ps + remote.frame_period_ps;
      if (next_start < remote.entry_end_ps) next_start = remote.entry_end_ps;  // a frame longer than its period
      remote.index = playing.count();
      remote.frame_start_ps = next_start;
      remote.entry_start_ps = remote.entry_end_ps;
      remote.entry_end_ps = next_start;
    } else {
      // While held, every frame after the first is the repeat frame, where there is one.
      const bool repeating = remote.started && remote.repeat.count() > 0;
      begin_frame(repeating ? remote.repeat : remote.frame, remote.entry_end_ps);
      remote.started = true;
    }
  }
  if (remote.index >= remote.playing->count() || !timing_is_mark(remote.index)) return false;
  if (receiver.demodulating || remote.carrier_period_ps == 0) return true;
  return (t - remote.entry_start_ps) % remote.carrier_period_ps < remote.carrier_on_ps;
}

std::uint8_t sim_read_port(std::uint16_t port) {
  if (port != uart_port(kModemStatusRegister)) return 0;
  bool light = remote_light(clock_state.now_ps);
  advance(clock_state.read_cost_ps);
  if (receiver.noise_threshold != 0 && next_random() < receiver.noise_threshold) light = !light;
  return light == receiver.asserted_by_light ? receiver.line_bit : 0;
}

// The LED hangs on every control line that carries the signal.
bool led_lit(std::uint8_t control) {
  bool lit = false;
  const std::int32_t modes[2] = {settings.DTR, settings.RTS};
  for (int line = 0; line < 2; ++line) {
    const bool asserted = (control >> line & 1) != 0;
    if (modes[line] == LINE_SIGNAL) lit = lit || asserted;
    if (modes[line] == LINE_INVERTED_SIGNAL) lit = lit || !asserted;
  }
  return lit;
}

void sim_write_port(std::uint16_t port, std::uint8_t value) {
  if (port != uart_port(kModemControlRegister)) return;
  const bool lit = led_lit(value);
  if (lit != led.on) {
    led.on = lit;
    if (led.edge_count < kLedEdgeCapacity) {
      led.edges_ps[led.edge_count++] = clock_state.now_ps;
    } else {
      led.overflow = true;
    }
  }
  advance(clock_state.write_cost_ps);
}

void sim_interrupts() {}

std::int64_t sim_counter_now() { return clock_state.now_ps / kPicosPerTick; }

std::int64_t sim_counter_frequency() { return kSimCounterFrequency; }

const MachineOps kSimulatedOps{sim_read_port,  sim_write_port,  sim_interrupts,
                               sim_interrupts, sim_counter_now, sim_counter_frequency};

// The LED's edges, with the one that is still to come if it is lit now.
std::int64_t led_edge(std::uint32_t index) {
  return index < led.edge_count ? led.edges_ps[index] : clock_state.now_ps;
}

std::uint32_t led_edges_closed() { return led.edge_count + (led.edge_count % 2); }

// Mean distance of successive rising edges that are close enough to be a
// carrier, refined once around the first estimate so that the odd long gap
// between marks does not pull it; 0 without a carrier.
std::int64_t led_carrier_period_ps() {
  const std::uint32_t edges = led_edges_closed();
  std::int64_t low = 1;
  std::int64_t high = kLongestCarrierPeriodPs;
  std::int64_t mean = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::int64_t sum = 0;
    std::uint32_t periods = 0;
    for (std::uint32_t rise = 2; rise < edges; rise += 2) {
      const std::int64_t period = led_edge(rise) - led_edge(rise - 2);
      if (period >= low && period < high) {
        sum += period;
        ++periods;
      }
    }
    if (periods < kFewestCarrierPeriods) return 0;
    mean = sum / periods;
    low = mean / 2;
    high = mean + mean / 2;
  }
  return mean;
}

std::uint32_t to_micros(std::int64_t ps) {
  const std::int64_t us = (ps + kPicosPerMicro / 2) / kPicosPerMicro;
  return us > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(us);
}

}  // namespace

void install_simulated_adapter() {
  if (!configured) sim_configure(SimConfig{});
  machine_ops = kSimulatedOps;
}

void sim_configure(const SimConfig& config) {
  configured = true;
  clock_state.now_ps = 0;
  clock_state.read_cost_ps = to_picos(config.read_cost_s);
  clock_state.write_cost_ps = to_picos(config.write_cost_s);
  clock_state.jitter = config.jitter;
  receiver.line_bit = rx_line_bit(config.line);
  receiver.asserted_by_light = config.asserted_by_light;
  receiver.demodulating = config.demodulating;
  const double noise = config.noise < 0 ? 0 : (config.noise > 1 ? 1 : config.noise);
  receiver.noise_threshold = noise >= 1 ? UINT64_MAX : static_cast<std::uint64_t>(std::ldexp(noise, 64));
  random_state = config.seed;
  remote.active = false;
  remote.frame.clear();
  remote.repeat.clear();
  led.on = false;
  sim_led_clear();
}

void sim_hold(const SampleButton& button, std::uint32_t start_delay_us) {
  remote.frame = button.frame;
  remote.repeat = button.repeat;
  std::int64_t period_ps = static_cast<std::int64_t>(button.frame_period_us) * kPicosPerMicro;
  const std::int64_t frame_ps = static_cast<std::int64_t>(timing_total_us(button.frame)) * kPicosPerMicro;
  if (period_ps < frame_ps) period_ps = frame_ps;
  start_remote(button.carrier_hz, button.duty,
               clock_state.now_ps + static_cast<std::int64_t>(start_delay_us) * kPicosPerMicro, period_ps);
}

void sim_send(const TimingSequence& sequence, double carrier_hz, double duty, std::uint32_t start_delay_us,
              bool loop) {
  const auto entries = timing_entries(sequence);
  remote.frame.durations_us.assign(
      entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(entries.size(), kMaxTimings)));
  remote.repeat.clear();
  std::int64_t period_ps = 0;
  if (loop) {
    const bool ends_dark = remote.frame.count() > 0 && !timing_is_mark(remote.frame.count() - 1);
    period_ps = static_cast<std::int64_t>(timing_total_us(remote.frame) + (ends_dark ? 0 : kSimLoopGapUs)) *
                kPicosPerMicro;
  }
  start_remote(carrier_hz, duty, clock_state.now_ps + static_cast<std::int64_t>(start_delay_us) * kPicosPerMicro,
               period_ps);
}

void sim_release() { remote.active = false; }

bool sim_led_timings(TimingSequence& out) {
  out.clear();
  if (led.overflow || led.edge_count == 0) return false;
  const std::int64_t carrier_ps = led_carrier_period_ps();
  // Dark gaps inside a mark last less than a carrier period; twice that
  // leaves room for the sampling's rounding.
  const std::int64_t longest_join_ps = 2 * carrier_ps;
  const std::uint32_t edges = led_edges_closed();
  std::int64_t mark_start = led_edge(0);
  for (std::uint32_t fall = 1; fall < edges; fall += 2) {
    const std::int64_t mark_end = led_edge(fall);
    if (fall + 1 < edges && led_edge(fall + 1) - mark_end < longest_join_ps) continue;
    if (!timing_append(out, true, to_micros(mark_end - mark_start))) return false;
    if (fall + 1 < edges) {
      mark_start = led_edge(fall + 1);
      if (!timing_append(out, false, to_micros(mark_start - mark_end))) return false;
    }
  }
  return out.count() > 0;
}

double sim_led_carrier_hz() {
  const std::int64_t period_ps = led_carrier_period_ps();
  return period_ps > 0 ? static_cast<double>(kPicosPerSecond) / static_cast<double>(period_ps) : 0.0;
}

void sim_led_clear() {
  led.edge_count = 0;
  led.overflow = false;
  // A lit LED keeps shining into the new record.
  if (led.on) led.edges_ps[led.edge_count++] = clock_state.now_ps;
}

double sim_now_us() { return static_cast<double>(clock_state.now_ps) / static_cast<double>(kPicosPerMicro); }
