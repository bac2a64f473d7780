// A LIRC infrared device (/dev/lircN): it reports what its receiver saw as
// pulse and space durations (mode2) and sends pulses and spaces at a carrier
// it is told. A capture reads those durations for as long as sampling the
// line would have taken and renders them into the sample store at the
// calibrated rate, as a demodulating receiver would have delivered them, so
// the analysis runs unchanged; playback joins the synthesised waveform's
// carrier pulses into marks and writes them with the carrier and duty set.
#include <linux/lirc.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "devices/device_backend.h"
#include "devices/device_calls.h"
#include "model/activity_log.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "signal/envelope.h"
#include "signal/modulation.h"
#include "signal/timing.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;
constexpr double kNanosPerMicro = 1e3;
constexpr std::uint32_t kWordsPerRead = 512;
// Words left from before the capture are read away, at most this many reads' worth.
constexpr int kMostStaleReads = 64;
// One write holds an odd number of values (older kernels take at most 256)
// lasting at most half a second; longer playbacks go in several, cut at
// their longest spaces, which are waited out between the writes.
constexpr std::uint32_t kMostValuesPerWrite = 255;
constexpr std::uint32_t kLongestWriteUs = 500000;

struct Lirc {
  int fd;
  const char* path;
  std::uint32_t features;
  bool receives;
  bool sends;
};

Lirc lirc{-1, "", 0, false, false};

// What one capture heard, from its first mark on, in room taken when the
// program starts: the capture allocates nothing.
struct Reception {
  TimingSequence timings = fixed_timings(kMaxTimings);
  double first_mark_us;  // where the first mark starts, from the capture's start
  double next_us;        // where the next entry starts
  double pending_space_us;
  bool unmeasured_space;
  bool started;
  bool full;
  bool overflowed;
};

Reception reception;
std::uint32_t words[kWordsPerRead];

const char* reason(int error) { return std::strerror(error < 0 ? -error : error); }

// How long the entry a word reports lasts; 0 for a word that reports no time.
std::uint32_t duration_of(std::uint32_t word) {
  switch (word & LIRC_MODE2_MASK) {
    case LIRC_MODE2_PULSE:
    case LIRC_MODE2_SPACE:
    case LIRC_MODE2_TIMEOUT: return word & LIRC_VALUE_MASK;
    default: return 0;
  }
}

// Entries are taken as the device measured them, one after the other. Where
// it gives no measure, before the first pulse and after a space it could not
// measure (its longest value, sent after a reset), the next pulse starts at
// the latest time it can have started: it ended by ended_by_us.
void take_pulse(std::uint32_t pulse_us, double ended_by_us) {
  Reception& r = reception;
  if (pulse_us == 0 || r.full) return;
  const double latest_start = ended_by_us - pulse_us;
  double gap = r.pending_space_us;
  if (!r.started) {
    r.started = true;
    r.first_mark_us = latest_start > 0 ? latest_start : 0;
    r.next_us = r.first_mark_us;
    gap = 0;
  } else if (r.unmeasured_space) {
    gap = latest_start > r.next_us ? latest_start - r.next_us : 0;
  }
  r.pending_space_us = 0;
  r.unmeasured_space = false;
  const auto gap_us = static_cast<std::uint32_t>(std::llround(gap));
  if (!timing_append(r.timings, false, gap_us) || !timing_append(r.timings, true, pulse_us)) {
    r.full = true;
    return;
  }
  r.next_us += gap_us + pulse_us;
}

void take_word(std::uint32_t word, double ended_by_us) {
  switch (word & LIRC_MODE2_MASK) {
    case LIRC_MODE2_PULSE: take_pulse(duration_of(word), ended_by_us); break;
    case LIRC_MODE2_SPACE:
    case LIRC_MODE2_TIMEOUT:
      if (reception.started) reception.pending_space_us += duration_of(word);
      if (duration_of(word) == LIRC_VALUE_MASK) reception.unmeasured_space = true;
      break;
    case LIRC_MODE2_OVERFLOW: reception.overflowed = true; break;
    default: break;  // a carrier report
  }
}

// The words of one read: the last ended by the time they were read, and
// each one before it by then less what came after it.
void take_words(std::size_t count, double read_at_us) {
  double after_us = 0;
  for (std::size_t i = 0; i < count; ++i) after_us += duration_of(words[i]);
  for (std::size_t i = 0; i < count; ++i) {
    after_us -= duration_of(words[i]);
    take_word(words[i], read_at_us - after_us);
  }
}

// False when the device failed.
bool read_away_stale_words() {
  for (int i = 0; i < kMostStaleReads; ++i) {
    const ssize_t got = device_calls.read(lirc.fd, words, sizeof words);
    if (got == -EINTR) continue;
    if (got == -EAGAIN || got == 0) return true;
    if (got < 0) {
      device_failed("read", static_cast<int>(got));
      return false;
    }
  }
  return true;
}

// Receives for as long as sampling the whole store would take at rate.
void receive(double rate) {
  const auto length_ns = static_cast<std::int64_t>(kSampleCapacity / rate * kMicrosPerSecond * kNanosPerMicro);
  const std::int64_t start = device_calls.monotonic_ns();
  for (;;) {
    const std::int64_t left_ns = start + length_ns - device_calls.monotonic_ns();
    if (left_ns <= 0) return;
    const int ready = device_calls.wait_readable(lirc.fd, static_cast<int>((left_ns + 999999) / 1000000));
    if (ready == 0 || ready == -EINTR) continue;
    if (ready < 0) {
      device_failed("poll", ready);
      return;
    }
    const ssize_t got = device_calls.read(lirc.fd, words, sizeof words);
    if (got == -EAGAIN || got == -EINTR) continue;
    if (got < 0) {
      device_failed("read", static_cast<int>(got));
      return;
    }
    take_words(static_cast<std::size_t>(got) / sizeof words[0],
               static_cast<double>(device_calls.monotonic_ns() - start) / kNanosPerMicro);
  }
}

bool lirc_capture() {
  std::memset(SampleBuffer, kDark, kSampleCapacity);
  const double rate = samples_per_second;
  if (lirc.fd < 0 || !lirc.receives || !(rate > 0) || !read_away_stale_words()) return true;
  reception.timings.clear();
  reception.next_us = reception.first_mark_us = reception.pending_space_us = 0;
  reception.unmeasured_space = reception.started = reception.full = reception.overflowed = false;
  receive(rate);
  if (reception.started) {
    const double first = std::round(reception.first_mark_us * rate / kMicrosPerSecond);
    if (first < kSampleCapacity)
      render_envelope(timing_entries(reception.timings), rate, std::span(SampleBuffer, kSampleCapacity),
                      static_cast<std::size_t>(first));
  }
  if (lirc.fd < 0) return true;  // it failed, and said so
  if (settings.NoFill == 0)
    log_format("%s: a LIRC device gives the signal without its carrier, which NoFill tells the analysis\r\n",
               lirc.path);
  if (reception.overflowed) log_format("%s: the receiver overflowed and lost pulses\r\n", lirc.path);
  if (reception.full)
    log_format("%s: more than %u pulses and spaces arrived; the rest reads as silent\r\n", lirc.path,
               kMaxTimings);
  return true;
}

// Values for the device's writes, a pulse first.
struct PulseWriter {
  std::uint32_t values[kMostValuesPerWrite + 1];
  std::uint32_t count;
  std::uint64_t total_us;
  bool failed;
};

PulseWriter writer;

void write_values(std::uint32_t count) {
  const std::size_t bytes = count * sizeof writer.values[0];
  const ssize_t put = device_calls.write(lirc.fd, writer.values, bytes);
  if (put < 0) {
    writer.failed = true;
    device_failed("write", static_cast<int>(put));
  } else if (const auto sent = static_cast<std::size_t>(put); sent < bytes) {
    log_format("%s: sent only %u of %u pulses and spaces\r\n", lirc.path,
               static_cast<unsigned>(sent / sizeof writer.values[0]), count);
  }
}

// Writes up to the longest space held, waits it out, and keeps what follows it.
void write_to_longest_space() {
  std::uint32_t longest = 1;
  for (std::uint32_t i = 3; i < writer.count; i += 2)
    if (writer.values[i] > writer.values[longest]) longest = i;
  write_values(longest);
  if (writer.failed) return;
  device_calls.sleep_us(writer.values[longest]);
  const std::uint32_t kept = writer.count - longest - 1;
  std::memmove(writer.values, writer.values + longest + 1, kept * sizeof writer.values[0]);
  writer.count = kept;
  writer.total_us = 0;
  for (std::uint32_t i = 0; i < kept; ++i) writer.total_us += writer.values[i];
}

bool add_value(bool mark, std::uint32_t us) {
  if (writer.failed) return false;
  if (us == 0) us = 1;  // the device refuses empty values
  if (mark) {
    if (us > kLongestWriteUs) us = kLongestWriteUs;
    while (writer.count > 0 && (writer.count + 1 > kMostValuesPerWrite || writer.total_us + us > kLongestWriteUs)) {
      write_to_longest_space();
      if (writer.failed) return false;
    }
  }
  writer.values[writer.count++] = us;
  writer.total_us += us;
  return true;
}

// What is left ends on a pulse: the dark after the last one is not sent.
void finish_writing() {
  if (!writer.failed && writer.count > 0) write_values(writer.count);
}

void set_carrier(const CarrierMeasure& carrier, double rate) {
  if ((lirc.features & LIRC_CAN_SET_SEND_CARRIER) != 0) {
    std::uint32_t hz = static_cast<std::uint32_t>(std::llround(rate / carrier.period_samples));
    const int error = device_calls.ioctl(lirc.fd, LIRC_SET_SEND_CARRIER, &hz);
    if (error != 0)
      log_format("%s: LIRC_SET_SEND_CARRIER %u Hz: %s; it sends at a carrier of its own\r\n", lirc.path, hz,
                 reason(error));
  }
  if ((lirc.features & LIRC_CAN_SET_SEND_DUTY_CYCLE) != 0) {
    const long percent = std::lround(carrier.duty * 100);
    std::uint32_t duty = static_cast<std::uint32_t>(percent < 1 ? 1 : (percent > 99 ? 99 : percent));
    const int error = device_calls.ioctl(lirc.fd, LIRC_SET_SEND_DUTY_CYCLE, &duty);
    if (error != 0)
      log_format("%s: LIRC_SET_SEND_DUTY_CYCLE %u %%: %s\r\n", lirc.path, duty, reason(error));
  }
}

// TxInverted is left aside: it tells how the home-made adapter's LED is
// wired, and a LIRC device drives its own.
bool lirc_transmit(std::uint32_t count) {
  if (lirc.fd < 0 || !lirc.sends) return true;
  const std::span<const std::uint8_t> samples(SampleBuffer, count);
  const double rate = samples_per_second;
  const CarrierMeasure carrier = measure_carrier(samples, rate);
  if (carrier.period_samples > 0) set_carrier(carrier, rate);
  writer.count = 0;
  writer.total_us = 0;
  writer.failed = false;
  for_each_mark_and_space(samples, rate, carrier.period_samples, add_value);
  finish_writing();
  return true;
}

Status lirc_probe(int fd) {
  return probe_answer(kLircBackend, device_calls.ioctl(fd, LIRC_GET_FEATURES, &lirc.features));
}

// A mode the device offers, set; 0 or minus the errno of the refusal.
int set_mode(unsigned long request, std::uint32_t mode) { return device_calls.ioctl(lirc.fd, request, &mode); }

void lirc_start(int fd, const char* path) {
  lirc.fd = fd;
  lirc.path = path;
  machine_ops = kSilentDeviceOps;
  line_device_hooks.sample_itself = lirc_capture;
  line_device_hooks.transmit_itself = lirc_transmit;
  char receiving[128] = "cannot receive (a capture hears nothing)";
  char sending[128] = "cannot send (playback sends nothing)";
  if ((lirc.features & LIRC_CAN_REC_MODE2) != 0) {
    const int error = set_mode(LIRC_SET_REC_MODE, LIRC_MODE_MODE2);
    lirc.receives = error == 0;
    if (lirc.receives)
      std::snprintf(receiving, sizeof receiving, "receives");
    else
      std::snprintf(receiving, sizeof receiving, "cannot receive (LIRC_SET_REC_MODE: %s)", reason(error));
  }
  if ((lirc.features & LIRC_CAN_SEND_PULSE) != 0) {
    const int error = set_mode(LIRC_SET_SEND_MODE, LIRC_MODE_PULSE);
    lirc.sends = error == 0;
    if (!lirc.sends)
      std::snprintf(sending, sizeof sending, "cannot send (LIRC_SET_SEND_MODE: %s)", reason(error));
    else if ((lirc.features & LIRC_CAN_SET_SEND_CARRIER) != 0)
      std::snprintf(sending, sizeof sending, "sends at the learned carrier");
    else
      std::snprintf(sending, sizeof sending, "sends at a carrier of its own, since it cannot set one");
  }
  log_format("%s: a LIRC device that %s and %s\r\n", path, receiving, sending);
}

void lirc_stop() { lirc = Lirc{-1, "", 0, false, false}; }

}  // namespace

const DeviceBackend kLircBackend{MODE_LIRC, "a LIRC device", "LIRC_GET_FEATURES", lirc_probe, lirc_start, lirc_stop};
