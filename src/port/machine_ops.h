// The six machine operations that the line I/O needs, as one plain record of
// function pointers chosen once at program start (hardware or simulated).
#pragma once

#include <cstdint>

struct MachineOps {
  std::uint8_t (*read_port)(std::uint16_t port);
  void (*write_port)(std::uint16_t port, std::uint8_t value);
  void (*disable_interrupts)();
  void (*enable_interrupts)();
  std::int64_t (*counter_now)();
  std::int64_t (*counter_frequency)();  // ticks per second; 0 without a high-resolution counter
};

// The operations in use; the null backend until a program or test installs one.
extern MachineOps machine_ops;

// Reads 0, writes nothing, has no counter (frequency 0).
extern const MachineOps kNullMachineOps;
