// Loaded with LD_PRELOAD into a program the fault tests run on a
// pseudo-terminal, which has no modem lines: TIOCMGET and TIOCMSET answer as
// a serial port's would, with a remote holding a NEC button (address 4,
// command 8, its whole frame again every 108 ms) on DCD through a
// demodulating receiver, until they fail with EIO after the number of calls
// that the environment gives:
//   VANTREL_TEST_TIOCMGET_FAILS_AFTER, VANTREL_TEST_TIOCMSET_FAILS_AFTER
// (unset: never). Every other request goes to the real ioctl.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace {

// The signal is laid out by reads, as if this many came a second, however fast
// they come, so that a busy machine does not stretch it: reads faster than any
// port's are taken for a timer failure, and the capture keeps its last rate,
// this one.
constexpr std::int64_t kReadsPerSecond = 700000;
constexpr std::int64_t kFramePeriodUs = 108000;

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

long limit(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : -1;
}

bool in_mark(std::int64_t since_us) {
  static const Edges frame = nec_frame();
  const std::int64_t in_frame = since_us % kFramePeriodUs;
  for (int k = 0; k < frame.count; ++k)
    if (in_frame < frame.end_us[k]) return k % 2 == 0;
  return false;  // the pause after the frame
}

int lines_now() {
  static std::int64_t reads = 0;
  return in_mark(reads++ * 1000000 / kReadsPerSecond) ? TIOCM_CAR : 0;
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
