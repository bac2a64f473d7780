#include "port/machine_ops.h"

namespace {

std::uint8_t null_read_port(std::uint16_t) { return 0; }
void null_write_port(std::uint16_t, std::uint8_t) {}
void null_interrupts() {}
std::int64_t null_counter() { return 0; }

}  // namespace

const MachineOps kNullMachineOps{null_read_port, null_write_port, null_interrupts,
                                 null_interrupts, null_counter,    null_counter};

// Spelled out rather than copied so that it is set before any other static initialiser runs.
MachineOps machine_ops{null_read_port, null_write_port, null_interrupts, null_interrupts, null_counter, null_counter};
