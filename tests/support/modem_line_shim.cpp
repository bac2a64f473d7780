// Loaded with LD_PRELOAD into a program the fault tests run on a
// pseudo-terminal, which has no modem lines: TIOCMGET and TIOCMSET answer as
// a serial port's would, with a remote holding a NEC button (address 4,
// command 8, its whole frame again every 108 ms) on DCD, until they fail
// with EIO after the number of calls that the environment gives:
//   VANTREL_TEST_TIOCMGET_FAILS_AFTER, VANTREL_TEST_TIOCMSET_FAILS_AFTER
// (unset: never). Every other request goes to the real ioctl.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace {

// A read of the lines is paced to this many a second, as a serial port on the
// mainboard answers: the capture measures its rate and takes the signal at it.
constexpr std::int64_t kReadsPerSecond = 700000;
constexpr std::int64_t kFramePeriodUs = 108000;
constexpr double kCarrierHz = 38000;
constexpr double kCarrierDuty = 1.0 / 3;

struct Edges {
  std::int64_t end_us[2 + 2 * 32 + 1];  // the end of each mark and space of a frame, from its start
  int count;
};

Edges nec_frame() {
  Edges edges{{}, 0};
  std::int64_t at = 0;
  const auto run = [&](std::int64_t us) { edges.end_us[edges.count++] = at += us; };
  run(9000);
  run(4500);
  const std::uint32_t bits = 0x04u | 0xFBu << 8 | 0x08u << 16 | 0xF7u << 24;  // sent least significant bit first
  for (int bit = 0; bit < 32; ++bit) {
    run(560);
    run((bits >> bit & 1) != 0 ? 1690 : 560);
  }
  run(560);
  return edges;
}

std::int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

long limit(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : -1;
}

bool carrier_on(std::int64_t since_ns) {
  static const Edges frame = nec_frame();
  const std::int64_t in_frame = since_ns / 1000 % kFramePeriodUs;
  for (int k = 0; k < frame.count; ++k)
    if (in_frame < frame.end_us[k]) {
      if (k % 2 == 1) return false;  // a space
      const double periods = static_cast<double>(since_ns) * 1e-9 * kCarrierHz;
      return periods - static_cast<double>(static_cast<std::int64_t>(periods)) < kCarrierDuty;
    }
  return false;  // the pause after the frame
}

int lines_now() {
  static const std::int64_t start = now_ns();
  static std::int64_t next = start;
  std::int64_t now = now_ns();
  while (now < next) now = now_ns();
  next = (next > now - 1000000 ? next : now) + 1000000000 / kReadsPerSecond;
  return carrier_on(now - start) ? TIOCM_CAR : 0;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  static long gets = 0;
  static long sets = 0;
  static const long gets_before_failing = limit("VANTREL_TEST_TIOCMGET_FAILS_AFTER");
  static const long sets_before_failing = limit("VANTREL_TEST_TIOCMSET_FAILS_AFTER");
  if (request == TIOCMGET || request == TIOCMSET) {
    const bool get = request == TIOCMGET;
    const long calls = get ? ++gets : ++sets;
    const long before_failing = get ? gets_before_failing : sets_before_failing;
    if (before_failing >= 0 && calls > before_failing) {
      errno = EIO;
      return -1;
    }
    if (get) *static_cast<int*>(argument) = lines_now();
    return 0;
  }
  using Ioctl = int (*)(int, unsigned long, void*);
  static const auto real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  return real(fd, request, argument);
}
