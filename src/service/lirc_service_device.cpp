#include <linux/lirc.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "devices/device_calls.h"
#include "service/lirc_service_device.h"

namespace {

// Words read at once; the owner comes back for more.
constexpr std::size_t kWordsPerRead = 256;
// A send is written in pieces of at most this many values, as drivers accept.
constexpr std::size_t kMaxWriteValues = 255;
constexpr std::int64_t kNanosPerMicro = 1000;

std::string reason(int error) { return std::strerror(-error); }

class LircServiceDevice final : public ServiceAdapter {
 public:
  LircServiceDevice(int fd, std::string path, std::uint32_t features)
      : fd_(fd), path_(std::move(path)), features_(features), last_entry_ns_(device_calls.monotonic_ns()) {}
  ~LircServiceDevice() override { device_calls.close(fd_); }

  int wait_fd() const override { return fd_; }
  // While a press may be on, the silence that ends it is measured by the clock.
  int wakeup_ms() const override { return 5; }

  Result<ReceiveState> receive(EntrySink& sink) override {
    std::uint32_t words[kWordsPerRead];
    const ssize_t got = device_calls.read(fd_, words, sizeof words);
    if (got < 0 && got != -EAGAIN && got != -EINTR)
      return fail(ErrorKind::Io, path_ + ": read: " + reason(static_cast<int>(got)));
    const std::int64_t now = device_calls.monotonic_ns();
    for (ssize_t i = 0; got > 0 && i < got / static_cast<ssize_t>(sizeof(std::uint32_t)); ++i) {
      const std::uint32_t word = words[i];
      const std::uint32_t value = word & LIRC_VALUE_MASK;
      switch (word & LIRC_MODE2_MASK) {
        case LIRC_MODE2_PULSE: sink.entry(true, value); last_entry_ns_ = now; break;
        case LIRC_MODE2_SPACE:
        case LIRC_MODE2_TIMEOUT: sink.entry(false, value); last_entry_ns_ = now; break;
        default: break;  // overflow and the rest carry no duration
      }
    }
    const std::int64_t silent_us = (now - last_entry_ns_) / kNanosPerMicro;
    return ReceiveState{static_cast<std::uint32_t>(silent_us > UINT32_MAX ? UINT32_MAX : silent_us), false};
  }

  Result<std::uint64_t> send(const Signal& signal, int repeats, bool) override {
    if ((features_ & LIRC_CAN_SEND_PULSE) == 0) return fail(ErrorKind::Unsupported, path_ + ": cannot send");
    if ((features_ & LIRC_CAN_SET_SEND_CARRIER) != 0 && signal.carrier_hz > 0) {
      std::uint32_t hz = static_cast<std::uint32_t>(std::lround(signal.carrier_hz));
      if (const int error = device_calls.ioctl(fd_, LIRC_SET_SEND_CARRIER, &hz); error < 0)
        return fail(ErrorKind::Io, path_ + ": LIRC_SET_SEND_CARRIER: " + reason(error));
    }
    std::vector<std::uint32_t> values;
    for_each_sent_entry(signal, repeats, [&](bool, std::uint32_t us) { values.push_back(us); });
    if (values.size() % 2 == 0 && !values.empty()) values.pop_back();  // a write ends on a pulse
    // Pieces end on a pulse, so each is cut after an odd number of values,
    // and the space between two pieces is waited for by the clock.
    std::size_t at = 0;
    while (at < values.size()) {
      std::size_t count = std::min(kMaxWriteValues, values.size() - at);
      if (count % 2 == 0) --count;
      const ssize_t put = device_calls.write(fd_, values.data() + at, count * sizeof(std::uint32_t));
      if (put < 0) return fail(ErrorKind::Io, path_ + ": write: " + reason(static_cast<int>(put)));
      at += count;
      if (at < values.size()) device_calls.sleep_us(values[at++]);
    }
    return std::uint64_t{0};  // a LIRC device's write returns once it has sent
  }

  Status set_transmitters(std::uint32_t mask) override {
    if ((features_ & LIRC_CAN_SET_TRANSMITTER_MASK) == 0)
      return fail(ErrorKind::Unsupported, "hardware does not support multiple transmitters");
    if (mask == 0) return fail(ErrorKind::BadInput, "invalid argument");
    // The driver answers a mask beyond its transmitters with how many it has.
    const int answer = device_calls.ioctl(fd_, LIRC_SET_TRANSMITTER_MASK, &mask);
    if (answer < 0) return fail(ErrorKind::Io, "error - could not set transmitters: " + reason(answer));
    if (answer > 0) return fail(ErrorKind::BadInput, "cannot set transmitters: there are only " + std::to_string(answer));
    return {};
  }

  std::string describe() const override { return path_ + ", a LIRC device"; }

 private:
  int fd_;
  std::string path_;
  std::uint32_t features_;
  std::int64_t last_entry_ns_;
};

}  // namespace

Result<std::unique_ptr<ServiceAdapter>> open_lirc_service_device(const std::string& path) {
  const int fd = device_calls.open(path.c_str());
  if (fd < 0) return fail(ErrorKind::Io, path + ": cannot open: " + reason(fd));
  std::uint32_t features = 0;
  if (const int error = device_calls.ioctl(fd, LIRC_GET_FEATURES, &features); error < 0) {
    device_calls.close(fd);
    return fail(ErrorKind::Unsupported, path + ": not a LIRC device (LIRC_GET_FEATURES: " + reason(error) + ")");
  }
  if ((features & LIRC_CAN_REC_MODE2) != 0) {
    std::uint32_t mode = LIRC_MODE_MODE2;
    if (const int error = device_calls.ioctl(fd, LIRC_SET_REC_MODE, &mode); error < 0) {
      device_calls.close(fd);
      return fail(ErrorKind::Io, path + ": LIRC_SET_REC_MODE: " + reason(error));
    }
  }
  if ((features & LIRC_CAN_SEND_PULSE) != 0) {
    std::uint32_t mode = LIRC_MODE_PULSE;
    device_calls.ioctl(fd, LIRC_SET_SEND_MODE, &mode);
  }
  return std::unique_ptr<ServiceAdapter>(new LircServiceDevice(fd, path, features));
}
