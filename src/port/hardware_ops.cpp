/*
 * Reaches the system through the hardware_system_calls table, so a replaced entry changes what the
 * operations do. Port reads and writes pass through may_use, which compares the thread's recorded
 * port access with settings.Address and asks the kernel again when the address has changed.
 * Disabling and enabling interrupts map to begin_quiet_sampling and end_quiet_sampling, which must
 * be paired on one thread because the saved scheduling is thread-local. Refusals are logged with
 * the port range, and the addresses last reported are atomics shared by the threads.
 */
#include "port/hardware_ops.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/activity_log.h"
#include "model/settings.h"
#include "port/machine_ops.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VANTREL_PORT_IO 1
#else
#define VANTREL_PORT_IO 0
#endif

namespace {

constexpr std::uint32_t kPortCount = 8;  // the UART's registers from its base
constexpr std::uint32_t kPortSpace = 65536;
constexpr std::int64_t kNanosPerSecond = 1000000000;

int linux_ioperm(unsigned long first_port, unsigned long port_count, int enable) {
#if VANTREL_PORT_IO
  return ioperm(first_port, port_count, enable) == 0 ? 0 : errno;
#else
  (void)first_port;
  (void)port_count;
  (void)enable;
  return ENOSYS;
#endif
}

std::uint8_t linux_inb(std::uint16_t port) {
#if VANTREL_PORT_IO
  return inb(port);
#else
  (void)port;
  return 0;
#endif
}

void linux_outb(std::uint16_t port, std::uint8_t value) {
#if VANTREL_PORT_IO
  // The library's outb takes the value first and the port second, the reverse of this wrapper.
  outb(value, port);
#else
  (void)port;
  (void)value;
#endif
}

int linux_monotonic_ns(std::int64_t* now_ns) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return errno;
  *now_ns = static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
  return 0;
}

int linux_get_scheduling(int* policy, int* priority) {
  sched_param parameters{};
  // The pthread calls return the error number themselves and don't set errno, so it is passed on
  // directly.
  const int error = pthread_getschedparam(pthread_self(), policy, &parameters);
  *priority = parameters.sched_priority;
  return error;
}

int linux_set_scheduling(int policy, int priority) {
  sched_param parameters{};
  parameters.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &parameters);
}

int linux_max_priority(int policy, int* priority) {
  const int highest = sched_get_priority_max(policy);
  if (highest < 0) return errno;
  *priority = highest;
  return 0;
}

// Covers pages mapped now and those mapped later. The lock belongs to the whole process, while the
// scheduling calls act on the calling thread.
int linux_lock_memory() { return mlockall(MCL_CURRENT | MCL_FUTURE) == 0 ? 0 : errno; }

int linux_unlock_memory() { return munlockall() == 0 ? 0 : errno; }

// Port permissions belong to a thread on Linux, so each thread asks for itself.
struct PortAccess {
  bool asked;
  bool granted;
  // The full setting, kept beside its low 16 bits in base: 0x103F8 gives base 0x3F8. Changes are
  // detected on the full value.
  std::int32_t address;
  std::uint16_t base;
};

// What the sampling loop got in place of disabled interrupts, to undo afterwards.
struct QuietState {
  bool raised;
  bool locked;
  int policy;
  int priority;
  int priority_error;
  int memory_error;
};

// Both start zeroed in each new thread, so its first port access finds asked false and makes the
// request.
thread_local PortAccess port_access;
thread_local QuietState quiet;

// The address of the last report of each kind, so that each is said once per address.
constexpr std::int64_t kNoAddress = -1;
std::atomic<std::int64_t> reported_ports{kNoAddress};
std::atomic<std::int64_t> reported_priority{kNoAddress};
std::atomic<std::int64_t> reported_memory{kNoAddress};

// Storing and comparing are one atomic step, so when several threads are refused at the same
// address, one of them logs it. Only the latest address is remembered: refusals at A, B, then A
// are reported three times.
bool first_report(std::atomic<std::int64_t>& reported, std::int32_t address) {
  return reported.exchange(address) != address;
}

std::uint16_t port_base(std::int32_t address) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(address));
}

// The cast wraps past the top of the port space: base 0xFFFC gives last port 0x0003.
std::uint16_t last_port(std::uint16_t base) { return static_cast<std::uint16_t>(base + kPortCount - 1); }

// The eight ports from base, in two pieces when they wrap past the last port.
int set_port_access(std::uint16_t base, int enable) {
  // For base 0xFFFC the sum is 65540, so the first piece is 65536 - 65532 = 4 ports and the second
  // call covers ports 0 to 3. Base 0x3F8 takes all 8 in one call.
  const std::uint32_t first_piece = base + kPortCount <= kPortSpace ? kPortCount : kPortSpace - base;
  int error = hardware_system_calls.ioperm(base, first_piece, enable);
  if (error == 0 && first_piece < kPortCount) error = hardware_system_calls.ioperm(0, kPortCount - first_piece, enable);
  return error;
}

void ask_for_ports(std::int32_t address) {
  // Gives back the old range while base still holds it; the assignments below overwrite it.
  if (port_access.granted) set_port_access(port_access.base, 0);
  // Set even if the request is refused, so a refused address costs one request per thread and not
  // one per access.
  port_access.asked = true;
  port_access.address = address;
  port_access.base = port_base(address);
  const int error = set_port_access(port_access.base, 1);
  port_access.granted = error == 0;
  if (port_access.granted || !first_report(reported_ports, address)) return;
  const unsigned first = port_access.base;
  const unsigned last = last_port(port_access.base);
  if (error == ENOSYS) {
    log_format("port I/O is not available on this processor: I/O ports 0x%x-0x%x read as 0 and are not written\r\n",
               first, last);
  } else {
    log_format(
        "no access to I/O ports 0x%x-0x%x: %s (running as root or the CAP_SYS_RAWIO capability grants it); "
        "they read as 0 and are not written\r\n",
        first, last, std::strerror(error));
  }
}

// True when port is one of the UART's eight and this thread may use them.
bool may_use(std::uint16_t port) {
  const std::int32_t address = settings.Address;
  if (!port_access.asked || port_access.address != address) ask_for_ports(address);
  // The 16-bit difference checks both ends at once and follows the wrap. With base 0xFFFC, port
  // 0x0002 gives 6 and is accepted; with base 0x3F8, port 0x3F7 gives 0xFFFF and is rejected.
  return port_access.granted && static_cast<std::uint16_t>(port - port_access.base) < kPortCount;
}

std::uint8_t hardware_read_port(std::uint16_t port) {
  // The check must come first: on Linux, a port instruction without permission kills the process
  // with a signal instead of returning an error.
  return may_use(port) ? hardware_system_calls.inb(port) : 0;
}

void hardware_write_port(std::uint16_t port, std::uint8_t value) {
  if (may_use(port)) hardware_system_calls.outb(port, value);
}

void hardware_disable_interrupts() { begin_quiet_sampling(); }

void hardware_enable_interrupts() {
  // Normal scheduling is restored before any logging, which keeps the slow message work out of the
  // real-time stretch.
  const QuietSamplingRefusals refused = end_quiet_sampling();
  const std::int32_t address = settings.Address;
  const unsigned first = port_base(address);
  const unsigned last = last_port(port_base(address));
  if (refused.priority_error != 0 && first_report(reported_priority, address)) {
    log_format(
        "no real-time priority for sampling I/O ports 0x%x-0x%x: %s (running as root or the CAP_SYS_NICE "
        "capability grants it)\r\n",
        first, last, std::strerror(refused.priority_error));
  }
  if (refused.memory_error != 0 && first_report(reported_memory, address)) {
    log_format(
        "memory not locked for sampling I/O ports 0x%x-0x%x: %s (running as root or the CAP_IPC_LOCK "
        "capability grants it)\r\n",
        first, last, std::strerror(refused.memory_error));
  }
}

std::int64_t hardware_counter_now() {
  std::int64_t now_ns = 0;
  return hardware_system_calls.monotonic_ns(&now_ns) == 0 ? now_ns : 0;
}

// Counts are already nanoseconds, so the rate is fixed. The clock is read only to find out whether
// it works, and 0 means there is no usable counter.
std::int64_t hardware_counter_frequency() {
  std::int64_t now_ns = 0;
  return hardware_system_calls.monotonic_ns(&now_ns) == 0 ? kNanosPerSecond : 0;
}

}  // namespace

// Failures are only noted here, inside the timed region, and told afterwards.
void begin_quiet_sampling() {
  // Holds a single saved state, so calls must not nest: a second begin would record the raised
  // policy as the one to go back to.
  quiet = QuietState{};
  int error = hardware_system_calls.lock_memory();
  quiet.locked = error == 0;
  quiet.memory_error = error;
  int highest = 0;
  // Each step runs only if the one before succeeded, and the first error is kept. The old policy
  // is saved before it is changed. A refused memory lock doesn't stop the priority attempt.
  error = hardware_system_calls.get_scheduling(&quiet.policy, &quiet.priority);
  if (error == 0) error = hardware_system_calls.max_priority(SCHED_FIFO, &highest);
  if (error == 0) error = hardware_system_calls.set_scheduling(SCHED_FIFO, highest);
  quiet.raised = error == 0;
  quiet.priority_error = error;
}

QuietSamplingRefusals end_quiet_sampling() {
  if (quiet.raised) hardware_system_calls.set_scheduling(quiet.policy, quiet.priority);
  if (quiet.locked) hardware_system_calls.unlock_memory();
  // Copied out before quiet is cleared. Without a matching begin, nothing is undone and both
  // errors are 0.
  const QuietSamplingRefusals refused{quiet.priority_error, quiet.memory_error};
  quiet = QuietState{};
  return refused;
}

// Entries must follow the field order of the struct. The lock and unlock entries have the same
// type, so swapping them would still compile.
const HardwareSystemCalls kLinuxSystemCalls{linux_ioperm,         linux_inb,           linux_outb,
                                            linux_monotonic_ns,   linux_get_scheduling, linux_set_scheduling,
                                            linux_max_priority,   linux_lock_memory,   linux_unlock_memory};

HardwareSystemCalls hardware_system_calls{linux_ioperm,         linux_inb,           linux_outb,
                                          linux_monotonic_ns,   linux_get_scheduling, linux_set_scheduling,
                                          linux_max_priority,   linux_lock_memory,   linux_unlock_memory};

// Requests no ports itself; that waits for the first read or write on each thread.
void install_hardware_ops() {
  machine_ops = MachineOps{hardware_read_port,          hardware_write_port,  hardware_disable_interrupts,
                           hardware_enable_interrupts,  hardware_counter_now, hardware_counter_frequency};
}

// Clears records only, and the thread-local ones just for the calling thread. Kernel port
// permissions, raised priority and locked memory stay as they are, as does the
// hardware_system_calls table.
void reset_hardware_ops() {
  port_access = PortAccess{};
  quiet = QuietState{};
  reported_ports = kNoAddress;
  reported_priority = kNoAddress;
  reported_memory = kNoAddress;
}
