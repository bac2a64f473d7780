#include "fake_device.h"

#include <linux/lirc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "devices/device_calls.h"
#include "devices/line_devices.h"

namespace device_test {

namespace {

constexpr int kFirstDescriptor = 100;
constexpr std::int64_t kPicosPerNano = 1000;
constexpr std::int64_t kPicosPerMicro = 1000000;

FakeKernel* kernel = nullptr;

// The status bits the serial port shows now; the clock only moves forward.
int status_now() {
  const auto& changes = kernel->status_changes;
  while (kernel->status_cursor < changes.size() && changes[kernel->status_cursor].first <= kernel->now_ns())
    kernel->status = changes[kernel->status_cursor++].second;
  return kernel->status;
}

int fake_open(const char* path) {
  kernel->calls.push_back(std::string("open ") + path);
  for (std::size_t i = 0; i < kernel->files.size(); ++i) {
    if (kernel->files[i].path != path) continue;
    if (kernel->files[i].kind == FileKind::Forbidden) return -EACCES;
    return kFirstDescriptor + static_cast<int>(i);
  }
  return -ENOENT;
}

void fake_close(int fd) {
  const FakeFile* file = kernel->file(fd);
  kernel->calls.push_back("close " + (file != nullptr ? file->path : std::string("?")));
}

bool is_tty(int fd) {
  const FakeFile* file = kernel->file(fd);
  return file != nullptr && file->kind == FileKind::Tty;
}

int fake_get_modem_lines(int fd) {
  if (!is_tty(fd)) return -ENOTTY;
  if (kernel->fail_status_reads_after >= 0 &&
      kernel->status_reads >= static_cast<std::uint64_t>(kernel->fail_status_reads_after))
    return -EIO;
  ++kernel->status_reads;
  const int lines = status_now() | kernel->outputs;
  kernel->now_ps += kernel->read_cost_ps;
  return lines;
}

int fake_set_modem_lines(int fd, int lines) {
  if (!is_tty(fd)) return -ENOTTY;
  kernel->outputs_set.emplace_back(kernel->now_ns(), lines);
  kernel->outputs = lines & (TIOCM_DTR | TIOCM_RTS | kTiocmOut1 | kTiocmOut2 | kTiocmLoop);
  kernel->now_ps += kernel->write_cost_ps;
  return 0;
}

int lirc_ioctl(unsigned long request, void* argument) {
  std::uint32_t& value = *static_cast<std::uint32_t*>(argument);
  switch (request) {
    case LIRC_GET_FEATURES:
      value = kernel->features;
      return 0;
    case LIRC_SET_REC_MODE:
      kernel->calls.push_back("LIRC_SET_REC_MODE " + std::to_string(value));
      return -kernel->rec_mode_error;
    case LIRC_SET_SEND_MODE:
      kernel->calls.push_back("LIRC_SET_SEND_MODE " + std::to_string(value));
      return 0;
    case LIRC_SET_SEND_CARRIER:
      kernel->carriers.push_back(value);
      return 0;
    case LIRC_SET_SEND_DUTY_CYCLE:
      kernel->duty_cycles.push_back(value);
      return 0;
    default:
      return -ENOTTY;
  }
}

int fake_ioctl(int fd, unsigned long request, void* argument) {
  const FakeFile* file = kernel->file(fd);
  if (file == nullptr) return -EBADF;
  if (file->kind == FileKind::Lirc) return lirc_ioctl(request, argument);
  return -ENOTTY;
}

bool delivery_due() {
  return kernel->next_delivery < kernel->deliveries.size() &&
         kernel->deliveries[kernel->next_delivery].at_ns <= kernel->now_ns();
}

ssize_t fake_read(int fd, void* buffer, std::size_t size) {
  const FakeFile* file = kernel->file(fd);
  if (file == nullptr || file->kind != FileKind::Lirc) return -EINVAL;
  auto* out = static_cast<std::uint32_t*>(buffer);
  const std::size_t room = size / sizeof(std::uint32_t);
  std::size_t count = 0;
  if (!kernel->stale_words.empty()) {
    count = std::min(room, kernel->stale_words.size());
    std::copy_n(kernel->stale_words.begin(), count, out);
    kernel->stale_words.erase(kernel->stale_words.begin(), kernel->stale_words.begin() + static_cast<long>(count));
    return static_cast<ssize_t>(count * sizeof(std::uint32_t));
  }
  while (delivery_due()) {
    const Delivery& delivery = kernel->deliveries[kernel->next_delivery];
    if (delivery.read_error != 0) {
      if (count > 0) break;
      ++kernel->next_delivery;
      return -delivery.read_error;
    }
    if (count + delivery.words.size() > room) break;
    std::copy(delivery.words.begin(), delivery.words.end(), out + count);
    count += delivery.words.size();
    ++kernel->next_delivery;
  }
  return count > 0 ? static_cast<ssize_t>(count * sizeof(std::uint32_t)) : -EAGAIN;
}

ssize_t fake_write(int fd, const void* buffer, std::size_t size) {
  const FakeFile* file = kernel->file(fd);
  if (file == nullptr || file->kind != FileKind::Lirc) return -EINVAL;
  const auto* values = static_cast<const std::uint32_t*>(buffer);
  kernel->writes.emplace_back(values, values + size / sizeof(std::uint32_t));
  kernel->write_starts_ns.push_back(kernel->now_ns());
  // The write returns when the device has sent it all.
  for (std::uint32_t us : kernel->writes.back()) kernel->now_ps += us * kPicosPerMicro;
  return static_cast<ssize_t>(size);
}

int fake_wait_readable(int, int timeout_ms) {
  ++kernel->waits;
  if (!kernel->stale_words.empty() || delivery_due()) return 1;
  const std::int64_t until_ns = kernel->now_ns() + std::int64_t{timeout_ms} * 1000000;
  if (kernel->next_delivery < kernel->deliveries.size() &&
      kernel->deliveries[kernel->next_delivery].at_ns <= until_ns) {
    kernel->now_ps = kernel->deliveries[kernel->next_delivery].at_ns * kPicosPerNano;
    return 1;
  }
  kernel->now_ps = until_ns * kPicosPerNano;
  return 0;
}

std::int64_t fake_monotonic_ns() { return kernel->now_ns(); }

void fake_sleep_us(std::uint32_t us) {
  kernel->sleeps_us.push_back(us);
  kernel->now_ps += us * kPicosPerMicro;
}

bool fake_owning_group(const char* path, char* name, std::size_t size) {
  for (const FakeFile& file : kernel->files)
    if (file.path == path) {
      std::snprintf(name, size, "%s", file.group.c_str());
      return true;
    }
  return false;
}

const DeviceSystemCalls kFakeCalls{fake_open,          fake_close,          fake_ioctl,
                                   fake_get_modem_lines, fake_set_modem_lines, fake_read,
                                   fake_write,         fake_wait_readable,  fake_monotonic_ns,
                                   fake_sleep_us,      fake_owning_group};

struct Mark {
  double start_us;
  double end_us;
};

// The marks of the press held from start_us, frame after frame, until until_us.
std::vector<Mark> marks_of_held_press(const TimingSequence& frame, const TimingSequence& repeat,
                                      std::uint32_t period_us, double start_us, double until_us) {
  std::vector<Mark> marks;
  double frame_start = start_us;
  for (bool first = true; frame_start < until_us; first = false) {
    const TimingSequence& playing = first || repeat.count() == 0 ? frame : repeat;
    double t = frame_start;
    for (std::uint32_t i = 0; i < playing.count(); ++i) {
      if (timing_is_mark(i) && t + playing.durations_us[i] <= until_us) marks.push_back({t, t + playing.durations_us[i]});
      t += playing.durations_us[i];
    }
    frame_start = std::max(frame_start + period_us, t);
  }
  return marks;
}

std::int64_t to_ns(double us) { return std::llround(us * 1000); }

}  // namespace

const FakeFile* FakeKernel::file(int fd) const {
  const int index = fd - kFirstDescriptor;
  return index >= 0 && static_cast<std::size_t>(index) < files.size() ? &files[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

FakeKernelScope::FakeKernelScope(FakeKernel& fake) {
  kernel = &fake;
  device_calls = kFakeCalls;
}

FakeKernelScope::~FakeKernelScope() {
  reset_line_devices();
  device_calls = kLinuxDeviceCalls;
  kernel = nullptr;
}

std::vector<std::pair<std::int64_t, int>> status_of_held_press(const TimingSequence& frame,
                                                               const TimingSequence& repeat,
                                                               std::uint32_t period_us, double carrier_hz,
                                                               double duty, double start_us, double until_us) {
  std::vector<std::pair<std::int64_t, int>> changes{{0, TIOCM_CAR}};
  for (const Mark& mark : marks_of_held_press(frame, repeat, period_us, start_us, until_us)) {
    if (carrier_hz <= 0) {
      changes.emplace_back(to_ns(mark.start_us), 0);
      changes.emplace_back(to_ns(mark.end_us), TIOCM_CAR);
      continue;
    }
    const double carrier_period_us = 1e6 / carrier_hz;
    for (double pulse = mark.start_us; pulse < mark.end_us; pulse += carrier_period_us) {
      changes.emplace_back(to_ns(pulse), 0);
      changes.emplace_back(to_ns(std::min(pulse + carrier_period_us * duty, mark.end_us)), TIOCM_CAR);
    }
  }
  return changes;
}

std::vector<Delivery> mode2_of_held_press(const TimingSequence& frame, const TimingSequence& repeat,
                                          std::uint32_t period_us, double start_us, double until_us,
                                          std::uint32_t timeout_us, std::uint32_t batch_us) {
  std::vector<Delivery> deliveries;
  auto deliver = [&](double at_us, std::uint32_t word) {
    const std::int64_t at_ns = to_ns(std::ceil(at_us / batch_us) * batch_us);
    if (deliveries.empty() || deliveries.back().at_ns != at_ns) deliveries.push_back({at_ns, {}});
    deliveries.back().words.push_back(word);
  };
  const std::vector<Mark> marks = marks_of_held_press(frame, repeat, period_us, start_us, until_us);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i > 0) {
      const double gap_us = marks[i].start_us - marks[i - 1].end_us;
      if (gap_us > timeout_us) {
        deliver(marks[i - 1].end_us + timeout_us, LIRC_TIMEOUT(timeout_us));
        deliver(marks[i].start_us, LIRC_SPACE(static_cast<std::uint32_t>(std::lround(gap_us - timeout_us))));
      } else {
        deliver(marks[i].start_us, LIRC_SPACE(static_cast<std::uint32_t>(std::lround(gap_us))));
      }
    }
    deliver(marks[i].end_us,
            LIRC_PULSE(static_cast<std::uint32_t>(std::lround(marks[i].end_us - marks[i].start_us))));
  }
  return deliveries;
}

}  // namespace device_test
