// The hardware machine operations for Linux: the UART's registers through
// x86 port I/O, the monotonic clock as the counter, and real-time priority
// with locked memory in place of disabled interrupts.
#pragma once

#include <cstdint>

// machine_ops := the hardware operations.
void install_hardware_ops();

// The system calls the hardware backend makes, replaceable so that tests can
// grant or refuse them. Each returns 0 or an errno value.
struct HardwareSystemCalls {
  int (*ioperm)(unsigned long first_port, unsigned long port_count, int enable);
  std::uint8_t (*inb)(std::uint16_t port);
  void (*outb)(std::uint16_t port, std::uint8_t value);
  int (*monotonic_ns)(std::int64_t* now_ns);
  // The calling thread's scheduling policy and priority.
  int (*get_scheduling)(int* policy, int* priority);
  int (*set_scheduling)(int policy, int priority);
  int (*max_priority)(int policy, int* priority);
  int (*lock_memory)();
  int (*unlock_memory)();
};

// The real system calls (on a processor without port I/O, ioperm refuses).
extern const HardwareSystemCalls kLinuxSystemCalls;
extern HardwareSystemCalls hardware_system_calls;

// In place of disabled interrupts, which user-mode code cannot have on Linux:
// the calling thread gets the highest real-time priority and memory is locked
// against paging. end_quiet_sampling undoes what was granted and gives the
// errors of what was refused (0 where granted), for the caller to tell.
struct QuietSamplingRefusals {
  int priority_error;
  int memory_error;
};
void begin_quiet_sampling();
QuietSamplingRefusals end_quiet_sampling();

// Forgets which ports were granted and what was reported, as at program start.
void reset_hardware_ops();
